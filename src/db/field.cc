/*
 * Turns database values into text and integers for Field. FormatValue picks one format per
 * alternative of the Value variant with std::visit. AsString and AsBytes both return that text,
 * while AsInteger converts only numbers, booleans and numeric text, and throws Error naming the
 * field for anything else.
 */
#include <charconv>
#include <cstdio>
#include <limits>

#include "db/error.h"
#include "db/field_conversion.h"
#include "db/query.h"

namespace db {
namespace {

std::string FormatDate(const Date& d) {
  char buffer[32];
  // Zero-padded: year 7, month 3, day 5 gives "0007-03-05".
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", d.year, d.month, d.day);
  return buffer;
}

std::string FormatTime(const Time& t) {
  char buffer[32];
  if (t.fraction != 0) {
    // The fraction is four digits: 5 gives ".0005".
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d.%04d", t.hour, t.minute, t.second,
                  t.fraction);
  } else {
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", t.hour, t.minute, t.second);
  }
  return buffer;
}

// Whole-text decimal integer with an optional sign and surrounding blanks.
bool ParseInteger(const std::string& text, int64_t& out) {
  size_t begin = text.find_first_not_of(' ');
  if (begin == std::string::npos) return false;
  size_t end = text.find_last_not_of(' ') + 1;
  // " +42 " gives begin 1 and end 4; the '+' is skipped and "42" is parsed.
  if (text[begin] == '+') ++begin;
  const auto result = std::from_chars(text.data() + begin, text.data() + end, out);
  // The whole trimmed text must be used: "4 2" stops at the blank and fails.
  return result.ec == std::errc() && result.ptr == text.data() + end;
}

}  // namespace

std::string FormatValue(const Value& value) {
  return std::visit(
      [](const auto& v) -> std::string {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          return {};
        } else if constexpr (std::is_same_v<T, int64_t>) {
          return std::to_string(v);
        } else if constexpr (std::is_same_v<T, Decimal>) {
          return v.ToString();
        } else if constexpr (std::is_same_v<T, double>) {
          char buffer[64];
          // std::to_chars without a precision writes the shortest text that reads back as the same
          // double.
          const auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
          return std::string(buffer, result.ptr);
        } else if constexpr (std::is_same_v<T, std::string>) {
          return v;
        } else if constexpr (std::is_same_v<T, Date>) {
          return FormatDate(v);
        } else if constexpr (std::is_same_v<T, Time>) {
          return FormatTime(v);
        } else if constexpr (std::is_same_v<T, Timestamp>) {
          return FormatDate(v.date) + " " + FormatTime(v.time);
        } else if constexpr (std::is_same_v<T, Bytes>) {
          return v.data;
        } else {
          // Only the bool alternative is left.
          return v ? "True" : "False";
        }
      },
      value);
}

bool Field::IsNull() const { return std::holds_alternative<std::monostate>(*value_); }

int64_t Field::AsInteger() const {
  const Value& v = *value_;
  // Null reads as 0.
  if (std::holds_alternative<std::monostate>(v)) return 0;
  if (const auto* n = std::get_if<int64_t>(&v)) return *n;
  if (const auto* d = std::get_if<Decimal>(&v)) {
    int64_t n = d->unscaled;
    // Truncates toward zero: unscaled 12345 with scale -2 divides twice, 1234 then 123.
    for (int s = d->scale; s < 0; ++s) n /= 10;
    return n;
  }
  if (const auto* b = std::get_if<bool>(&v)) return *b ? 1 : 0;
  if (const auto* s = std::get_if<std::string>(&v)) {
    // An empty text reads as 0, like null.
    if (s->empty()) return 0;
    int64_t n = 0;
    if (ParseInteger(*s, n)) return n;
    throw Error("field \"" + name_ + "\": \"" + *s + "\" is not an integer");
  }
  throw Error("field \"" + name_ + "\" cannot be read as an integer");
}

std::string Field::AsString() const { return FormatValue(*value_); }

// The same text as AsString; Bytes come back as their data unchanged.
std::string Field::AsBytes() const { return FormatValue(*value_); }

}  // namespace db
