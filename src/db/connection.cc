/*
 * Attaches to a Firebird database through the client's OO API and manages the transactions on that
 * attachment. The server form "host/port:database" is used when a host is set; otherwise the local
 * file is opened by the embedded engine, whose private configuration is prepared first. Connect
 * builds the attachment parameters and installs two cancellers: one for a stopped run and a
 * WaitWatch that bounds each wait. Every client error becomes an Error. Registered AttachmentUsers
 * are told before the explicit transaction ends, before detaching and when the Connection dies, so
 * they can read pending rows and drop their handles. ReadSnapshot runs a read-only concurrency
 * transaction beside the explicit one, and Transaction is a scoped explicit transaction that rolls
 * back unless committed.
 */
#include "db/connection.h"

#include <array>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "db/embedded_engine.h"
#include "db/firebird_api.h"
#include "platform/codepage.h"
#include "platform/run_stop.h"

namespace db {

using Firebird::FbException;
using Firebird::IAttachment;
using Firebird::ITransaction;
using Firebird::IXpbBuilder;

namespace {

// Connect uses the protocol only for this check; all three names attach the same way.
bool IsKnownProtocol(const std::string& protocol) {
  return protocol == "firebird" || protocol == "firebird-1.5" || protocol == "firebird-3.0";
}

// With host "db", port 3050 and database "/data/x.fdb" this gives "db/3050:/data/x.fdb". An empty
// host gives the bare path, which the embedded engine opens.
std::string ConnectionString(const ConnectionParams& params) {
  if (params.host.empty()) return params.database;
  return params.host + "/" + std::to_string(params.port) + ":" + params.database;
}

// Whole seconds from 0 to 86400 in the variable `name`, else `fallback`.
int SecondsFromEnvironment(const char* name, int fallback) {
  // An unset or empty variable keeps the fallback.
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return fallback;
  char* end = nullptr;
  const long seconds = std::strtol(text, &end, 10);
  // "30" gives 30. "30s" leaves end on 's', and "90000" is above the range, so both keep the
  // fallback.
  if (*end != '\0' || seconds < 0 || seconds > 86400) return fallback;
  return static_cast<int>(seconds);
}

// Asks the client to cancel what the attachment is doing; `kind` is
// fb_cancel_raise (the statement fails) or fb_cancel_abort (the connection
// is dropped). Safe from another thread; failures are of no interest.
void CancelOperation(IAttachment* attachment, int kind) {
  // A non-throwing wrapper: a failed cancel stays in the status, is never read, and dispose gives
  // the status object back.
  Firebird::CheckStatusWrapper status(Master()->getStatus());
  attachment->cancelOperation(&status, kind);
  status.dispose();
}

}  // namespace

void ApplyWaitBoundsFromEnvironment(ConnectionParams& params) {
  params.connect_timeout_seconds = SecondsFromEnvironment("PELPRINT_DB_CONNECT_TIMEOUT", params.connect_timeout_seconds);
  params.statement_wait_seconds = SecondsFromEnvironment("PELPRINT_DB_STATEMENT_TIMEOUT", params.statement_wait_seconds);
}

Firebird::IMaster* Master() {
  // A function-local static, so the master interface is fetched once, on first use.
  static Firebird::IMaster* master = Firebird::fb_get_master_interface();
  return master;
}

std::string FormatStatus(Firebird::IStatus* status) {
  std::array<char, 4096> buffer{};
  // The buffer is zero-filled and one byte is held back, so the text stays terminated even when
  // the message fills the buffer.
  Master()->getUtilInterface()->formatStatus(buffer.data(), buffer.size() - 1, status);
  std::string text(buffer.data());
  // One line: "Dynamic SQL Error\n-SQL error code = -204\n-Table unknown..."
  std::string line;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      while (i + 1 < text.size() && text[i + 1] == '-') ++i;
      if (!line.empty() && i + 1 < text.size()) line += ' ';
    } else {
      line += text[i];
    }
  }
  return platform::Utf8OrCp1252(line);
}

