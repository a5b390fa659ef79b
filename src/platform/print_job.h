#pragma once

// Print jobs through the CUPS scheduler: a document's bytes sent to a queue
// as one job, never waiting longer than a bound for a scheduler that does
// not answer.

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {

// A job the scheduler did not take: no scheduler, a queue that does not
// exist, a refused job. The message is CUPS's own.
class PrintError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct PrintJobOptions {
  std::string queue;  // empty: the scheduler's default destination
  std::string title;  // the job's name
  int copies = 1;
  // true: the bytes go to the printer unchanged (dot-matrix text); false:
  // they are a PDF document.
  bool raw = false;
  // How long to wait for the scheduler at each step before giving up.
  std::chrono::milliseconds timeout{std::chrono::seconds(30)};
};

// Sends one document as a job. `write_document` is called once with a
// function that appends bytes to the job, so large documents stream from
// wherever they are. Returns the scheduler's job id. Throws PrintError.
int SubmitPrintJob(const PrintJobOptions& options,
                   const std::function<void(const std::function<void(std::string_view)>&)>& write_document);

// Sends `bytes` as one job.
int SubmitPrintJob(const PrintJobOptions& options, std::string_view bytes);

}  // namespace platform
