/*
 * Converts registry values (32-bit integers, doubles, dates held as serial day numbers, Booleans
 * and raw bytes) to the text they are stored as, and back. Each type has a writer and a parser
 * that reads what the writer produces. The float and date forms take the caller's RegionalFormats:
 * decimal separator, date separator, short date format, and day and month names. The number and
 * date parsers check the shape strictly and throw ConversionError with the quoted input. Date
 * conversion leans on the platform calendar functions for serial days, weekday and validity.
 */
#include "registry/text_forms.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <system_error>

#include "platform/calendar.h"
#include "platform/regional.h"

namespace registry {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Returns -1 for any non-hex character, so callers can reject it with one sign test.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// ASCII only; every other byte, including non-ASCII ones, passes through unchanged.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

// Gives the local-time year, used only to window two-digit years in TextToDate.
int CurrentYear() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local.tm_year + 1900;
}

// Pads only to two characters: 7 gives "07", while 123 stays "123".
std::string TwoDigits(int n) {
  std::string s = std::to_string(n);
  return s.size() < 2 ? "0" + s : s;
}

}  // namespace

std::string IntegerToText(int32_t value) { return std::to_string(value); }

int32_t TextToInteger(std::string_view text) {
  auto fail = [&]() -> ConversionError {
    return ConversionError(Quoted(text) + " is not a valid integer value");
  };
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    negative = text[i] == '-';
    ++i;
  }
  bool hex = false;
  if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
    hex = true;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  // Rejects input that has no digits, such as "  -", "$" or "0x".
  if (i == text.size()) throw fail();
  uint64_t magnitude = 0;
  // The limit is checked after every digit, so the 64-bit magnitude cannot overflow. Decimal
  // allows 2147483648 only after a minus sign. Hexadecimal allows any 32-bit pattern.
  const uint64_t limit = hex ? 0xFFFFFFFFull : (negative ? 2147483648ull : 2147483647ull);
  for (; i < text.size(); ++i) {
    const int digit = hex ? HexDigit(text[i]) : (IsDigit(text[i]) ? text[i] - '0' : -1);
    // Trailing blanks fail here, because only leading blanks were skipped.
    if (digit < 0) throw fail();
    magnitude = magnitude * (hex ? 16 : 10) + static_cast<uint64_t>(digit);
    if (magnitude > limit) throw fail();
  }
  // Hexadecimal gives the 32-bit pattern; the sign then negates it.
  uint32_t bits = static_cast<uint32_t>(magnitude);
  // Negating in unsigned arithmetic avoids signed overflow: "-2147483648" gives 0x80000000, which
  // negates to itself and becomes INT32_MIN.
  if (negative) bits = 0u - bits;
  return static_cast<int32_t>(bits);
}

std::string FloatToText(double value, const platform::RegionalFormats& formats) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  if (value == 0) return "0";  // -0 as well

  // Correctly rounded to 15 significant digits: d.dddddddddddddde±x.
  char buffer[64];
  // Precision 14 in scientific form gives one digit before the point and 14 after, 15 in all: 2.5
  // becomes "2.50000000000000e+00".
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                       std::chars_format::scientific, 14);
  const std::string scientific(buffer, ec == std::errc() ? end : buffer);
  const size_t e_pos = scientific.find('e');
  // Drops the '.' at index 1 to keep only the digits, and then trims trailing zeros: 2.5 gives
  // "25".
  std::string digits = scientific.substr(0, 1) + scientific.substr(2, e_pos - 2);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  // The value is 0.d1d2...dk x 10^e.
  const int e = std::atoi(scientific.c_str() + e_pos + 1) + 1;
  const int k = static_cast<int>(digits.size());
  const std::string& separator = formats.decimal_separator;

  std::string text = value < 0 ? "-" : "";
  // Plain notation covers e from -3 to 15, so magnitudes from 0.0001 up to below 10^15. For
  // 0.0001, digits is "1" and e is -3, giving "0" + separator + "000" + "1".
  if (e >= -3 && e <= 15) {
    if (e <= 0) {
      text += "0" + separator + std::string(-e, '0') + digits;
    } else if (k <= e) {
      // For 1200, digits is "12" and e is 4, so two zeros are appended to give "1200".
      text += digits + std::string(e - k, '0');
    } else {
      // For 2.5, digits "25" split at e = 1 give "2", the separator, then "5".
      text += digits.substr(0, e) + separator + digits.substr(e);
    }
  } else {
    text += digits.substr(0, 1);
    if (k > 1) text += separator + digits.substr(1);
    text += "E";
    // Prints the scientific exponent e-1, with a minus sign but never a plus sign. 1.5e-7 has
    // digits "15" and e = -6, giving "1,5E-7". 1e20 gives "1E20".
    if (e - 1 < 0) text += "-";
    text += std::to_string(std::abs(e - 1));
  }
  return text;
}

