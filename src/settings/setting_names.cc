/*
 * Splits setting names by UTF-8 character rather than by byte, sorts a name into the plain, user
 * or company kind, and keeps a name list that ignores letter case. ClassifyName uses the character
 * helpers to cut prefixes and key parts. NameValueList keys its map by the folded name and stores
 * the last spelling beside the value.
 */
#include "settings/setting_names.h"

#include <cstdint>

#include "platform/codepage.h"
#include "platform/text_case.h"

namespace settings {

namespace {

// True for any byte that is not a UTF-8 continuation byte (10xxxxxx), so each character is counted
// once, at its lead byte.
bool StartsCharacter(char c) { return (static_cast<uint8_t>(c) & 0xC0) != 0x80; }

// Byte offset of character `index`, or text.size() when there are fewer.
size_t OffsetOfCharacter(std::string_view text, size_t index) {
  // Only lead bytes are counted. In "añb cd", index 3 skips the second byte of ñ and returns
  // offset 4, the blank.
  size_t seen = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (!StartsCharacter(text[i])) continue;
    if (seen == index) return i;
    ++seen;
  }
  return text.size();
}

}  // namespace

size_t CharacterCount(std::string_view text) { return platform::Utf8Length(text); }

std::string_view FromCharacter(std::string_view text, size_t first) {
  return text.substr(OffsetOfCharacter(text, first));
}

std::string_view FirstCharacters(std::string_view text, size_t count) {
  return text.substr(0, OffsetOfCharacter(text, count));
}

NameClass ClassifyName(std::string_view name,
                       const std::function<bool(const std::string&)>& is_database) {
  const std::string lowered = platform::AsciiLower(name);
  NameClass result;
  if (FirstCharacters(lowered, 3) == "us ") {
    result.kind = NameKind::kUser;
    // The key part is cut from `name`, not from `lowered`, so it keeps the caller's letter case.
    result.key_part = std::string(FromCharacter(name, 3));
    result.registry_path = "\\User\\Settings\\" + result.key_part;
    return result;
  }
  // The length test makes the text after character 7 non-empty, so comparing its first byte with a
  // blank is enough. "1234567 A" has nine characters, so it stays plain and is_database is never
  // asked.
  if (CharacterCount(lowered) >= 10 && FromCharacter(lowered, 7).substr(0, 1) == " ") {
    const std::string prefix(FirstCharacters(lowered, 7));
    if (is_database(prefix)) {
      result.kind = NameKind::kCompany;
      result.key_part = std::string(FromCharacter(name, 8));
      result.registry_path = "\\System\\Databases\\" + prefix + "\\Settings\\" + result.key_part;
    }
  }
  // A name that qualifies by length and blank but whose prefix is not a database ends here as
  // plain, with an empty key part and an empty path.
  return result;
}

std::string NameValueList::Get(std::string_view name) const {
  const auto it = entries_.find(platform::FoldCase(name));
  return it == entries_.end() ? std::string() : it->second.second;
}

void NameValueList::Set(std::string_view name, std::string value) {
  std::string folded = platform::FoldCase(name);
  if (value.empty()) {
    entries_.erase(folded);
    return;
  }
  // Both the spelling and the value are replaced. After Set("Camión Grúa", "1") and Set("CAMIÓN
  // grúa", "2"), one entry remains, spelled "CAMIÓN grúa".
  entries_.insert_or_assign(std::move(folded), std::make_pair(std::string(name), std::move(value)));
}

bool NameValueList::Contains(std::string_view name) const {
  return entries_.count(platform::FoldCase(name)) != 0;
}

}  // namespace settings
