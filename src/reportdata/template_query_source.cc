/*
 * Runs a template's query components as read-only SELECTs through db::Query and hands each open
 * result back as a report::DataSet. Select checks the statement and the connection first. It then
 * settles on one snapshot, either the caller's or one it begins on first use and keeps in
 * own_snapshot_, so every statement of the source reads the same data. Bind sends each report
 * value as an integer, a text or a null. SelectedRows keeps the query alive for as long as the
 * engine holds the rows.
 */
#include "reportdata/template_query_source.h"

#include <cmath>
#include <cstdio>

#include "db/error.h"
#include "db/query.h"
#include "platform/calendar.h"
#include "platform/sql_text.h"
#include "platform/text_case.h"
#include "reportdata/query_dataset.h"

namespace reportdata {
namespace {

// The rows of one run of a template's query: the query and the engine's
// view of it, owned together.
class SelectedRows : public report::DataSet {
 public:
  // query_ is declared before rows_, so it is built first and *query_ is valid here; it is also
  // destroyed after rows_.
  explicit SelectedRows(std::unique_ptr<db::Query> query) : query_(std::move(query)), rows_(*query_) {}

  void Open() override { rows_.Open(); }
  void Close() override { rows_.Close(); }
  void First() override { rows_.First(); }
  void Next() override { rows_.Next(); }
  bool Eof() const override { return rows_.Eof(); }
  std::vector<std::string> FieldNames() const override { return rows_.FieldNames(); }
  bool HasField(const std::string& name) const override { return rows_.HasField(name); }
  report::Value FieldValue(const std::string& name) const override { return rows_.FieldValue(name); }

 private:
  std::unique_ptr<db::Query> query_;
  QueryDataSet rows_;  // declared after the query it reads
};

// A date and time as the server reads it from a text.
std::string TimestampText(report::DateTime value) {
  // The output has millisecond precision, for example parts 2024, 1, 31, 10, 20, 30, 0 give
  // "2024-01-31 10:20:30.000".
  const platform::DateTimeParts p = platform::DecodeSerialDateTime(value.days);
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", p.year, p.month, p.day, p.hour, p.minute,
                p.second, p.millisecond);
  return text;
}

// Names the statement does not declare are skipped, so one parameter list can serve statements
// that use only some of them.
void Bind(db::Query& query, const std::string& name, const report::Value& value) {
  if (!query.HasParam(name)) return;
  if (std::holds_alternative<std::monostate>(value)) {
    query.SetNull(name);
  } else if (const auto* b = std::get_if<bool>(&value)) {
    query.SetInteger(name, *b ? 1 : 0);
  } else if (const auto* i = std::get_if<int64_t>(&value)) {
    query.SetInteger(name, *i);
  } else if (const auto* d = std::get_if<double>(&value)) {
    // 9e15 is below 2^53, so any whole double under it converts to int64_t exactly: 7.0 goes as
    // the integer 7, while 2.5 fails the floor test and goes as the text "2.5".
    if (std::floor(*d) == *d && std::fabs(*d) < 9e15) {
      query.SetInteger(name, static_cast<int64_t>(*d));
    } else {
      char text[40];
      // Seventeen significant digits are enough to read any double back unchanged.
      std::snprintf(text, sizeof text, "%.17g", *d);
      query.SetString(name, text);
    }
  } else if (const auto* t = std::get_if<report::DateTime>(&value)) {
    query.SetString(name, TimestampText(*t));
  } else {
    // Any value not matched above is read as a std::string.
    query.SetString(name, std::get<std::string>(value));
  }
}

}  // namespace

TemplateQuerySource::TemplateQuerySource(db::Connection& connection, db::ReadSnapshot* snapshot)
    : connection_(&connection), snapshot_(snapshot) {}

TemplateQuerySource::~TemplateQuerySource() = default;

// Both pointers are cleared, so the next Select throws at the connection check; the snapshot the
// source began itself is destroyed here.
void TemplateQuerySource::Detach() {
  connection_ = nullptr;
  snapshot_ = nullptr;
  own_snapshot_.reset();
}

// The read-only check comes before the connection check, so a writing statement is refused with
// its own message even after Detach.
std::unique_ptr<report::DataSet> TemplateQuerySource::Select(
    const std::string& component, const std::string& sql,
    const std::vector<std::pair<std::string, report::Value>>& parameters) {
  // The engine refuses these already; a source never runs one whatever
  // calls it.
  if (!platform::IsReadOnlySelect(sql)) {
    throw db::Error("La consulta \"" + component + "\" no es una SELECT: una plantilla no puede modificar la base de datos",
                    sql);
  }
  if (!connection_) throw db::Error("La consulta \"" + component + "\" ya no tiene conexión", sql);
  // Only the first Select without a caller's snapshot creates one; later calls find snapshot_ set
  // and reuse it.
  if (!snapshot_) {
    if (!own_snapshot_) own_snapshot_ = std::make_unique<db::ReadSnapshot>(*connection_);
    snapshot_ = own_snapshot_.get();
  }
  auto query = std::make_unique<db::Query>(*connection_);
  query->SetSnapshot(snapshot_);
  query->SetSql(sql);
  for (const auto& [name, value] : parameters) Bind(*query, name, value);
  auto rows = std::make_unique<SelectedRows>(std::move(query));
  // The rows are opened here, so errors from the statement surface from Select itself; the caller
  // still positions them with First.
  rows->Open();
  return rows;
}

}  // namespace reportdata
