/*
 * Implements the expression language's built-in function library and the binary operators and
 * value ordering used during evaluation. Each builtin receives its already-evaluated arguments
 * plus the context, takes regional formats from that context, and returns a Value. kLibrary maps
 * each name to a handler with argument-count bounds, and FindFunction searches it. Arithmetic
 * dispatches on a one-character operator code set by the parser and applies the coercions between
 * text, booleans, integers, doubles and dates. Compare gives the ordering that MinMax uses, and
 * several paths turn integer overflow into doubles and non-finite doubles into null.
 */
#include "report/expr/expr_functions.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/calendar.h"
#include "platform/text_case.h"
#include "platform/codepage.h"
#include "report/expr/expr_value.h"
#include "report/expr/format_datetime.h"
#include "report/expr/format_number.h"

// Null in the library: text functions read a null as empty text (as
// VarToStr does); number, date and conversion functions give null for a
// null argument, which prints as empty text. Texts that hold no number or
// date where one is needed are template faults (ExpressionError).

namespace report {
namespace {

using Args = std::vector<Value>;

const platform::RegionalFormats& Regional(ExpressionContext& context) { return context.Regional(); }

// Used by MinMax and EncodeDate, where a single null argument makes the whole result null.
bool AnyNull(const Args& args) {
  return std::any_of(args.begin(), args.end(), [](const Value& v) { return IsNull(v); });
}

std::string Text(const Value& value, ExpressionContext& context) {
  return ValueToText(value, Regional(context));
}

// Positions count characters, not bytes, so accented and Cyrillic texts
// cut where a reader expects.
std::vector<size_t> CharacterStarts(const std::string& text) {
  // Records the byte offset of each byte that is not a UTF-8 continuation byte (10xxxxxx), so
  // 'año' gives {0, 1, 3} because 'ñ' takes two bytes.
  std::vector<size_t> starts;
  for (size_t i = 0; i < text.size(); ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
  return starts;
}

std::string Substring(const std::string& text, int64_t first, int64_t count) {
  std::vector<size_t> starts = CharacterStarts(text);
  int64_t length = static_cast<int64_t>(starts.size());
  // Positions are one-based as in Pascal's Copy; a start below 1 is moved to 1 without shortening
  // the count.
  if (first < 1) first = 1;
  if (first > length || count <= 0) return "";
  // Capping count at length before adding keeps first - 1 + count from overflowing with huge
  // counts. Example: Substring('año', 2, 1): length 3, last = min(3, 1 + 1) = 2, from = starts[1]
  // = 1, to = starts[2] = 3, giving 'ñ'.
  int64_t last = std::min(length, first - 1 + std::min<int64_t>(count, length));
  size_t from = starts[first - 1];
  // When the cut reaches the last character it runs to the end of the bytes, since starts has no
  // entry past the last character.
  size_t to = last >= length ? text.size() : starts[last];
  return text.substr(from, to - from);
}

DateTime ToDateTime(const Value& value, ExpressionContext& context) {
  if (const auto* t = std::get_if<DateTime>(&value)) return *t;
  if (const auto* s = std::get_if<std::string>(&value)) {
    if (auto date = TextToDateTime(*s, Regional(context))) return *date;
    throw ExpressionError("'" + *s + "' no es una fecha válida");
  }
  return DateTime{ToDouble(value, Regional(context))};
}

// Upper and lower case of Latin-1 and Cyrillic letters besides ASCII.
uint32_t ChangeCase(uint32_t c, bool upper) {
  // Lower-case Latin-1 letters (0xE0–0xFE except the division sign 0xF7) and Cyrillic а–я
  // (0x430–0x44F) sit 0x20 above their capitals; ѐ–џ (0x450–0x45F) sit 0x50 above Ѐ–Џ.
  if (upper) {
    if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7) || (c >= 0x430 && c <= 0x44F))
      return c - 0x20;
    if (c >= 0x450 && c <= 0x45F) return c - 0x50;
  } else {
    // The mirror ranges: capitals 0xC0–0xDE except the multiplication sign 0xD7, then А–Я, and Ѐ–Џ
    // (0x400–0x40F) shifted up by 0x50.
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x410 && c <= 0x42F))
      return c + 0x20;
    if (c >= 0x400 && c <= 0x40F) return c + 0x50;
  }
  return c;
}

