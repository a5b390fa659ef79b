#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace platform {

// How long reading the printer list may wait for the CUPS scheduler, all
// its requests together: PELPRINT_CUPS_TIMEOUT in seconds (a decimal number
// such as "0.5"), 5 seconds when unset or not a number above 0.
std::chrono::milliseconds SchedulerWaitBound();

// The printers of the machine: the CUPS destinations (queues) in the order
// CUPS lists them, and the process's current printer. The program reads the
// list once at start-up and hands it to the modules that use it.
//
// With no CUPS scheduler reachable there are no printers: the list is
// empty, the index is -1, and nothing fails or waits. A scheduler that
// accepts the connection but does not answer within the bound is taken as
// none, and SchedulerProblem() says so.
class PrinterList {
 public:
  PrinterList() = default;  // no printers
  PrinterList(std::vector<std::string> printers, int printer_index);

  // Reads the queues from CUPS now, waiting at most `bound` in all
  // (SchedulerWaitBound() by default). The current printer starts as CUPS's
  // default destination (-1 when there is none).
  static PrinterList FromCups();
  static PrinterList FromCups(std::chrono::milliseconds bound);

  // Queue names (instances of a queue are not separate printers).
  const std::vector<std::string>& Printers() const { return printers_; }
  // -1: no current printer.
  int PrinterIndex() const { return printer_index_; }
  // -1 or a valid index; anything else throws std::out_of_range.
  void SetPrinterIndex(int index);
  // The index of CUPS's default destination when the list was read (-1: none).
  int DefaultIndex() const { return default_index_; }
  // The log line of a scheduler that did not answer in time; "" otherwise.
  const std::string& SchedulerProblem() const { return scheduler_problem_; }

 private:
  std::vector<std::string> printers_;
  int printer_index_ = -1;
  int default_index_ = -1;
  std::string scheduler_problem_;
};

}  // namespace platform
