/*
 * Guesses whether a report variable should stand in as text, a number or a date. It scans the
 * template's expression texts for the variable's name and reads the context of each occurrence.
 * GuessStandInKind walks the variables, the script, view texts, highlight conditions and some band
 * and view attributes, feeding each to KindIn. It merges the findings so that date beats number
 * and number beats text. The other functions support retrying a failed preparation: they classify
 * the failure, cycle to the next kind, and build the expression to assign.
 */
#include "stand_ins.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

#include "platform/text_case.h"
#include "report/expr/expression.h"
#include "report/script/script.h"

namespace render {
namespace {

// The cast to unsigned char keeps isalnum defined for bytes above 127.
bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// These are compared without regard to ASCII case against the name EnclosingFunction returns, that
// is, the word just before the innermost unclosed parenthesis.
constexpr std::array<std::string_view, 9> kDateFunctions = {"FormatDateTime", "DateToStr", "DateTimeToStr",
                                                            "TimeToStr",      "YearOf",    "MonthOf",
                                                            "DayOf",          "DayOfWeek", "IncMonth"};
constexpr std::array<std::string_view, 12> kNumberFunctions = {"FormatFloat", "Round", "Trunc", "Int",
                                                               "Frac",        "Abs",   "IntToStr", "FloatToStr",
                                                               "Max",         "Min",   "Sum",      "Chr"};

// The function whose argument list holds position `at` of `text`, or "".
std::string_view EnclosingFunction(std::string_view text, size_t at) {
  // Walks backwards from `at`, counting closing parentheses so that a call already closed before
  // `at` is skipped. For "Round(V / 3)", from V the first '(' is at depth 0, and the name before
  // it is "Round". For "Max(Abs(X), V)", the ')' of Abs raises the depth, so its '(' is passed
  // over. The result is "" when no unclosed '(' precedes `at`, or when that '(' has no name before
  // it.
  int depth = 0;
  for (size_t i = at; i-- > 0;) {
    if (text[i] == ')') ++depth;
    if (text[i] != '(') continue;
    if (depth > 0) {
      --depth;
      continue;
    }
    size_t end = i;
    while (end > 0 && text[end - 1] == ' ') --end;
    size_t start = end;
    while (start > 0 && IsNameChar(text[start - 1])) --start;
    return text.substr(start, end - start);
  }
  return {};
}

// Steps over the spaces and the '<' or '[' that wrap a name. In "10 - <V>", the neighbour of V is
// '-'. '\0' means only those characters precede the name.
char NeighbourBefore(std::string_view text, size_t at) {
  while (at > 0 && (text[at - 1] == ' ' || text[at - 1] == '<' || text[at - 1] == '[')) --at;
  return at > 0 ? text[at - 1] : '\0';
}

// Mirrors NeighbourBefore, stepping over spaces, '>' and ']'.
char NeighbourAfter(std::string_view text, size_t at) {
  while (at < text.size() && (text[at] == ' ' || text[at] == '>' || text[at] == ']')) ++at;
  return at < text.size() ? text[at] : '\0';
}

// Whether the name at text[start, end) is compared with a number literal:
// "<LIMITE> >= 10", "LIMITE = 1".
bool IsComparedWithNumber(std::string_view text, size_t start, size_t end) {
  // For a name written as <NAME>, the closing '>' is stepped over first so it is not read as an
  // operator. A run of '=', '<' and '>' is then the operator. Worked case "<V> >= -2": the
  // operator is ">=", then one space and '-' are passed, then '2' is a digit, so the result is
  // true. For "<V> = 'S'", the quote is not a digit, so false.
  size_t at = end;
  if (start > 0 && text[start - 1] == '<' && at < text.size() && text[at] == '>') ++at;
  while (at < text.size() && text[at] == ' ') ++at;
  size_t op = at;
  while (op < text.size() && (text[op] == '=' || text[op] == '<' || text[op] == '>')) ++op;
  if (op == at) return false;
  while (op < text.size() && text[op] == ' ') ++op;
  if (op < text.size() && text[op] == '-') ++op;
  return op < text.size() && std::isdigit(static_cast<unsigned char>(text[op]));
}

// What one expression text says of the variable; kText when nothing.
StandInKind KindIn(std::string_view text, const std::string& name, const report::DisplayFormat* format) {
  // Each whole-word occurrence, matched without regard to case, is judged. A date context returns
  // at once. A number context sets kind, and nothing sets it back to text.
  StandInKind kind = StandInKind::kText;
  for (size_t at = 0; at + name.size() <= text.size(); ++at) {
    // A match preceded or followed by a name character is part of a longer name: in "[Valor * 2]",
    // V is followed by 'a' and is skipped.
    if (at > 0 && IsNameChar(text[at - 1])) continue;
    if (at + name.size() > text.size() || !platform::SameTextAsciiIgnoringCase(text.substr(at, name.size()), name)) continue;
    const size_t end = at + name.size();
    if (end < text.size() && IsNameChar(text[end])) continue;
    const std::string_view function = EnclosingFunction(text, at);
    for (std::string_view date : kDateFunctions) {
      if (platform::SameTextAsciiIgnoringCase(function, date)) return StandInKind::kDate;
    }
    for (std::string_view number : kNumberFunctions) {
      if (platform::SameTextAsciiIgnoringCase(function, number)) kind = StandInKind::kNumber;
    }
    const char before = NeighbourBefore(text, at);
    const char after = NeighbourAfter(text, end);
    // '+' is not among these characters because it also joins text, as in "'Entorno ' + <V>".
    if (std::string_view("-*/").find(before) != std::string_view::npos && before != '\0') kind = StandInKind::kNumber;
    if (std::string_view("-*/").find(after) != std::string_view::npos && after != '\0') kind = StandInKind::kNumber;
    // Compared with a number: "if <LIMITE> >= 10 then".
    if (IsComparedWithNumber(text, at, end)) kind = StandInKind::kNumber;
    // A value printed alone in a memo takes the memo's display format.
    if (format != nullptr && before == '\0' && after == '\0') {
      if (format->kind == report::DisplayFormat::Kind::kDateTime) return StandInKind::kDate;
      if (format->kind == report::DisplayFormat::Kind::kNumeric) kind = StandInKind::kNumber;
    }
  }
  return kind;
}

}  // namespace

// An empty name returns text without scanning. The look lambda keeps date once found and lets
// number replace only text, so the order in which texts are read does not change the result.
StandInKind GuessStandInKind(const report::ReportModel& model, const std::string& name) {
  if (name.empty()) return StandInKind::kText;
  StandInKind kind = StandInKind::kText;
  const auto look = [&](std::string_view text, const report::DisplayFormat* format) {
    const StandInKind found = KindIn(text, name, format);
    if (found == StandInKind::kDate || (found == StandInKind::kNumber && kind == StandInKind::kText)) kind = found;
  };
  const auto look_view = [&](const report::View& view) {
    // Only a view's own text gets its display format; conditions and attributes are passed none.
    look(view.text, &view.display_format);
    for (const report::Highlight& highlight : view.highlights) look(highlight.condition, nullptr);
    for (const auto& [attribute, value] : view.attributes) {
      // Only attributes with these names are scanned; any other attribute is not read.
      if (attribute == "Expression" || attribute == "Condition") look(value, nullptr);
    }
  };
  for (const report::Variable& variable : model.variables) look(variable.value, nullptr);
  look(model.script, nullptr);
  for (const report::Page& page : model.pages) {
    for (const report::Band& band : page.bands) {
      for (const report::View& view : band.views) look_view(view);
      for (const auto& [attribute, value] : band.attributes) {
        if (attribute == "Condition" || attribute == "Filter") look(value, nullptr);
      }
    }
    for (const report::View& view : page.views) look_view(view);
  }
  return kind;
}

// Tries each error type in turn with dynamic_cast; any other failure gives an empty name.
std::string MissingVariable(const std::exception& failure) {
  if (const auto* e = dynamic_cast<const report::ExpressionError*>(&failure)) return e->unknown_variable();
  if (const auto* e = dynamic_cast<const report::ScriptError*>(&failure)) return e->unknown_variable();
  return {};
}

bool StandInMayMend(const std::exception& failure) {
  return dynamic_cast<const report::ExpressionError*>(&failure) || dynamic_cast<const report::ScriptError*>(&failure);
}

// Three calls return to the starting kind. The return after the switch covers a value outside the
// three enumerators.
StandInKind NextStandInKind(StandInKind kind) {
  switch (kind) {
    case StandInKind::kText: return StandInKind::kNumber;
    case StandInKind::kNumber: return StandInKind::kDate;
    case StandInKind::kDate: return StandInKind::kText;
  }
  return StandInKind::kText;
}

// Number and date return fixed expressions. Text falls through to a quoted literal of the
// variable's own name, with each single quote doubled: d'Or becomes 'd''Or'.
std::string StandInExpression(StandInKind kind, const std::string& name) {
  switch (kind) {
    case StandInKind::kNumber: return "1";
    case StandInKind::kDate: return "EncodeDate(2024, 1, 31)";
    case StandInKind::kText: break;
  }
  std::string literal = "'";
  for (char c : name) literal += c == '\'' ? std::string("''") : std::string(1, c);
  return literal + "'";
}

}  // namespace render