double TextToFloat(std::string_view text, const platform::RegionalFormats& formats) {
  auto fail = [&]() -> ConversionError {
    return ConversionError(Quoted(text) + " is not a valid floating point value");
  };
  std::string_view s = text;
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);

  std::string lower;
  for (char c : s) lower.push_back(Lower(c));
  // Matches after trimming and lower-casing, so " NaN " and "INF" are accepted; "+nan" is not.
  if (lower == "nan") return std::numeric_limits<double>::quiet_NaN();
  if (lower == "inf" || lower == "+inf") return std::numeric_limits<double>::infinity();
  if (lower == "-inf") return -std::numeric_limits<double>::infinity();

  // Rewrites the number with '.' as separator for from_chars, checking its
  // shape on the way: sign, digits, separator, digits, exponent.
  std::string plain;
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    if (s[i] == '-') plain.push_back('-');
    ++i;
  }
  int mantissa_digits = 0;
  while (i < s.size() && IsDigit(s[i])) {
    plain.push_back(s[i++]);
    ++mantissa_digits;
  }
  const std::string& separator = formats.decimal_separator;
  // A separator of several characters must match as a whole. With an empty separator, no fraction
  // is read, and a '.' then fails the end check.
  if (!separator.empty() && s.substr(i, separator.size()) == separator) {
    plain.push_back('.');
    i += separator.size();
    while (i < s.size() && IsDigit(s[i])) {
      plain.push_back(s[i++]);
      ++mantissa_digits;
    }
  }
  // At least one digit is needed before or after the separator, so a lone separator or an empty
  // text fails.
  if (mantissa_digits == 0) throw fail();
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    plain.push_back('e');
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) plain.push_back(s[i++]);
    int exponent_digits = 0;
    while (i < s.size() && IsDigit(s[i])) {
      plain.push_back(s[i++]);
      ++exponent_digits;
    }
    if (exponent_digits == 0) throw fail();
  }
  if (i != s.size()) throw fail();

  double value = 0;
  const auto [end, ec] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
  // from_chars reports result_out_of_range for input like "1e999", so it is rejected rather than
  // turned into infinity.
  if (ec != std::errc() || end != plain.data() + plain.size()) throw fail();
  return value;
}

