#pragma once

// What the report benchmarks share: one measurement run in a child
// process, so that its peak resident size (ru_maxrss from wait4) and its CPU
// time are its own, and reading a template file.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace report_bench {

inline std::string ReadWholeFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(std::string("cannot read ") + path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct Measurement {
  int pages = 0;
  double seconds = 0;
};

struct ChildResult {
  Measurement measurement;
  double cpu_seconds = 0;  // user + system time of the whole child
  double peak_mb = 0;
  bool ok = false;
};

// Runs `run` in a child process; its peak resident size is its own.
template <typename Run>
ChildResult InChild(Run run) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    Measurement m{};
    try {
      m = run();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "error: %s\n", e.what());
      _exit(1);
    }
    if (write(fds[1], &m, sizeof m) != sizeof m) _exit(2);
    _exit(0);
  }
  close(fds[1]);
  ChildResult result;
  const bool read_ok = read(fds[0], &result.measurement, sizeof result.measurement) == sizeof result.measurement;
  close(fds[0]);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  result.peak_mb = usage.ru_maxrss / 1024.0;
  result.cpu_seconds = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
                       usage.ru_stime.tv_usec / 1e6;
  result.ok = read_ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return result;
}

}  // namespace report_bench
