#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "platform/text_case.h"
#include "platform/codepage.h"
#include "report/expr/expr_value.h"
#include "report/expr/expression.h"
#include "report/expr/format_decimal.h"
#include "report/expr/format_number.h"

// Delphi's Format: the format string is read one specifier at a time, each
// specifier takes its argument, and a writer per type turns the argument
// into text, padded to the specifier's width.

namespace report {
namespace {

using number_text::General;
using number_text::kSignificantDigits;
using number_text::Scientific;

[[noreturn]] void BadFormat(std::string_view format) {
  throw ExpressionError("Formato '" + std::string(format) +
                        "' no válido o incompatible con el argumento");
}

// The arguments of one call, taken in order; "%2:d" jumps to the third.
class FormatArguments {
 public:
  FormatArguments(std::string_view format, const std::vector<Value>& arguments)
      : format_(format), arguments_(arguments) {}
  const Value& Take() {
    if (next_ >= arguments_.size()) BadFormat(format_);
    return arguments_[next_++];
  }
  void JumpTo(int index) { next_ = static_cast<size_t>(std::max(index, 0)); }

 private:
  std::string_view format_;
  const std::vector<Value>& arguments_;
  size_t next_ = 0;
};

// "%[index:][-][width][.precision]type".
struct Specifier {
  bool left = false;   // '-': pad on the right
  int width = 0;       // in characters
  int precision = -1;  // none
  char type = 0;       // in lower case
};

// Reads a number at `i`, or '*' which takes it from the next argument (an
// integer, clamped to +-1000). False when there is neither.
bool ReadNumber(std::string_view format, size_t& i, FormatArguments& arguments, int& target) {
  if (i < format.size() && format[i] == '*') {
    ++i;
    const Value& v = arguments.Take();
    if (!std::holds_alternative<int64_t>(v)) BadFormat(format);
    target = static_cast<int>(std::clamp<int64_t>(std::get<int64_t>(v), -1000, 1000));
    return true;
  }
  bool any = false;
  while (i < format.size() && format[i] >= '0' && format[i] <= '9') {
    target = std::min(target * 10 + (format[i] - '0'), 1000);
    ++i;
    any = true;
  }
  return any;
}

// The specifier that starts at `i`, just after its '%' (not "%%"); leaves
// `i` after the type letter.
Specifier ReadSpecifier(std::string_view format, size_t& i, FormatArguments& arguments) {
  Specifier specifier;
  // [index:]
  size_t save = i;
  int index = 0;
  if (ReadNumber(format, i, arguments, index) && i < format.size() && format[i] == ':') {
    ++i;
    arguments.JumpTo(index);
  } else {
    i = save;
  }
  if (i < format.size() && format[i] == '-') {
    specifier.left = true;
    ++i;
  }
  ReadNumber(format, i, arguments, specifier.width);
  // "%2,2n" is written by some designers for "%2.2n".
  if (i < format.size() && (format[i] == '.' || format[i] == ',')) {
    ++i;
    specifier.precision = 0;
    ReadNumber(format, i, arguments, specifier.precision);
  }
  if (i >= format.size()) BadFormat(format);
  specifier.type = platform::AsciiLower(format[i++]);
  return specifier;
}

std::string Currency(double value, int decimals, const platform::RegionalFormats& regional) {
  std::string amount = FormatFixed(std::fabs(value), decimals, true, regional);
  const std::string& c = regional.currency_string;
  bool negative = value < 0 && amount.find_first_of("123456789") != std::string::npos;
  if (!negative) {
    switch (regional.currency_format) {
      case 0:
        return c + amount;
      case 1:
        return amount + c;
      case 2:
        return c + " " + amount;
      default:
        return amount + " " + c;
    }
  }
  switch (regional.negative_currency_format) {
    case 0:
      return "(" + c + amount + ")";
    case 1:
      return "-" + c + amount;
    case 2:
      return c + "-" + amount;
    case 3:
      return c + amount + "-";
    case 4:
      return "(" + amount + c + ")";
    case 5:
      return "-" + amount + c;
    case 6:
      return amount + "-" + c;
    case 7:
      return amount + c + "-";
    case 9:
      return "-" + c + " " + amount;
    case 10:
      return amount + " " + c + "-";
    case 11:
      return c + " " + amount + "-";
    case 12:
      return c + " -" + amount;
    case 13:
      return amount + "- " + c;
    case 14:
      return "(" + c + " " + amount + ")";
    case 15:
      return "(" + amount + " " + c + ")";
    default:
      return "-" + amount + " " + c;
  }
}

// %d, %u, %x: numbers, booleans as -1/0; texts and dates are refused.
std::string WriteInteger(const Specifier& specifier, const Value& argument, std::string_view format,
                         const platform::RegionalFormats& regional) {
  if (std::holds_alternative<std::string>(argument) || std::holds_alternative<DateTime>(argument))
    BadFormat(format);
  int64_t n = ToInteger(argument, regional);
  std::string text;
  if (specifier.type == 'x') {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%llX", static_cast<unsigned long long>(n));
    text = buffer;
  } else {
    if (specifier.type == 'u' && n < 0) n = static_cast<int64_t>(static_cast<uint32_t>(n));
    text = std::to_string(n < 0 ? -(n + 1) + 1ULL : static_cast<unsigned long long>(n));
  }
  if (specifier.precision > 0 && static_cast<int>(text.size()) < specifier.precision)
    text.insert(0, std::min(specifier.precision, 100) - text.size(), '0');
  if (n < 0 && specifier.type == 'd') text.insert(0, "-");
  return text;
}

// %e, %f, %g, %n, %m: numbers, dates and texts holding a number; booleans
// are refused.
std::string WriteReal(const Specifier& specifier, const Value& argument, std::string_view format,
                      const platform::RegionalFormats& regional) {
  double v;
  try {
    v = ToDouble(argument, regional);
  } catch (const ExpressionError&) {
    BadFormat(format);
  }
  if (std::holds_alternative<bool>(argument)) BadFormat(format);
  const int precision = specifier.precision;
  switch (specifier.type) {
    case 'e':
      return Scientific(v, precision < 0 ? kSignificantDigits : std::clamp(precision, 1, 18), 3,
                        true, regional);
    case 'f':
      return FormatFixed(v, precision < 0 ? 2 : precision, false, regional);
    case 'n':
      return FormatFixed(v, precision < 0 ? 2 : precision, true, regional);
    case 'm':
      return Currency(v, precision < 0 ? regional.currency_decimals : std::min(precision, 18),
                      regional);
    default:
      return General(v, precision < 0 ? kSignificantDigits : precision, regional);
  }
}

// %s: any value as text, cut to `precision` characters.
std::string WriteText(const Specifier& specifier, const Value& argument,
                      const platform::RegionalFormats& regional) {
  std::string text = ValueToText(argument, regional);
  if (specifier.precision >= 0) {
    size_t cut = 0;
    for (int kept = 0; cut < text.size(); ++cut) {
      if ((static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) continue;
      if (kept++ == specifier.precision) break;
    }
    text.resize(cut);
  }
  return text;
}

// A null argument prints as empty text under every type.
std::string WriteArgument(const Specifier& specifier, const Value& argument,
                          std::string_view format, const platform::RegionalFormats& regional) {
  if (IsNull(argument)) {
    if (std::string_view("duxefgnms").find(specifier.type) == std::string_view::npos)
      BadFormat(format);
    return "";
  }
  switch (specifier.type) {
    case 'd':
    case 'u':
    case 'x':
      return WriteInteger(specifier, argument, format, regional);
    case 'e':
    case 'f':
    case 'g':
    case 'n':
    case 'm':
      return WriteReal(specifier, argument, format, regional);
    case 's':
      return WriteText(specifier, argument, regional);
    default:
      BadFormat(format);
  }
}

// Widths count characters, as the reader sees them.
std::string Pad(std::string text, const Specifier& specifier) {
  const int length = static_cast<int>(platform::Utf8Length(text));
  if (length >= specifier.width) return text;
  std::string pad(specifier.width - length, ' ');
  return specifier.left ? text + pad : pad + text;
}

}  // namespace

std::string FormatDelphi(std::string_view format, const std::vector<Value>& arguments,
                         const platform::RegionalFormats& regional) {
  std::string out;
  FormatArguments taken(format, arguments);
  size_t i = 0;
  while (i < format.size()) {
    char c = format[i++];
    if (c != '%') {
      out += c;
      continue;
    }
    if (i < format.size() && format[i] == '%') {
      out += '%';
      ++i;
      continue;
    }
    const Specifier specifier = ReadSpecifier(format, i, taken);
    const Value& argument = taken.Take();
    out += Pad(WriteArgument(specifier, argument, format, regional), specifier);
  }
  return out;
}

}  // namespace report
