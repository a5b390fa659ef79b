#pragma once

#include <string>
#include <vector>

namespace platform {

// The printers of the machine: the CUPS destinations (queues) in the order
// CUPS lists them, and the process's current printer.
//
// With no CUPS scheduler reachable there are no printers: the list is
// empty, the index is -1, and nothing fails or waits.
class PrinterList {
 public:
  PrinterList() = default;  // no printers
  PrinterList(std::vector<std::string> printers, int printer_index);

  // Reads the queues from CUPS now. The current printer starts as CUPS's
  // default destination (-1 when there is none).
  static PrinterList FromCups();
  // The process-wide list, read from CUPS on first use.
  static PrinterList& Global();

  // Queue names (instances of a queue are not separate printers).
  const std::vector<std::string>& Printers() { return printers_; }
  // -1: no current printer.
  int PrinterIndex() { return printer_index_; }
  // -1 or a valid index; anything else throws std::out_of_range.
  void SetPrinterIndex(int index);
  // The index of CUPS's default destination when the list was read (-1: none).
  int DefaultIndex() const { return default_index_; }

 private:
  std::vector<std::string> printers_;
  int printer_index_ = -1;
  int default_index_ = -1;
};

}  // namespace platform
