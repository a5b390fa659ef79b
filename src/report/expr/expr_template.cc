#include <cctype>
#include <cmath>
#include <optional>

#include "platform/text_case.h"
#include "report/expr/expr_value.h"
#include "report/expr/expression.h"
#include "report/expr/format_datetime.h"
#include "report/expr/format_number.h"

// Memo texts: literal text with expressions between the delimiters.
//
// The closing delimiter is the one that balances the opening one: inner
// pairs nest ("[IIF(<a> > 0, [b], 0)]"), and delimiters inside 'quoted'
// texts or "quoted" field names do not count. An opening delimiter that is
// never closed, and an empty pair "[]", are literal text: designers write
// such texts on purpose ("Ref. [sin asignar"). Inside, a top-level '#'
// followed by n, d or b starts an inline format: "[<x> #n%2.2n]" formats
// as numbers with "%2.2n", "[<d> #ddd/mm/yyyy]" as dates with "dd/mm/yyyy".

namespace report {
namespace {

bool StartsAt(std::string_view text, size_t at, std::string_view token) {
  return !token.empty() && text.compare(at, token.size(), token) == 0;
}

// The end of the expression that starts after an opening delimiter at
// `from`: the position of its closing delimiter, or npos.
size_t FindClose(std::string_view text, size_t from, std::string_view open, std::string_view close) {
  int depth = 1;
  char quote = 0;
  size_t i = from;
  while (i < text.size()) {
    char c = text[i];
    if (quote) {
      if (c == quote) quote = 0;
      ++i;
      continue;
    }
    if (c == '\'' || c == '"') {
      quote = c;
      ++i;
      continue;
    }
    if (StartsAt(text, i, close)) {
      if (--depth == 0) return i;
      i += close.size();
      continue;
    }
    if (StartsAt(text, i, open)) {
      ++depth;
      i += open.size();
      continue;
    }
    ++i;
  }
  return std::string_view::npos;
}

// Splits "expr #n%2.2f" into the expression and its inline format.
std::string_view SplitInlineFormat(std::string_view content, DisplayFormat& format, bool& has_format) {
  char quote = 0;
  for (size_t i = 0; i + 1 < content.size(); ++i) {
    char c = content[i];
    if (quote) {
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '\'' || c == '"') {
      quote = c;
      continue;
    }
    if (c != '#') continue;
    char kind = platform::AsciiLower(content[i + 1]);
    if (kind != 'n' && kind != 'd' && kind != 'b') continue;
    // "Page#" is a name, not a format: the '#' must not end a name.
    if (i > 0) {
      unsigned char before = static_cast<unsigned char>(content[i - 1]);
      if (std::isalnum(before) || before == '_' || before >= 0x80) continue;
    }
    has_format = true;
    format.kind = kind == 'n'   ? DisplayFormat::Kind::kNumeric
                  : kind == 'd' ? DisplayFormat::Kind::kDateTime
                                : DisplayFormat::Kind::kBoolean;
    std::string_view rest = content.substr(i + 2);
    while (!rest.empty() && rest.back() == ' ') rest.remove_suffix(1);
    format.format = std::string(rest);
    return content.substr(0, i);
  }
  return content;
}

struct Segment {
  std::string text;  // literal text, or the bracket as written
  std::shared_ptr<const Expression> expression;
  bool has_format = false;
  DisplayFormat format;
};

bool IsZero(const Value& value) {
  if (const auto* i = std::get_if<int64_t>(&value)) return *i == 0;
  if (const auto* d = std::get_if<double>(&value)) return *d == 0;
  return false;
}

class CompiledTemplate : public TextTemplate {
 public:
  explicit CompiledTemplate(std::vector<Segment> segments) : segments_(std::move(segments)) {}

  std::string Expand(ExpressionContext& context, const DisplayFormat& format,
                     bool hide_zeros) const override {
    std::string out;
    const platform::RegionalFormats& regional = context.Regional();
    for (const Segment& segment : segments_) {
      if (!segment.expression) {
        out += segment.text;
        continue;
      }
      Value value = segment.expression->Evaluate(context);
      if (hide_zeros && IsZero(value)) continue;
      try {
        out += FormatValue(value, segment.has_format ? segment.format : format, regional);
      } catch (const ExpressionError& e) {
        throw e.Wrapped("", " en " + segment.text);
      }
    }
    return out;
  }

  bool HasExpressions() const override {
    for (const Segment& segment : segments_)
      if (segment.expression) return true;
    return false;
  }

  std::vector<const AggregateRef*> Aggregates() const override {
    std::vector<const AggregateRef*> out;
    for (const Segment& segment : segments_) {
      if (!segment.expression) continue;
      for (const AggregateRef* ref : segment.expression->Aggregates()) out.push_back(ref);
    }
    return out;
  }

