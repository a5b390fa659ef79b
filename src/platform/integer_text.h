#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {

// A text that should hold an integer and does not.
class ConversionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The whole text as a decimal 32-bit integer with an optional sign; nullopt
// for anything else (blanks, trailing letters, overflow, an empty text).
std::optional<int32_t> ParseDecimalInt32(std::string_view text);

// Parameter text to integer, 0 on any failure. Never throws.
int32_t StrToIntOrZero(std::string_view text);

// Decimal text to integer. Throws ConversionError
// "'<text>' no es un valor entero válido" when it is not one.
int32_t StrToInt(std::string_view text);

// An integer value of a profile (INI) file: decimal, or hexadecimal after a
// "0x" prefix in any letter case; `default_value` when the text is neither
// or does not fit in 32 bits.
int32_t ProfileInt(std::string_view text, int32_t default_value);

}  // namespace platform
