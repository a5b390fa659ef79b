#pragma once

// Runs the query components a template carries on the run's connection,
// inside the document's read-only snapshot: the report engine's
// QuerySource over db::Query.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "db/connection.h"
#include "report/base/query_source.h"

namespace reportdata {

class TemplateQuerySource : public report::QuerySource {
 public:
  // Statements run on `connection` inside `snapshot`; with a null snapshot
  // the source begins one of its own on the first statement and keeps it
  // until it is destroyed (one consistent read for the whole document). The
  // connection and the snapshot must outlive the source, or Detach must run
  // before they end.
  TemplateQuerySource(db::Connection& connection, db::ReadSnapshot* snapshot);
  ~TemplateQuerySource() override;

  // Each parameter goes as the statement's type takes it: integers as
  // integers, texts as texts, booleans as 1 or 0, numbers and dates as
  // texts the server converts ("1.5", "2024-01-31 10:20:30"). Throws
  // db::Error for a statement that does not only read (naming the
  // component), after Detach, and what the database says.
  std::unique_ptr<report::DataSet> Select(const std::string& component, const std::string& sql,
                                          const std::vector<std::pair<std::string, report::Value>>& parameters) override;

  // Forgets the connection and the snapshot: later statements fail. The
  // rows already handed over stay readable.
  void Detach();

 private:
  db::Connection* connection_;
  db::ReadSnapshot* snapshot_;
  std::unique_ptr<db::ReadSnapshot> own_snapshot_;
};

}  // namespace reportdata
