/*
 * Evaluates the nodes of a compiled expression tree against an ExpressionContext and gathers the
 * aggregate references the tree holds. Each Evaluate evaluates its children and then applies its
 * operator, or asks the context for fields, variables, properties, functions and aggregates. It
 * throws ExpressionError when nothing answers. CollectAggregates walks the same children from left
 * to right. CompiledExpression wraps the root so that any ExpressionError raised below it is
 * rethrown naming the whole source text.
 */
#include "report/expr/expr_tree.h"

#include <cstdint>
#include <limits>

#include "platform/text_case.h"
#include "report/expr/expr_value.h"

namespace report::expr_tree {

Value FieldNode::Evaluate(ExpressionContext& context) const {
  Value out;
  if (!context.Field(dataset_, field_, out))
    throw ExpressionError("Campo desconocido " + dataset_ + "." + Quoted(field_));
  return out;
}

Value NameNode::Evaluate(ExpressionContext& context) const {
  Value out;
  // Lookup order matters: a context variable hides a library function of the same name. The
  // constructor kept function_ only for library functions that take no arguments, and the
  // context's own functions are tried last.
  if (context.Variable(name_, out)) return out;
  if (function_) return function_->call({}, context);
  if (context.CallFunction(name_, {}, out)) return out;
  throw ExpressionError("Variable desconocida " + Quoted(name_), name_);
}

Value PropertyNode::Evaluate(ExpressionContext& context) const {
  Value out;
  if (!context.ObjectProperty(object_, property_, out))
    throw ExpressionError("Propiedad de objeto desconocida " + Quoted(object_ + "." + property_));
  return out;
}

Value UnaryNode::Evaluate(ExpressionContext& context) const {
  Value v = operand_->Evaluate(context);
  // A null operand passes through every unary operator unchanged.
  if (IsNull(v)) return v;
  const auto& regional = context.Regional();
  if (op_ == '!') {
    if (const auto* b = std::get_if<bool>(&v)) return !*b;
    if (const auto* i = std::get_if<int64_t>(&v)) return ~*i;
    if (const auto* s = std::get_if<std::string>(&v)) {
      // A text spelling True or False is negated as a boolean. Any other text is converted to an
      // integer and negated bitwise, so 'not 5' gives -6.
      if (platform::SameTextAsciiIgnoringCase(*s, "True") || platform::SameTextAsciiIgnoringCase(*s, "False")) return !IsTrue(v, context.Regional());
    }
    return ~ToInteger(v, regional);
  }
  // Unary plus keeps numbers and dates as they are and converts other values to double, so +True
  // gives -1.0.
  if (op_ == '+') return IsNumber(v) || std::holds_alternative<DateTime>(v) ? v : Value(ToDouble(v, regional));
  if (const auto* i = std::get_if<int64_t>(&v)) {
    // Negating the smallest int64 would overflow, so that one value is negated as a double.
    if (*i == std::numeric_limits<int64_t>::min()) return -static_cast<double>(*i);
    return -*i;
  }
  return -ToDouble(v, regional);
}

void UnaryNode::CollectAggregates(std::vector<const AggregateRef*>& out) const {
  operand_->CollectAggregates(out);
}

Value BinaryNode::Evaluate(ExpressionContext& context) const {
  const auto& regional = context.Regional();
  Value a = left_->Evaluate(context);
  // Boolean and/or stop early, as compiled Pascal does.
  if (const auto* b = std::get_if<bool>(&a)) {
    if (op_ == '&' && !*b) return false;
    if (op_ == '|' && *b) return true;
  }
  // A left operand that is not a boolean never stops early, so integer and/or always evaluates
  // both sides.
  Value b = right_->Evaluate(context);
  switch (op_) {
    case '=': return Compare(a, b, regional) == 0;
    case '#': return Compare(a, b, regional) != 0;
    // Ordering comparisons are false when either side is null. The = and # cases leave null
    // handling to Compare.
    case '<': return !IsNull(a) && !IsNull(b) && Compare(a, b, regional) < 0;
    case '>': return !IsNull(a) && !IsNull(b) && Compare(a, b, regional) > 0;
    case 'L': return !IsNull(a) && !IsNull(b) && Compare(a, b, regional) <= 0;
    case 'G': return !IsNull(a) && !IsNull(b) && Compare(a, b, regional) >= 0;
    default: return Arithmetic(op_, a, b, regional);
  }
}

void BinaryNode::CollectAggregates(std::vector<const AggregateRef*>& out) const {
  left_->CollectAggregates(out);
  right_->CollectAggregates(out);
}

Value ListNode::Evaluate(ExpressionContext& context) const {
  // Lists that are call arguments are spread by CallNode and never reach this method. Anywhere
  // else only a one-item list can stand as a value.
  if (items_.size() != 1) throw ExpressionError("Una lista de valores solo puede ser argumento de una función");
  return items_[0]->Evaluate(context);
}

void ListNode::CollectAggregates(std::vector<const AggregateRef*>& out) const {
  for (const auto& item : items_) item->CollectAggregates(out);
}

void ListNode::EvaluateAll(ExpressionContext& context, std::vector<Value>& out) const {
  for (const auto& item : items_) out.push_back(item->Evaluate(context));
}

Value InNode::Evaluate(ExpressionContext& context) const {
  Value v = value_->Evaluate(context);
  // A null value is in no set, and null items are skipped, so a null never matches.
  if (IsNull(v)) return false;
  std::vector<Value> items;
  set_->EvaluateAll(context, items);
  for (const Value& item : items)
    if (!IsNull(item) && Compare(v, item, context.Regional()) == 0) return true;
  return false;
}

void InNode::CollectAggregates(std::vector<const AggregateRef*>& out) const {
  value_->CollectAggregates(out);
  set_->CollectAggregates(out);
}

Value CallNode::Evaluate(ExpressionContext& context) const {
  std::vector<Value> values;
  values.reserve(arguments_.size());
  for (const auto& a : arguments_) {
    // A list argument spreads into the call: Format('%d %d', [a, b]).
    if (const auto* list = dynamic_cast<const ListNode*>(a.get())) {
      // EvaluateAll appends one value per item, so the function receives the list's items as
      // separate arguments.
      list->EvaluateAll(context, values);
    } else {
      values.push_back(a->Evaluate(context));
    }
  }
  // A library function found at compile time takes precedence. Otherwise the context is asked, and
  // an unknown name fails only when evaluated.
  if (function_) return function_->call(values, context);
  Value out;
  if (context.CallFunction(name_, values, out)) return out;
  throw ExpressionError("Función desconocida " + Quoted(name_));
}

void CallNode::CollectAggregates(std::vector<const AggregateRef*>& out) const {
  for (const auto& a : arguments_) a->CollectAggregates(out);
}

Value IifNode::Evaluate(ExpressionContext& context) const {
  // The condition is judged by IsTrue under the regional settings, and a fault in the branch not
  // taken never fires.
  return IsTrue(condition_->Evaluate(context), context.Regional()) ? true_->Evaluate(context) : false_->Evaluate(context);
}

void IifNode::CollectAggregates(std::vector<const AggregateRef*>& out) const {
  condition_->CollectAggregates(out);
  true_->CollectAggregates(out);
  false_->CollectAggregates(out);
}

void AggregateNode::CollectAggregates(std::vector<const AggregateRef*>& out) const {
  out.push_back(&ref_);
  // Aggregates inside the argument follow the outer one, gathered through the argument
  // expression's own Aggregates.
  if (ref_.argument) {
    for (const AggregateRef* inner : ref_.argument->Aggregates()) out.push_back(inner);
  }
}

Value CompiledExpression::Evaluate(ExpressionContext& context) const {
  try {
    return root_->Evaluate(context);
  } catch (const ExpressionError& e) {
    // InExpression attaches the source text, which produces the 'en la expresión "…"' endings the
    // template tests expect.
    throw e.InExpression(source_);
  }
}

std::vector<const AggregateRef*> CompiledExpression::Aggregates() const {
  std::vector<const AggregateRef*> out;
  root_->CollectAggregates(out);
  return out;
}

}  // namespace report::expr_tree
