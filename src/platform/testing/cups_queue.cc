/*
 * Drives a CUPS print queue for tests through lpstat and lpadmin shell commands, each run by Shell
 * with its output read back. The constructor removes any capture file and queue of the same name,
 * then creates an enabled raw queue whose device is capture: pointing at a file under the capture
 * folder. WaitForJob polls for that file, JobInfo reads the side file beside it, and the
 * destructor deletes the queue and both files.
 */
#include "platform/testing/cups_queue.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>

namespace platform::testing {
namespace {

// Returns all the command printed, or empty when popen fails; pclose runs when pipe leaves scope,
// so the shell is reaped on every return.
std::string Shell(const std::string& command) {
  std::string out;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), &::pclose);
  if (!pipe) return out;
  char buffer[512];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0) out.append(buffer, n);
  return out;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string CaptureFolder() {
  const char* state = std::getenv("CUPS_TEST_STATE");
  // An unset or empty CUPS_TEST_STATE falls back to the fixed folder.
  return state != nullptr && *state != '\0' ? state : "/tmp/pelprint-cups";
}

}  // namespace

bool CupsSchedulerRunning() {
  const std::string status = Shell("lpstat -r 2>&1");
  // Any other output, including an error from lpstat itself, counts as not running.
  return status.find("is running") != std::string::npos && status.find("not running") == std::string::npos;
}

CaptureQueue::CaptureQueue(std::string name) : name_(std::move(name)) {
  std::filesystem::create_directories(CaptureFolder());
  file_ = CaptureFolder() + "/" + name_ + ".prn";
  // Removing first means a file left by an earlier run cannot pass for this queue's job.
  std::filesystem::remove(file_);
  Shell("lpadmin -x " + name_ + " 2>&1");
  Shell("lpadmin -p " + name_ + " -E -v capture:" + file_ + " -m raw 2>&1");
}

CaptureQueue::~CaptureQueue() {
  Shell("lpadmin -x " + name_ + " 2>&1");
  std::error_code ignored;
  std::filesystem::remove(file_, ignored);
  std::filesystem::remove(file_ + ".job", ignored);
}

std::optional<std::string> CaptureQueue::WaitForJob(std::chrono::seconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    // The file is read and then removed, so the next call waits for a new job.
    if (std::filesystem::exists(file_)) {
      std::string bytes = ReadAll(file_);
      std::filesystem::remove(file_);
      return bytes;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return std::nullopt;
}

std::string CaptureQueue::JobInfo() const { return ReadAll(file_ + ".job"); }

}  // namespace platform::testing
