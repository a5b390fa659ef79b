/*
 * Builds the Spanish fault messages, compiles source into a parsed tree and reads values as
 * conditions. A fault's message grows as it travels outward, tracked by place_: it starts
 * unplaced, InExpression appends the expression once and InVariable appends the variable once, so
 * only the innermost expression and variable are named. EvaluateCondition joins IsTrue to an
 * evaluation and tags only the conversion fault.
 */
#include "report/expr/expression.h"

#include "platform/text_case.h"
#include "report/expr/expr_parser.h"
#include "report/expr/expr_tree.h"
#include "report/expr/expr_value.h"

namespace report {

using expr_tree::Quoted;

// Marked as placed at once because the message already quotes the source; an enclosing
// InExpression then leaves it alone.
ExpressionError ExpressionError::AtPosition(const std::string& what, size_t position,
                                            std::string_view source) {
  return ExpressionError(
      what + " en la posición " + std::to_string(position) + " de la expresión " + Quoted(source),
      {}, Place::kExpression);
}

ExpressionError ExpressionError::InExpression(std::string_view source) const {
  // A place already set, expression or variable, means an inner level has located the fault.
  if (place_ != Place::kNothing) return *this;
  return ExpressionError(what() + (" en la expresión " + Quoted(source)), unknown_variable_,
                         Place::kExpression);
}

ExpressionError ExpressionError::InVariable(const std::string& name) const {
  if (place_ == Place::kVariable) return *this;
  // After an expression was named the variable reads as its owner ("de"); with nothing named yet
  // it reads as where the fault happened ("en").
  const char* link = place_ == Place::kExpression ? " de la variable " : " en la variable ";
  return ExpressionError(what() + (link + Quoted(name)), unknown_variable_, Place::kVariable);
}

std::shared_ptr<const Expression> Expression::Compile(std::string_view source) {
  // Copied so the compiled expression owns its source text independently of the caller's
  // string_view.
  std::string text(source);
  expr_tree::NodePtr root = expr_tree::Parse(text);
  return std::make_shared<expr_tree::CompiledExpression>(std::move(text), std::move(root));
}

bool IsTrue(const Value& value, const platform::RegionalFormats& regional) {
  if (IsNull(value)) return false;
  if (const auto* b = std::get_if<bool>(&value)) return *b;
  if (const auto* i = std::get_if<int64_t>(&value)) return *i != 0;
  if (const auto* d = std::get_if<double>(&value)) return *d != 0;
  if (const auto* t = std::get_if<DateTime>(&value)) return t->days != 0;
  // Text is read last: empty and "False" are false, "True" true in any ASCII case, then a number
  // under the regional format, so "0" is false and "1,5" under Spanish is true.
  const std::string& s = std::get<std::string>(value);
  if (s.empty() || platform::SameTextAsciiIgnoringCase(s, "False")) return false;
  if (platform::SameTextAsciiIgnoringCase(s, "True")) return true;
  if (auto number = TextToNumber(s, regional)) return *number != 0;
  throw ExpressionError("'" + s + "' no es un valor lógico válido");
}

bool EvaluateCondition(const Expression& expression, ExpressionContext& context) {
  // Only IsTrue's fault is tagged here; a fault from Evaluate passes through exactly as that call
  // raised it.
  Value value = expression.Evaluate(context);
  try {
    return IsTrue(value, context.Regional());
  } catch (const ExpressionError& e) {
    throw e.InExpression(expression.source());
  }
}

}  // namespace report