std::string CaseOf(const std::string& text, bool upper) {
  std::string out;
  out.reserve(text.size());
  // Walks UTF-8 by hand. ASCII bytes change directly; two-byte sequences (code points up to 0x7FF,
  // covering Latin-1 and Cyrillic) are decoded, changed and re-encoded as two bytes, so 'é' C3 A9
  // gives 0xE9, then 0xC9, then C3 89 'É'. Longer sequences and stray bytes are copied unchanged.
  for (size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      out += static_cast<char>(ChangeCase(c, upper));
      ++i;
      continue;
    }
    if ((c & 0xE0) == 0xC0 && i + 1 < text.size()) {
      uint32_t code = ((c & 0x1F) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3F);
      uint32_t changed = ChangeCase(code, upper);
      out += static_cast<char>(0xC0 | (changed >> 6));
      out += static_cast<char>(0x80 | (changed & 0x3F));
      i += 2;
      continue;
    }
    out += text[i++];
  }
  return out;
}

Value DoubleOrNull(double v) {
  // Infinities and NaN from a computation become null; finite results stay doubles.
  if (!std::isfinite(v)) return Value();
  return v;
}

// ---- The library ------------------------------------------------------------

Value FnIntToStr(const Args& a, ExpressionContext& c) {
  // Handlers index their arguments directly; ParseCall rejects calls to a known function whose
  // argument count falls outside the table's bounds, so a[0] exists here.
  if (IsNull(a[0])) return Value();
  return std::to_string(ToInteger(a[0], Regional(c)));
}

Value FnFloatToStr(const Args& a, ExpressionContext& c) {
  if (IsNull(a[0])) return Value();
  return FloatToStr(ToDouble(a[0], Regional(c)), Regional(c));
}

Value FnStrToInt(const Args& a, ExpressionContext& c) {
  if (IsNull(a[0])) return Value();
  // Numbers convert directly; other kinds go through their text form, which must parse as an
  // integer or the call throws.
  if (IsNumber(a[0])) return ToInteger(a[0], Regional(c));
  std::string s = Text(a[0], c);
  if (auto v = TextToInteger(s)) return *v;
  throw ExpressionError("'" + s + "' no es un número entero válido");
}

Value FnStrToFloat(const Args& a, ExpressionContext& c) {
  if (IsNull(a[0])) return Value();
  if (IsNumber(a[0])) return ToDouble(a[0], Regional(c));
  std::string s = Text(a[0], c);
  if (auto v = TextToNumber(s, Regional(c))) return *v;
  throw ExpressionError("'" + s + "' no es un número válido");
}

Value FnStrToDate(const Args& a, ExpressionContext& c) {
  if (IsNull(a[0])) return Value();
  return ToDateTime(a[0], c);
}

Value FnDateToStr(const Args& a, ExpressionContext& c) {
  if (IsNull(a[0])) return Value();
  return DateToStr(ToDateTime(a[0], c), Regional(c));
}

Value FnTimeToStr(const Args& a, ExpressionContext& c) {
  if (IsNull(a[0])) return Value();
  return TimeToStr(ToDateTime(a[0], c), Regional(c));
}

Value FnDateTimeToStr(const Args& a, ExpressionContext& c) {
  if (IsNull(a[0])) return Value();
  return DateTimeToStr(ToDateTime(a[0], c), Regional(c));
}

Value FnFormatFloat(const Args& a, ExpressionContext& c) {
  // Only a null number gives null; the format argument is always converted to text.
  if (IsNull(a[1])) return Value();
  return FormatFloat(Text(a[0], c), ToDouble(a[1], Regional(c)), Regional(c));
}

Value FnFormatDateTime(const Args& a, ExpressionContext& c) {
  if (IsNull(a[1])) return Value();
  return FormatDateTime(Text(a[0], c), ToDateTime(a[1], c), Regional(c));
}

Value FnFormat(const Args& a, ExpressionContext& c) {
  // Arguments after the format text keep their own kinds for FormatDelphi; the table allows up to
  // 63 of them.
  Args rest(a.begin() + 1, a.end());
  return FormatDelphi(Text(a[0], c), rest, Regional(c));
}

Value FnCopy(const Args& a, ExpressionContext& c) {
  // A null start or count gives empty text rather than null, following the rule for text
  // functions.
  if (IsNull(a[1]) || IsNull(a[2])) return std::string();
  return Substring(Text(a[0], c), ToInteger(a[1], Regional(c)), ToInteger(a[2], Regional(c)));
}

