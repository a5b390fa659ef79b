#pragma once

// Attribute text as real templates write it: UTF-8, or bytes in a Windows
// code page under a UTF-8 declaration, with entity references and raw
// ampersands. Part of the template reader.

#include <string>
#include <string_view>

namespace report::reader {

// How attribute bytes that are not UTF-8 are read.
enum class CodePage { k1252, k1251 };

// The attribute value `raw` as UTF-8 with its references expanded: valid
// UTF-8 stays, anything else is read in `code_page`. A "&" that starts no
// valid reference stays as it is; "&#0;", surrogates and code points past
// U+10FFFF become U+FFFD.
std::string Decode(std::string_view raw, CodePage code_page);

// The code page of a file's undeclared bytes: Windows-1251 when the file
// has Cyrillic fonts or Cyrillic UTF-8 text elsewhere, else Windows-1252.
CodePage GuessFileCodePage(const std::string& xml);

inline bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && s.substr(0, prefix.size()) == prefix;
}

inline bool EndsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

}  // namespace report::reader
