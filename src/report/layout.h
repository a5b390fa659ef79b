#pragma once

// Lays a template out into pages: bands, data iteration, groups, page
// breaks, stretching, columns, subreports, page numbers and aggregates.

#include <optional>
#include <stdexcept>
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
  // Forgets every entry of `dataset`.
  void Remove(const DataSet* dataset) {
    std::erase_if(entries_, [&](const auto& entry) { return entry.second == dataset; });
  }
  DataSet* Find(const std::string& user_name) const;
  size_t size() const { return entries_.size(); }
  const std::string& user_name(size_t i) const { return entries_[i].first; }
  DataSet* dataset(size_t i) const { return entries_[i].second; }

 private:
  std::vector<std::pair<std::string, DataSet*>> entries_;
};

// A report that would not end: more pages than anyone prints.
class LayoutError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct LayoutOptions {
  // The moment Date, Time and Now give; empty: the system clock when the
  // layout starts (the same value on every page).
  std::optional<DateTime> now;
};

// Lays `model` out with the rows of `datasets`, measuring text with
// `measurer`. Opens every dataset of the list (re-opening them at each call
// and at the second pass that page totals, aggregates printed before their
// rows and page footers that grow with their page's totals need) and leaves
// them open. Throws ExpressionError for a template expression that cannot be
// evaluated (the message starts with the object's name), LayoutError past
// 100000 pages, and whatever the datasets throw.
Document LayOut(const ReportModel& model, const DataSetList& datasets, TextMeasurer& measurer,
                const LayoutOptions& options = {});

}  // namespace report
