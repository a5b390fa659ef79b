/*
 * Turns database column values into the report engine's values, and wraps a db::Query as a report
 * dataset whose statement runs lazily. A three-state flag drives it: Close sets closed, Open and
 * SetMaster set pending, and the first read through EnsureOpen runs the statement and sets open.
 * Masters and details point at each other through master_ and details_. Each dataset bumps moves_
 * whenever it fetches rows or steps to another row. A detail compares its master's counter with
 * master_seen_ to learn that the database layer already re-ran it, so it need not run its
 * statement again.
 */
#include "reportdata/query_dataset.h"

#include <algorithm>
#include <stdexcept>
#include <variant>

#include "db/error.h"
#include "platform/calendar.h"

namespace reportdata {
namespace {

double TimeOfDay(const db::Time& t) {
  // fraction is added as ten-thousandths of a second: 06:00:00 gives 21600 / 86400 = 0.25.
  return (t.hour * 3600.0 + t.minute * 60.0 + t.second + t.fraction / 10000.0) / 86400.0;
}

bool Blank(const std::string& text) {
  // An empty statement counts as blank too.
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

}  // namespace

report::Value ToReportValue(const db::Value& value) {
  struct Convert {
    report::Value operator()(std::monostate) const { return {}; }
    report::Value operator()(int64_t v) const { return v; }
    report::Value operator()(const db::Decimal& v) const { return v.ToDouble(); }
    report::Value operator()(double v) const { return v; }
    report::Value operator()(const std::string& v) const { return v; }
    report::Value operator()(const db::Date& v) const {
      return report::DateTime{static_cast<double>(platform::DateToSerialDay(v.year, v.month, v.day))};
    }
    report::Value operator()(const db::Time& v) const { return report::DateTime{TimeOfDay(v)}; }
    // SerialDateTime combines the day and the time; the tests expect 1899-12-29 06:00 to give
    // -1.25, not the plain sum -0.75.
    report::Value operator()(const db::Timestamp& v) const {
      return report::DateTime{platform::SerialDateTime(
          platform::DateToSerialDay(v.date.year, v.date.month, v.date.day), TimeOfDay(v.time))};
    }
    report::Value operator()(const db::Bytes& v) const { return v.data; }
    report::Value operator()(bool v) const { return v; }
  };
  return std::visit(Convert{}, value);
}

QueryDataSet::~QueryDataSet() {
  // Drops itself from its master's details and clears each detail's links, so no survivor keeps a
  // pointer to this object.
  SetMaster(nullptr);
  for (QueryDataSet* detail : details_) {
    detail->master_ = nullptr;
    detail->query_.SetMaster(nullptr);
  }
}

bool QueryDataSet::DependsOn(const QueryDataSet* other) const {
  for (const QueryDataSet* ds = this; ds != nullptr; ds = ds->master_) {
    if (ds == other) return true;
  }
  return false;
}

void QueryDataSet::SetMaster(QueryDataSet* master) {
  if (master == master_) return;
  // Checked before anything changes, so a rejected link leaves both datasets as they were: if B's
  // master is A, then A.SetMaster(&B) throws because B depends on A.
  if (master != nullptr && master->DependsOn(this)) {
    throw std::invalid_argument("Un conjunto de datos no puede ser su propio maestro");
  }
  if (master_ != nullptr) std::erase(master_->details_, this);
  master_ = master;
  query_.SetMaster(master != nullptr ? &master->query_ : nullptr);
  if (master != nullptr) {
    master->details_.push_back(this);
    // Takes the master's current stamp, so the master's present row does not look like a move.
    master_seen_ = master->Stamp();
  }
  // Rows in hand were fetched for another master.
  if (state_ == State::kOpen) state_ = State::kPending;
}

uint64_t QueryDataSet::Stamp() const {
  Sync();
  return moves_;
}

void QueryDataSet::Sync() const {
  if (master_ == nullptr) return;
  // Calling Stamp syncs the master first, so a change anywhere up the chain reaches this detail.
  const uint64_t seen = master_->Stamp();
  if (seen == master_seen_) return;
  master_seen_ = seen;
  // The master ran or moved: the database layer re-ran this query if it
  // was open, so its rows are the fresh ones for the master's row.
  if (query_.Active()) {
    // Counting the re-run as this dataset's own move passes it on to its own details.
    ++moves_;
    advanced_ = false;
    if (state_ == State::kPending) state_ = State::kOpen;
  }
}

void QueryDataSet::Execute() const {
  if (master_ != nullptr) master_seen_ = master_->Stamp();
  state_ = State::kPending;  // until the statement has run
  if (Blank(query_.sql())) {
    throw db::Error("El conjunto de datos \"" + user_name_ + "\" no tiene sentencia SQL");
  }
  // If the statement throws, the state stays pending and the next read tries again.
  query_.Open();
  state_ = State::kOpen;
  ++moves_;
  advanced_ = false;
}

void QueryDataSet::EnsureOpen() const {
  if (state_ == State::kClosed) return;
  Sync();
  if (state_ == State::kPending || !query_.Active()) Execute();
}

void QueryDataSet::Open() {
  Sync();  // a re-run before this call does not count as the fresh rows
  state_ = State::kPending;
}

void QueryDataSet::Close() {
  state_ = State::kClosed;
  query_.Close();
}

void QueryDataSet::First() {
  if (state_ == State::kClosed) state_ = State::kPending;
  EnsureOpen();
  // Runs the statement again only when rows have already been stepped through; going back to a
  // first row that was never left costs no execution.
  if (advanced_) Execute();
}

void QueryDataSet::Next() {
  EnsureOpen();
  if (state_ == State::kClosed || query_.Eof()) return;
  query_.Next();
  advanced_ = true;
  // Moving to another row re-runs the details; running off the end does not.
  if (!query_.Eof()) ++moves_;
}

std::optional<int64_t> QueryDataSet::RecordCount() {
  EnsureOpen();
  if (state_ == State::kClosed) return 0;
  return query_.CountRows();
}

bool QueryDataSet::Eof() const {
  EnsureOpen();
  return state_ == State::kClosed || query_.Eof();
}

std::vector<std::string> QueryDataSet::FieldNames() const {
  EnsureOpen();
  if (state_ == State::kClosed) return {};
  return query_.ColumnNames();
}

bool QueryDataSet::HasField(const std::string& name) const {
  EnsureOpen();
  if (state_ == State::kClosed) return false;
  return query_.FindField(name).has_value();
}

report::Value QueryDataSet::FieldValue(const std::string& name) const {
  EnsureOpen();
  // Past the end the query keeps its last row (nulls when it had none).
  if (state_ == State::kClosed) return {};
  const std::optional<db::Field> field = query_.FindField(name);
  return field ? ToReportValue(field->value()) : report::Value();
}

}  // namespace reportdata