void RaiseError(const FbException& e, const std::string& statement) {
  Firebird::IStatus* status = e.getStatus();
  const intptr_t* errors = status->getErrors();
  long code = 0;
  // A vector that starts with isc_arg_gds carries the main error code next; anything else gives
  // code 0.
  if (errors != nullptr && errors[0] == isc_arg_gds) code = static_cast<long>(errors[1]);
  throw Error(FormatStatus(status), statement, code);
}

std::vector<unsigned char> TransactionParameters(int lock_timeout_seconds) {
  // The version byte comes first, then read-write and read committed; rec_version reads the latest
  // committed version of a row.
  std::vector<unsigned char> tpb = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed,
                                    isc_tpb_rec_version};
  if (lock_timeout_seconds > 0) {
    tpb.push_back(isc_tpb_wait);
    tpb.push_back(isc_tpb_lock_timeout);
    // Length byte 4, then the value little-endian: 10 seconds gives 4, 10, 0, 0, 0.
    tpb.push_back(4);
    for (int shift = 0; shift < 32; shift += 8) {
      tpb.push_back(static_cast<unsigned char>((lock_timeout_seconds >> shift) & 0xFF));
    }
  } else {
    // Zero or negative: a lock conflict fails at once.
    tpb.push_back(isc_tpb_nowait);
  }
  return tpb;
}

std::vector<unsigned char> SnapshotParameters() {
  // nowait: a lock conflict fails at once instead of waiting.
  return {isc_tpb_version3, isc_tpb_read, isc_tpb_concurrency, isc_tpb_nowait};
}

Handle<ITransaction> Connection::Impl::StartTransaction(const ConnectionParams& params) {
  return StartTransaction(TransactionParameters(params.lock_timeout_seconds));
}

Handle<ITransaction> Connection::Impl::StartTransaction(const std::vector<unsigned char>& tpb) {
  ThrowingStatus status;
  try {
    // Starting a transaction talks to the server, so it is bounded by the same wait as a
    // statement.
    const WaitScope wait(wait_watch.get(), wait_seconds);
    return Handle<ITransaction>(
        attachment->startTransaction(&status, static_cast<unsigned>(tpb.size()), tpb.data()));
  } catch (const FbException& e) {
    // RaiseAfterWait never returns, so the function never falls off its end.
    RaiseAfterWait(e);
  }
}

void Connection::Impl::RaiseAfterWait(const FbException& e, const std::string& statement) {
  // An expired watch means the watch cancelled the call, so its bound is reported instead of the
  // client's cancellation or lost-connection text.
  if (wait_watch && wait_watch->Expired()) {
    throw Error("La base de datos no respondió en " + std::to_string(wait_seconds) + " s: se canceló la operación",
                statement);
  }
  RaiseError(e, statement);
}

void Connection::Impl::Commit(Handle<ITransaction>& transaction) {
  ThrowingStatus status;
  try {
    // The handle forgets the transaction only when the commit succeeds.
    transaction.Commit(&status);
  } catch (const FbException& e) {
    RaiseError(e);
  }
}

void Connection::Impl::RollbackQuietly(Handle<ITransaction>& transaction) noexcept {
  transaction.EndQuietly(&Handle<ITransaction>::Rollback);
}

Connection::Connection() : impl_(std::make_unique<Impl>()) {}

Connection::Connection(ConnectionParams params)
    : params_(std::move(params)), impl_(std::make_unique<Impl>()) {}

Connection::~Connection() {
  // Disconnect comes first so users get AttachmentEnding before ConnectionGone. The loops walk a
  // copy of the set because a callback may remove its own entry.
  Disconnect();
  for (AttachmentUser* user : std::set<AttachmentUser*>(impl_->users)) user->ConnectionGone();
}

