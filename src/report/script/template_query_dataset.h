#pragma once

// A query component of the template as a dataset: its statement runs
// through a QuerySource when it opens, with its parameters' values from
// their expressions, from what the script set, or from the same-named
// fields of its master's current row. Bands print from it like any other
// dataset and the script changes it (SQL.Text, ParamByName, Filter).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "report/base/dataset.h"
#include "report/base/query_source.h"
#include "report/expr/expression.h"
#include "report/template/query_model.h"

namespace report {

class TemplateQueryDataSet : public DataSet {
 public:
  // `source` outlives the dataset.
  TemplateQueryDataSet(TemplateQuery query, QuerySource& source);

  const TemplateQuery& query() const { return query_; }

  // Starts a layout pass: the statement, parameters and filter are the
  // template's again, parameter expressions are evaluated in `context` and
  // the master is looked up in `datasets`. Both outlive the pass.
  void StartPass(const DataSetList& datasets, ExpressionContext& context);

  // Runs the statement anew. Throws ScriptError when the statement the
  // script set does not only read, and what the source throws.
  void Open() override;
  void Close() override;
  // With a master or parameter expressions, runs the statement again when
  // a parameter's value changed (the master moved), then goes to the first
  // row the filter lets through.
  void First() override;
  void Next() override;
  bool Eof() const override;
  std::vector<std::string> FieldNames() const override;
  bool HasField(const std::string& name) const override;
  Value FieldValue(const std::string& name) const override;

  bool Active() const { return rows_ != nullptr; }
  // The rows the filter lets through; moves back to the current row after
  // counting. 0 when closed.
  std::optional<int64_t> RecordCount() override;

  const std::string& Sql() const { return query_.sql; }
  void SetSql(std::string sql) { query_.sql = std::move(sql); }
  // False when the query has no such parameter and its statement names none.
  bool HasParameter(const std::string& name) const;
  Value Parameter(const std::string& name) const;
  void SetParameter(const std::string& name, Value value);
  const std::string& Filter() const { return query_.filter; }
  void SetFilter(std::string filter);
  bool Filtered() const { return query_.filtered; }
  void SetFiltered(bool filtered);

 private:
  std::vector<std::pair<std::string, Value>> ParameterValues();
  void Run(std::vector<std::pair<std::string, Value>> values);
  void SkipFilteredOut();
  bool Passes() const;

  const TemplateQuery original_;
  TemplateQuery query_;
  QuerySource& source_;
  const DataSetList* datasets_ = nullptr;
  ExpressionContext* context_ = nullptr;
  // Values the script set, by upper-case parameter name.
  std::vector<std::pair<std::string, Value>> set_values_;
  std::unique_ptr<DataSet> rows_;
  std::vector<std::pair<std::string, Value>> ran_with_;
  int64_t position_ = 0;  // rows passed since First
};

// Whether `row` of a dataset passes a filter as datasets write them:
// comparisons (=, <>, <, >, <=, >=) of a field with a quoted text, a
// number or another field, IS [NOT] NULL, joined by AND, OR, NOT and
// parentheses. Texts compare as texts, two numbers as numbers. Throws
// ScriptError for a filter it cannot read.
bool FilterAccepts(const std::string& filter, const DataSet& row, const platform::RegionalFormats& regional);

}  // namespace report
