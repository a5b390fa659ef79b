/*
 * Builds the expression tree from source text by recursive descent, one method per grammar level,
 * with each binary loop folding its operands to the left. The lexical helpers here delegate to the
 * shared lexer in its expression dialect and report errors through Fail with a one-based position.
 * depth_ counts open ParseExpression and ParseFactor calls to bound recursion during parsing,
 * while Checked bounds the height of each built node. Calls are resolved at parse time: aggregate
 * names, IIF and library functions each get their own node kind, and known functions have their
 * argument counts checked against the function table.
 */
#include "report/expr/expr_parser.h"

#include <cctype>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/text_case.h"
#include "report/expr/expr_functions.h"
#include "report/expr/expr_value.h"
#include "report/expr/lexer.h"

// The expression language: Pascal expressions over report values.
//
//   expression := simple { ("=" | "<>" | "<" | ">" | "<=" | ">=") simple | "in" "[" list "]" }
//   simple     := term { ("+" | "-" | "or" | "xor") term }
//   term       := factor { ("*" | "/" | "div" | "mod" | "and" | "shl" | "shr") factor }
//   factor     := ("not" | "-" | "+") factor | primary
//   primary    := number | string | True | False | Null | "(" expression ")"
//               | "[" expression {"," expression} "]"      (Format's argument list)
//               | "<" reference ">" | name "." '"' field '"' | name "." property
//               | name "(" arguments ")" | name
//
// Names and keywords ignore letter case. Strings are 'text' with '' for a
// quote, joined to #13-style character codes ('a'#13#10'b'). Numbers are
// 12, 1.5, 1.5E3 or $FF. Relational operators bind weakest, as in Pascal:
// "<a> > 1 and <b> > 2" needs its parentheses.

