#include "db/query.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <exception>
#include <map>
#include <unordered_map>
#include <variant>

#include "db/connection.h"
#include "db/field_conversion.h"
#include "db/firebird_api.h"
#include "db/messages.h"
#include "db/named_parameters.h"
#include "platform/codepage.h"
#include "platform/text_case.h"

namespace db {

using Firebird::FbException;
using Firebird::IMessageMetadata;
using Firebird::IMetadataBuilder;
using Firebird::IResultSet;
using Firebird::IStatement;
using Firebird::IStatus;
using Firebird::ITransaction;

namespace {

// The longest text the client passes intact as a string parameter.
constexpr size_t kMaxStringParameter = 32765;

// What a parameter holds: unset/null, an integer, UTF-8 text, or raw bytes.
using ParamValue = std::variant<std::monostate, int64_t, std::string, Bytes>;

ParamValue ParamFromValue(const Value& value) {
  return std::visit(
      [](const auto& v) -> ParamValue {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>)
          return std::monostate{};
        else if constexpr (std::is_same_v<T, int64_t>)
          return v;
        else if constexpr (std::is_same_v<T, Bytes>)
          return v;
        else
          return FormatValue(Value(v));
      },
      value);
}

}  // namespace

struct Query::Impl : AttachmentUser {
  Connection* connection;
  Query* owner;
  NamedParameters parsed;
  std::map<std::string, ParamValue> values;  // by upper-case name

  Handle<IStatement> statement;
  bool has_cursor = false;
  Handle<IMessageMetadata> out_meta;
  std::vector<Column> columns;
  std::unordered_map<std::string, size_t> column_index;  // upper-case name -> first column
  std::vector<unsigned char> out_buffer;

  Handle<IResultSet> cursor;
  ITransaction* transaction = nullptr;  // the one the open cursor runs in
  // The statement's own transaction while it has one; `transaction` is it then.
  Handle<ITransaction> own_transaction;
  // Rows read ahead of the caller. The cursor always runs one row ahead, so
  // that the end of the rows (and the commit of the statement's own
  // transaction) comes with the last row: a one-row statement, such as a
  // selectable procedure that writes, is committed as soon as it is open.
  std::deque<std::vector<Value>> pending;
  std::vector<Value> ahead;
  bool has_ahead = false;

  bool active = false;
  bool eof = true;
  std::vector<Value> row;

  std::vector<Query*> details;
  ReadSnapshot* snapshot = nullptr;  // cleared by the snapshot when it ends

  Impl(Connection& c, Query* q) : connection(&c), owner(q) { c.impl().users.insert(this); }

  ~Impl() override {
    ReleaseHandles();
    if (snapshot != nullptr) snapshot->impl().queries.erase(&snapshot);
    if (connection != nullptr) connection->impl().users.erase(this);
  }

  Connection& Conn() {
    if (connection == nullptr) throw Error("the query's connection no longer exists", owner->sql());
    return *connection;
  }

  void TransactionEnding(ITransaction* ending) override {
    if (!cursor || transaction != ending) return;
    if (has_ahead) pending.push_back(std::move(ahead));
    has_ahead = false;
    try {
      std::vector<Value> next;
      while (FetchFromCursor(next)) pending.push_back(std::move(next));
    } catch (const Error&) {
      // The rows not read yet are lost with the transaction.
    }
    CloseCursor();
    transaction = nullptr;
  }

  void AttachmentEnding() override {
    ReleaseHandles();
    active = false;
    eof = true;
  }

  void ConnectionGone() override { connection = nullptr; }

  void CloseCursor() noexcept { cursor.EndQuietly(&Handle<IResultSet>::Close); }

  // Ends the statement's own transaction: committed when the statement ran
  // through (a selectable procedure may have written), rolled back otherwise.
  void EndOwnTransaction(bool commit) {
    transaction = nullptr;
    if (!own_transaction) return;
    if (commit) {
      try {
        Connection::Impl::Commit(own_transaction);
      } catch (const Error& e) {
        Connection::Impl::RollbackQuietly(own_transaction);
        throw Error(e.what(), owner->sql(), e.code());
      }
    } else {
      Connection::Impl::RollbackQuietly(own_transaction);
    }
  }

  void FreeStatement() noexcept {
    out_meta.reset();
    statement.EndQuietly(&Handle<IStatement>::Free);
  }

  void ReleaseHandles() noexcept {
    CloseCursor();
    Connection::Impl::RollbackQuietly(own_transaction);
    transaction = nullptr;
    FreeStatement();
  }

