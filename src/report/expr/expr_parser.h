#pragma once

// The expression language's parser (grammar in expr_parser.cc). Internal to
// the expression module.

#include <string_view>

#include "report/expr/expr_tree.h"

namespace report::expr_tree {

// The tree of `source`. Throws ExpressionError naming the position of the
// fault and the source ("Falta un operando en la posición 4 de la expresión
// \"1 +\"").
NodePtr Parse(std::string_view source);

}  // namespace report::expr_tree
