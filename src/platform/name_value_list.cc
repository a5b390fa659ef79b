#include "platform/name_value_list.h"

#include "platform/text_case.h"

namespace platform {

int NameValueList::IndexOfName(std::string_view name) const {
  const std::string folded = FoldCase(name);
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (FoldCase(entries_[i].name) == folded) return static_cast<int>(i);
  }
  return -1;
}

std::string NameValueList::Value(std::string_view name) const {
  const int index = IndexOfName(name);
  return index < 0 ? std::string() : entries_[index].value;
}

void NameValueList::SetValue(std::string_view name, std::string_view value) {
  if (value.empty()) {
    const int index = IndexOfName(name);
    if (index >= 0) entries_.erase(entries_.begin() + index);
    return;
  }
  const std::string text = std::string(name) + "=" + std::string(value);
  const size_t equals = text.find('=');
  Entry entry{text.substr(0, equals), text.substr(equals + 1)};
  const int index = IndexOfName(entry.name);
  if (index >= 0) {
    entries_[index] = std::move(entry);
  } else {
    entries_.push_back(std::move(entry));
  }
}

}  // namespace platform
