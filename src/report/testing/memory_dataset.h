#pragma once

// A dataset over rows held in memory: for tests, pelprint-render (rows read
// from JSON) and benchmarks.
//
// Master/detail: SetMaster makes the dataset show only the rows whose link
// fields equal the master's current row, as a detail query re-run for each
// master row would. The filter is applied on Open() and First(), which the
// layout calls each time it starts a detail band for a new master row. JSON
// data that nests lines under a header maps to it as
//   "Lineas": {"master": "Cabecera", "link": {"ALBARAN": "ALBARAN"}, "rows": [...]}
// (link: master field -> detail field); the reader of that format calls
// SetMaster with those pairs.

#include <string>
#include <utility>
#include <vector>

#include "report/base/dataset.h"

namespace report {

class MemoryDataSet : public DataSet {
 public:
  MemoryDataSet() = default;
  MemoryDataSet(std::vector<std::string> fields, std::vector<std::vector<Value>> rows)
      : fields_(std::move(fields)), rows_(std::move(rows)) {}

  void SetFields(std::vector<std::string> fields) { fields_ = std::move(fields); }
  // A row's values in the order of the fields; missing values are null.
  void AddRow(std::vector<Value> row) { rows_.push_back(std::move(row)); }
  size_t RowCount() const { return rows_.size(); }

  // Shows only the rows whose `detail field` equals the master's current
  // `master field` for every (master field, detail field) pair. Values
  // compare numerically when both are numbers, else by their text.
  void SetMaster(const DataSet* master, std::vector<std::pair<std::string, std::string>> links) {
    master_ = master;
    links_ = std::move(links);
  }

  void Open() override;
  void Close() override { open_ = false; }
  void First() override;
  void Next() override { ++position_; }
  bool Eof() const override { return !open_ || position_ >= visible_.size(); }
  std::vector<std::string> FieldNames() const override { return fields_; }
  bool HasField(const std::string& name) const override { return FieldIndex(name) >= 0; }
  Value FieldValue(const std::string& name) const override;

  int open_count() const { return open_count_; }  // how many times Open ran

 private:
  int FieldIndex(const std::string& name) const;

  std::vector<std::string> fields_;
  std::vector<std::vector<Value>> rows_;
  const DataSet* master_ = nullptr;
  std::vector<std::pair<std::string, std::string>> links_;
  std::vector<size_t> visible_;  // indices of the rows the master lets through
  size_t position_ = 0;
  bool open_ = false;
  int open_count_ = 0;
};

}  // namespace report
