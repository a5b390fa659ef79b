/*
 * Keeps NameValueList's two structures in step: entries_ holds the entries in order, and index_
 * maps each name's FoldCase form to its position, so every change updates both. SetValue edits one
 * entry and, on removal, shifts the positions above it. SetValues applies a whole batch, marks
 * removals, compacts the vector once at the end and then rebuilds the index.
 */
#include "platform/name_value_list.h"

#include "platform/text_case.h"

namespace platform {
namespace {

// The entry a SetValue of `name` and a non-empty `value` makes: the text
// name=value split at its first "=".
NameValueList::Entry EntryOf(std::string_view name, std::string_view value) {
  const size_t equals = name.find('=');
  if (equals == std::string_view::npos) return {std::string(name), std::string(value)};
  return {std::string(name.substr(0, equals)), std::string(name.substr(equals + 1)) + "=" + std::string(value)};
}

}  // namespace

int NameValueList::IndexOfName(std::string_view name) const {
  // The argument is folded too, so "AÑO" finds an entry stored as "año".
  const auto found = index_.find(FoldCase(name));
  return found == index_.end() ? -1 : static_cast<int>(found->second);
}

std::string NameValueList::Value(std::string_view name) const {
  const int index = IndexOfName(name);
  return index < 0 ? std::string() : entries_[index].value;
}

void NameValueList::SetValue(std::string_view name, std::string_view value) {
  if (value.empty()) {
    const auto found = index_.find(FoldCase(name));
    if (found == index_.end()) return;
    const size_t removed = found->second;
    index_.erase(found);
    // Erasing from the vector moves every later entry down one place, so each stored position
    // above `removed` is decremented to match. For example, removing position 1 of 3 turns
    // position 2 into 1.
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(removed));
    for (auto& [folded, index] : index_) {
      if (index > removed) --index;
    }
    return;
  }
  Entry entry = EntryOf(name, value);
  // try_emplace stores entries_.size() as the position only for a folded name not yet present. For
  // a present name it keeps the old position, and the entry there is replaced, taking on the new
  // letter case.
  const auto [found, added] = index_.try_emplace(FoldCase(entry.name), entries_.size());
  if (added) {
    entries_.push_back(std::move(entry));
  } else {
    entries_[found->second] = std::move(entry);
  }
}

void NameValueList::SetValues(const std::vector<std::pair<std::string, std::string>>& pairs) {
  // Removed entries stay in place, marked, until the end: removing one at a
  // time would move every entry after it each time.
  std::vector<bool> removed(entries_.size(), false);
  for (const auto& [name, value] : pairs) {
    if (value.empty()) {
      const auto found = index_.find(FoldCase(name));
      if (found == index_.end()) continue;
      // Only marked here: the vector is not shifted yet, so the positions in index_ stay valid for
      // later pairs. A name removed and then set again in the same batch is appended at the end,
      // as with SetValue.
      removed[found->second] = true;
      index_.erase(found);
      continue;
    }
    Entry entry = EntryOf(name, value);
    const auto [found, added] = index_.try_emplace(FoldCase(entry.name), entries_.size());
    if (added) {
      entries_.push_back(std::move(entry));
      removed.push_back(false);
    } else {
      entries_[found->second] = std::move(entry);
    }
  }
  size_t kept = 0;
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (removed[i]) continue;
    // Moves each kept entry down over the marked ones, keeping their order.
    if (kept != i) entries_[kept] = std::move(entries_[i]);
    ++kept;
  }
  entries_.resize(kept);
  // Rebuilt from scratch, since every entry after a removed one has moved.
  index_.clear();
  for (size_t i = 0; i < entries_.size(); ++i) index_.emplace(FoldCase(entries_[i].name), i);
}

}  // namespace platform