void Connection::Connect() {
  if (Connected()) return;
  if (!IsKnownProtocol(params_.protocol)) {
    throw Error("unsupported database protocol \"" + params_.protocol +
                "\" (expected firebird, firebird-1.5 or firebird-3.0)");
  }
  // With no name the client would still attach something: "host/port:"
  // reads as a relative file path in the working folder.
  if (params_.database.empty()) throw Error("no database name: there is nothing to connect to");
  // Must precede the first attach, because the client reads its configuration then.
  if (params_.host.empty()) PrepareSharedEmbeddedEngine();
  Firebird::IMaster* master = Master();
  ThrowingStatus status;
  // Set here so it has a value if the parameter block fails; it is reset just before attaching so
  // the timeout check measures the attach alone.
  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
  try {
    Handle<IXpbBuilder> dpb(
        master->getUtilInterface()->getXpbBuilder(&status, IXpbBuilder::DPB, nullptr, 0));
    dpb->insertString(&status, isc_dpb_lc_ctype, params_.charset.c_str());
    // A server connection always names its user and password, even empty:
    // otherwise the client would take them from ISC_USER and ISC_PASSWORD in
    // the environment. The embedded engine needs no password, and without a
    // user it takes the operating-system user.
    const bool remote = !params_.host.empty();
    if (remote || !params_.user.empty()) {
      dpb->insertString(&status, isc_dpb_user_name, params_.user.c_str());
    }
    if (remote || !params_.password.empty()) {
      dpb->insertString(&status, isc_dpb_password, params_.password.c_str());
    }
    // The connect timeout is sent only for a server; the embedded engine gets none.
    if (remote && params_.connect_timeout_seconds > 0) {
      dpb->insertInt(&status, isc_dpb_connect_timeout, params_.connect_timeout_seconds);
    }
    const std::string target = ConnectionString(params_);
    Handle<Firebird::IProvider> provider(master->getDispatcher());
    started = std::chrono::steady_clock::now();
    impl_->attachment = Handle<IAttachment>(provider->attachDatabase(
        &status, target.c_str(), dpb->getBufferLength(&status), dpb->getBuffer(&status)));
  } catch (const FbException& e) {
    // A server that took the connection and never answered: the client's
    // own words ("connection rejected by remote interface") do not say so.
    if (!params_.host.empty() && params_.connect_timeout_seconds > 0 &&
        std::chrono::steady_clock::now() - started >= std::chrono::seconds(params_.connect_timeout_seconds)) {
      throw Error("La base de datos no respondió en " + std::to_string(params_.connect_timeout_seconds) +
                  " s al conectar: " + FormatStatus(e.getStatus()));
    }
    RaiseError(e);
  }
  IAttachment* attachment = impl_->attachment.get();
  // A second reference for the cancellers, which may call from other threads. Disconnect releases
  // it only after removing them.
  attachment->addRef();
  impl_->watched = attachment;
  impl_->wait_seconds = params_.statement_wait_seconds;
  impl_->stop_canceller =
      platform::run_stop::AddCanceller([attachment] { CancelOperation(attachment, fb_cancel_raise); });
  impl_->wait_watch = std::make_shared<WaitWatch>(
      [attachment](bool abort) { CancelOperation(attachment, abort ? fb_cancel_abort : fb_cancel_raise); });
}

void Connection::ShareAttachment(const Connection& master) {
  // Releases any attachment this connection already had before taking the master's.
  Disconnect();
  if (!master.impl_->attachment) return;
  IAttachment* attachment = master.impl_->attachment.get();
  // One reference belongs to the Handle and is released by reset on disconnect; the second, added
  // below, belongs to watched.
  attachment->addRef();
  impl_->attachment = Handle<IAttachment>(attachment);
  impl_->shared = true;
  // The master's canceller already stops the attachment's work when the run
  // is stopped, and its watch bounds this connection's waits as well (one
  // thread per attachment).
  attachment->addRef();
  impl_->watched = attachment;
  // The master's bound and watch are reused, and no run-stop canceller is added, so stop_canceller
  // stays 0.
  impl_->wait_seconds = master.impl_->wait_seconds;
  impl_->wait_watch = master.impl_->wait_watch;
}

