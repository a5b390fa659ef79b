#include "report/testing/memory_dataset.h"


#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/regional.h"
#include "platform/text_case.h"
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

enum CellType : char { kNull, kFalse, kTrue, kInteger, kDouble, kText, kDate };

template <typename T>
void Put(std::string& out, T value) {
  out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

template <typename T>
T Get(const std::string& in, size_t& at) {
  T value;
  std::memcpy(&value, in.data() + at, sizeof value);
  at += sizeof value;
  return value;
}

}  // namespace

void MemoryDataSet::AddRow(const std::vector<Value>& row) {
  std::string packed;
  Put<uint32_t>(packed, static_cast<uint32_t>(row.size()));
  for (const Value& value : row) {
    if (const auto* b = std::get_if<bool>(&value)) {
      packed += *b ? kTrue : kFalse;
    } else if (const auto* i = std::get_if<int64_t>(&value)) {
      packed += kInteger;
      Put(packed, *i);
    } else if (const auto* d = std::get_if<double>(&value)) {
      packed += kDouble;
      Put(packed, *d);
    } else if (const auto* t = std::get_if<std::string>(&value)) {
      packed += kText;
      Put<uint64_t>(packed, t->size());
      packed += *t;
    } else if (const auto* date = std::get_if<DateTime>(&value)) {
      packed += kDate;
      Put(packed, date->days);
    } else {
      packed += kNull;
    }
  }
  // A row never spans two chunks; a row larger than a chunk has its own.
  constexpr size_t kChunkSize = 256 * 1024;
  if (chunks_.empty() || chunks_.back().size() + packed.size() > chunks_.back().capacity()) {
    chunks_.emplace_back().reserve(std::max(kChunkSize, packed.size()));
  }
  row_start_.push_back({static_cast<uint32_t>(chunks_.size() - 1), static_cast<uint32_t>(chunks_.back().size())});
  chunks_.back() += packed;
}

Value MemoryDataSet::Cell(size_t row, int field) const {
  const std::string& cells = chunks_[row_start_[row].chunk];
  size_t at = row_start_[row].offset;
  const uint32_t count = Get<uint32_t>(cells, at);
  if (field < 0 || static_cast<uint32_t>(field) >= count) return Value();
  for (int i = 0;; ++i) {
    const char type = cells[at++];
    size_t size = 0;
    switch (type) {
      case kInteger: case kDouble: case kDate: size = 8; break;
      case kText: size = Get<uint64_t>(cells, at); break;
      default: break;
    }
    if (i < field) {
      at += size;
      continue;
    }
    switch (type) {
      case kFalse: return false;
      case kTrue: return true;
      case kInteger: return Get<int64_t>(cells, at);
      case kDouble: return Get<double>(cells, at);
      case kDate: return DateTime{Get<double>(cells, at)};
      case kText: return cells.substr(at, size);
      default: return Value();
    }
  }
}

int MemoryDataSet::FieldIndex(const std::string& name) const {
  for (size_t i = 0; i < fields_.size(); ++i) {
    if (platform::SameTextIgnoringCase(fields_[i], name)) return static_cast<int>(i);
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
  for (size_t r = 0; r < row_start_.size(); ++r) {
    bool match = true;
    if (master_) {
      for (const auto& [master_field, detail_field] : links_) {
        int i = FieldIndex(detail_field);
        const Value mine = Cell(r, i);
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
  if (!open_ || visible_.empty()) return Value();
  return Cell(visible_[std::min(position_, visible_.size() - 1)], FieldIndex(name));
}

}  // namespace report
