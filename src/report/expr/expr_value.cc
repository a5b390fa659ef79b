#include "report/expr/expr_value.h"

#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <ctime>
#include <limits>

#include "platform/calendar.h"
#include "platform/text_case.h"
#include "report/expr/expression.h"

namespace report {
namespace {

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
  return text;
}

std::optional<double> ParsePlain(std::string_view text) {
  // from_chars takes no leading '+'.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  double result = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), result);
  // A partial parse such as '12x' is refused, because the parse must consume the whole text.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  // from_chars also accepts 'inf' and 'nan', which are refused here.
  if (!std::isfinite(result)) return std::nullopt;
  return result;
}

// Reads up to three numbers separated by any non-digit.
int ReadNumbers(std::string_view text, int* numbers, int max_count, size_t& pos) {
  int count = 0;
  while (count < max_count) {
    while (pos < text.size() && text[pos] == ' ') ++pos;
    if (pos >= text.size() || !std::isdigit(static_cast<unsigned char>(text[pos]))) break;
    int value = 0;
    int digits = 0;
    // At most nine digits are read, so value fits an int. A tenth digit is neither a digit taken
    // nor a separator, so it ends the scan.
    while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos])) && digits < 9) {
      value = value * 10 + (text[pos] - '0');
      ++pos;
      ++digits;
    }
    numbers[count++] = value;
    // Only '/', '-', '.' and ':' join numbers. Any other character, such as the space before a
    // time, ends the run with pos left on it.
    if (pos < text.size() && (text[pos] == '/' || text[pos] == '-' || text[pos] == '.' ||
                              text[pos] == ':')) {
      ++pos;
    } else {
      break;
    }
  }
  return count;
}

}  // namespace

bool IsNumber(const Value& value) {
  return std::holds_alternative<int64_t>(value) || std::holds_alternative<double>(value);
}

std::optional<double> TextToNumber(std::string_view text, const platform::RegionalFormats& regional) {
  text = TrimBlanks(text);
  // Texts over 64 characters are refused before they are copied.
  if (text.empty() || text.size() > 64) return std::nullopt;
  std::string plain(text);
  // The regional decimal separator, or a point as written in code.
  const std::string& decimal = regional.decimal_separator;
  // Under a comma locale '1,5' becomes '1.5'. A text with both the regional separator and a point,
  // such as '1.234,5', is refused. Only the first separator is replaced, so '1,2,3' then fails in
  // ParsePlain.
  if (!decimal.empty() && decimal != ".") {
    size_t at = plain.find(decimal);
    if (at != std::string::npos) {
      if (plain.find('.') != std::string::npos) return std::nullopt;
      plain.replace(at, decimal.size(), ".");
    }
  }
  if (plain.find_first_of("xXpP") != std::string::npos) return std::nullopt;  // no hex floats
  return ParsePlain(plain);
}

std::optional<int64_t> TextToInteger(std::string_view text) {
  text = TrimBlanks(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  int64_t result = 0;
  // A leading '$' marks hexadecimal, so '$FF' gives 255.
  if (text.front() == '$') {
    text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), result, 16);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return result;
  }
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), result);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return result;
}

double ToDouble(const Value& value, const platform::RegionalFormats& regional) {
  if (const auto* i = std::get_if<int64_t>(&value)) return static_cast<double>(*i);
  if (const auto* d = std::get_if<double>(&value)) return *d;
  // True counts as -1 and false as 0.
  if (const auto* b = std::get_if<bool>(&value)) return *b ? -1 : 0;
  if (const auto* t = std::get_if<DateTime>(&value)) return t->days;
  if (const auto* s = std::get_if<std::string>(&value)) {
    if (auto number = TextToNumber(*s, regional)) return *number;
    throw ExpressionError("'" + *s + "' no es un número válido");
  }
  throw ExpressionError("Un valor nulo no es un número");
}

int64_t RoundHalfEven(double value) {
  if (!std::isfinite(value)) return 0;
  // NaN and infinities give 0, and values beyond about ±9.2e18 clamp to the int64 limits instead
  // of converting out of range.
  if (value >= 9.2e18) return std::numeric_limits<int64_t>::max();
  if (value <= -9.2e18) return std::numeric_limits<int64_t>::min();
  double floor = std::floor(value);
  double diff = value - floor;
  int64_t result = static_cast<int64_t>(floor);
  // Halfway values go to the even neighbour. 2.5 has floor 2, which is even, and stays 2; 3.5 has
  // floor 3, which is odd, and becomes 4; -2.5 has floor -3, which is odd, and becomes -2.
  if (diff > 0.5 || (diff == 0.5 && (result % 2 != 0))) ++result;
  return result;
}

