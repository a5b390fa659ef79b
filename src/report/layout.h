#pragma once

// Lays a template out into pages: bands, data iteration, groups, page
// breaks, stretching, columns, subreports, page numbers and aggregates.

#include <string>
#include <utility>
#include <vector>

#include "report/dataset.h"
#include "report/document.h"
#include "report/model.h"

namespace report {

// The datasets a report prints from, each under its user name (the name the
// template's DataSetName refers to). Not owned. Lookups ignore letter case.
class DataSetList {
 public:
  void Clear() { entries_.clear(); }
  void Add(DataSet* dataset, const std::string& user_name) { entries_.emplace_back(user_name, dataset); }
  DataSet* Find(const std::string& user_name) const;
  size_t size() const { return entries_.size(); }
  const std::string& user_name(size_t i) const { return entries_[i].first; }
  DataSet* dataset(size_t i) const { return entries_[i].second; }

 private:
  std::vector<std::pair<std::string, DataSet*>> entries_;
};

// Lays `model` out with the rows of `datasets`, measuring text with
// `measurer`. Opens every dataset it iterates (and closes them at the end).
// Throws ExpressionError for a template expression that cannot be
// evaluated, and whatever the datasets throw.
Document LayOut(const ReportModel& model, const DataSetList& datasets, TextMeasurer& measurer);

}  // namespace report
