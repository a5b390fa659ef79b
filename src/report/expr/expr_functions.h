#pragma once

// The function library of the expression language (internal to the
// expression module).

#include <string_view>
#include <vector>

#include "report/expr/expression.h"

namespace report {

using Builtin = Value (*)(const std::vector<Value>& arguments, ExpressionContext& context);

struct FunctionInfo {
  const char* name;  // as documented; looked up ignoring case
  int min_arguments;
  int max_arguments;
  Builtin call;
};

// Null when the library has no such function.
const FunctionInfo* FindFunction(std::string_view name);

// Adds `a` and `b`, and the other operators, with the language's coercions.
// Null in gives null out; a division by zero gives null.
Value Arithmetic(char op, const Value& a, const Value& b, const platform::RegionalFormats& regional);
// -1, 0, 1; a null is below every other value and equal to another null.
int Compare(const Value& a, const Value& b, const platform::RegionalFormats& regional);

}  // namespace report
