#pragma once

// The expression language's parser: the grammar levels are in
// expr_parser.cc, the lexical level is the language's lexer (lexer.h).
// Internal to the expression module.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "report/expr/expr_tree.h"
#include "report/expr/lexer.h"

namespace report::expr_tree {

// The tree of `source`. Throws ExpressionError naming the position of the
// fault and the source ("Falta un operando en la posición 4 de la expresión
// \"1 +\"").
NodePtr Parse(std::string_view source);

using lexer::CharacterAt;
using lexer::IsNameChar;
using lexer::IsNameStart;

// Recursive descent over the grammar in expr_parser.cc, one method per
// level, over the language's lexer (lexer.h). Reads `source`, which must outlive
// it.
class Parser {
 public:
  explicit Parser(std::string_view source) : text_(source) {}

  NodePtr ParseWhole();

 private:
  // Lexical level, over lexer.h.
  [[noreturn]] void Fail(const std::string& what) const;
  NodePtr Checked(NodePtr node) const;
  void SkipBlanks();
  bool AtChar(char c);
  bool TakeChar(char c);
  void Expect(char c);
  // A keyword operator (div, mod, and...) at the current position.
  bool TakeWord(std::string_view word);
  std::string ParseString();
  NodePtr ParseNumber();
  std::string ReadName();

  // Grammar levels (expr_parser.cc).
  NodePtr ParseExpression();
  NodePtr ParseSimple();
  NodePtr ParseTerm();
  NodePtr ParseFactor();
  NodePtr ParsePrimary();
  // <DS."Field">, <DS.Field>, <Variable>, <Page#>. The name runs to the
  // closing '>' (quoted parts may hold anything but '"').
  NodePtr ParseAngleReference();
  NodePtr ParseName();
  std::vector<NodePtr> ParseArguments();
  // A band name written as the second argument of an aggregate: a bare
  // name, or a quoted one.
  bool TryBandName(std::string& band, bool quoted_allowed);
  NodePtr ParseCall(std::string name);
  // SUM(expr[, band[, flags]]), COUNT(band[, flags]), AVG, MIN, MAX. Returns
  // null for MIN/MAX calls that are the two-value functions.
  NodePtr ParseAggregate(const char* function, const std::string& written);

  std::string_view text_;
  size_t pos_ = 0;
  int depth_ = 0;
};

}  // namespace report::expr_tree
