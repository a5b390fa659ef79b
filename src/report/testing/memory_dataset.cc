/*
 * Stores rows packed in byte chunks and serves them through the DataSet cursor. AddRow encodes
 * each value as a type byte and its bytes, and Cell walks a row to decode one field. For a detail,
 * First keeps the rows linked to the master's current row: Candidates narrows them through an
 * index on the first link field, which BuildIndex rebuilds on first use after AddRow, SetFields or
 * SetMaster cleared it, and SameValue checks every link. Next and FieldValue then read the rows
 * First kept.
 */
#include "report/testing/memory_dataset.h"


#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "platform/regional.h"
#include "platform/text_case.h"
#include "report/expr/expression.h"

namespace report {
namespace {

bool AsNumber(const Value& v, double& out) {
  if (auto* i = std::get_if<int64_t>(&v)) out = static_cast<double>(*i);
  else if (auto* d = std::get_if<double>(&v)) out = *d;
  else return false;
  if (out == 0) out = 0;  // -0 and 0 are one key
  return true;
}

// Link values do not depend on regional formats that far.
std::string KeyText(const Value& v) {
  // Built once on the first call, so every key text uses the same formats.
  static const platform::RegionalFormats kFormats = platform::RegionalFormatsFor("es_ES");
  return ValueToText(v, kFormats);
}

// Numbers compare by value, so integer 1 equals double 1.0; a null equals only a null; two values
// of one type compare by ==; any other pair, such as text "7" against integer 7, matches when
// ValueToText prints them alike.
bool SameValue(const Value& a, const Value& b) {
  double x = 0, y = 0;
  if (AsNumber(a, x) && AsNumber(b, y)) return x == y;
  if (IsNull(a) || IsNull(b)) return IsNull(a) && IsNull(b);
  if (a.index() == b.index()) return a == b;
  // A text key against a date or a boolean: by the text the engine prints.
  return KeyText(a) == KeyText(b);
}

// Booleans are a tag alone; Cell reads eight bytes after kInteger, kDouble and kDate.
enum CellType : char { kNull, kFalse, kTrue, kInteger, kDouble, kText, kDate };

template <typename T>
void Put(std::string& out, T value) {
  // Raw bytes in the machine's own order; Get copies them out with memcpy, so unaligned offsets
  // are read without casting.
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
  // Each row starts with its value count, so a row may hold fewer values than there are fields.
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
      // A text is its length in eight bytes, then its bytes.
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
  // A new chunk starts when the row would pass the current one's reserved capacity, so appending
  // never reallocates a chunk and stored offsets stay valid.
  if (chunks_.empty() || chunks_.back().size() + packed.size() > chunks_.back().capacity()) {
    chunks_.emplace_back().reserve(std::max(kChunkSize, packed.size()));
  }
  // The offset is taken before the row is appended, so it points at the row's count.
  row_start_.push_back({static_cast<uint32_t>(chunks_.size() - 1), static_cast<uint32_t>(chunks_.back().size())});
  chunks_.back() += packed;
  index_built_ = false;
}

Value MemoryDataSet::Cell(size_t row, int field) const {
  const std::string& cells = chunks_[row_start_[row].chunk];
  size_t at = row_start_[row].offset;
  const uint32_t count = Get<uint32_t>(cells, at);
  // Fields past the row's count, and -1 from an unknown name, read as null.
  if (field < 0 || static_cast<uint32_t>(field) >= count) return Value();
  for (int i = 0;; ++i) {
    const char type = cells[at++];
    size_t size = 0;
    switch (type) {
      case kInteger: case kDouble: case kDate: size = 8; break;
      // Reading a text's length moves `at` past it, so `at` then points at the text itself.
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
  // Misses are cached as -1 too; SetFields clears the cache.
  if (const auto found = field_index_.find(name); found != field_index_.end()) return found->second;
  int index = -1;
  for (size_t i = 0; i < fields_.size(); ++i) {
    if (platform::SameTextIgnoringCase(fields_[i], name)) {
      index = static_cast<int>(i);
      break;
    }
  }
  field_index_.emplace(name, index);
  return index;
}

void MemoryDataSet::BuildIndex() {
  rows_by_text_.clear();
  rows_by_number_.clear();
  // Only reached from First, where links_ is not empty.
  const int field = FieldIndex(links_.front().second);
  for (size_t r = 0; r < row_start_.size(); ++r) {
    const Value value = Cell(r, field);
    rows_by_text_[KeyText(value)].push_back(r);
    double number = 0;
    if (AsNumber(value, number)) rows_by_number_[number].push_back(r);
  }
  index_built_ = true;
}

std::vector<size_t> MemoryDataSet::Candidates(const Value& master_value) {
  if (!index_built_) BuildIndex();
  // Equal values have equal texts, except numbers of one value written
  // differently (an integer beyond a double's precision); those come from
  // the numbers' own index. Both lists are in row order.
  std::vector<size_t> rows;
  if (const auto found = rows_by_text_.find(KeyText(master_value)); found != rows_by_text_.end()) rows = found->second;
  double number = 0;
  if (AsNumber(master_value, number)) {
    if (const auto found = rows_by_number_.find(number); found != rows_by_number_.end()) {
      std::vector<size_t> merged;
      // Both lists are sorted, so set_union keeps row order and lists a row found by both only
      // once.
      std::set_union(rows.begin(), rows.end(), found->second.begin(), found->second.end(), std::back_inserter(merged));
      rows = std::move(merged);
    }
  }
  return rows;
}

void MemoryDataSet::Open() {
  open_ = true;
  ++open_count_;
  First();
}

void MemoryDataSet::First() {
  visible_.clear();
  position_ = 0;
  if (!master_ || links_.empty()) {
    visible_.resize(row_start_.size());
    for (size_t r = 0; r < visible_.size(); ++r) visible_[r] = r;
    return;
  }
  if (master_->Eof()) return;
  std::vector<Value> master_values;
  for (const auto& link : links_) master_values.push_back(master_->FieldValue(link.first));
  for (size_t r : Candidates(master_values.front())) {
    bool match = true;
    for (size_t k = 0; k < links_.size() && match; ++k) {
      // The index only narrows the rows: SameValue decides the first link again and every other
      // one.
      match = SameValue(master_values[k], Cell(r, FieldIndex(links_[k].second)));
    }
    if (match) visible_.push_back(r);
  }
}

Value MemoryDataSet::FieldValue(const std::string& name) const {
  if (!open_ || visible_.empty()) return Value();
  // After Next passes the last row, the last visible row's values are still returned.
  return Cell(visible_[std::min(position_, visible_.size() - 1)], FieldIndex(name));
}

}  // namespace report