 private:
  std::vector<Segment> segments_;
};

std::string BooleanText(bool value, const std::string& pair) {
  size_t comma = pair.find(',');
  if (comma == std::string::npos) return value ? "True" : "False";
  return value ? pair.substr(comma + 1) : pair.substr(0, comma);
}

}  // namespace

std::shared_ptr<const TextTemplate> TextTemplate::Compile(std::string_view text, std::string_view open,
                                                          std::string_view close) {
  std::vector<Segment> segments;
  auto add_text = [&](std::string_view literal) {
    if (literal.empty()) return;
    if (segments.empty() || segments.back().expression) segments.emplace_back();
    segments.back().text += literal;
  };
  size_t i = 0;
  while (i < text.size()) {
    size_t start = open.empty() || close.empty() ? std::string_view::npos : text.find(open, i);
    if (start == std::string_view::npos) {
      add_text(text.substr(i));
      break;
    }
    add_text(text.substr(i, start - i));
    size_t inner = start + open.size();
    size_t end = FindClose(text, inner, open, close);
    std::string_view content = end == std::string_view::npos ? std::string_view() : text.substr(inner, end - inner);
    bool blank = content.find_first_not_of(" \t\r\n") == std::string_view::npos;
    if (end == std::string_view::npos || blank) {
      // Literal: an unclosed or empty pair.
      size_t literal_end = end == std::string_view::npos ? inner : end + close.size();
      add_text(text.substr(start, literal_end - start));
      i = literal_end;
      continue;
    }
    Segment segment;
    segment.text = std::string(text.substr(start, end + close.size() - start));
    std::string_view expression = SplitInlineFormat(content, segment.format, segment.has_format);
    segment.expression = Expression::Compile(expression);
    if (segment.has_format) {
      // A format that cannot work is a fault of the template: say so now.
      static const platform::RegionalFormats spanish = platform::RegionalFormatsFor("es_ES");
      try {
        FormatValue(Value(int64_t{0}), segment.format, spanish);
      } catch (const ExpressionError& e) {
        throw e.Wrapped("", " en " + segment.text);
      }
    }
    segments.push_back(std::move(segment));
    i = end + close.size();
  }
  return std::make_shared<CompiledTemplate>(std::move(segments));
}

std::string ValueToText(const Value& value, const platform::RegionalFormats& regional) {
  if (IsNull(value)) return "";
  if (const auto* b = std::get_if<bool>(&value)) return *b ? "True" : "False";
  if (const auto* i = std::get_if<int64_t>(&value)) return std::to_string(*i);
  if (const auto* d = std::get_if<double>(&value)) return FloatToStr(*d, regional);
  if (const auto* s = std::get_if<std::string>(&value)) return *s;
  DateTime t = std::get<DateTime>(value);
  // A time of day alone (a TIME column) prints without the 1899 date.
  if (std::trunc(t.days) == 0 && t.days != 0) return TimeToStr(t, regional);
  return DateTimeToStr(t, regional);
}

std::string FormatValue(const Value& value, const DisplayFormat& format,
                        const platform::RegionalFormats& regional) {
  if (IsNull(value)) return "";
  if (format.kind == DisplayFormat::Kind::kText || format.format.empty())
    return ValueToText(value, regional);
  // The memo's own separators, when it has them, on a copy of the regional
  // formats (most memos have none: no copy then).
  std::optional<platform::RegionalFormats> overridden;
  if (!format.decimal_separator.empty() || !format.thousand_separator.empty()) {
    overridden = regional;
    if (!format.decimal_separator.empty()) overridden->decimal_separator = format.decimal_separator;
    if (!format.thousand_separator.empty()) overridden->thousand_separator = format.thousand_separator;
  }
  const platform::RegionalFormats& local = overridden ? *overridden : regional;

  switch (format.kind) {
    case DisplayFormat::Kind::kNumeric: {
      Value number = value;
      if (const auto* s = std::get_if<std::string>(&value)) {
        auto parsed = TextToNumber(*s, regional);
        if (!parsed) return *s;  // not a number: shown as it is
        number = *parsed;
      } else if (const auto* t = std::get_if<DateTime>(&value)) {
        number = t->days;
      } else if (const auto* b = std::get_if<bool>(&value)) {
        return *b ? "True" : "False";
      }
      if (format.format.find('%') != std::string::npos) return FormatDelphi(format.format, {number}, local);
      return FormatFloat(format.format, ToDouble(number, local), local);
    }
    case DisplayFormat::Kind::kDateTime: {
      DateTime date;
      if (const auto* t = std::get_if<DateTime>(&value)) {
        date = *t;
      } else if (const auto* s = std::get_if<std::string>(&value)) {
        auto parsed = TextToDateTime(*s, regional);
        if (!parsed) return *s;
        date = *parsed;
      } else if (IsNumber(value)) {
        date = DateTime{ToDouble(value, regional)};
      } else {
        return ValueToText(value, regional);
      }
      return FormatDateTime(format.format, date, local);
    }
    case DisplayFormat::Kind::kBoolean: {
      if (const auto* s = std::get_if<std::string>(&value)) {
        if (s->empty()) return "";
        try {
          return BooleanText(IsTrue(value, regional), format.format);
        } catch (const ExpressionError&) {
          return *s;
        }
      }
      return BooleanText(IsTrue(value, regional), format.format);
    }
    case DisplayFormat::Kind::kText:
      break;
  }
  return ValueToText(value, regional);
}

}  // namespace report
