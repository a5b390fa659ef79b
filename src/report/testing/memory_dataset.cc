#include "report/testing/memory_dataset.h"

#include <strings.h>

#include "platform/regional.h"
#include "report/expr/expression.h"

namespace report {
namespace {

bool SameValue(const Value& a, const Value& b) {
  auto number = [](const Value& v, double& out) {
    if (auto* i = std::get_if<int64_t>(&v)) out = static_cast<double>(*i);
    else if (auto* d = std::get_if<double>(&v)) out = *d;
    else return false;
    return true;
  };
  double x = 0, y = 0;
  if (number(a, x) && number(b, y)) return x == y;
  if (IsNull(a) || IsNull(b)) return IsNull(a) && IsNull(b);
  if (a.index() == b.index()) return a == b;
  // A text key against a date or a boolean: by the text the engine prints
  // (link values do not depend on regional formats that far).
  static const platform::RegionalFormats kFormats = platform::RegionalFormatsFor("es_ES");
  return ValueToText(a, kFormats) == ValueToText(b, kFormats);
}

}  // namespace

int MemoryDataSet::FieldIndex(const std::string& name) const {
  for (size_t i = 0; i < fields_.size(); ++i) {
    if (fields_[i].size() == name.size() && strcasecmp(fields_[i].c_str(), name.c_str()) == 0)
      return static_cast<int>(i);
  }
  return -1;
}

void MemoryDataSet::Open() {
  open_ = true;
  ++open_count_;
  First();
}

void MemoryDataSet::First() {
  visible_.clear();
  for (size_t r = 0; r < rows_.size(); ++r) {
    bool match = true;
    if (master_) {
      for (const auto& [master_field, detail_field] : links_) {
        int i = FieldIndex(detail_field);
        Value mine = i >= 0 && static_cast<size_t>(i) < rows_[r].size() ? rows_[r][i] : Value();
        if (master_->Eof() || !SameValue(master_->FieldValue(master_field), mine)) {
          match = false;
          break;
        }
      }
    }
    if (match) visible_.push_back(r);
  }
  position_ = 0;
}

Value MemoryDataSet::FieldValue(const std::string& name) const {
  if (Eof()) return Value();
  int i = FieldIndex(name);
  const std::vector<Value>& row = rows_[visible_[position_]];
  if (i < 0 || static_cast<size_t>(i) >= row.size()) return Value();
  return row[i];
}

}  // namespace report