Value FnPos(const Args& a, ExpressionContext& c) {
  std::string needle = Text(a[0], c);
  std::string haystack = Text(a[1], c);
  // An empty needle gives 0. Otherwise the byte offset of the first match becomes a one-based
  // character position by counting the UTF-8 characters before it, so Pos('ñ', 'año') is 2.
  if (needle.empty()) return int64_t{0};
  size_t at = haystack.find(needle);
  if (at == std::string::npos) return int64_t{0};
  return static_cast<int64_t>(platform::Utf8Length(std::string_view(haystack).substr(0, at))) + 1;
}

Value FnLength(const Args& a, ExpressionContext& c) {
  return static_cast<int64_t>(platform::Utf8Length(Text(a[0], c)));
}

std::string TrimText(const std::string& s, bool left, bool right) {
  size_t from = 0, to = s.size();
  // Every byte up to and including space counts as blank, so tabs and line breaks are trimmed;
  // UTF-8 bytes are all above 0x7F and are never trimmed.
  if (left)
    while (from < to && static_cast<unsigned char>(s[from]) <= ' ') ++from;
  if (right)
    while (to > from && static_cast<unsigned char>(s[to - 1]) <= ' ') --to;
  return s.substr(from, to - from);
}

Value FnTrim(const Args& a, ExpressionContext& c) { return TrimText(Text(a[0], c), true, true); }
Value FnTrimLeft(const Args& a, ExpressionContext& c) { return TrimText(Text(a[0], c), true, false); }
Value FnTrimRight(const Args& a, ExpressionContext& c) { return TrimText(Text(a[0], c), false, true); }
Value FnUpperCase(const Args& a, ExpressionContext& c) { return CaseOf(Text(a[0], c), true); }
Value FnLowerCase(const Args& a, ExpressionContext& c) { return CaseOf(Text(a[0], c), false); }

Value FnVarToStr(const Args& a, ExpressionContext& c) { return Text(a[0], c); }

Value FnRound(const Args& a, ExpressionContext& c) {
  if (IsNull(a[0])) return Value();
  // Integers are already whole and keep their kind; other values are rounded as doubles by
  // RoundHalfEven.
  if (std::holds_alternative<int64_t>(a[0])) return a[0];
  return RoundHalfEven(ToDouble(a[0], Regional(c)));
}

Value FnTrunc(const Args& a, ExpressionContext& c) {
  if (IsNull(a[0])) return Value();
  if (std::holds_alternative<int64_t>(a[0])) return a[0];
  double v = std::trunc(ToDouble(a[0], Regional(c)));
  // int64 holds magnitudes only up to about 9.22e18, so truncated values from 9.2e18 up stay
  // doubles (infinities become null) instead of being cast; smaller ones become integers, e.g.
  // Trunc(-2.7) = -2.
  if (std::fabs(v) >= 9.2e18) return DoubleOrNull(v);
  return static_cast<int64_t>(v);
}

Value FnInt(const Args& a, ExpressionContext& c) {
  if (IsNull(a[0])) return Value();
  if (std::holds_alternative<int64_t>(a[0])) return a[0];
  // Unlike Trunc, the result stays a double: Int(2.7) is 2.0.
  return std::trunc(ToDouble(a[0], Regional(c)));
}

Value FnFrac(const Args& a, ExpressionContext& c) {
  if (IsNull(a[0])) return Value();
  // An integer has no fraction; otherwise the sign follows the input, so Frac(-2.75) is -0.75.
  if (std::holds_alternative<int64_t>(a[0])) return 0.0;
  double v = ToDouble(a[0], Regional(c));
  return v - std::trunc(v);
}

Value FnAbs(const Args& a, ExpressionContext& c) {
  if (IsNull(a[0])) return Value();
  if (const auto* i = std::get_if<int64_t>(&a[0])) {
    // Negating the smallest int64 would overflow, so that one value becomes the double
    // 9.223372036854775808e18.
    if (*i == std::numeric_limits<int64_t>::min()) return -static_cast<double>(*i);
    return *i < 0 ? -*i : *i;
  }
  return std::fabs(ToDouble(a[0], Regional(c)));
}

Value MinMax(const Args& a, ExpressionContext& c, bool max) {
  if (AnyNull(a)) return Value();
  // Ties keep the earlier argument, since only a strict order replaces best. The winner keeps its
  // own kind, so Max(1, 2.5) returns the double 2.5.
  Value best = a[0];
  for (size_t i = 1; i < a.size(); ++i) {
    int order = Compare(a[i], best, Regional(c));
    if (max ? order > 0 : order < 0) best = a[i];
  }
  return best;
}

