/*
 * Parses signed decimal text into a 32-bit integer: an optional sign, then at least one digit,
 * with no blanks or other characters. The wrappers differ only in what an invalid text gives:
 * zero, a ConversionError, or a caller's default. ProfileInt also takes unsigned "0x" hexadecimal.
 */
#include "platform/integer_text.h"

namespace platform {

std::optional<int32_t> ParseDecimalInt32(std::string_view text) {
  size_t pos = 0;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    negative = text[pos] == '-';
    ++pos;
  }
  // An empty text, or a sign with no digits, is invalid.
  if (pos == text.size()) return std::nullopt;
  int64_t value = 0;
  for (; pos < text.size(); ++pos) {
    const char c = text[pos];
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    // Stopping above INT32_MAX + 1 keeps the 64-bit accumulator from overflowing on long digit
    // strings. The one extra value is allowed so that "-2147483648" can still reach INT32_MIN.
    if (value > int64_t{INT32_MAX} + 1) return std::nullopt;
  }
  if (negative) value = -value;
  // "2147483648" passes the loop but fails here, while its negative fits exactly.
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(value);
}

// Every invalid text, including an out-of-range one, gives 0, so 0 cannot tell "0" apart from bad
// input.
int32_t StrToIntOrZero(std::string_view text) { return ParseDecimalInt32(text).value_or(0); }

int32_t StrToInt(std::string_view text) {
  const std::optional<int32_t> value = ParseDecimalInt32(text);
  if (!value) throw ConversionError("'" + std::string(text) + "' no es un valor entero válido");
  return *value;
}

int32_t ProfileInt(std::string_view text, int32_t default_value) {
  // size > 2 sends a bare "0x" to the decimal parser, which rejects it and returns the default.
  // Hexadecimal takes no sign.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    int64_t value = 0;
    for (size_t pos = 2; pos < text.size(); ++pos) {
      const char c = text[pos];
      int digit;
      if (c >= '0' && c <= '9') {
        digit = c - '0';
      } else if (c >= 'a' && c <= 'f') {
        digit = c - 'a' + 10;
      } else if (c >= 'A' && c <= 'F') {
        digit = c - 'A' + 10;
      } else {
        return default_value;
      }
      value = value * 16 + digit;
      // Values above INT32_MAX give the default, so "0x80000000" returns default_value and not a
      // negative number.
      if (value > INT32_MAX) return default_value;
    }
    return static_cast<int32_t>(value);
  }
  return ParseDecimalInt32(text).value_or(default_value);
}

}  // namespace platform
