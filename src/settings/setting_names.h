#pragma once

// Names of settings: the three kinds of names, the letter-case rules of the
// name lists, and the list that keeps one value per name.

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>

namespace settings {

// Positions and lengths in names count characters (UTF-8 code points), not
// bytes: "1234567 ñ" is nine characters long.
size_t CharacterCount(std::string_view text);
// The text from character `first` on (empty when the text is shorter).
std::string_view FromCharacter(std::string_view text, size_t first);
// The first `count` characters of the text (all of it when it is shorter).
std::string_view FirstCharacters(std::string_view text, size_t count);

enum class NameKind { kPlain, kUser, kCompany };

// The kind of a setting name and, for user and company settings, where the
// registry keeps the fallback value.
struct NameClass {
  NameKind kind = NameKind::kPlain;
  std::string key_part;       // user and company settings: the name after its prefix, case as passed
  std::string registry_path;  // "\User\Settings\<key part>" or "\System\Databases\<prefix>\Settings\<key part>"
};

// Classifies a name on its copy lowered for A-Z:
// - "us " at the start: a user setting, key part from the 4th character;
// - otherwise, at least 10 characters, a blank as the 8th character and
//   `is_database` true for the first seven (lowered): a company setting, key
//   part from the 9th character;
// - anything else is a plain setting.
// `is_database` is asked only when the length and the blank qualify.
NameClass ClassifyName(std::string_view name,
                       const std::function<bool(const std::string&)>& is_database);

// A list of values by name that ignores letter case in names, also beyond
// ASCII (platform::FoldCase: "CAMIÓN" and "camión" are one name). An empty
// value means "not set": storing it removes the name, and a name without an
// entry reads as the empty text. A name may contain "=";
// it is only ever compared as a whole.
class NameValueList {
 public:
  std::string Get(std::string_view name) const;
  // Stores under `name` as spelled (replacing the spelling of an entry that
  // differs only in letter case); an empty value removes the entry.
  void Set(std::string_view name, std::string value);
  bool Contains(std::string_view name) const;
  size_t size() const { return entries_.size(); }

  // Entries as (name as last stored, value), in folded-name order.
  template <typename Visit>
  void ForEach(Visit visit) const {
    for (const auto& [folded, entry] : entries_) visit(entry.first, entry.second);
  }

 private:
  std::map<std::string, std::pair<std::string, std::string>, std::less<>> entries_;
};

}  // namespace settings
