#pragma once

// Private to the db module: the Firebird OO API and the pieces of the layer
// that Connection and Query share. Never included by a public header.

#include <firebird/Interface.h>

#include <set>
#include <string>
#include <vector>

#include "db/connection.h"
#include "db/error.h"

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
  Firebird::IAttachment* attachment = nullptr;
  Firebird::ITransaction* transaction = nullptr;  // the explicit one, if any
  std::set<AttachmentUser*> users;

  // Starts a transaction with the connection's parameters.
  Firebird::ITransaction* StartTransaction(const ConnectionParams& params);
  // Ends a transaction the caller owns; errors are thrown.
  static void Commit(Firebird::ITransaction*& transaction);
  // Rolls back and forgets a transaction; never throws.
  static void RollbackQuietly(Firebird::ITransaction*& transaction) noexcept;
};

// The snapshot's transaction, the connection it belongs to and the queries
// that run in it (each by the address of its own pointer to the snapshot,
// which the snapshot clears when it ends).
struct ReadSnapshot::Impl : AttachmentUser {
  Connection* connection = nullptr;
  Firebird::ITransaction* transaction = nullptr;
  std::set<ReadSnapshot**> queries;

  // Lets the open cursors read their remaining rows, releases the queries
  // and ends the transaction (committed; a failure only releases it).
  void End() noexcept;

  void TransactionEnding(Firebird::ITransaction*) override {}
  void AttachmentEnding() override { End(); }
  void ConnectionGone() override { connection = nullptr; }
};

}  // namespace db