Value FnMax(const Args& a, ExpressionContext& c) { return MinMax(a, c, true); }
Value FnMin(const Args& a, ExpressionContext& c) { return MinMax(a, c, false); }

Value FnIsNull(const Args& a, ExpressionContext&) { return IsNull(a[0]); }

Value FnIsEmpty(const Args& a, ExpressionContext&) {
  // Null and empty text are empty; zero, false and every other non-text value are not.
  if (IsNull(a[0])) return true;
  const auto* s = std::get_if<std::string>(&a[0]);
  return s != nullptr && s->empty();
}

Value Clock(ExpressionContext& c, const char* name) {
  Value out;
  // A context variable named Now, Date or Time, when the context supplies one, replaces the system
  // clock reading.
  if (c.Variable(name, out)) return out;
  return Value(NowDateTime());
}

Value FnNow(const Args&, ExpressionContext& c) { return Clock(c, "Now"); }

Value FnDate(const Args&, ExpressionContext& c) {
  Value now = Clock(c, "Date");
  // Keeps the whole-day part of the day count; a clock variable that is not a DateTime is returned
  // unchanged.
  if (const auto* t = std::get_if<DateTime>(&now)) return DateTime{std::trunc(t->days)};
  return now;
}

Value FnTime(const Args&, ExpressionContext& c) {
  Value now = Clock(c, "Time");
  // The fraction is taken as an absolute value, so a day count of -1.25 gives 0.25.
  if (const auto* t = std::get_if<DateTime>(&now)) return DateTime{std::fabs(t->days - std::trunc(t->days))};
  return now;
}

Value DatePart(const Args& a, ExpressionContext& c, int DateParts::*part) {
  if (IsNull(a[0])) return Value();
  // part points to a DateParts member, so one decoder serves YearOf, MonthOf, DayOf and DayOfWeek.
  return static_cast<int64_t>(DecodeDateTime(ToDateTime(a[0], c)).*part);
}

Value FnYearOf(const Args& a, ExpressionContext& c) { return DatePart(a, c, &DateParts::year); }
Value FnMonthOf(const Args& a, ExpressionContext& c) { return DatePart(a, c, &DateParts::month); }
Value FnDayOf(const Args& a, ExpressionContext& c) { return DatePart(a, c, &DateParts::day); }
Value FnDayOfWeek(const Args& a, ExpressionContext& c) { return DatePart(a, c, &DateParts::day_of_week); }

Value FnEncodeDate(const Args& a, ExpressionContext& c) {
  if (AnyNull(a)) return Value();
  int64_t y = ToInteger(a[0], Regional(c)), m = ToInteger(a[1], Regional(c)),
          d = ToInteger(a[2], Regional(c));
  auto invalid = [&] {
    return ExpressionError("EncodeDate(" + std::to_string(y) + ", " + std::to_string(m) + ", " +
                           std::to_string(d) + ") no es una fecha válida");
  };
  // The year bounds make the later narrowing of y to int lossless; IsValidDate judges month and
  // day.
  if (y < 1 || y > 9999 || !platform::IsValidDate(y, m, d)) throw invalid();
  return EncodeDateTime(static_cast<int>(y), static_cast<int>(m), static_cast<int>(d));
}

