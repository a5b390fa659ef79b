#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace platform {

// An ordered list of name=value entries, the shape of the run parameters.
//
// Each entry is one text "name=value" split at its first "=" (a value may
// itself hold "="). Entries keep the order in which their names were first
// set, and a name occurs at most once. Lookups ignore letter case, also
// beyond ASCII; an absent name reads as "". Setting a present name replaces
// its entry in place; setting a new name appends; setting any name to ""
// removes its entry, so no entry ever holds an empty value.
class NameValueList {
 public:
  struct Entry {
    std::string name;
    std::string value;
  };

  // The value stored under `name`, or "" when there is none.
  std::string Value(std::string_view name) const;
  // Sets, replaces or (with an empty value) removes. The entry text is
  // `name` + "=" + `value`, so a name holding "=" stores under the part
  // before it: SetValue("a=b", "x") stores name "a" with value "b=x".
  void SetValue(std::string_view name, std::string_view value);
  // SetValue of each pair in order, in time linear in the pairs and the
  // entries (a long command line of removals included).
  void SetValues(const std::vector<std::pair<std::string, std::string>>& pairs);
  // Position of the entry named `name`, or -1.
  int IndexOfName(std::string_view name) const;

  const std::vector<Entry>& Entries() const { return entries_; }
  size_t Count() const { return entries_.size(); }
  bool Empty() const { return entries_.empty(); }

 private:
  std::vector<Entry> entries_;
  // Each entry's position, under its name's FoldCase form.
  std::unordered_map<std::string, size_t> index_;
};

}  // namespace platform
