#pragma once

#include <string>
#include <string_view>

namespace platform {

// Conversions between the program's UTF-8 strings and Windows-1252, the code
// page of the database connection and of the run log.
//
// Windows-1252 leaves five positions unassigned (0x81, 0x8D, 0x8F, 0x90,
// 0x9D). They map to the C1 control code points U+0081... so that any byte
// string survives a round trip byte for byte (binary values stored as text
// rely on it).

// Converts Windows-1252 bytes to UTF-8. Never fails.
std::string Cp1252ToUtf8(std::string_view bytes);

// Converts UTF-8 to Windows-1252. A character the code page cannot hold, or
// an invalid UTF-8 sequence, becomes `replacement`.
std::string Utf8ToCp1252(std::string_view utf8, char replacement = '?');

// True when `text` is well-formed UTF-8.
bool IsValidUtf8(std::string_view text);

// Reads text that may be UTF-8 or Windows-1252: valid UTF-8 stays as it is,
// anything else is taken as Windows-1252 and converted.
std::string Utf8OrCp1252(std::string_view text);

// Appends the UTF-8 form of the code point `cp` (at most U+10FFFF).
void AppendUtf8(std::string& out, char32_t cp);

// Number of characters (code points) of a UTF-8 text.
size_t Utf8Length(std::string_view utf8);

}  // namespace platform