std::string DateToText(double date_time, const platform::RegionalFormats& formats) {
  // Truncating toward zero drops the time of day before the calendar lookup.
  const int64_t serial_day = static_cast<int64_t>(std::trunc(date_time));
  const auto [year, month, day] = platform::SerialDayToDate(serial_day);
  // DayOfWeek's result minus one indexes both day-name arrays.
  const int week_day = platform::DayOfWeek(serial_day) - 1;
  const std::string& format = formats.short_date_format;

  std::string text;
  size_t i = 0;
  while (i < format.size()) {
    const char c = format[i];
    // Text between matching quotes is copied without the quotes; an unclosed quote copies the rest
    // of the format.
    if (c == '\'' || c == '"') {  // quoted literal text
      const size_t close = format.find(c, i + 1);
      const size_t stop = close == std::string::npos ? format.size() : close;
      text += format.substr(i + 1, stop - i - 1);
      i = stop == format.size() ? stop : stop + 1;
      continue;
    }
    const char token = Lower(c);
    if (token == 'd' || token == 'm' || token == 'y') {
      size_t run = 1;
      while (i + run < format.size() && Lower(format[i + run]) == token) ++run;
      i += run;
      if (token == 'd') {
        if (run == 1)
          text += std::to_string(day);
        else if (run == 2)
          text += TwoDigits(day);
        else if (run == 3)
          text += formats.short_day_names[week_day];
        else
          text += formats.long_day_names[week_day];
      } else if (token == 'm') {
        if (run == 1)
          text += std::to_string(month);
        else if (run == 2)
          text += TwoDigits(month);
        else if (run == 3)
          text += formats.short_month_names[month - 1];
        else
          text += formats.long_month_names[month - 1];
      } else {
        // One or two y's give the year modulo 100 in two digits; more give at least four digits,
        // so year 987 gives "87" or "0987".
        std::string digits = run <= 2 ? TwoDigits(year % 100) : std::to_string(year);
        if (run > 2 && digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
        text += digits;
      }
      continue;
    }
    // '/' in the format stands for the regional date separator; any other character is copied as
    // it is.
    if (c == '/') {
      text += formats.date_separator;
    } else {
      text.push_back(c);
    }
    ++i;
  }
  return text;
}

double TextToDate(std::string_view text, const platform::RegionalFormats& formats) {
  auto fail = [&]() -> ConversionError {
    return ConversionError(Quoted(text) + " is not a valid date");
  };
  // The order of day, month and year follows the first of them in the format.
  char order[3] = {'d', 'm', 'y'};
  for (char c : formats.short_date_format) {
    const char t = Lower(c);
    if (t == 'y') {
      order[0] = 'y';
      order[1] = 'm';
      order[2] = 'd';
      break;
    }
    if (t == 'm') {
      order[0] = 'm';
      order[1] = 'd';
      order[2] = 'y';
      break;
    }
    if (t == 'd') break;
  }

  std::string_view s = text;
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  const std::string& separator = formats.date_separator;
  // With an empty separator, the three parts could not be told apart.
  if (separator.empty()) throw fail();

  int year = 0, month = 0, day = 0, year_digits = 0;
  size_t i = 0;
  for (int part = 0; part < 3; ++part) {
    if (part > 0) {
      if (s.substr(i, separator.size()) != separator) throw fail();
      i += separator.size();
    }
    int n = 0, count = 0;
    // Stopping at five digits keeps n from overflowing; any part of five digits then fails the
    // length check below.
    while (i < s.size() && IsDigit(s[i]) && count < 5) {
      n = n * 10 + (s[i++] - '0');
      ++count;
    }
    const int max_digits = order[part] == 'y' ? 4 : 2;
    if (count == 0 || count > max_digits) throw fail();
    if (order[part] == 'd')
      day = n;
    else if (order[part] == 'm')
      month = n;
    else {
      year = n;
      year_digits = count;
    }
  }
  if (i != s.size()) throw fail();

  // If the current year were 2025, the base would be 1975. Then "80" gives 1980, while "30" gives
  // 1930, which is below the base, so it becomes 2030. A four-digit "0005" is not windowed.
  if (year_digits <= 2) {  // two-digit years: a window of 50 years back from now
    const int century_base = CurrentYear() - 50;
    year += century_base / 100 * 100;
    if (year < century_base) year += 100;
  }
  // year < 1 rejects "0000"; everything else is left to IsValidDate.
  if (year < 1 || !platform::IsValidDate(year, month, day)) throw fail();
  return static_cast<double>(platform::DateToSerialDay(year, month, day));
}

bool TextToBool(std::string_view text) {
  // Only exactly "0"; "00" and " 0" give true, as does " false" with a blank.
  if (text == "0") return false;
  std::string lower;
  for (char c : text) lower.push_back(Lower(c));
  return lower != "false";
}

std::string EncodeBinary(std::string_view data) {
  std::string text;
  text.reserve(data.size());
  for (char c : data) {
    const unsigned char b = static_cast<unsigned char>(c);
    // These are NUL, LF, CR, single quote and backslash. Each becomes a backslash and three octal
    // digits of the byte: 39 gives "\047" and 92 gives "\134".
    if (b == 0 || b == 10 || b == 13 || b == 39 || b == 92) {
      text.push_back('\\');
      text.push_back(static_cast<char>('0' + (b >> 6)));
      text.push_back(static_cast<char>('0' + ((b >> 3) & 7)));
      text.push_back(static_cast<char>('0' + (b & 7)));
    } else {
      text.push_back(c);
    }
  }
  return text;
}

std::string DecodeBinary(std::string_view text) {
  std::string data;
  data.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c != '\\') {
      data.push_back(c);
      ++i;
    } else if (i + 1 < text.size() && (text[i + 1] == '\'' || text[i + 1] == '\\')) {
      data.push_back(text[i + 1]);
      i += 2;
    } else if (i + 3 < text.size()) {
      // Octal digits as written; anything else still yields some byte.
      const unsigned d1 = static_cast<unsigned char>(text[i + 1]) - unsigned{'0'};
      const unsigned d2 = static_cast<unsigned char>(text[i + 2]) - unsigned{'0'};
      const unsigned d3 = static_cast<unsigned char>(text[i + 3]) - unsigned{'0'};
      // "\047" gives 0*64 + 4*8 + 7 = 39. A non-digit wraps around in the unsigned subtraction,
      // and the mask keeps eight bits.
      data.push_back(static_cast<char>((d1 * 64 + d2 * 8 + d3) & 0xFFu));
      i += 4;
    } else {
      data.append(text.substr(i));  // a malformed tail: kept as it is
      break;
    }
  }
  return data;
}

}  // namespace registry