void Connection::Disconnect() {
  if (!impl_->attachment) return;
  {
    // A server that stopped answering must not hold the detach either.
    const WaitScope wait(impl_->wait_watch.get(), impl_->wait_seconds);
    // Users go first: their statements, cursors and snapshot transactions depend on the
    // attachment.
    for (AttachmentUser* user : std::set<AttachmentUser*>(impl_->users)) user->AttachmentEnding();
    Impl::RollbackQuietly(impl_->transaction);
    if (impl_->shared) {
      // Shared: only this connection's reference goes; the master stays attached.
      impl_->attachment.reset();
      impl_->shared = false;
    } else {
      impl_->attachment.EndQuietly(&Handle<IAttachment>::Detach);
    }
  }
  // Cancellers are removed and the watch dropped before watched is released, so no other thread
  // calls a released object.
  platform::run_stop::RemoveCanceller(impl_->stop_canceller);
  impl_->wait_seconds = params_.statement_wait_seconds;
  impl_->stop_canceller = 0;
  impl_->wait_watch.reset();
  if (impl_->watched != nullptr) impl_->watched->release();
  impl_->watched = nullptr;
}

bool Connection::Connected() const { return static_cast<bool>(impl_->attachment); }

void Connection::StartTransaction() {
  // Checked before connecting, so a second start fails without touching the attachment.
  if (impl_->transaction) throw Error("a transaction is already active");
  Connect();
  impl_->transaction = impl_->StartTransaction(params_);
}

void Connection::Commit() {
  if (!impl_->transaction) throw Error("no transaction is active");
  // Users read their remaining rows before the transaction goes.
  for (AttachmentUser* user : std::set<AttachmentUser*>(impl_->users)) {
    user->TransactionEnding(impl_->transaction.get());
  }
  try {
    Impl::Commit(impl_->transaction);
  } catch (...) {
    Impl::RollbackQuietly(impl_->transaction);
    throw;
  }
}

void Connection::Rollback() {
  if (!impl_->transaction) return;
  for (AttachmentUser* user : std::set<AttachmentUser*>(impl_->users)) {
    user->TransactionEnding(impl_->transaction.get());
  }
  Impl::RollbackQuietly(impl_->transaction);
}

bool Connection::InTransaction() const { return static_cast<bool>(impl_->transaction); }

ReadSnapshot::ReadSnapshot(Connection& connection) : impl_(std::make_unique<Impl>()) {
  connection.Connect();
  // Its own transaction, separate from the explicit one, so committing or rolling back that one
  // leaves the snapshot alone.
  impl_->transaction = connection.impl().StartTransaction(SnapshotParameters());
  impl_->connection = &connection;
  // Registered so Disconnect ends the snapshot through AttachmentEnding.
  connection.impl().users.insert(impl_.get());
}

ReadSnapshot::~ReadSnapshot() {
  impl_->End();
  // After ConnectionGone the pointer is null, so a destroyed connection is never touched.
  if (impl_->connection != nullptr) impl_->connection->impl().users.erase(impl_.get());
}

bool ReadSnapshot::Active() const { return static_cast<bool>(impl_->transaction); }

void ReadSnapshot::Impl::End() noexcept {
  if (transaction && connection != nullptr) {
    for (AttachmentUser* user : std::set<AttachmentUser*>(connection->impl().users)) {
      // Skips itself and lets the other users, such as queries, read their rows of this
      // transaction before it ends.
      if (user != this) user->TransactionEnding(transaction.get());
    }
  }
  // Each query's pointer to the snapshot is cleared, so it falls back to transactions of its own.
  for (ReadSnapshot** slot : queries) *slot = nullptr;
  queries.clear();
  // End runs from both AttachmentEnding and the destructor; the second run finds the handle empty
  // and stops here.
  if (!transaction) return;
  ThrowingStatus status;
  try {
    transaction.Commit(&status);
  } catch (const FbException&) {
    // A failed commit leaves the handle holding the transaction; this releases it without
    // throwing.
    Connection::Impl::RollbackQuietly(transaction);
  }
}

Transaction::Transaction(Connection& connection) : connection_(connection) {
  connection_.StartTransaction();
}

Transaction::~Transaction() {
  // done_ is set before Commit is called, so a failed commit is not rolled back a second time;
  // Connection::Commit already did that.
  if (!done_) connection_.Rollback();
}

void Transaction::Commit() {
  done_ = true;
  connection_.Commit();
}

}  // namespace db
