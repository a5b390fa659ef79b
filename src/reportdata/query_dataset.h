#pragma once

// A database query shown to the report engine as one of its datasets, and
// the master/detail link between two of them.

#include <cstdint>
#include <string>
#include <vector>

#include "db/query.h"
#include "db/value.h"
#include "report/base/dataset.h"
#include "report/base/value.h"

namespace reportdata {

// A column value as the engine's value: integers stay integers, exact
// decimals and doubles become doubles, dates, times and timestamps become
// DateTime (days since 1899-12-30, the time as the fraction), text and text
// blobs are UTF-8 text, binary blobs their bytes as text, booleans booleans,
// null null.
report::Value ToReportValue(const db::Value& value);

// The engine's view of a query it does not own (the query must outlive it).
//
// Opening is deferred: Open() only asks for fresh rows, and the statement
// runs when the engine first reads the dataset (First, Next, Eof or a
// field). A dataset the template never reads sends nothing, and one with an
// empty statement fails only when read ("El conjunto de datos "X" no tiene
// sentencia SQL", a db::Error). Statement errors are the query's db::Error.
//
// Master/detail: SetMaster makes the query take its parameters from the
// master query's current row (db::Query::SetMaster), so the database layer
// re-runs it whenever the master moves. First() and Open() run the
// statement again only when the rows in hand are not the fresh ones for the
// master's current row: one execution per master row, however often the
// engine goes back to the first detail row. Either side may be destroyed
// first: the survivor is unlinked.
class QueryDataSet : public report::DataSet {
 public:
  explicit QueryDataSet(db::Query& query) : query_(query) {}
  ~QueryDataSet() override;
  QueryDataSet(const QueryDataSet&) = delete;
  QueryDataSet& operator=(const QueryDataSet&) = delete;

  db::Query& query() { return query_; }
  // The name the template refers to this dataset by.
  const std::string& UserName() const { return user_name_; }
  void SetUserName(std::string name) { user_name_ = std::move(name); }

  // Links to `master` (nullptr unlinks). Throws std::invalid_argument when
  // `master` is this dataset or already depends on it (a circle of links
  // would re-run the queries without end).
  void SetMaster(QueryDataSet* master);
  QueryDataSet* master() const { return master_; }
  // Whether `other` is this dataset or one of its masters, at any depth.
  bool DependsOn(const QueryDataSet* other) const;
  const std::vector<QueryDataSet*>& details() const { return details_; }

  void Open() override;
  void Close() override;
  void First() override;
  void Next() override;
  bool Eof() const override;
  std::vector<std::string> FieldNames() const override;
  bool HasField(const std::string& name) const override;
  report::Value FieldValue(const std::string& name) const override;
  // The rows the statement returns for the master's current row, counted by
  // the database; 0 when closed.
  std::optional<int64_t> RecordCount() override;

 private:
  enum class State { kClosed, kPending, kOpen };

  // Runs the statement when rows were asked for and are not in hand.
  void EnsureOpen() const;
  void Execute() const;
  // Notices that the database layer re-ran the query because its master
  // moved since this dataset last looked.
  void Sync() const;
  // Changes each time the query is run or moves to another row: what a
  // detail compares to know that the database layer re-ran it.
  uint64_t Stamp() const;

  db::Query& query_;
  std::string user_name_;
  QueryDataSet* master_ = nullptr;
  std::vector<QueryDataSet*> details_;
  mutable State state_ = State::kClosed;
  mutable uint64_t moves_ = 0;
  mutable uint64_t master_seen_ = 0;  // the master's stamp the rows in hand belong to
  mutable bool advanced_ = false;     // Next ran since the rows were fetched
};

}  // namespace reportdata