int64_t ToInteger(const Value& value, const platform::RegionalFormats& regional) {
  if (const auto* i = std::get_if<int64_t>(&value)) return *i;
  if (const auto* s = std::get_if<std::string>(&value)) {
    if (auto integer = TextToInteger(*s)) return *integer;
  }
  return RoundHalfEven(ToDouble(value, regional));
}

DateParts DecodeDateTime(DateTime value) { return platform::DecodeSerialDateTime(value.days); }

DateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                        int millisecond) {
  return DateTime{platform::EncodeSerialDateTime(year, month, day, hour, minute, second, millisecond)};
}

DateTime NowDateTime() {
  auto now = std::chrono::system_clock::now();
  std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  // Milliseconds are taken from the same clock reading as the seconds, so the two agree.
  int ms = static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
  std::tm local{};
  localtime_r(&seconds, &local);
  return EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                        local.tm_min, local.tm_sec, ms);
}

std::optional<DateTime> TextToDateTime(std::string_view text,
                                       const platform::RegionalFormats& regional) {
  text = TrimBlanks(text);
  if (text.empty()) return std::nullopt;
  size_t pos = 0;
  int numbers[3] = {0, 0, 0};
  double days = 0;
  int count = ReadNumbers(text, numbers, 3, pos);
  // A time alone ("10:30") has its first ':' before any date separator.
  size_t colon = text.find(':');
  // '10:30' gives two numbers with a colon and no '/', '-' or '.', so it is read as a time. In
  // '13/12/2026 10:30' the '/' comes before the colon, so it is read as a date.
  bool time_first = count >= 2 && colon != std::string_view::npos && colon < text.find_first_of("/-.");
  if (!time_first) {
    if (count < 2) return std::nullopt;
    // Order of day, month and year from the short date format.
    std::string order;
    for (char c : regional.short_date_format) {
      char lower = platform::AsciiLower(c);
      if ((lower == 'd' || lower == 'm' || lower == 'y') && order.find(lower) == std::string::npos)
        order += lower;
    }
    // A short date format lacking any of d, m or y falls back to day, month, year.
    if (order.size() != 3) order = "dmy";
    int day = 0, month = 0, year = 0;
    if (count == 2) {
      // Day and month of the current year.
      year = DecodeDateTime(NowDateTime()).year;
      // With two numbers the year comes from the clock and 'y' is dropped from the order, so 'dmy'
      // becomes 'dm' and the numbers are read as day then month.
      order.erase(order.find('y'), 1);
    }
    for (int i = 0; i < count; ++i) {
      if (order[i] == 'd') day = numbers[i];
      if (order[i] == 'm') month = numbers[i];
      if (order[i] == 'y') year = numbers[i];
    }
    // Two-digit years are widened only when three numbers were given: 26 becomes 2026 and 75
    // becomes 1975.
    if (year < 100 && count == 3) year += year < 50 ? 2000 : 1900;
    if (month < 1 || month > 12 || day < 1 || year < 1 || year > 9999) return std::nullopt;
    if (!platform::IsValidDate(year, month, day)) return std::nullopt;
    days = EncodeDateTime(year, month, day).days;
    while (pos < text.size() && text[pos] == ' ') ++pos;
    // A date with nothing after it has no time part.
    if (pos >= text.size()) return DateTime{days};
    count = ReadNumbers(text, numbers, 3, pos);
  }
  // A time needs at least hours and minutes, so '13/12/2026 10' fails here with a count of 1.
  if (count < 2 || numbers[0] > 23 || numbers[1] > 59 || (count == 3 && numbers[2] > 59))
    return std::nullopt;
  int hour = numbers[0];
  while (pos < text.size() && text[pos] == ' ') ++pos;
  std::string_view rest = text.substr(pos);
  auto is = [&](std::string_view word) { return !word.empty() && platform::SameTextAsciiIgnoringCase(rest, word); };
  // '10:30 pm' becomes 22:30 and '12:00 am' becomes 0:00, and any other trailing text fails. An
  // empty regional marker never matches, because is() refuses empty words.
  if (is("pm") || is(regional.time_pm)) {
    if (hour < 12) hour += 12;
  } else if (is("am") || is(regional.time_am)) {
    if (hour == 12) hour = 0;
  } else if (!rest.empty()) {
    return std::nullopt;
  }
  // The time is a fraction of a day: 10:30 gives 37800 / 86400 = 0.4375. It is added to the date's
  // day count, which is 0 for a time alone.
  double time = (hour * 3600.0 + numbers[1] * 60.0 + (count == 3 ? numbers[2] : 0)) / 86400.0;
  return DateTime{days + time};
}

}  // namespace report
