#pragma once

// Values written into the text of a statement between apostrophes: each
// apostrophe inside is doubled, so an ordinary value gives the statement
// text unchanged and "O'Brien" stays one value instead of ending it.

#include <string>
#include <string_view>

namespace documents {

inline std::string SqlString(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (char c : value) {
    if (c == '\'') out += '\'';
    out += c;
  }
  return out;
}

}  // namespace documents