  // A call that ran out of its wait was cancelled by the connection's
  // watch: the client's "operation was cancelled" (or a lost connection)
  // says less than the bound that was reached.
  [[noreturn]] void Raise(const FbException& e) {
    if (connection != nullptr) connection->impl().RaiseAfterWait(e, owner->sql());
    RaiseError(e, owner->sql());
  }

  // Bounds the wait of the calls made while it lives (see WaitWatch);
  // connects first, so that the transaction's start is bounded too.
  WaitScope BoundWait() {
    Connection& c = Conn();
    c.Connect();
    return WaitScope(c.impl().wait_watch.get(), c.impl().wait_seconds);
  }

  void Prepare(ITransaction* tx) {
    if (statement) return;
    ThrowingStatus status;
    try {
      // The statement text travels in the connection's character set too
      // (literals such as 'Año' in it), with its length: a literal may hold
      // a NUL byte, where a NUL-terminated text would end.
      const std::string text = platform::Utf8ToCp1252(parsed.sql);
      statement = Handle<IStatement>(Conn().impl().attachment->prepare(
          &status, tx, static_cast<unsigned>(text.size()), text.data(), SQL_DIALECT_V6,
          IStatement::PREPARE_PREFETCH_METADATA));
      has_cursor = (statement->getFlags(&status) & IStatement::FLAG_HAS_CURSOR) != 0;
      out_meta = Handle<IMessageMetadata>(statement->getOutputMetadata(&status));
      columns = DescribeColumns(out_meta.get());
      column_index.clear();
      for (size_t i = 0; i < columns.size(); ++i)
        column_index.emplace(platform::AsciiUpper(columns[i].name), i);
      out_buffer.assign(out_meta->getMessageLength(&status), 0);
      row.assign(columns.size(), Value{});
    } catch (const FbException& e) {
      FreeStatement();
      Raise(e);
    }
  }

  // The fetched output message as values; errors carry the statement.
  void Decode(ITransaction* tx, std::vector<Value>& target) {
    try {
      DecodeRow(columns, out_buffer.data(), Conn().impl().attachment.get(), tx, target);
    } catch (const Error& e) {
      throw Error(e.what(), owner->sql(), e.code());
    }
  }

  // Reads the next row from the open cursor into `target`. At the end it
  // closes the cursor and ends the statement's own transaction; returns false
  // then.
  bool FetchFromCursor(std::vector<Value>& target) {
    if (!cursor) return false;
    // The fetch and, at the end, the commit of the statement's transaction.
    const WaitScope wait = BoundWait();
    ThrowingStatus status;
    try {
      if (cursor->fetchNext(&status, out_buffer.data()) == IStatus::RESULT_OK) {
        Decode(transaction, target);
        return true;
      }
    } catch (const FbException& e) {
      CloseCursor();
      EndOwnTransaction(false);
      Raise(e);
    } catch (...) {
      CloseCursor();
      EndOwnTransaction(false);
      throw;
    }
    CloseCursor();
    EndOwnTransaction(true);
    return false;
  }

  // Moves to the next row; false (with `row` unchanged) past the last one.
  bool FetchRow() {
    if (!pending.empty()) {
      row = std::move(pending.front());
      pending.pop_front();
    } else if (has_ahead) {
      std::swap(row, ahead);
      has_ahead = false;
    } else if (!FetchFromCursor(row)) {
      return false;
    }
    if (pending.empty() && cursor) has_ahead = FetchFromCursor(ahead);
    return true;
  }

  // Builds the input message from the parameter values. Unset parameters
  // keep the type the server described and go as NULL.
  struct Input {
    Handle<IMessageMetadata> meta;
    std::vector<unsigned char> buffer;
  };