Value FnChr(const Args& a, ExpressionContext& c) {
  if (IsNull(a[0])) return Value();
  int64_t code = ToInteger(a[0], Regional(c));
  // Code points above 0x10FFFF and UTF-16 surrogates cannot be encoded as UTF-8, so they throw.
  // Chr(233) gives 'é' as two bytes.
  if (code < 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
    throw ExpressionError("Código de carácter fuera de rango: " + std::to_string(code));
  std::string out;
  platform::AppendUtf8(out, static_cast<char32_t>(code));
  return out;
}

Value FnStringReplace(const Args& a, ExpressionContext& c) {
  // StringReplace(text, old, new[, all]): replaces every occurrence unless
  // the fourth argument is false.
  std::string text = Text(a[0], c), from = Text(a[1], c), to = Text(a[2], c);
  // Only an explicit fourth argument that is not true limits replacement to the first match.
  bool all = a.size() < 4 || IsTrue(a[3], Regional(c));
  // std::string::find matches an empty text at the search start, so without this return, at would
  // never advance and the loop would not end.
  if (from.empty()) return text;
  std::string out;
  size_t at = 0;
  // Example: StringReplace('aXbX', 'X', '-', False) appends 'a' and '-', stops with at = 2, then
  // appends the rest 'bX', giving 'a-bX'.
  for (;;) {
    size_t found = text.find(from, at);
    if (found == std::string::npos) break;
    out.append(text, at, found - at);
    out += to;
    at = found + from.size();
    if (!all) break;
  }
  out.append(text, at, std::string::npos);
  return out;
}

// ---- Numbers, dates and texts that scripts use too ----------------------------
// These read a null number as 0 (a script's unassigned variable), as the
// script's interpreter always has.

double NumberOrZero(const Value& v, ExpressionContext& c) { return IsNull(v) ? 0 : ToDouble(v, Regional(c)); }
int64_t IntegerOrZero(const Value& v, ExpressionContext& c) { return IsNull(v) ? 0 : ToInteger(v, Regional(c)); }
DateTime DateOrZero(const Value& v, ExpressionContext& c) {
  // Dates pass through; anything else, null included, becomes a day count, with null as day 0.
  if (const auto* t = std::get_if<DateTime>(&v)) return *t;
  return DateTime{NumberOrZero(v, c)};
}

Value FnPower(const Args& a, ExpressionContext& c) {
  // IntPower shares this handler, so both return doubles; Power(0, -1) is infinite and gives null.
  const double result = std::pow(NumberOrZero(a[0], c), NumberOrZero(a[1], c));
  return std::isfinite(result) ? Value(result) : Value();
}

Value FnSqrt(const Args& a, ExpressionContext& c) {
  const double x = NumberOrZero(a[0], c);
  // A negative radicand gives null instead of NaN.
  return x >= 0 ? Value(std::sqrt(x)) : Value();
}

// The C++ remainder keeps the dividend's sign, so -3 % 2 is -1, still nonzero, and Odd(-3) is
// true.
Value FnOdd(const Args& a, ExpressionContext& c) { return IntegerOrZero(a[0], c) % 2 != 0; }

// The code of a text's first character; a boolean's 0 or 1.
Value FnOrd(const Args& a, ExpressionContext& c) {
  const Value& v = a[0];
  if (const auto* b = std::get_if<bool>(&v)) return int64_t{*b ? 1 : 0};
  if (const auto* s = std::get_if<std::string>(&v)) {
    if (s->empty()) return int64_t{0};
    const unsigned char first = static_cast<unsigned char>((*s)[0]);
    // The lead byte gives the count of extra bytes, the mask keeps its payload bits, and each
    // continuation byte adds six more. 'é' (C3 A9) starts at 3, then (3 << 6) | 0x29 = 233. A byte
    // 0x80–0xBF at the start counts as a one-byte character, and a cut-short sequence stops at the
    // text's end.
    const size_t extra = first >= 0xF0 ? 3 : first >= 0xE0 ? 2 : first >= 0xC0 ? 1 : 0;
    uint32_t code = extra ? first & (0x3F >> extra) : first;
    for (size_t i = 1; i <= extra && i < s->size(); ++i) code = (code << 6) | (static_cast<unsigned char>((*s)[i]) & 0x3F);
    return static_cast<int64_t>(code);
  }
  // Anything else, null included, goes through IntegerOrZero, so Ord(null) is 0.
  return IntegerOrZero(v, c);
}

Value FnStrToIntDef(const Args& a, ExpressionContext& c) {
  // The fallback is converted first, so it is converted even when the text parses. Unparsable
  // texts and kinds other than text or integer (doubles, dates, booleans) return the fallback.
  const int64_t fallback = IntegerOrZero(a[1], c);
  if (const auto* s = std::get_if<std::string>(&a[0])) {
    auto parsed = TextToInteger(*s);
    return parsed ? *parsed : fallback;
  }
  if (const auto* i = std::get_if<int64_t>(&a[0])) return *i;
  return fallback;
}

Value FnIntToHex(const Args& a, ExpressionContext& c) {
  const int64_t v = IntegerOrZero(a[0], c);
  // The width is clamped to 0..16 and zero-padded. The value prints as unsigned 64-bit, so
  // IntToHex(255, 4) is '00FF' and IntToHex(-1) is 'FFFFFFFFFFFFFFFF'; sixteen digits fit the
  // 32-byte buffer.
  const int64_t digits = a.size() == 2 ? std::clamp<int64_t>(IntegerOrZero(a[1], c), 0, 16) : 0;
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%0*llX", static_cast<int>(digits), static_cast<unsigned long long>(v));
  return std::string(buffer);
}

Value FnQuotedStr(const Args& a, ExpressionContext& c) {
  std::string out = "'";
  for (char ch : Text(a[0], c)) {
    out += ch;
    // Each quote is doubled, Pascal-style: it's becomes 'it''s'.
    if (ch == '\'') out += '\'';
  }
  return out + "'";
}

// BoolToStr(b[, words]): "-1"/"0", or "True"/"False" with words.
Value FnBoolToStr(const Args& a, ExpressionContext& c) {
  const bool b = IsTrue(a[0], Regional(c));
  const bool words = a.size() == 2 && IsTrue(a[1], Regional(c));
  return std::string(words ? (b ? "True" : "False") : (b ? "-1" : "0"));
}

Value FnDaysInMonth(const Args& a, ExpressionContext& c) {
  const int64_t year = IntegerOrZero(a[0], c), month = IntegerOrZero(a[1], c);
  // Only the month is range-checked; the year goes to platform::DaysInMonth as given.
  if (month < 1 || month > 12) throw ExpressionError("mes no válido");
  return int64_t{platform::DaysInMonth(year, static_cast<int>(month))};
}

Value FnEncodeTime(const Args& a, ExpressionContext& c) {
  const int64_t h = IntegerOrZero(a[0], c), m = IntegerOrZero(a[1], c), s = IntegerOrZero(a[2], c),
                ms = IntegerOrZero(a[3], c);
  if (h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 59 || ms < 0 || ms > 999)
    throw ExpressionError("hora no válida");
  return DateTime{platform::DayFraction(h, m, s, ms)};
}

// IncMonth(date[, months]): the same day (or the month's last) and time.
Value FnIncMonth(const Args& a, ExpressionContext& c) {
  const DateTime date = DateOrZero(a[0], c);
  const int64_t months = a.size() == 2 ? IntegerOrZero(a[1], c) : 1;
  // ±120000 months is ±10000 years, wider than the year range EncodeDate accepts; larger shifts
  // throw before any calendar arithmetic.
  if (months > 120000 || months < -120000) throw ExpressionError("número de meses fuera de rango");
  const DateParts parts = DecodeDateTime(date);
  const platform::CivilDate target = platform::AddMonths({parts.year, parts.month, parts.day}, months);
  DateTime out = EncodeDateTime(target.year, target.month, target.day);
  // AddMonths works on the calendar date alone, so the time of day is re-added from the original:
  // a day count ending in .75 keeps that .75. floor, not trunc, keeps the fraction non-negative
  // for day counts below zero.
  out.days += date.days - std::floor(date.days);
  return out;
}

// Each row gives the name FindFunction matches ignoring ASCII case, the least and most argument
// counts ParseCall enforces, and the handler. Several names share one handler, such as
// StrToDateTime, CurrToStr and AnsiPos; Max and Min here are only the two-value forms.
const FunctionInfo kLibrary[] = {
    {"IntToStr", 1, 1, FnIntToStr},
    {"FloatToStr", 1, 1, FnFloatToStr},
    {"StrToInt", 1, 1, FnStrToInt},
    {"StrToFloat", 1, 1, FnStrToFloat},
    {"StrToDate", 1, 1, FnStrToDate},
    {"StrToDateTime", 1, 1, FnStrToDate},
    {"DateToStr", 1, 1, FnDateToStr},
    {"TimeToStr", 1, 1, FnTimeToStr},
    {"DateTimeToStr", 1, 1, FnDateTimeToStr},
    {"FormatFloat", 2, 2, FnFormatFloat},
    {"FormatDateTime", 2, 2, FnFormatDateTime},
    {"Format", 1, 64, FnFormat},
    {"Copy", 3, 3, FnCopy},
    {"Pos", 2, 2, FnPos},
    {"Length", 1, 1, FnLength},
    {"Trim", 1, 1, FnTrim},
    {"TrimLeft", 1, 1, FnTrimLeft},
    {"TrimRight", 1, 1, FnTrimRight},
    {"UpperCase", 1, 1, FnUpperCase},
    {"LowerCase", 1, 1, FnLowerCase},
    {"AnsiUpperCase", 1, 1, FnUpperCase},
    {"AnsiLowerCase", 1, 1, FnLowerCase},
    {"Round", 1, 1, FnRound},
    {"Trunc", 1, 1, FnTrunc},
    {"Int", 1, 1, FnInt},
    {"Frac", 1, 1, FnFrac},
    {"Abs", 1, 1, FnAbs},
    {"Max", 2, 2, FnMax},
    {"Min", 2, 2, FnMin},
    {"VarToStr", 1, 1, FnVarToStr},
    {"IsNull", 1, 1, FnIsNull},
    {"VarIsNull", 1, 1, FnIsNull},
    {"IsEmpty", 1, 1, FnIsEmpty},
    {"Now", 0, 0, FnNow},
    {"Date", 0, 0, FnDate},
    {"Time", 0, 0, FnTime},
    {"YearOf", 1, 1, FnYearOf},
    {"MonthOf", 1, 1, FnMonthOf},
    {"DayOf", 1, 1, FnDayOf},
    {"DayOfWeek", 1, 1, FnDayOfWeek},
    {"EncodeDate", 3, 3, FnEncodeDate},
    {"Chr", 1, 1, FnChr},
    {"StringReplace", 3, 4, FnStringReplace},
    {"Power", 2, 2, FnPower},
    {"IntPower", 2, 2, FnPower},
    {"Sqrt", 1, 1, FnSqrt},
    {"Odd", 1, 1, FnOdd},
    {"Ord", 1, 1, FnOrd},
    {"StrToIntDef", 2, 2, FnStrToIntDef},
    {"IntToHex", 1, 2, FnIntToHex},
    {"QuotedStr", 1, 1, FnQuotedStr},
    {"BoolToStr", 1, 2, FnBoolToStr},
    {"CurrToStr", 1, 1, FnFloatToStr},
    {"AnsiPos", 2, 2, FnPos},
    {"DayOfTheMonth", 1, 1, FnDayOf},
    {"DaysInMonth", 2, 2, FnDaysInMonth},
    {"EncodeTime", 4, 4, FnEncodeTime},
    {"IncMonth", 1, 2, FnIncMonth},
};

// ---- Operators ----------------------------------------------------------------

Value AddIntegers(char op, int64_t a, int64_t b) {
  int64_t result;
  bool overflow = false;
  switch (op) {
    // The compiler builtins report overflow instead of wrapping. On overflow the same operation is
    // redone in double, so 9223372036854775807 + 1 gives 9.223372036854775808e18. Any op other
    // than '+' or '-' multiplies.
    case '+': overflow = __builtin_add_overflow(a, b, &result); break;
    case '-': overflow = __builtin_sub_overflow(a, b, &result); break;
    default: overflow = __builtin_mul_overflow(a, b, &result); break;
  }
  if (!overflow) return result;
  double x = static_cast<double>(a), y = static_cast<double>(b);
  return op == '+' ? x + y : op == '-' ? x - y : x * y;
}

// Bitwise operands: integers, booleans as -1/0.
int64_t Bits(const Value& v, const platform::RegionalFormats& regional) { return ToInteger(v, regional); }

}  // namespace

