#pragma once

// The text forms in which the registry stores typed values. They are shared
// with the suite's other programs, so they follow the forms those programs
// write: integers in plain decimal, floats in the general format with the
// regional decimal separator, dates in the regional short date format,
// Booleans as "true"/"false", binary data with a few bytes escaped.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/integer_text.h"

namespace platform {
struct RegionalFormats;
}

namespace registry {

// A stored text that does not convert to the type asked for (the program's
// one conversion error; the registry's messages are English).
using ConversionError = platform::ConversionError;

std::string IntegerToText(int32_t value);
// Leading blanks, an optional sign, then decimal digits, or hexadecimal ones
// after "$", "x" or "0x"; nothing may follow. Hexadecimal takes the 32-bit
// pattern ("$FFFFFFFF" is -1). Throws ConversionError otherwise.
int32_t TextToInteger(std::string_view text);

// General format with at most 15 significant digits: "0", "-2,5", "0,0001",
// "1E20", "1,5E-7" (with ',' as separator). NaN and infinities give "NAN",
// "INF" and "-INF".
std::string FloatToText(double value, const platform::RegionalFormats& formats);
// Accepts what FloatToText writes with the same separator (blanks around the
// number, an optional exponent). Throws ConversionError otherwise.
double TextToFloat(std::string_view text, const platform::RegionalFormats& formats);

// The date part in the short date format; the time of day is dropped.
std::string DateToText(double date_time, const platform::RegionalFormats& formats);
// Day, month and year in the order of the short date format, separated by the
// date separator (one or two digits for day and month, up to four for the
// year; a two-digit year falls within 50 years before today or after it).
// Gives the date at midnight. Throws ConversionError otherwise.
double TextToDate(std::string_view text, const platform::RegionalFormats& formats);

// False only for "false" in any letter case and for exactly "0".
bool TextToBool(std::string_view text);

// Replaces the bytes 0, 10, 13, 39 (') and 92 (\) by "\" and three octal
// digits; every other byte is copied.
std::string EncodeBinary(std::string_view data);
// The reverse: "\'" and "\\" give the second character, "\" and three
// characters give the byte d1*64 + d2*8 + d3 (digits not validated, low eight
// bits kept). A text that ends fewer than three characters after a "\" has
// what remains copied as it is.
std::string DecodeBinary(std::string_view text);

}  // namespace registry
