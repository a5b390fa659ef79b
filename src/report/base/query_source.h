#pragma once

// Where a template's own query components get their rows: the program runs
// their statements on the run's connection inside the document's snapshot;
// pelprint-render hands over the rows of its data file by component name.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "report/base/dataset.h"

namespace report {

class QuerySource {
 public:
  virtual ~QuerySource() = default;
  // The rows `sql` selects, opened at the first one, for the template's
  // query called `component`. `parameters` holds a value for each :name of
  // the statement (name as written, ignoring case); a name missing from it
  // is null. Throws what running the statement throws.
  virtual std::unique_ptr<DataSet> Select(const std::string& component, const std::string& sql,
                                          const std::vector<std::pair<std::string, Value>>& parameters) = 0;
};

}  // namespace report
