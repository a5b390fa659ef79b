#pragma once

#include <string>
#include <vector>

#include "report/value.h"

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
  // The current row's value; null past the end or for an unknown field.
  virtual Value FieldValue(const std::string& name) const = 0;
};

}  // namespace report