const FunctionInfo* FindFunction(std::string_view name) {
  // A linear scan that returns the first row whose name matches without regard to ASCII case.
  for (const FunctionInfo& f : kLibrary)
    if (platform::SameTextAsciiIgnoringCase(f.name, name)) return &f;
  return nullptr;
}

Value Arithmetic(char op, const Value& a, const Value& b, const platform::RegionalFormats& regional) {
  // Op codes come from the parser: + - * / for arithmetic, & | ^ for and/or/xor, l and r for
  // shl/shr, d and m for div/mod. Text + text concatenates; text combined with any other kind
  // falls through to numeric coercion.
  if (IsNull(a) || IsNull(b)) return Value();
  const auto* sa = std::get_if<std::string>(&a);
  const auto* sb = std::get_if<std::string>(&b);
  if (op == '+' && sa && sb) return *sa + *sb;

  if (op == '&' || op == '|' || op == '^') {
    const auto* ba = std::get_if<bool>(&a);
    const auto* bb = std::get_if<bool>(&b);
    // If either side is boolean, the operators are logical, with ^ as inequality. Otherwise both
    // sides are read as integers and combined bitwise, so 6 and 3 is 2.
    if (ba || bb) {
      bool x = IsTrue(a, regional), y = IsTrue(b, regional);
      return op == '&' ? (x && y) : op == '|' ? (x || y) : (x != y);
    }
    int64_t x = Bits(a, regional), y = Bits(b, regional);
    return op == '&' ? (x & y) : op == '|' ? (x | y) : (x ^ y);
  }
  if (op == 'l' || op == 'r') {
    int64_t x = Bits(a, regional), y = Bits(b, regional);
    // Shifting a 64-bit value by a negative count or by 64 or more is undefined in C++, so such
    // counts give 0. The shift is unsigned, so shr fills with zeros: -1 shr 60 is 15.
    if (y < 0 || y > 63) return int64_t{0};
    auto ux = static_cast<uint64_t>(x);
    return static_cast<int64_t>(op == 'l' ? ux << y : ux >> y);
  }
  if (op == 'd' || op == 'm') {
    // C++ integer division truncates toward zero: -7 div 2 is -3 and -7 mod 2 is -1.
    int64_t x = ToInteger(a, regional), y = ToInteger(b, regional);
    if (y == 0) return Value();  // division by zero: a data fault, prints empty
    // The smallest int64 divided by -1 would overflow, so div gives the positive value as a double
    // and mod gives 0.
    if (x == std::numeric_limits<int64_t>::min() && y == -1)
      return op == 'd' ? Value(-static_cast<double>(x)) : Value(int64_t{0});
    return op == 'd' ? x / y : x % y;
  }

  const auto* ta = std::get_if<DateTime>(&a);
  const auto* tb = std::get_if<DateTime>(&b);
  const auto* ia = std::get_if<int64_t>(&a);
  const auto* ib = std::get_if<int64_t>(&b);
  // Two integers stay exact through AddIntegers; '/' always divides as doubles, so 7 / 2 is 3.5.
  if (ia && ib && op != '/') return AddIntegers(op, *ia, *ib);
  double x = ToDouble(a, regional), y = ToDouble(b, regional);
  switch (op) {
    case '+':
      // Exactly one date among the operands makes the sum a date, so a date plus 1.5 moves it a
      // day and a half; two dates add as plain numbers.
      if ((ta != nullptr) != (tb != nullptr)) return DateTime{x + y};
      return DoubleOrNull(x + y);
    case '-':
      // Date minus number is a date; date minus date, and number minus date, give a plain day
      // count.
      if (ta && !tb) return DateTime{x - y};
      return DoubleOrNull(x - y);
    case '*':
      return DoubleOrNull(x * y);
    case '/':
      if (y == 0) return Value();  // division by zero: a data fault, prints empty
      return DoubleOrNull(x / y);
  }
  // Reached only for an op code that none of the branches above handles.
  throw ExpressionError(std::string("Operador desconocido \"") + op + "\"");
}