namespace report::expr_tree {
namespace {

std::string WrongArgumentCount(std::string_view function, int min, int max) {
  std::string accepted =
      min == max ? std::to_string(min) : "de " + std::to_string(min) + " a " + std::to_string(max);
  return "Número de argumentos incorrecto para " + std::string(function) + " (admite " +
         accepted + ")";
}

// Names that ParseCall first tries to read as band aggregates, compared ignoring case.
const char* const kAggregates[] = {"SUM", "COUNT", "AVG", "MIN", "MAX"};

}  // namespace

// One Parser per source text, and the whole text must be consumed.
NodePtr Parse(std::string_view source) { return Parser(source).ParseWhole(); }

// ---- The lexical level, over the language's shared lexer ----

void Parser::Fail(const std::string& what) const {
  throw ExpressionError::AtPosition(what, pos_ + 1, text_);
}

NodePtr Parser::Checked(NodePtr node) const {
  if (node->height > kMaxHeight) Fail("Demasiados niveles de anidamiento");
  return node;
}

void Parser::SkipBlanks() {
  // The lexer counts the line breaks it skips; that count is not used here.
  int lines = 0;
  lexer::SkipBlanks(text_, pos_, lexer::Dialect::kExpression, lines);
}

bool Parser::AtChar(char c) {
  SkipBlanks();
  return pos_ < text_.size() && text_[pos_] == c;
}

bool Parser::TakeChar(char c) {
  if (!AtChar(c)) return false;
  ++pos_;
  return true;
}

void Parser::Expect(char c) {
  if (!TakeChar(c)) {
    if (pos_ >= text_.size()) Fail("Falta " + Quoted(std::string(1, c)));
    Fail("Se esperaba " + Quoted(std::string(1, c)) + " en lugar de " + Quoted(CharacterAt(text_, pos_)));
  }
}

// A keyword operator (div, mod, and...) at the current position.
bool Parser::TakeWord(std::string_view word) {
  SkipBlanks();
  if (text_.size() - pos_ < word.size()) return false;
  if (!platform::SameTextAsciiIgnoringCase(text_.substr(pos_, word.size()), word)) return false;
  size_t after = pos_ + word.size();
  if (after < text_.size() && IsNameChar(text_[after])) return false;
  pos_ = after;
  return true;
}

std::string Parser::ParseString() {
  std::string out;
  const lexer::Fault fault = lexer::ReadString(text_, pos_, lexer::Dialect::kExpression, out);
  if (fault != lexer::Fault::kNone) Fail(lexer::FaultMessage(fault, lexer::Dialect::kExpression, ""));
  return out;
}

NodePtr Parser::ParseNumber() {
  const size_t start = pos_;
  Value value;
  const lexer::Fault fault = lexer::ReadNumber(text_, pos_, value);
  if (fault != lexer::Fault::kNone)
    Fail(lexer::FaultMessage(fault, lexer::Dialect::kExpression, text_.substr(start, pos_ - start)));
  return std::make_unique<Literal>(std::move(value));
}

std::string Parser::ReadName() {
  size_t start = pos_;
  pos_ = lexer::NameEnd(text_, pos_);
  // Page#, Line#, TotalPages#: a '#' that is not a character code.
  if (pos_ < text_.size() && text_[pos_] == '#' &&
      !(pos_ + 1 < text_.size() &&
        (std::isdigit(static_cast<unsigned char>(text_[pos_ + 1])) || text_[pos_ + 1] == '$')))
    ++pos_;
  return std::string(text_.substr(start, pos_ - start));
}

// ---- The grammar ----

NodePtr Parser::ParseWhole() {
  NodePtr node = ParseExpression();
  SkipBlanks();
  // Leftover text is an error, so '1 2' fails at the '2'.
  if (pos_ < text_.size()) Fail("Carácter inesperado " + Quoted(CharacterAt(text_, pos_)));
  return node;
}

NodePtr Parser::ParseExpression() {
  // Every parenthesis, argument and list item passes through here, so this check stops deep
  // recursion before there is a node for Checked to measure.
  if (++depth_ > kMaxHeight) Fail("Demasiados niveles de anidamiento");
  NodePtr left = ParseSimple();
  for (;;) {
    SkipBlanks();
    char op = 0;
    if (pos_ < text_.size()) {
      char c = text_[pos_];
      char next = pos_ + 1 < text_.size() ? text_[pos_ + 1] : 0;
      // Two-character operators are tested before a lone '<' or '>', so '<=' is not read as '<'
      // followed by '='. Op codes: '#' for <>, 'L' for <=, 'G' for >=.
      if (c == '=') {
        op = '=';
        pos_ += 1;
      } else if (c == '<' && next == '>') {
        op = '#';
        pos_ += 2;
      } else if (c == '<' && next == '=') {
        op = 'L';
        pos_ += 2;
      } else if (c == '>' && next == '=') {
        op = 'G';
        pos_ += 2;
      } else if (c == '<' || c == '>') {
        op = c;
        pos_ += 1;
      }
    }
    // 'x in []' is accepted and builds an empty list.
    if (!op && TakeWord("in")) {
      if (!TakeChar('[')) Fail("Se esperaba \"[\" después de \"in\"");
      std::vector<NodePtr> items;
      if (!TakeChar(']')) {
        do {
          items.push_back(ParseExpression());
        } while (TakeChar(','));
        Expect(']');
      }
      left = Checked(std::make_unique<InNode>(std::move(left), std::make_unique<ListNode>(std::move(items))));
      continue;
    }
    // The loop folds left: 'a = b = c' becomes (a = b) = c.
    if (!op) break;
    left = Checked(std::make_unique<BinaryNode>(op, std::move(left), ParseSimple()));
  }
  --depth_;
  return left;
}

NodePtr Parser::ParseSimple() {
  NodePtr left = ParseTerm();
  for (;;) {
    char op = 0;
    // Binary + and - are handled here; the unary forms are handled in ParseFactor. '1 - 2 - 3'
    // folds to (1 - 2) - 3.
    if (TakeChar('+')) {
      op = '+';
    } else if (TakeChar('-')) {
      op = '-';
    } else if (TakeWord("or")) {
      op = '|';
    } else if (TakeWord("xor")) {
      op = '^';
    }
    if (!op) return left;
    left = Checked(std::make_unique<BinaryNode>(op, std::move(left), ParseTerm()));
  }
}

NodePtr Parser::ParseTerm() {
  NodePtr left = ParseFactor();
  for (;;) {
    char op = 0;
    if (TakeChar('*')) {
      op = '*';
    } else if (AtChar('/') && !(pos_ + 1 < text_.size() && text_[pos_ + 1] == '/')) {
      ++pos_;
      op = '/';
    } else if (TakeWord("div")) {
      op = 'd';
    } else if (TakeWord("mod")) {
      op = 'm';
    } else if (TakeWord("and")) {
      op = '&';
    } else if (TakeWord("shl")) {
      op = 'l';
    } else if (TakeWord("shr")) {
      op = 'r';
    }
    if (!op) return left;
    left = Checked(std::make_unique<BinaryNode>(op, std::move(left), ParseFactor()));
  }
}

NodePtr Parser::ParseFactor() {
  // Unary operators recurse into ParseFactor, so a chain like '- - - x' is bounded by depth_ too.
  // Because 'not' is parsed here, it binds tighter than 'and': 'not a and b' is (not a) and b.
  if (++depth_ > kMaxHeight) Fail("Demasiados niveles de anidamiento");
  NodePtr node;
  if (TakeWord("not")) {
    node = Checked(std::make_unique<UnaryNode>('!', ParseFactor()));
  } else if (TakeChar('-')) {
    node = Checked(std::make_unique<UnaryNode>('-', ParseFactor()));
  } else if (TakeChar('+')) {
    node = Checked(std::make_unique<UnaryNode>('+', ParseFactor()));
  } else {
    node = ParsePrimary();
  }
  --depth_;
  return node;
}

NodePtr Parser::ParsePrimary() {
  SkipBlanks();
  if (pos_ >= text_.size()) Fail("Falta un operando");
  char c = text_[pos_];
  if (c == '(') {
    ++pos_;
    NodePtr inner = ParseExpression();
    Expect(')');
    return inner;
  }
  if (c == '[') {
    ++pos_;
    std::vector<NodePtr> items;
    if (!TakeChar(']')) {
      do {
        items.push_back(ParseExpression());
      } while (TakeChar(','));
      Expect(']');
    }
    return Checked(std::make_unique<ListNode>(std::move(items)));
  }
  // The first character picks the literal kind: a quote or '#' starts a string, a digit or '$' a
  // number, and '<' a bracketed reference.
  if (c == '\'' || c == '#') return std::make_unique<Literal>(ParseString());
  if (std::isdigit(static_cast<unsigned char>(c)) || c == '$') return ParseNumber();
  if (c == '<') return ParseAngleReference();
  if (c == '"') {
    // "Field" alone: not a value of this language.
    Fail("Carácter inesperado " + Quoted(CharacterAt(text_, pos_)));
  }
  if (IsNameStart(c)) return ParseName();
  // Fail always throws, so no path falls off the end of this method.
  Fail("Carácter inesperado " + Quoted(CharacterAt(text_, pos_)));
}

// <DS."Field">, <DS.Field>, <Variable>, <Page#>. The name runs to the
// closing '>' (quoted parts may hold anything but '"').
NodePtr Parser::ParseAngleReference() {
  size_t start = ++pos_;
  bool in_quote = false;
  // A '>' inside double quotes does not end the reference, so <DS."a>b"> names the field a>b.
  while (pos_ < text_.size() && (in_quote || text_[pos_] != '>')) {
    if (text_[pos_] == '"') in_quote = !in_quote;
    ++pos_;
  }
  if (pos_ >= text_.size()) Fail("Falta \">\"");
  std::string_view inside = text_.substr(start, pos_ - start);
  ++pos_;
  size_t quote = inside.find("\"");
  if (quote != std::string_view::npos) {
    // The quote must follow a '.', the text must end with '"', and one lone quote cannot serve as
    // both the opening and the closing quote. <DS."Total"> gives dataset DS and field Total.
    if (quote == 0 || inside[quote - 1] != '.' || inside.back() != '"' || inside.size() - quote < 2)
      Fail("Referencia a campo no válida " + Quoted(inside));
    std::string dataset(inside.substr(0, quote - 1));
    std::string field(inside.substr(quote + 1, inside.size() - quote - 2));
    if (dataset.empty()) Fail("Referencia a campo no válida " + Quoted(inside));
    return std::make_unique<FieldNode>(std::move(dataset), std::move(field));
  }
  size_t dot = inside.find('.');
  // Without quotes, the first dot splits: <a.b.c> gives dataset a and field b.c. A dot at either
  // end leaves the whole text as a name.
  if (dot != std::string_view::npos && dot > 0 && dot + 1 < inside.size())
    return std::make_unique<FieldNode>(std::string(inside.substr(0, dot)),
                                       std::string(inside.substr(dot + 1)));
  // Blanks are trimmed only around plain names, as in < Page# >.
  std::string name(inside);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  while (!name.empty() && name.front() == ' ') name.erase(0, 1);
  if (name.empty()) Fail("Referencia vacía \"<>\"");
  return std::make_unique<NameNode>(std::move(name));
}

NodePtr Parser::ParseName() {
  std::string name = ReadName();
  // True, False, Null and nil are literals in any letter case, so a bare name with one of these
  // spellings is never read as a variable.
  if (platform::SameTextAsciiIgnoringCase(name, "True")) return std::make_unique<Literal>(true);
  if (platform::SameTextAsciiIgnoringCase(name, "False")) return std::make_unique<Literal>(false);
  if (platform::SameTextAsciiIgnoringCase(name, "Null") || platform::SameTextAsciiIgnoringCase(name, "nil")) return std::make_unique<Literal>(Value());
  // The dot must follow the name directly, with no blanks between them.
  if (pos_ < text_.size() && text_[pos_] == '.') {
    ++pos_;
    if (pos_ < text_.size() && text_[pos_] == '"') {
      size_t end = text_.find('"', pos_ + 1);
      if (end == std::string_view::npos) Fail("Nombre de campo sin comilla de cierre");
      std::string field(text_.substr(pos_ + 1, end - pos_ - 1));
      pos_ = end + 1;
      return std::make_unique<FieldNode>(std::move(name), std::move(field));
    }
    std::string property;
    // Dotted parts are joined into one property path: Form.Edit1.Text gives name Form and property
    // Edit1.Text.
    for (;;) {
      if (pos_ >= text_.size() || !IsNameStart(text_[pos_])) Fail("Se esperaba un nombre de propiedad");
      property += ReadName();
      if (pos_ < text_.size() && text_[pos_] == '.') {
        property += '.';
        ++pos_;
        continue;
      }
      break;
    }
    return std::make_unique<PropertyNode>(std::move(name), std::move(property));
  }
  // Unlike the dot, the '(' may come after blanks.
  if (!AtChar('(')) return std::make_unique<NameNode>(std::move(name));
  ++pos_;
  return ParseCall(std::move(name));
}

std::vector<NodePtr> Parser::ParseArguments() {
  std::vector<NodePtr> arguments;
  // 'f()' yields an empty argument list.
  if (TakeChar(')')) return arguments;
  do {
    arguments.push_back(ParseExpression());
  } while (TakeChar(','));
  Expect(')');
  return arguments;
}

// A band name written as the second argument of an aggregate: a bare
// name, or a quoted one.
bool Parser::TryBandName(std::string& band, bool quoted_allowed) {
  SkipBlanks();
  size_t save = pos_;
  if (quoted_allowed && pos_ < text_.size() && text_[pos_] == '\'') {
    band = ParseString();
  } else if (pos_ < text_.size() && IsNameStart(text_[pos_])) {
    band = ReadName();
  } else {
    return false;
  }
  // A name counts as a band only when ',' or ')' follows it; otherwise pos_ and band are restored
  // so the caller can read the text another way.
  if (AtChar(',') || AtChar(')')) return true;
  pos_ = save;
  band.clear();
  return false;
}

NodePtr Parser::ParseCall(std::string name) {
  for (const char* aggregate : kAggregates) {
    if (!platform::SameTextAsciiIgnoringCase(name, aggregate)) continue;
    size_t save = pos_;
    // Aggregate names are tried first; only MIN and MAX can come back null.
    if (NodePtr node = ParseAggregate(aggregate, name)) return node;
    pos_ = save;  // Min(a, b) and Max(a, b) of two values
  }
  // IIF is not a library entry; it gets its own node and needs exactly three arguments.
  if (platform::SameTextAsciiIgnoringCase(name, "IIF")) {
    std::vector<NodePtr> arguments = ParseArguments();
    if (arguments.size() != 3) Fail(WrongArgumentCount("IIF", 3, 3));
    return Checked(std::make_unique<IifNode>(std::move(arguments[0]), std::move(arguments[1]),
                                             std::move(arguments[2])));
  }
  // An unknown name still produces a CallNode, with a null function and no argument-count check.
  const FunctionInfo* function = FindFunction(name);
  std::vector<NodePtr> arguments = ParseArguments();
  if (function && (static_cast<int>(arguments.size()) < function->min_arguments ||
                   static_cast<int>(arguments.size()) > function->max_arguments))
    Fail(WrongArgumentCount(function->name, function->min_arguments, function->max_arguments));
  return Checked(std::make_unique<CallNode>(std::move(name), function, std::move(arguments)));
}

// SUM(expr[, band[, flags]]), COUNT(band[, flags]), AVG, MIN, MAX. Returns
// null for MIN/MAX calls that are the two-value functions.
NodePtr Parser::ParseAggregate(const char* function, const std::string& written) {
  AggregateRef ref;
  ref.function = function;
  size_t start = pos_;
  bool is_count = ref.function == "COUNT";
  // These comparisons choose the argument form: COUNT takes a band first, and MIN or MAX may turn
  // out to be the two-value library functions.
  bool two_value_function = ref.function == "MIN" || ref.function == "MAX";
  if (is_count) {
    if (!AtChar(')') && !TryBandName(ref.band, true))
      Fail("COUNT necesita el nombre de una banda de datos como primer argumento");
  } else {
    size_t argument_start = pos_;
    NodePtr argument = ParseExpression();
    // The argument's own source text is kept beside its tree in a CompiledExpression.
    std::string argument_text(text_.substr(argument_start, pos_ - argument_start));
    auto compiled = std::make_shared<CompiledExpression>(argument_text, std::move(argument));
    ref.argument = compiled;
    if (TakeChar(',')) {
      // MIN and MAX accept only a bare band name. Max(<a>, 'x') and Max(<a>, <b>) fall back to the
      // two-value function, while Max(<a>, Band1) is an aggregate.
      if (!TryBandName(ref.band, !two_value_function)) {
        if (two_value_function) return nullptr;
        Fail(ref.function + " necesita el nombre de una banda de datos como segundo argumento");
      }
    } else if (two_value_function && !AtChar(')')) {
      // Anything other than ',' or ')' after a MIN or MAX argument also means the two-value form.
      return nullptr;
    }
  }
  if (TakeChar(',')) {
    SkipBlanks();
    size_t flags_start = pos_;
    while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    auto flags = TextToInteger(text_.substr(flags_start, pos_ - flags_start));
    if (!flags || *flags < 0 || *flags > 3)
      Fail("Las opciones de " + ref.function + " deben ser un número de 0 a 3");
    ref.flags = static_cast<int>(*flags);
  }
  Expect(')');
  // source rebuilds the call as written, keeping the caller's spelling of the name and everything
  // through the closing ')'.
  ref.source = written + "(" + std::string(text_.substr(start, pos_ - start));
  return std::make_unique<AggregateNode>(std::move(ref));
}

}  // namespace report::expr_tree
