#pragma once

#include <functional>
#include <memory>
#include <string>

namespace db {

class Transaction;

// Connection settings. They are plain values so that a second connection can
// copy the first one's settings (the settings store does this).
struct ConnectionParams {
  std::string protocol = "firebird";  // "firebird", "firebird-1.5", "firebird-3.0"
  std::string host;                   // empty: the embedded engine on a local file
  int port = 3050;
  std::string database;  // file path (or alias) on the server / local machine
  std::string user;
  std::string password;  // never logged
  std::string charset = "WIN1252";
  bool auto_commit = true;
  int lock_timeout_seconds = 10;  // a write that meets a lock waits at most this long
  // A server that does not answer: attaching gives up after
  // connect_timeout_seconds ("La base de datos no respondió en N s al
  // conectar: " and the client's message); a statement (its preparation and opening, or
  // one fetch) that waits longer than statement_wait_seconds is cancelled
  // and fails with "La base de datos no respondió en N s: se canceló la
  // operación". 0: no bound.
  int connect_timeout_seconds = 60;
  int statement_wait_seconds = 600;
};

// Sets the two bounds above from PELPRINT_DB_CONNECT_TIMEOUT and
// PELPRINT_DB_STATEMENT_TIMEOUT (whole seconds, 0 to 86400); an absent
// variable or another value leaves the bound as it is.
void ApplyWaitBoundsFromEnvironment(ConnectionParams& params);

// Observes every statement sent to the server (prepare + execute counts as
// one statement; a statement the server refuses at preparation counts too).
// Tests use it to prove that cached reads send nothing.
struct StatementTrace {
  long count = 0;
  std::function<void(const std::string& sql)> on_statement;
  // The same, with the parameter values sent: "NAME=value" in the order the
  // statement declares them, separated by "; " (texts between apostrophes,
  // binary data as its size, NULL for none).
  std::function<void(const std::string& sql, const std::string& parameters)> on_statement_values;
};

// One attachment to a Firebird database.
//
// Statements run inside the explicit transaction while one is active
// (StartTransaction ... Commit/Rollback); otherwise each statement runs in a
// short read-committed transaction of its own that is committed when the
// statement finishes (reads: once the cursor has reached its end, which the
// query reads one row ahead, or when the query closes; writes: after
// execute; a failed statement rolls its own transaction back). Every
// transaction is read-write and waits at most lock_timeout_seconds for a row
// another transaction has locked.
//
// An empty host opens the database file with the embedded engine (in a mode
// that lets several processes share the file, see embedded_engine.h); a host
// connects to the server at "host/port:database".
class Connection {
 public:
  Connection();
  explicit Connection(ConnectionParams params);
  ~Connection();  // disconnects, rolling back an open explicit transaction
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  ConnectionParams& params() { return params_; }
  const ConnectionParams& params() const { return params_; }

  // Attaches with the current params. Throws Error with the client's message
  // (one line, UTF-8; never the password), or for a protocol other than
  // "firebird", "firebird-1.5" and "firebird-3.0", or for an empty database
  // name (before the client sees it). Connecting a connected
  // connection does nothing. A server connection always sends its user and
  // password, even empty (the client would take ISC_USER/ISC_PASSWORD from
  // the environment otherwise).
  void Connect();
  // Connects through `master`'s attachment instead of a new one: the
  // database is opened once for both, and each keeps its own transactions.
  // Nothing when `master` is not connected. Disconnecting this connection
  // leaves `master` attached; `master` must stay attached while this one
  // reads or writes.
  void ShareAttachment(const Connection& master);
  // Detaches (rolling back an open transaction); a shared attachment is only
  // let go. Harmless when not connected. Never throws.
  void Disconnect();
  bool Connected() const;

  // Explicit transaction. StartTransaction while one is active throws Error
  // (and connects when not connected); Commit without one throws Error;
  // Rollback without one does nothing. Rows of queries still open in the
  // transaction are read into memory before it ends and stay readable.
  void StartTransaction();
  void Commit();
  void Rollback();
  bool InTransaction() const;

  StatementTrace& trace() { return trace_; }
  const StatementTrace& trace() const { return trace_; }

  // For the layer's own use (Query, Transaction): the OO API handles.
  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  ConnectionParams params_;
  StatementTrace trace_;
  std::unique_ptr<Impl> impl_;
};

// A read-only snapshot of the database: a read-only concurrency transaction
// of its own, beside the connection's other statements (which keep their
// own transactions, so registry and settings writes are unaffected). Every
// query handed to it (Query::SetSnapshot) reads the database as it stood
// when the snapshot began, however often it runs: a row another
// transaction adds or changes later is never seen. A statement that writes
// is refused by the database inside it.
//
// Ends in the destructor, which never throws: the rows still to come of the
// queries open in it are read first (they stay readable) and the queries
// fall back to transactions of their own. A disconnection ends it too.
class ReadSnapshot {
 public:
  // Connects the connection when needed and starts the transaction. Throws
  // Error with the client's message. The connection must outlive it.
  explicit ReadSnapshot(Connection& connection);
  ~ReadSnapshot();
  ReadSnapshot(const ReadSnapshot&) = delete;
  ReadSnapshot& operator=(const ReadSnapshot&) = delete;

  // Whether the transaction is still there (a disconnection ends it).
  bool Active() const;

  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

// Scoped explicit transaction: starts in the constructor and rolls back in
// the destructor unless Commit() ran.
class Transaction {
 public:
  explicit Transaction(Connection& connection);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  void Commit();

 private:
  Connection& connection_;
  bool done_ = false;
};

}  // namespace db
