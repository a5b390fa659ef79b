#include "settings/setting_names.h"

#include <cstdint>

namespace settings {

namespace {

bool StartsCharacter(char c) { return (static_cast<uint8_t>(c) & 0xC0) != 0x80; }

// Byte offset of character `index`, or text.size() when there are fewer.
size_t OffsetOfCharacter(std::string_view text, size_t index) {
  size_t seen = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (!StartsCharacter(text[i])) continue;
    if (seen == index) return i;
    ++seen;
  }
  return text.size();
}

// Decodes the character at `i` and advances `i`. A byte that does not start
// a well-formed sequence is returned as itself (negated) so that it survives
// folding unchanged.
int32_t NextCodePoint(std::string_view text, size_t& i) {
  const uint8_t lead = static_cast<uint8_t>(text[i]);
  int length = 0;
  int32_t code = 0;
  if (lead < 0x80) {
    ++i;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2;
    code = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    code = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    code = lead & 0x07;
  } else {
    ++i;
    return -static_cast<int32_t>(lead);
  }
  if (i + length > text.size()) {
    ++i;
    return -static_cast<int32_t>(lead);
  }
  for (int k = 1; k < length; ++k) {
    const uint8_t next = static_cast<uint8_t>(text[i + k]);
    if ((next & 0xC0) != 0x80) {
      ++i;
      return -static_cast<int32_t>(lead);
    }
    code = (code << 6) | (next & 0x3F);
  }
  i += length;
  return code;
}

void AppendCodePoint(std::string& out, int32_t code) {
  if (code < 0) {
    out.push_back(static_cast<char>(-code));
  } else if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

int32_t SmallLetter(int32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 0x20;
  if (c < 0xC0) return c;
  if (c <= 0xDE) return c == 0xD7 ? c : c + 0x20;  // Latin-1 capitals, not the multiplication sign
  if (c >= 0x100 && c <= 0x17F) {                  // Latin Extended-A: capital and small in pairs
    if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
    if (c == 0x178) return 0xFF;
    const bool odd_capitals = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    return (c % 2 == 1) == odd_capitals ? c + 1 : c;
  }
  if (c == 0x386) return 0x3AC;
  if (c >= 0x388 && c <= 0x38A) return c + 0x25;
  if (c == 0x38C) return 0x3CC;
  if (c == 0x38E || c == 0x38F) return c + 0x3F;
  if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 0x20;
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;
  if (c >= 0x410 && c <= 0x42F) return c + 0x20;
  return c;
}

}  // namespace

size_t CharacterCount(std::string_view text) {
  size_t n = 0;
  for (const char c : text) {
    if (StartsCharacter(c)) ++n;
  }
  return n;
}

std::string_view FromCharacter(std::string_view text, size_t first) {
  return text.substr(OffsetOfCharacter(text, first));
}

std::string_view FirstCharacters(std::string_view text, size_t count) {
  return text.substr(0, OffsetOfCharacter(text, count));
}

std::string LowerAscii(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
  }
  return lowered;
}

std::string FoldCase(std::string_view text) {
  std::string folded;
  folded.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) AppendCodePoint(folded, SmallLetter(NextCodePoint(text, i)));
  return folded;
}

NameClass ClassifyName(std::string_view name,
                       const std::function<bool(const std::string&)>& is_database) {
  const std::string lowered = LowerAscii(name);
  NameClass result;
  if (FirstCharacters(lowered, 3) == "us ") {
    result.kind = NameKind::kUser;
    result.key_part = std::string(FromCharacter(name, 3));
    result.registry_path = "\\User\\Settings\\" + result.key_part;
    return result;
  }
  if (CharacterCount(lowered) >= 10 && FromCharacter(lowered, 7).substr(0, 1) == " ") {
    const std::string prefix(FirstCharacters(lowered, 7));
    if (is_database(prefix)) {
      result.kind = NameKind::kCompany;
      result.key_part = std::string(FromCharacter(name, 8));
      result.registry_path = "\\System\\Databases\\" + prefix + "\\Settings\\" + result.key_part;
    }
  }
  return result;
}

std::string NameValueList::Get(std::string_view name) const {
  const auto it = entries_.find(FoldCase(name));
  return it == entries_.end() ? std::string() : it->second.second;
}

void NameValueList::Set(std::string_view name, std::string value) {
  std::string folded = FoldCase(name);
  if (value.empty()) {
    entries_.erase(folded);
    return;
  }
  entries_.insert_or_assign(std::move(folded), std::make_pair(std::string(name), std::move(value)));
}

bool NameValueList::Contains(std::string_view name) const {
  return entries_.count(FoldCase(name)) != 0;
}

}  // namespace settings