  void BuildInput(ITransaction* tx, Input& input) {
    ThrowingStatus status;
    Handle<IMessageMetadata> described(statement->getInputMetadata(&status));
    const unsigned count = described->getCount(&status);
    if (count == 0) return;
    // The values in the order of the markers, converted for the wire.
    std::vector<const ParamValue*> slot(count, nullptr);
    std::vector<std::string> text(count);
    {
      Handle<IMetadataBuilder> builder(described->getBuilder(&status));
      for (unsigned i = 0; i < count; ++i) {
        if (i < parsed.positions.size()) {
          auto found = values.find(parsed.positions[i]);
          if (found != values.end()) slot[i] = &found->second;
        }
        const ParamValue* value = slot[i];
        if (value == nullptr || std::holds_alternative<std::monostate>(*value)) {
          builder->setType(&status, i, described->getType(&status, i) | 1u);
        } else if (std::holds_alternative<int64_t>(*value)) {
          builder->setType(&status, i, SQL_INT64 + 1);
          builder->setSubType(&status, i, 0);
          builder->setScale(&status, i, 0);
          builder->setLength(&status, i, sizeof(int64_t));
        } else if (const auto* s = std::get_if<std::string>(value)) {
          text[i] = platform::Utf8ToCp1252(*s);
          if (text[i].size() <= kMaxStringParameter) {
            builder->setType(&status, i, SQL_VARYING + 1);
            builder->setSubType(&status, i, 0);
            builder->setLength(&status, i,
                               static_cast<unsigned>(std::max<size_t>(text[i].size(), 1)));
          } else {
            builder->setType(&status, i, SQL_BLOB + 1);
            builder->setSubType(&status, i, 1);
            builder->setLength(&status, i, sizeof(ISC_QUAD));
          }
          builder->setCharSet(&status, i, kCharsetWin1252);
          builder->setScale(&status, i, 0);
        } else {
          text[i] = std::get<Bytes>(*value).data;
          builder->setType(&status, i, SQL_BLOB + 1);
          builder->setSubType(&status, i, 0);
          builder->setCharSet(&status, i, 0);
          builder->setScale(&status, i, 0);
          builder->setLength(&status, i, sizeof(ISC_QUAD));
        }
      }
      described.reset();
      input.meta = Handle<IMessageMetadata>(builder->getMetadata(&status));
    }
    input.buffer.assign(input.meta->getMessageLength(&status), 0);
    unsigned char* buffer = input.buffer.data();
    for (unsigned i = 0; i < count; ++i) {
      const unsigned offset = input.meta->getOffset(&status, i);
      const short null_flag =
          slot[i] == nullptr || std::holds_alternative<std::monostate>(*slot[i]) ? -1 : 0;
      std::memcpy(buffer + input.meta->getNullOffset(&status, i), &null_flag, sizeof null_flag);
      if (null_flag != 0) continue;
      const unsigned type = input.meta->getType(&status, i) & ~1u;
      if (type == SQL_INT64) {
        const int64_t n = std::get<int64_t>(*slot[i]);
        std::memcpy(buffer + offset, &n, sizeof n);
      } else if (type == SQL_VARYING) {
        const uint16_t n = static_cast<uint16_t>(text[i].size());
        std::memcpy(buffer + offset, &n, sizeof n);
        std::memcpy(buffer + offset + 2, text[i].data(), text[i].size());
      } else {
        const ISC_QUAD id = WriteBlob(Conn().impl().attachment.get(), tx, text[i]);
        std::memcpy(buffer + offset, &id, sizeof id);
      }
    }
  }

  // Counts and reports a statement about to be sent.
  void Trace() {
    StatementTrace& trace = Conn().trace();
    ++trace.count;
    if (trace.on_statement) trace.on_statement(owner->sql());
    if (trace.on_statement_values) trace.on_statement_values(owner->sql(), ParameterValues());
  }

  // The parameter values as the trace shows them.
  std::string ParameterValues() const {
    std::string text;
    for (const std::string& name : parsed.names) {
      if (!text.empty()) text += "; ";
      text += name + "=";
      auto found = values.find(platform::AsciiUpper(name));
      if (found == values.end() || std::holds_alternative<std::monostate>(found->second)) {
        text += "NULL";
      } else if (const auto* n = std::get_if<int64_t>(&found->second)) {
        text += std::to_string(*n);
      } else if (const auto* t = std::get_if<std::string>(&found->second)) {
        text += "'" + *t + "'";
      } else {
        text += "<" + std::to_string(std::get<Bytes>(found->second).data.size()) + " bytes>";
      }
    }
    return text;
  }

  // The transaction a statement runs in: the snapshot's, the explicit one,
  // or a new one of its own.
  ITransaction* Begin() {
    Connection& c = Conn();
    c.Connect();
    if (snapshot != nullptr && snapshot->impl().transaction) {
      transaction = snapshot->impl().transaction.get();
    } else if (c.impl().transaction) {
      transaction = c.impl().transaction.get();
    } else {
      own_transaction = c.impl().StartTransaction(c.params());
      transaction = own_transaction.get();
    }
    return transaction;
  }

  void TakeMasterValues() {
    Query* master = owner->master();
    if (master == nullptr || !master->Active()) return;
    for (const std::string& name : parsed.names) {
      const std::string upper = platform::AsciiUpper(name);
      auto column = master->impl_->column_index.find(upper);
      if (column == master->impl_->column_index.end()) continue;
      values[upper] = ParamFromValue(master->impl_->row[column->second]);
    }
  }

