#pragma once

// A CUPS queue for tests whose jobs land in a file: the "capture:" backend
// that scripts/cups-server.sh installs writes a job's bytes to the file
// (appearing only once complete) and its title and copies beside it.

#include <chrono>
#include <optional>
#include <string>

namespace platform::testing {

// True when a CUPS scheduler answers (tests that need one skip otherwise).
bool CupsSchedulerRunning();

class CaptureQueue {
 public:
  // Creates the queue `name` (replacing one of that name).
  explicit CaptureQueue(std::string name);
  ~CaptureQueue();
  CaptureQueue(const CaptureQueue&) = delete;
  CaptureQueue& operator=(const CaptureQueue&) = delete;

  const std::string& name() const { return name_; }
  // The bytes of the next completed job, or nothing after `timeout`.
  std::optional<std::string> WaitForJob(std::chrono::seconds timeout = std::chrono::seconds(20));
  // "title=...\ncopies=...\n" of the last captured job.
  std::string JobInfo() const;

 private:
  std::string name_;
  std::string file_;
};

}  // namespace platform::testing
