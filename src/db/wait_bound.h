#pragma once

// Bounds how long a call into the database may wait (internal to db).
//
// A server that stops answering (a frozen process, a cut network with the
// connection still open) would otherwise hold the run for as long as the
// freeze lasts. A WaitWatch has a thread of its own that, when an armed call
// outlives its bound, asks the client to cancel the operation; when that
// brings nothing back within kAbortAfter (the server cannot even take the
// request), it asks the client to drop the connection, which makes the
// waiting call fail.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace db {

class WaitWatch {
 public:
  static constexpr std::chrono::seconds kAbortAfter{2};

  // `cancel(false)` cancels the operation in progress, `cancel(true)` drops
  // the connection; both run on the watch's thread.
  explicit WaitWatch(std::function<void(bool abort)> cancel);
  ~WaitWatch();  // joins the thread; a cancel in progress ends first
  WaitWatch(const WaitWatch&) = delete;
  WaitWatch& operator=(const WaitWatch&) = delete;

  // Arms the watch for `bound` unless a call is armed already (a fetch
  // inside an open): returns whether this call armed it. Clears Expired().
  bool Arm(std::chrono::seconds bound);
  void Disarm();
  // Whether the last armed call ran out of time.
  bool Expired() const;

 private:
  void Run();

  std::function<void(bool)> cancel_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<std::chrono::steady_clock::time_point> deadline_;
  bool aborting_ = false;  // the deadline is the one for dropping the connection
  bool expired_ = false;
  bool quit_ = false;
  std::thread thread_;
};

// Arms `watch` (when there is one and `bound` is above 0) for one scope.
class WaitScope {
 public:
  WaitScope(WaitWatch* watch, int bound_seconds)
      : watch_(watch != nullptr && bound_seconds > 0 && watch->Arm(std::chrono::seconds(bound_seconds)) ? watch
                                                                                                       : nullptr) {}
  ~WaitScope() {
    if (watch_ != nullptr) watch_->Disarm();
  }
  WaitScope(const WaitScope&) = delete;
  WaitScope& operator=(const WaitScope&) = delete;

 private:
  WaitWatch* watch_;
};

}  // namespace db
