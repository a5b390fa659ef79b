/*
 * Start blocks the stop signals and starts a watcher thread that waits for SIGTERM, SIGINT or the
 * deadline, then calls Stop. Stop takes the recursive lock and never releases it. It removes the
 * tracked files, writes the stop message to standard error and the log, runs the cancellers on a
 * detached thread for at most 2 s, and calls _exit. Publish and the file and canceller
 * registrations take the same lock. So a Publish step either finishes before a stop or blocks
 * until the process ends. The state is a leaked singleton shared by the watcher and the program
 * threads.
 */
#include "platform/run_stop.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "platform/codepage.h"
#include "platform/line_file.h"

namespace platform::run_stop {
namespace {

// 31 days is 2678400 seconds; DeadlineSeconds refuses anything longer.
constexpr double kLongestDeadline = 31.0 * 24 * 3600;
constexpr auto kCancelWait = std::chrono::seconds(2);

struct StopState {
  // Held by a stop until the process ends.
  std::recursive_mutex lock;
  bool finished = false;
  bool log_emptied = false;
  std::string log_file;
  std::set<std::string> files;
  std::map<int, std::function<void()>> cancellers;
  int next_canceller = 1;
};

// Never destroyed: the watcher may still use it while the process exits.
StopState& State() {
  static StopState* state = new StopState;
  return *state;
}

sigset_t StopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  return set;
}

void WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

[[noreturn]] void Stop(int signal_number, double deadline_seconds) {
  StopState& state = State();
  state.lock.lock();
  // 128 plus the signal number: SIGTERM (15) gives 143 and SIGINT (2) gives 130. The deadline
  // arrives as signal 0 and gives 124.
  const int exit_code = signal_number == SIGTERM ? 143 : signal_number == SIGINT ? 130 : 124;
  // Once a finishing Publish step has run, a stop removes nothing and writes nothing; it only runs
  // the cancellers and exits.
  if (!state.finished) {
    for (const std::string& file : state.files) ::unlink(file.c_str());
    const std::string message = StopMessage(signal_number, deadline_seconds);
    WriteAll(STDERR_FILENO, message + "\r\n");
    if (!state.log_file.empty()) {
      try {
        // A failed log write is swallowed, so the stop still reaches _exit.
        if (!state.log_emptied) CreateOrTruncateFile(state.log_file);
        AppendToFile(state.log_file, Utf8ToCp1252(message) + "\r\n");
      } catch (...) {
      }
    }
  }
  if (!state.cancellers.empty()) {
    // A canceller may wait on a server that does not answer: it gets its own
    // thread, and the process ends when the wait is over either way.
    auto done = std::make_shared<std::atomic<bool>>(false);
    // The map is copied into the thread. The shared flag lets this thread see whether every
    // canceller returned.
    std::thread([cancellers = state.cancellers, done] {
      for (const auto& entry : cancellers) {
        try {
          entry.second();
        } catch (...) {
        }
      }
      done->store(true);
    }).detach();
    const auto until = std::chrono::steady_clock::now() + kCancelWait;
    // Polls every 10 ms and gives up after kCancelWait, whether or not the cancellers finished.
    while (!done->load() && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  ::_exit(exit_code);
}

void Watch(double deadline_seconds) {
  const sigset_t set = StopSignals();
  int signal_number = 0;
  if (deadline_seconds > 0) {
    // The wait is recomputed from a fixed end on each pass, so an early return from sigtimedwait
    // only waits for the time left. When time runs out, signal_number stays 0.
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(deadline_seconds);
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      timespec wait{static_cast<time_t>(left.count() / 1000000000), static_cast<long>(left.count() % 1000000000)};
      const int caught = ::sigtimedwait(&set, nullptr, &wait);
      if (caught > 0) {
        signal_number = caught;
        break;
      }
    }
  } else {
    // A failed sigwait is retried.
    while (::sigwait(&set, &signal_number) != 0) {
    }
  }
  Stop(signal_number, deadline_seconds);
}

}  // namespace

double DeadlineSeconds() {
  const char* text = std::getenv("PELPRINT_DEADLINE");
  if (text == nullptr || *text == '\0') return 0;
  char* end = nullptr;
  const double seconds = std::strtod(text, &end);
  // The whole text must parse: "1.5" gives 1.5, while "10s", "nan", "-3" and "0" give no deadline.
  if (*end != '\0' || !std::isfinite(seconds) || seconds <= 0 || seconds > kLongestDeadline) return 0;
  return seconds;
}

void Start() {
  const sigset_t set = StopSignals();
  // Blocked before the watcher exists, so every thread created after this call inherits the mask.
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  std::thread(Watch, DeadlineSeconds()).detach();
}

void SetLog(const std::string& file) {
  std::lock_guard<std::recursive_mutex> guard(State().lock);
  State().log_file = file;
  State().log_emptied = false;
}

void LogEmptied() { State().log_emptied = true; }

void Publish(const std::function<void()>& step, bool finishes) {
  StopState& state = State();
  std::lock_guard<std::recursive_mutex> guard(state.lock);
  step();
  // Set only after the step ran, so a stop that comes later skips the cleanup.
  if (finishes) state.finished = true;
}

void TrackFile(const std::string& path) {
  std::lock_guard<std::recursive_mutex> guard(State().lock);
  State().files.insert(path);
}

void UntrackFile(const std::string& path) {
  std::lock_guard<std::recursive_mutex> guard(State().lock);
  State().files.erase(path);
}

void KeepFiles() {
  std::lock_guard<std::recursive_mutex> guard(State().lock);
  State().files.clear();
}

int AddCanceller(std::function<void()> cancel) {
  StopState& state = State();
  std::lock_guard<std::recursive_mutex> guard(state.lock);
  // Ids start at 1 and only grow, so a removed id is never handed out again.
  const int id = state.next_canceller++;
  state.cancellers.emplace(id, std::move(cancel));
  return id;
}

void RemoveCanceller(int id) {
  std::lock_guard<std::recursive_mutex> guard(State().lock);
  State().cancellers.erase(id);
}

std::string StopMessage(int signal_number, double deadline_seconds) {
  if (signal_number == SIGTERM) return "Ejecución detenida por la señal SIGTERM";
  if (signal_number == SIGINT) return "Ejecución detenida por la señal SIGINT";
  char seconds[32];
  // %g prints 30.0 as "30" and 1.5 as "1.5".
  std::snprintf(seconds, sizeof seconds, "%g", deadline_seconds);
  return std::string("Ejecución detenida: se agotó el tiempo máximo de ") + seconds + " s";
}

}  // namespace platform::run_stop
