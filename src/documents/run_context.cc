/*
 * Opens a statement on the run's connection and hands the open query to the caller.
 */
#include "documents/run_context.h"

namespace documents {

std::unique_ptr<db::Query> RunContext::Query(const std::string& sql) const {
  auto query = std::make_unique<db::Query>(connection);
  query->SetSql(sql);
  query->Open();
  return query;
}

}  // namespace documents
