#pragma once

// A query component a template carries on its data page: it selects its
// own rows on the run's connection, and the bands and the script use it as
// any other dataset.

#include <string>
#include <vector>

namespace report {

struct QueryParameter {
  std::string name;        // as the statement writes it after ":"
  std::string data_type;   // "ftInteger", "ftString", "ftDateTime"... ("ftUnknown": as given)
  std::string expression;  // its value as an expression; empty: set by the script or the master
};

struct TemplateQuery {
  std::string class_name;  // the component's element name
  std::string name;        // its Name: the script reaches it by this
  std::string user_name;   // UserName, which bands' DataSetName refer to (Name when empty)
  std::string sql;         // SQL.Text: a statement that only reads, or empty
  std::string master;      // Master: the dataset whose current row feeds same-named parameters
  std::string filter;      // Filter, applied to the rows while `filtered`
  bool filtered = false;
  std::vector<QueryParameter> parameters;
};

}  // namespace report
