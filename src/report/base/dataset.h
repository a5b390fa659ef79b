#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "report/base/value.h"

namespace report {

// What the engine needs of a dataset. The report dataset list implements it
// over database queries; tests and pelprint-render implement it over rows in
// memory. A detail dataset re-runs by itself when its master moves: the
// engine only iterates.
class DataSet {
 public:
  virtual ~DataSet() = default;
  virtual void Open() = 0;   // (re)opens at the first row; throws on failure
  virtual void Close() = 0;  // harmless when closed
  virtual void First() = 0;
  virtual void Next() = 0;
  virtual bool Eof() const = 0;
  virtual std::vector<std::string> FieldNames() const = 0;
  virtual bool HasField(const std::string& name) const = 0;  // ignores letter case
  // The current row's value; null for an unknown field. After Next has run
  // past the last row the last row's values stay readable (page footers and
  // summaries print them); a dataset without rows, or closed, reads null.
  virtual Value FieldValue(const std::string& name) const = 0;
  // How many rows the dataset has (0 when closed), leaving the current row
  // where it is; nullopt from a dataset that cannot tell.
  virtual std::optional<int64_t> RecordCount() { return std::nullopt; }
};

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

}  // namespace report
