#pragma once

// The two rules by which the program compares text ignoring letter case.
// Every such comparison calls one of these functions by name, so that the
// rule it follows can be read at the call site.
//
// The ASCII rule: only the letters A to Z and a to z pair up; every other
// byte compares as it is ("Ñ" and "ñ" differ). For what the suite defines
// that way: option names on the command line, document type names, the
// output format, the printer-name substring match, database user and column
// names, and the keywords of the template, expression and script languages.
//
// The Unicode rule: full Unicode case folding of UTF-8 text, so that "СЧЁТ"
// and "счёт", "AÑO" and "año", "Á" and "á", "STRASSE" and "straße" are one
// name. For names of the suite's data: run parameter and setting names, INI
// sections and keys, registry redirections, and the names the report engine
// looks up (datasets, fields, variables, bands, objects, templates).
//
// Neither depends on the process's locale.

#include <string>
#include <string_view>

namespace platform {

// --- The ASCII rule -------------------------------------------------------

// Lowers only the letters A to Z; every other byte stays (UTF-8 safe).
std::string AsciiLower(std::string_view text);
char AsciiLower(char c);
// Raises only the letters a to z; every other byte stays (ñ stays ñ).
std::string AsciiUpper(std::string_view text);
// True when both texts are equal once A to Z are lowered.
bool SameTextAsciiIgnoringCase(std::string_view a, std::string_view b);

// --- The Unicode rule -----------------------------------------------------

// The case-folded form of a UTF-8 text, for comparisons and as a map key
// (not for display). Bytes that are not valid UTF-8, and NUL, are kept as
// they are.
std::string FoldCase(std::string_view utf8);
// True when both texts are equal after FoldCase.
bool SameTextIgnoringCase(std::string_view a, std::string_view b);

}  // namespace platform
