#pragma once

#include <string>
#include <string_view>

namespace platform {

// Lowers only the letters A to Z; every other byte stays (UTF-8 safe).
std::string AsciiLower(std::string_view text);
// Raises only the letters a to z; every other byte stays (ñ stays ñ).
std::string AsciiUpper(std::string_view text);

// Lower-case form of a UTF-8 text for comparisons that ignore letter case
// the way the original platform's locale-aware comparison did: ASCII,
// Latin-1, Latin Extended-A, Greek and Cyrillic capitals fold to their small
// letters. Bytes that are not valid UTF-8 are kept as they are.
std::string FoldCase(std::string_view utf8);

// True when both texts are equal after FoldCase.
bool SameTextIgnoringCase(std::string_view a, std::string_view b);

}  // namespace platform
