#pragma once

// Private to the db module: the Firebird OO API and the pieces of the layer
// that Connection and Query share. Never included by a public header.

#include <firebird/Interface.h>

#include <memory>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "db/connection.h"
#include "db/error.h"
#include "db/wait_bound.h"

namespace db {

class Cursor;

Firebird::IMaster* Master();

// A status wrapper that throws Firebird::FbException on error and gives its
// status object back when it goes out of scope.
class ThrowingStatus {
 public:
  ThrowingStatus() : wrapper_(Master()->getStatus()) {}
  ~ThrowingStatus() { wrapper_.dispose(); }
  ThrowingStatus(const ThrowingStatus&) = delete;
  ThrowingStatus& operator=(const ThrowingStatus&) = delete;
  Firebird::ThrowStatusWrapper* operator&() { return &wrapper_; }

 private:
  Firebird::ThrowStatusWrapper wrapper_;
};

// Owns one object of the client's OO API and gives it back when it goes:
// release() for the reference-counted ones, dispose() for the others
// (IXpbBuilder). The calls that end an object (Close, Free, Commit, Rollback,
// Detach, Cancel; only on a handle that holds one) release it inside the
// client when they succeed, so the handle then forgets it; when they fail
// they throw and the handle keeps the object, which its destructor (or
// reset) releases. Never release the object by hand: it would be freed twice.
template <typename T>
class Handle {
 public:
  Handle() = default;
  explicit Handle(T* object) : object_(object) {}
  ~Handle() { reset(); }
  Handle(Handle&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  Handle& operator=(Handle&& other) noexcept {
    if (this != &other) {
      reset();
      object_ = std::exchange(other.object_, nullptr);
    }
    return *this;
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;

  T* get() const { return object_; }
  T* operator->() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

  // Releases the object now (nothing when empty).
  void reset() noexcept {
    T* object = std::exchange(object_, nullptr);
    if (object == nullptr) return;
    if constexpr (std::is_base_of_v<Firebird::IReferenceCounted, T>) {
      object->release();
    } else {
      object->dispose();
    }
  }

  // A throw (failure) skips the line that forgets the object.
  void Close(Firebird::ThrowStatusWrapper* status) {
    object_->close(status);
    object_ = nullptr;
  }
  void Free(Firebird::ThrowStatusWrapper* status) {
    object_->free(status);
    object_ = nullptr;
  }
  void Commit(Firebird::ThrowStatusWrapper* status) {
    object_->commit(status);
    object_ = nullptr;
  }
  void Rollback(Firebird::ThrowStatusWrapper* status) {
    object_->rollback(status);
    object_ = nullptr;
  }
  void Detach(Firebird::ThrowStatusWrapper* status) {
    object_->detach(status);
    object_ = nullptr;
  }
  void Cancel(Firebird::ThrowStatusWrapper* status) {
    object_->cancel(status);
    object_ = nullptr;
  }

  // Ends the object with one of the calls above, e.g. &Handle::Close, and
  // releases it even when that call fails. Never throws; harmless when
  // empty.
  void EndQuietly(void (Handle::*end)(Firebird::ThrowStatusWrapper*)) noexcept {
    if (object_ == nullptr) return;
    ThrowingStatus status;
    try {
      (this->*end)(&status);
    } catch (const Firebird::FbException&) {
      // Still held: released below.
    }
    reset();
  }

 private:
  T* object_ = nullptr;
};

// The client's message for a failed call as one UTF-8 line (the parts of the
// status vector joined with blanks).
std::string FormatStatus(Firebird::IStatus* status);

// Turns a client exception into our Error, keeping the statement text.
[[noreturn]] void RaiseError(const Firebird::FbException& e, const std::string& statement = {});

// Transaction parameter block: read-committed, read-write, waiting at most
// `lock_timeout_seconds` for a lock held by another transaction (no wait at
// all when it is 0 or less).
std::vector<unsigned char> TransactionParameters(int lock_timeout_seconds);

// Something that holds client handles tied to the attachment (a query's
// prepared statement and open cursor).
class AttachmentUser {
 public:
  virtual ~AttachmentUser() = default;
  // The explicit transaction is about to end: stop using it (the rows still
  // to come are read now).
  virtual void TransactionEnding(Firebird::ITransaction* transaction) = 0;
  // The attachment is about to go: release every handle.
  virtual void AttachmentEnding() = 0;
  // The connection object itself is being destroyed.
  virtual void ConnectionGone() = 0;
};

// Transaction parameter block of a read snapshot: read-only, concurrency
// (the database as it stood when the transaction began).
std::vector<unsigned char> SnapshotParameters();

struct Connection::Impl {
  Handle<Firebird::IAttachment> attachment;
  bool shared = false;  // the attachment is another connection's (ShareAttachment)
  // While attached: cancels the statement in progress when the run is
  // stopped (its id with platform::run_stop), and bounds each wait. Both
  // call the client from other threads, on `watched`: the attachment with a
  // reference of its own, so that it stays a valid (if detached) object
  // until both are gone.
  int stop_canceller = 0;
  std::shared_ptr<WaitWatch> wait_watch;  // a shared attachment's is its master's
  Firebird::IAttachment* watched = nullptr;
  int wait_seconds = 0;  // the bound of wait_watch

  // RaiseError, unless the call ran out of its wait: the client's "operation
  // was cancelled" or lost connection then says less than the bound reached.
  [[noreturn]] void RaiseAfterWait(const Firebird::FbException& e, const std::string& statement = {});
  Handle<Firebird::ITransaction> transaction;  // the explicit one, if any
  std::set<AttachmentUser*> users;

  // Starts a transaction with the connection's parameters.
  Handle<Firebird::ITransaction> StartTransaction(const ConnectionParams& params);
  // Starts a transaction with the parameter block `tpb`.
  Handle<Firebird::ITransaction> StartTransaction(const std::vector<unsigned char>& tpb);
  // Commits a transaction (the handle is empty afterwards); errors are
  // thrown and the handle keeps the transaction.
  static void Commit(Handle<Firebird::ITransaction>& transaction);
  // Rolls back and forgets a transaction (released even when the rollback
  // fails); never throws. Harmless on an empty handle.
  static void RollbackQuietly(Handle<Firebird::ITransaction>& transaction) noexcept;
};

// The snapshot's transaction, the connection it belongs to and the queries
// that run in it (each by the address of its own pointer to the snapshot,
// which the snapshot clears when it ends).
struct ReadSnapshot::Impl : AttachmentUser {
  Connection* connection = nullptr;
  Handle<Firebird::ITransaction> transaction;
  std::set<ReadSnapshot**> queries;

  // Lets the open cursors read their remaining rows, releases the queries
  // and ends the transaction (committed; a failure only releases it).
  void End() noexcept;

  void TransactionEnding(Firebird::ITransaction*) override {}
  void AttachmentEnding() override { End(); }
  void ConnectionGone() override { connection = nullptr; }
};

}  // namespace db
