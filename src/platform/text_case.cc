#include "platform/text_case.h"

#include <cstdint>

#include "platform/codepage.h"

namespace platform {
namespace {

char32_t FoldCodePoint(char32_t cp) {
  if (cp >= 'A' && cp <= 'Z') return cp + 32;
  if (cp < 0xC0) return cp;
  if (cp <= 0xDE) return cp == 0xD7 ? cp : cp + 32;  // Latin-1, except the multiplication sign
  if (cp >= 0x100 && cp <= 0x137) {                  // Latin Extended-A, pairs on even codes
    if (cp == 0x130) return 'i';                     // capital I with dot above
    if (cp == 0x131) return cp;
    return (cp % 2 == 0) ? cp + 1 : cp;
  }
  if (cp >= 0x139 && cp <= 0x148) return (cp % 2 == 1) ? cp + 1 : cp;
  if (cp >= 0x14A && cp <= 0x177) return (cp % 2 == 0) ? cp + 1 : cp;
  if (cp == 0x178) return 0xFF;
  if (cp >= 0x179 && cp <= 0x17E) return (cp % 2 == 1) ? cp + 1 : cp;
  if (cp == 0x17F) return 's';
  if (cp == 0x386) return 0x3AC;  // Greek
  if (cp >= 0x388 && cp <= 0x38A) return cp + 37;
  if (cp == 0x38C) return 0x3CC;
  if (cp == 0x38E || cp == 0x38F) return cp + 63;
  if (cp >= 0x391 && cp <= 0x3AB && cp != 0x3A2) return cp + 32;
  if (cp == 0x3C2) return 0x3C3;  // final sigma
  if (cp >= 0x400 && cp <= 0x40F) return cp + 80;  // Cyrillic
  if (cp >= 0x410 && cp <= 0x42F) return cp + 32;
  if ((cp >= 0x460 && cp <= 0x481) || (cp >= 0x48A && cp <= 0x4BF)) return (cp % 2 == 0) ? cp + 1 : cp;
  return cp;
}

// Length of the UTF-8 sequence that starts with `lead` and its payload bits,
// or 0 for a byte that cannot start one.
int SequenceLength(uint8_t lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

}  // namespace

std::string AsciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return out;
}

std::string AsciiUpper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return out;
}

std::string FoldCase(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  size_t pos = 0;
  while (pos < utf8.size()) {
    const auto lead = static_cast<uint8_t>(utf8[pos]);
    const int length = SequenceLength(lead);
    // Only two- and three-byte letters fold; anything else is copied.
    bool decoded = length == 2 || length == 3;
    for (int i = 1; decoded && i < length; ++i) {
      decoded = pos + i < utf8.size() && (static_cast<uint8_t>(utf8[pos + i]) & 0xC0) == 0x80;
    }
    if (length == 1) {
      out.push_back(static_cast<char>(FoldCodePoint(lead)));
      ++pos;
    } else if (decoded) {
      char32_t cp = lead & (length == 2 ? 0x1F : 0x0F);
      for (int i = 1; i < length; ++i) cp = (cp << 6) | (static_cast<uint8_t>(utf8[pos + i]) & 0x3F);
      const char32_t folded = FoldCodePoint(cp);
      if (folded == cp) {
        out.append(utf8.substr(pos, length));
      } else {
        AppendUtf8(out, folded);
      }
      pos += length;
    } else {
      out.push_back(utf8[pos]);
      ++pos;
    }
  }
  return out;
}

bool SameTextIgnoringCase(std::string_view a, std::string_view b) {
  return FoldCase(a) == FoldCase(b);
}

}  // namespace platform