int Compare(const Value& a, const Value& b, const platform::RegionalFormats& regional) {
  // Null sorts below every other value and equals only null.
  if (IsNull(a) || IsNull(b)) return IsNull(a) == IsNull(b) ? 0 : (IsNull(a) ? -1 : 1);
  const auto* sa = std::get_if<std::string>(&a);
  const auto* sb = std::get_if<std::string>(&b);
  // Texts compare byte by byte with std::string::compare, so case matters and 'B' sorts before
  // 'a'.
  if (sa && sb) return sa->compare(*sb) < 0 ? -1 : (*sa == *sb ? 0 : 1);
  const auto* ba = std::get_if<bool>(&a);
  const auto* bb = std::get_if<bool>(&b);
  if (ba && bb) return *ba == *bb ? 0 : (*ba ? 1 : -1);
  // Text against a boolean compares both as truth values through IsTrue, with false below true.
  if ((sa && std::holds_alternative<bool>(b)) || (sb && ba)) {
    bool x = IsTrue(a, regional), y = IsTrue(b, regional);
    return x == y ? 0 : (x ? 1 : -1);
  }
  const auto* ia = std::get_if<int64_t>(&a);
  const auto* ib = std::get_if<int64_t>(&b);
  // Two integers compare exactly, avoiding the precision loss doubles have above 2^53.
  if (ia && ib) return *ia < *ib ? -1 : (*ia == *ib ? 0 : 1);
  double x, y;
  // A text against a date is read as a date.
  if (sa && std::holds_alternative<DateTime>(b)) {
    auto date = TextToDateTime(*sa, regional);
    if (!date) throw ExpressionError("'" + *sa + "' no es una fecha válida");
    x = date->days;
    y = std::get<DateTime>(b).days;
  } else if (sb && std::holds_alternative<DateTime>(a)) {
    auto date = TextToDateTime(*sb, regional);
    if (!date) throw ExpressionError("'" + *sb + "' no es una fecha válida");
    x = std::get<DateTime>(a).days;
    y = date->days;
  } else {
    // All other pairs, such as integer against double or date against number, compare as doubles.
    x = ToDouble(a, regional);
    y = ToDouble(b, regional);
  }
  return x < y ? -1 : (x == y ? 0 : 1);
}

}  // namespace report
