#include "db/wait_bound.h"

#include <utility>

namespace db {

WaitWatch::WaitWatch(std::function<void(bool abort)> cancel)
    : cancel_(std::move(cancel)), thread_([this] { Run(); }) {}

WaitWatch::~WaitWatch() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

bool WaitWatch::Arm(std::chrono::seconds bound) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (deadline_) return false;
  deadline_ = std::chrono::steady_clock::now() + bound;
  aborting_ = false;
  expired_ = false;
  changed_.notify_all();
  return true;
}

void WaitWatch::Disarm() {
  std::lock_guard<std::mutex> lock(mutex_);
  deadline_.reset();
  changed_.notify_all();
}

bool WaitWatch::Expired() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return expired_;
}

void WaitWatch::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!quit_) {
    if (!deadline_) {
      changed_.wait(lock);
      continue;
    }
    const auto deadline = *deadline_;
    if (changed_.wait_until(lock, deadline) != std::cv_status::timeout) continue;
    if (quit_ || !deadline_ || *deadline_ != deadline) continue;
    const bool abort = aborting_;
    expired_ = true;
    // One more wait for the cancelled call to come back; after dropping the
    // connection there is nothing left to do.
    if (abort) {
      deadline_.reset();
    } else {
      deadline_ = std::chrono::steady_clock::now() + kAbortAfter;
      aborting_ = true;
    }
    // The call's owner waits in Disarm while the client is asked: the
    // attachment cannot go away meanwhile.
    cancel_(abort);
  }
}

}  // namespace db
