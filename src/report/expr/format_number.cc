/*
 * Turns doubles into decimal text in fixed, general and scientific form, and through FormatFloat
 * masks. Every path first reduces the magnitude to at most 15 significant digits plus an exponent
 * (Decimal) and rounds that digit string half away from zero. It then lays the digits out; fixed
 * forms first pass through Fixed, which splits them into integer and fraction digits. FormatFloat
 * splits the mask into positive, negative and zero sections and analyses the chosen section into a
 * MaskShape. It then walks that section again to emit digits, regional separators and literal
 * text.
 */
#include "report/expr/format_number.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "report/expr/format_decimal.h"

namespace report {

using number_text::General;
using number_text::kSignificantDigits;

namespace {

// Upper bound on decimal places for FormatFixed and for mask fractions; larger requests are cut to
// it.
constexpr int kMaxDecimals = 18;

// A value's magnitude as decimal digits: value = 0.digits x 10^exponent.
// digits has no leading zero (empty for zero).
struct Decimal {
  bool negative = false;
  std::string digits;
  int exponent = 0;
};

// Prints 15 significant digits in exponent form and reads the mantissa digits and exponent back.
// 1234.5 prints as "1.23450000000000e+03", which gives digits "12345" once trailing zeros go, and
// exponent 4, meaning 0.12345 x 10^4. NaN, the infinities and zero all come back as empty digits
// and not negative.
Decimal ToDecimal(double value) {
  Decimal d;
  if (!std::isfinite(value) || value == 0) return d;
  d.negative = value < 0;
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*e", kSignificantDigits - 1, std::fabs(value));
  // "d.ddddddddddddddde+XX"
  std::string text(buffer);
  size_t e = text.find('e');
  d.digits = text.substr(0, 1) + text.substr(2, e - 2);
  d.exponent = std::atoi(text.c_str() + e + 1) + 1;
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  return d;
}

// Keeps `count` digits, rounding the rest half away from zero.
void RoundDigits(Decimal& d, int count) {
  // A negative count means every digit sits at least two places below the last kept place, so the
  // value rounds to zero: 0.0009 to 2 decimals has exponent -3 and gives count -1.
  if (count < 0) {
    d.digits.clear();
    return;
  }
  if (static_cast<int>(d.digits.size()) <= count) return;
  bool up = d.digits[count] >= '5';
  d.digits.resize(count);
  // The carry ripples left through 9s; if it runs past the first digit, the string becomes "1" one
  // place higher. "995" kept to 2 gives "100", trimmed to "1" with the exponent up by one. Count 0
  // works the same way: 0.006 to 2 decimals rounds digits "6" up to "1" at exponent -1, which is
  // 0.01.
  if (up) {
    int i = count - 1;
    while (i >= 0 && d.digits[i] == '9') {
      d.digits[i] = '0';
      --i;
    }
    if (i < 0) {
      d.digits.insert(d.digits.begin(), '1');
      d.exponent += 1;
    } else {
      ++d.digits[i];
    }
  }
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
}

// Integer and fraction digits after rounding to `decimals` places.
struct Fixed {
  bool negative = false;
  std::string integer;   // no leading zeros; empty for zero
  std::string fraction;  // exactly `decimals` digits
};

Fixed ToFixed(double value, int decimals) {
  Decimal d = ToDecimal(value);
  // Since the exponent counts integer digits, this rounds at `decimals` places after the point:
  // 1234.5 with 0 decimals rounds "12345" to "1235".
  RoundDigits(d, d.exponent + decimals);
  Fixed f;
  // The sign is dropped when rounding leaves no digits, so -0.001 to 2 places is not negative.
  f.negative = d.negative && !d.digits.empty();
  // Integer digits run up to the exponent and are padded with zeros: digits "12" at exponent 4
  // give "1200". A non-positive exponent leaves the integer part empty.
  for (int i = 0; i < d.exponent; ++i)
    f.integer += i < static_cast<int>(d.digits.size()) ? d.digits[i] : '0';
  for (int i = 0; i < decimals; ++i) {
    // Fraction positions before the first digit, where at is negative, become leading zeros: 0.05
    // to 2 places has exponent -1 and gives "05".
    int at = d.exponent + i;
    f.fraction += at >= 0 && at < static_cast<int>(d.digits.size()) ? d.digits[at] : '0';
  }
  return f;
}

// Puts the separator after each digit that has a multiple of three digits to its right: "1234567"
// gives "1,234,567" with a comma.
std::string Group(const std::string& integer, const std::string& separator) {
  std::string out;
  for (size_t i = 0; i < integer.size(); ++i) {
    out += integer[i];
    size_t left = integer.size() - 1 - i;
    if (left > 0 && left % 3 == 0) out += separator;
  }
  return out;
}

// ---- FormatFloat ----------------------------------------------------------

std::vector<std::string> SplitSections(std::string_view mask) {
  // Quote characters stay in the section text so later passes see the same quoting, and a ';'
  // inside quotes does not split. Only three sections are kept; a third ';' ends the scan.
  std::vector<std::string> sections(1);
  char quote = 0;
  for (char c : mask) {
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == ';') {
      if (sections.size() == 3) break;
      sections.emplace_back();
      continue;
    }
    sections.back() += c;
  }
  return sections;
}

// For "#0.0#" the shape has 2 integer places with a minimum of 1, and 2 decimal places with a
// minimum of 1.
struct MaskShape {
  int integer_places = 0;   // '0' and '#' before the decimal point
  int integer_minimum = 0;  // places from the first '0' on
  int decimal_places = 0;
  int decimal_minimum = 0;  // places up to the last '0'
  bool thousands = false;
  bool has_point = false;
  bool scientific = false;
  bool exponent_plus = false;
  int exponent_digits = 0;
  bool any_placeholder = false;
};

MaskShape Analyse(const std::string& section) {
  MaskShape shape;
  char quote = 0;
  int first_zero = -1;
  for (size_t i = 0; i < section.size(); ++i) {
    char c = section[i];
    if (quote) {
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '"' || c == '\'') {
      quote = c;
    } else if (shape.scientific) {
      if (c == '0') ++shape.exponent_digits;
    } else if ((c == 'E' || c == 'e') && i + 1 < section.size() &&
               (section[i + 1] == '+' || section[i + 1] == '-')) {
      shape.scientific = true;
      shape.exponent_plus = section[i + 1] == '+';
      ++i;
    } else if (c == '0' || c == '#') {
      shape.any_placeholder = true;
      if (shape.has_point) {
        ++shape.decimal_places;
        if (c == '0') shape.decimal_minimum = shape.decimal_places;
      } else {
        if (c == '0' && first_zero < 0) first_zero = shape.integer_places;
        ++shape.integer_places;
      }
    } else if (c == '.') {
      shape.has_point = true;
    } else if (c == ',') {
      shape.thousands = true;
    }
  }
  // The limits apply after the scan, so a mask with more than 18 decimal places prints only 18
  // digits and its extra placeholders write nothing.
  if (first_zero >= 0) shape.integer_minimum = shape.integer_places - first_zero;
  shape.decimal_places = std::min(shape.decimal_places, kMaxDecimals);
  shape.decimal_minimum = std::min(shape.decimal_minimum, kMaxDecimals);
  return shape;
}

std::string ApplySection(const std::string& section, const MaskShape& shape, double magnitude,
                         const platform::RegionalFormats& regional) {
  std::string integer, fraction, exponent_text;
  if (shape.scientific) {
    int int_digits = std::max(1, shape.integer_places);
    Decimal d = ToDecimal(magnitude);
    // The mask's integer places fix the mantissa's width, and the exponent adjusts to match:
    // 1234.5 under "0.00E+00" keeps the 3 digits "123" with exponent 4 - 1 = 3, giving "1.23E+03".
    RoundDigits(d, int_digits + shape.decimal_places);
    int exponent = d.digits.empty() ? 0 : d.exponent - int_digits;
    std::string digits = d.digits;
    digits.resize(int_digits + shape.decimal_places, '0');
    integer = digits.substr(0, int_digits);
    while (integer.size() > 1 && integer[0] == '0') integer.erase(0, 1);
    fraction = digits.substr(int_digits);
    std::string e = std::to_string(std::abs(exponent));
    if (static_cast<int>(e.size()) < shape.exponent_digits)
      e.insert(0, shape.exponent_digits - e.size(), '0');
    exponent_text = (exponent < 0 ? "-" : (shape.exponent_plus ? "+" : "")) + e;
  } else {
    Fixed f = ToFixed(magnitude, shape.decimal_places);
    integer = f.integer;
    fraction = f.fraction;
  }
  // Optional '#' decimal places drop trailing zeros back to the last '0' place; integer digits are
  // then padded up to the minimum.
  while (static_cast<int>(fraction.size()) > shape.decimal_minimum && !fraction.empty() &&
         fraction.back() == '0')
    fraction.pop_back();
  if (static_cast<int>(integer.size()) < shape.integer_minimum)
    integer.insert(0, shape.integer_minimum - integer.size(), '0');

  std::string out;
  const int n = static_cast<int>(integer.size());
  int place = 0;          // integer placeholders seen
  size_t decimal_at = 0;  // decimal placeholders seen
  bool after_point = false;
  bool in_exponent = false;
  bool digit_written = false;
  // position_from_right counts from the units digit; a thousands mark follows each digit that has
  // a multiple of three digits after it.
  auto put_integer_digit = [&](int position_from_right) {
    digit_written = true;
    out += integer[n - 1 - position_from_right];
    if (shape.thousands && position_from_right > 0 && position_from_right % 3 == 0)
      out += regional.thousand_separator;
  };
  char quote = 0;
  for (size_t i = 0; i < section.size(); ++i) {
    char c = section[i];
    if (quote) {
      // Quoted text prints without its quote marks.
      if (c == quote) {
        quote = 0;
      } else {
        out += c;
      }
      continue;
    }
    if (c == '"' || c == '\'') {
      quote = c;
    } else if (in_exponent) {
      // The exponent text was already written at the E, so the exponent's '0' places are dropped
      // and other characters are copied.
      if (c != '0') out += c;
    } else if (shape.scientific && (c == 'E' || c == 'e') && i + 1 < section.size() &&
               (section[i + 1] == '+' || section[i + 1] == '-')) {
      out += c;
      out += exponent_text;
      in_exponent = true;
      ++i;
    } else if (c == '0' || c == '#') {
      if (!after_point) {
        int position = shape.integer_places - 1 - place;
        // The first integer placeholder also prints every digit the mask has no place for. For
        // 12345 under "#,##0", it writes "1" and "2" here and the rest writes "345", giving
        // "12,345" with a comma separator.
        if (place == 0) {
          for (int p = n - 1; p > position; --p) put_integer_digit(p);
        }
        // Places beyond the digit count print nothing, so '#' shows no missing digits; '0' places
        // were already filled by the padding to the integer minimum.
        if (position < n) put_integer_digit(position);
        ++place;
      } else {
        if (decimal_at < fraction.size()) out += fraction[decimal_at];
        ++decimal_at;
      }
    } else if (c == '.') {
      if (!after_point) {
        if (shape.integer_places == 0) {
          // A mask with no integer placeholders, such as ".00", prints the integer digits at the
          // point; zero has none, so 0.5 gives ".50".
          for (int p = n - 1; p >= 0; --p) put_integer_digit(p);
        }
        // The decimal separator appears only if fraction digits survived trimming, so 2 under
        // "0.##" prints "2".
        if (!fraction.empty()) out += regional.decimal_separator;
        after_point = true;
      }
    } else if (c == ',') {
      // A flag for thousands separators, not printed.
    } else if (!after_point && place > 0 && place < shape.integer_places && !digit_written) {
      // A literal between integer places that print nothing ("### ###" for
      // 12) would only pad the number with blanks.
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::string FloatToStr(double value, const platform::RegionalFormats& regional) {
  return General(value, kSignificantDigits, regional);
}

std::string FormatFixed(double value, int decimals, bool thousands,
                        const platform::RegionalFormats& regional) {
  // Non-finite values print as fixed words before any rounding.
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  decimals = std::clamp(decimals, 0, kMaxDecimals);
  Fixed f = ToFixed(value, decimals);
  std::string integer = f.integer.empty() ? "0" : f.integer;
  // A value that rounds to zero prints no sign: -0.001 with 2 decimals gives "0.00".
  bool zero = f.integer.empty() && f.fraction.find_first_not_of('0') == std::string::npos;
  std::string out = f.negative && !zero ? "-" : "";
  out += thousands ? Group(integer, regional.thousand_separator) : integer;
  if (decimals > 0) out += regional.decimal_separator + f.fraction;
  return out;
}

std::string FormatFloat(std::string_view mask, double value,
                        const platform::RegionalFormats& regional) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  std::vector<std::string> sections = SplitSections(mask);
  // An empty mask falls back to the 15-digit general form.
  if (sections[0].empty() && sections.size() == 1) return General(value, kSignificantDigits, regional);

  const std::string* section = &sections[0];
  MaskShape shape = Analyse(*section);
  bool negative = value < 0;
  double magnitude = std::fabs(value);
  // Zero after rounding to the first section's places takes the zero
  // section and never shows a sign.
  bool rounds_to_zero;
  // A scientific section takes the zero section only for exact zero, since rounding to significant
  // digits never turns a nonzero value into zero.
  if (shape.scientific) {
    rounds_to_zero = magnitude == 0;
  } else {
    Fixed f = ToFixed(magnitude, shape.decimal_places);
    rounds_to_zero = f.integer.empty() && f.fraction.find_first_not_of('0') == std::string::npos;
  }
  std::string prefix;
  if (rounds_to_zero) {
    if (sections.size() >= 3 && !sections[2].empty()) section = &sections[2];
  } else if (negative) {
    // A non-empty negative section formats the magnitude and supplies any sign itself; otherwise
    // the first section gets a '-' prefix. An empty section in either slot falls back to the
    // first.
    if (sections.size() >= 2 && !sections[1].empty()) {
      section = &sections[1];
    } else {
      prefix = "-";
    }
  }
  // The zero test used the first section's places even when another section is chosen; the chosen
  // section is analysed here for its own layout.
  if (section != &sections[0]) shape = Analyse(*section);
  return prefix + ApplySection(*section, shape, magnitude, regional);
}

namespace number_text {

// Pads the digits to `precision`: 1234.5 at precision 3, with 3 exponent digits and plus_sign,
// gives "1.23E+003". Zero gives "0" padded with zeros and exponent 0.
std::string Scientific(double value, int precision, int exponent_digits, bool plus_sign,
                       const platform::RegionalFormats& regional) {
  Decimal d = ToDecimal(value);
  RoundDigits(d, precision);
  std::string digits = d.digits;
  if (digits.empty()) digits = "0";
  digits.resize(std::max(precision, 1), '0');
  int exponent = d.digits.empty() ? 0 : d.exponent - 1;
  std::string out = d.negative && !d.digits.empty() ? "-" : "";
  out += digits[0];
  if (digits.size() > 1) out += regional.decimal_separator + digits.substr(1);
  std::string exp = std::to_string(std::abs(exponent));
  if (static_cast<int>(exp.size()) < exponent_digits)
    exp.insert(0, exponent_digits - exp.size(), '0');
  out += exponent < 0 ? "E-" : (plus_sign ? "E+" : "E");
  return out + exp;
}

std::string General(double value, int precision, const platform::RegionalFormats& regional) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  // Precision is clamped to 1..15 before rounding.
  precision = std::clamp(precision, 1, kSignificantDigits);
  Decimal d = ToDecimal(value);
  RoundDigits(d, precision);
  if (d.digits.empty()) return "0";
  std::string out = d.negative ? "-" : "";
  // Exponent form is used beyond the precision's integer digits or for values under 0.0001. 1E15
  // at precision 15 has exponent 16 and prints "1E15", and 0.00001 has exponent -4 and prints
  // "1E-5". 0.0001, with exponent -3, stays "0.0001".
  if (d.exponent > precision || d.exponent < -3) {
    out += d.digits[0];
    if (d.digits.size() > 1) out += regional.decimal_separator + d.digits.substr(1);
    int exponent = d.exponent - 1;
    return out + (exponent < 0 ? "E-" : "E") + std::to_string(std::abs(exponent));
  }
  // Below 1, the zeros between the point and the first digit come from the negative exponent:
  // 0.0012 has exponent -2 and prints "0.0012".
  if (d.exponent <= 0) {
    return out + "0" + regional.decimal_separator + std::string(-d.exponent, '0') + d.digits;
  }
  // The integer part takes up to exponent digits and is padded with zeros: 1200 has digits "12" at
  // exponent 4 and prints "1200", while 1234.5 prints "1234.5".
  std::string integer = d.digits.substr(0, std::min<size_t>(d.exponent, d.digits.size()));
  integer.resize(d.exponent, '0');
  out += integer;
  if (static_cast<int>(d.digits.size()) > d.exponent)
    out += regional.decimal_separator + d.digits.substr(d.exponent);
  return out;
}

}  // namespace number_text
}  // namespace report
