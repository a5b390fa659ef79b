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
// SetMaster with those pairs. The rows are indexed by their first link
// field, so a detail of tens of thousands of rows finds its master's rows
// without reading every row again for each master row.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "report/base/dataset.h"

namespace report {

class MemoryDataSet : public DataSet {
 public:
  MemoryDataSet() = default;
  MemoryDataSet(std::vector<std::string> fields, const std::vector<std::vector<Value>>& rows)
      : fields_(std::move(fields)) {
    for (const std::vector<Value>& row : rows) AddRow(row);
  }

  void SetFields(std::vector<std::string> fields) {
    fields_ = std::move(fields);
    field_index_.clear();
    index_built_ = false;
  }
  // A row's values in the order of the fields; missing values are null.
  void AddRow(const std::vector<Value>& row);
  size_t RowCount() const { return row_start_.size(); }

  // Shows only the rows whose `detail field` equals the master's current
  // `master field` for every (master field, detail field) pair. Values
  // compare numerically when both are numbers, else by their text.
  void SetMaster(const DataSet* master, std::vector<std::pair<std::string, std::string>> links) {
    master_ = master;
    links_ = std::move(links);
    index_built_ = false;
  }

  void Open() override;
  void Close() override { open_ = false; }
  void First() override;
  void Next() override { ++position_; }
  bool Eof() const override { return !open_ || position_ >= visible_.size(); }
  std::vector<std::string> FieldNames() const override { return fields_; }
  bool HasField(const std::string& name) const override { return FieldIndex(name) >= 0; }
  Value FieldValue(const std::string& name) const override;
  std::optional<int64_t> RecordCount() override { return open_ ? static_cast<int64_t>(visible_.size()) : 0; }

  int open_count() const { return open_count_; }  // how many times Open ran

 private:
  int FieldIndex(const std::string& name) const;
  // Value `field` of row `row`; null past the row's end.
  Value Cell(size_t row, int field) const;
  // The rows that may match the master's current row, in their order: those
  // whose first link field has the master value's text, or (for a number)
  // its value. First() checks every link of each.
  std::vector<size_t> Candidates(const Value& master_value);
  void BuildIndex();

  std::vector<std::string> fields_;
  // The rows packed one after another in chunks, each cell a type byte and
  // its bytes (a text with its length): a tool printing tens of thousands
  // of rows keeps them in about a third of the room of one Value per cell,
  // and adding a row never copies the rows before it.
  struct RowStart {
    uint32_t chunk = 0, offset = 0;
  };
  std::vector<std::string> chunks_;
  std::vector<RowStart> row_start_;
  const DataSet* master_ = nullptr;
  std::vector<std::pair<std::string, std::string>> links_;
  // The first link field's rows by the text of their value, and the rows
  // holding a number by its value (numbers compare by value).
  std::unordered_map<std::string, std::vector<size_t>> rows_by_text_;
  std::unordered_map<double, std::vector<size_t>> rows_by_number_;
  bool index_built_ = false;
  // Field indices by the name asked for (names compare ignoring case).
  mutable std::unordered_map<std::string, int> field_index_;
  std::vector<size_t> visible_;  // indices of the rows the master lets through
  size_t position_ = 0;
  bool open_ = false;
  int open_count_ = 0;
};

}  // namespace report