  // Ends the rows of an open statement; its own transaction is committed.
  // Returns whether the query was open. The query is closed on every path;
  // a failed commit (rolled back) is then thrown as Error with the statement.
  bool Close() {
    const bool was_active = active;
    CloseCursor();
    pending.clear();
    has_ahead = false;
    active = false;
    eof = true;
    EndOwnTransaction(true);
    return was_active;
  }

  // Close for destructors: a failed commit has no caller left to tell.
  bool CloseQuietly() noexcept {
    try {
      return Close();
    } catch (const Error&) {
      return false;
    }
  }

  void NotifyDetailsMoved() {
    for (Query* detail : std::vector<Query*>(details)) {
      if (detail->Active()) detail->Open();
    }
  }

  void NotifyDetailsClosed() {
    for (Query* detail : std::vector<Query*>(details)) detail->Close();
  }
};

Query::Query(Connection& connection)
    : connection_(&connection), impl_(std::make_unique<Impl>(connection, this)) {}

Query::~Query() {
  impl_->CloseQuietly();
  SetMaster(nullptr);
  for (Query* detail : std::vector<Query*>(impl_->details)) detail->master_ = nullptr;
  impl_->details.clear();
}

void Query::SetSql(std::string sql) {
  // The new statement replaces the old one even when closing the old one
  // fails to commit; that failure is thrown afterwards.
  std::exception_ptr failed_close;
  try {
    Close();
  } catch (const Error&) {
    failed_close = std::current_exception();
  }
  impl_->FreeStatement();
  sql_ = std::move(sql);
  impl_->parsed = ParseNamedParameters(sql_);
  std::map<std::string, ParamValue> kept;
  for (const std::string& name : impl_->parsed.names) {
    const std::string upper = platform::AsciiUpper(name);
    auto old = impl_->values.find(upper);
    if (old != impl_->values.end()) kept.emplace(upper, std::move(old->second));
  }
  impl_->values = std::move(kept);
  if (failed_close) std::rethrow_exception(failed_close);
}

void Query::SetSnapshot(ReadSnapshot* snapshot) {
  Impl& q = *impl_;
  if (snapshot == q.snapshot) return;
  if (snapshot != nullptr && snapshot->impl().connection != connection_) {
    throw Error("the snapshot belongs to another connection", sql_);
  }
  Close();
  if (q.snapshot != nullptr) q.snapshot->impl().queries.erase(&q.snapshot);
  q.snapshot = snapshot;
  if (snapshot != nullptr) snapshot->impl().queries.insert(&q.snapshot);
}

std::vector<std::string> Query::ParamNames() const { return impl_->parsed.names; }

bool Query::HasParam(const std::string& name) const {
  const std::string upper = platform::AsciiUpper(name);
  const auto& positions = impl_->parsed.positions;
  return std::find(positions.begin(), positions.end(), upper) != positions.end();
}

namespace {

void SetParam(Query& query, std::map<std::string, ParamValue>& values, const std::string& name,
              ParamValue value) {
  if (!query.HasParam(name)) {
    throw Error("parameter \"" + name + "\" is not declared by the statement", query.sql());
  }
  values[platform::AsciiUpper(name)] = std::move(value);
}

}  // namespace

void Query::SetInteger(const std::string& name, int64_t value) {
  SetParam(*this, impl_->values, name, value);
}

void Query::SetString(const std::string& name, const std::string& value) {
  SetParam(*this, impl_->values, name, value);
}

void Query::SetNull(const std::string& name) {
  SetParam(*this, impl_->values, name, std::monostate{});
}

void Query::SetBytes(const std::string& name, const std::string& bytes) {
  SetParam(*this, impl_->values, name, Bytes{bytes});
}

void Query::ClearParams() { impl_->values.clear(); }

