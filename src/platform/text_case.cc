/*
 * Implements the two case rules: byte-wise ASCII lowering and raising, and Unicode folding through
 * glib. FoldCase walks the input as alternating pieces: the longest valid UTF-8 run from the
 * current position, folded as a whole, then one byte glib rejected, copied unchanged. Runs of pure
 * ASCII skip glib and only lower A to Z.
 */
#include "platform/text_case.h"

#include <glib.h>

#include <memory>

namespace platform {

std::string AsciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = AsciiLower(c);
  return out;
}

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

std::string AsciiUpper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return out;
}

bool SameTextAsciiIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

std::string FoldCase(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  size_t pos = 0;
  while (pos < utf8.size()) {
    // The longest valid run from here (glib stops at NUL too), folded as a
    // whole; then one byte that is not valid UTF-8, kept.
    const char* start = utf8.data() + pos;
    const char* end = start;
    // Only `end` is used: a run that stops early is still folded up to that point.
    g_utf8_validate(start, static_cast<gssize>(utf8.size() - pos), &end);
    const size_t valid = static_cast<size_t>(end - start);
    bool ascii = true;
    for (size_t i = 0; i < valid && ascii; ++i) ascii = static_cast<unsigned char>(start[i]) < 0x80;
    if (ascii) {
      for (size_t i = 0; i < valid; ++i) out.push_back(AsciiLower(start[i]));
    } else {
      std::unique_ptr<gchar, decltype(&g_free)> folded(
          g_utf8_casefold(start, static_cast<gssize>(valid)), &g_free);
      out.append(folded.get());
    }
    pos += valid;
    // The byte where validation stopped, an invalid byte or a NUL, is appended as is; for "A\xC3"
    // the run "A" becomes "a", then \xC3 is kept.
    if (pos < utf8.size()) out.push_back(utf8[pos++]);
  }
  return out;
}

bool SameTextIgnoringCase(std::string_view a, std::string_view b) {
  return FoldCase(a) == FoldCase(b);
}

}  // namespace platform