void Query::Open() {
  Impl& q = *impl_;
  q.Close();
  q.TakeMasterValues();
  try {
    const WaitScope wait = q.BoundWait();
    ITransaction* tx = q.Begin();
    q.Trace();
    q.Prepare(tx);
    if (!q.has_cursor && q.columns.empty()) {
      throw Error("the statement returns no rows; run it with Execute", sql_);
    }
    Impl::Input input;
    q.BuildInput(tx, input);
    ThrowingStatus status;
    q.active = true;
    if (q.has_cursor) {
      q.cursor = Handle<IResultSet>(q.statement->openCursor(
          &status, tx, input.meta.get(), input.buffer.data(), q.out_meta.get(), 0));
      q.eof = !q.FetchRow();
    } else {
      // EXECUTE PROCEDURE with outputs, or a statement with RETURNING: one row.
      q.statement->execute(&status, tx, input.meta.get(), input.buffer.data(), q.out_meta.get(),
                           q.out_buffer.data());
      q.Decode(tx, q.row);
      q.eof = false;
      q.EndOwnTransaction(true);
    }
  } catch (const FbException& e) {
    q.CloseCursor();
    q.EndOwnTransaction(false);
    q.active = false;
    q.Raise(e);
  } catch (...) {
    q.CloseCursor();
    q.EndOwnTransaction(false);
    q.active = false;
    throw;
  }
  if (q.eof) std::fill(q.row.begin(), q.row.end(), Value{});
  q.NotifyDetailsMoved();
}

bool Query::Active() const { return impl_->active; }

bool Query::Eof() const { return !impl_->active || impl_->eof; }

void Query::Next() {
  Impl& q = *impl_;
  if (!q.active || q.eof) return;
  // Past the last row the last row's values stay readable (FetchRow leaves
  // `row` alone when there is none).
  if (q.FetchRow()) {
    q.NotifyDetailsMoved();
  } else {
    q.eof = true;
  }
}

void Query::Close() {
  bool was_active = true;
  try {
    was_active = impl_->Close();
  } catch (const Error&) {
    impl_->NotifyDetailsClosed();
    throw;
  }
  if (was_active) impl_->NotifyDetailsClosed();
}

int64_t Query::Execute() {
  Impl& q = *impl_;
  const bool was_active = q.Close();
  if (was_active) q.NotifyDetailsClosed();
  q.TakeMasterValues();
  int64_t affected = 0;
  try {
    const WaitScope wait = q.BoundWait();
    ITransaction* tx = q.Begin();
    q.Trace();
    q.Prepare(tx);
    Impl::Input input;
    q.BuildInput(tx, input);
    ThrowingStatus status;
    if (q.has_cursor) {
      // A selectable procedure does its work while its rows are fetched.
      q.cursor = Handle<IResultSet>(q.statement->openCursor(
          &status, tx, input.meta.get(), input.buffer.data(), q.out_meta.get(), 0));
      while (q.cursor->fetchNext(&status, q.out_buffer.data()) == IStatus::RESULT_OK) ++affected;
      q.CloseCursor();
    } else {
      q.statement->execute(&status, tx, input.meta.get(), input.buffer.data(),
                           q.columns.empty() ? nullptr : q.out_meta.get(),
                           q.columns.empty() ? nullptr : q.out_buffer.data());
      affected = static_cast<int64_t>(q.statement->getAffectedRecords(&status));
    }
    q.EndOwnTransaction(true);
  } catch (const FbException& e) {
    q.CloseCursor();
    q.EndOwnTransaction(false);
    q.Raise(e);
  } catch (...) {
    q.CloseCursor();
    q.EndOwnTransaction(false);
    throw;
  }
  return affected;
}

int64_t Query::CountRows() {
  Query counter(impl_->Conn());
  // Line breaks keep a comment at the end of the statement from hiding the
  // closing parenthesis.
  counter.SetSql("SELECT COUNT(*) AS NUMERO_FILAS FROM (\n" + sql_ + "\n)");
  counter.impl_->values = impl_->values;
  counter.SetSnapshot(impl_->snapshot);
  counter.SetMaster(master_);  // unlinked when the counter goes
  counter.Open();
  const int64_t count = counter.FieldByName("NUMERO_FILAS").AsInteger();
  counter.Close();
  return count;
}

std::optional<Field> Query::FindField(const std::string& name) const {
  const Impl& q = *impl_;
  if (!q.active) throw Error("the query is not open (field \"" + name + "\")", sql_);
  auto found = q.column_index.find(platform::AsciiUpper(name));
  if (found == q.column_index.end()) return std::nullopt;
  return Field(q.columns[found->second].name, &q.row[found->second]);
}

Field Query::FieldByName(const std::string& name) const {
  std::optional<Field> field = FindField(name);
  if (!field) throw Error("field \"" + name + "\" not found", sql_);
  return *field;
}

std::vector<std::string> Query::ColumnNames() const {
  std::vector<std::string> names;
  for (const Column& c : impl_->columns) names.push_back(c.name);
  return names;
}

void Query::SetMaster(Query* master) {
  if (master_ == master) return;
  if (master_ != nullptr) {
    auto& list = master_->impl_->details;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
  master_ = master;
  if (master_ != nullptr) master_->impl_->details.push_back(this);
}

}  // namespace db
