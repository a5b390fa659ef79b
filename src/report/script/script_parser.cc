// Reads a script's text into its tree: tokens over the language's lexer
// (report/expr/lexer.h: blanks, the three comment forms, 'strings' with
// #codes, numbers, names), the symbols, and the grammar (declarations,
// routines, statements, expressions by precedence).

#include <algorithm>
#include <cctype>
#include <string>

#include "platform/text_case.h"
#include "report/expr/expr_value.h"
#include "report/expr/lexer.h"
#include "report/script/script.h"
#include "report/script/script_tree.h"

namespace report::script {

namespace {

// Turns a script's source text into a Program tree by recursive descent with one token of
// lookahead held in token_. Advance skips blanks and comments through the shared lexer and reads
// the next token, and the Take and Expect helpers either consume a matching token or leave it for
// the next alternative. ParseProgram reads an optional uses list, then var, const and routine
// declarations, then the main begin ... end block, descending through ParseStatement and the
// expression levels ParseExpression, ParseSimple, ParseTerm and ParseFactor. Every error throws
// ScriptError with a line number, Depth bounds recursion, and Grown bounds expression height.
struct Token {
  // Defaults to kEnd, so the token that Advance resets at the end of the text reads as the end of
  // the script.
  enum Kind { kEnd, kName, kNumber, kString, kSymbol } kind = kEnd;
  std::string text;  // names as written, symbols, string contents
  // Set only for kNumber tokens, and ConstantValue reads it as either an int64_t or a double.
  Value number;
  // Line of the token's first character, taken after blanks and comments are skipped.
  int line = 1;
  // ParseAngle rescans the raw text from here, because a <...> reference does not follow the
  // ordinary token rules.
  size_t start = 0;  // offset in the source
};

// Words that end an expression or a statement list, or open a construct:
// never a variable's name.
const char* const kReserved[] = {
    "begin", "end", "if", "then", "else", "case", "of", "for", "to", "downto", "do", "while",
    "repeat", "until", "with", "var", "const", "procedure", "function", "and", "or", "xor",
    "not", "div", "mod", "shl", "shr", "in", "nil", "array", "try", "except", "finally",
    "raise", "goto", "label", "type", "class", "uses", "record", "forward", "exit", "break",
    "continue",
};

// Constructs the interpreter refuses, by their first word.
const char* const kRefused[] = {"goto", "label", "type",
                                "class", "record", "forward", "asm", "inherited", "object",
                                "interface", "implementation", "unit", "program", "on"};

class Parser {
 public:
  // Reads the first token at once so token_ always holds the lookahead; a lexical error at the
  // start of the text therefore throws from the constructor.
  explicit Parser(std::string_view text) : text_(text) { Advance(); }

  std::unique_ptr<Program> ParseProgram();

 private:
  // A line of 0 means the current token's line.
  [[noreturn]] void Fail(const std::string& what, int line = 0) const {
    throw ScriptError("Error en el script, línea " + std::to_string(line ? line : token_.line) + ": " + what);
  }
  // Used only in error messages: strings show in single quotes, names, numbers and symbols in
  // double quotes, and the end of text as a phrase.
  std::string Shown(const Token& t) const {
    if (t.kind == Token::kEnd) return "el final del script";
    if (t.kind == Token::kString) return "'" + t.text + "'";
    return "\"" + t.text + "\"";
  }

  // Lexical level.
  void SkipBlanks();
  void Advance();
  void ReadString();
  void ReadNumber();
  // Words match in any ASCII case, so "BEGIN" and "Begin" both match "begin"; symbols must match
  // exactly.
  bool IsWord(std::string_view word) const { return token_.kind == Token::kName && platform::SameTextAsciiIgnoringCase(token_.text, word); }
  bool IsSymbol(std::string_view symbol) const { return token_.kind == Token::kSymbol && token_.text == symbol; }
  // Consumes only on a match and otherwise leaves token_ untouched, so callers can test several
  // alternatives in turn.
  bool TakeWord(std::string_view word) {
    if (!IsWord(word)) return false;
    Advance();
    return true;
  }
  bool TakeSymbol(std::string_view symbol) {
    if (!IsSymbol(symbol)) return false;
    Advance();
    return true;
  }
  void ExpectWord(std::string_view word) {
    if (!TakeWord(word)) Fail("se esperaba \"" + std::string(word) + "\" en lugar de " + Shown(token_));
  }
  void ExpectSymbol(std::string_view symbol) {
    if (!TakeSymbol(symbol)) Fail("se esperaba \"" + std::string(symbol) + "\" en lugar de " + Shown(token_));
  }
  bool AtReserved() const;
  void CheckRefused() const;
  std::string TakeName();

  // Declarations.
  void ParseVarSection(std::vector<VarDecl>& out);
  void ParseConstSection(std::map<std::string, Value>& out);
  TypeSpec ParseType();
  void ParseRoutine(Program& program, Routine* parent);
  Value ConstantValue();

  // Statements.
  StmtPtr ParseStatement();
  void ParseStatementList(std::vector<StmtPtr>& out, std::string_view end_word);
  StmtPtr ParseBlock();
  StmtPtr ParseTry(StmtPtr s);

  // Expressions.
  ExprPtr ParseExpression();
  ExprPtr ParseSimple();
  ExprPtr ParseTerm();
  ExprPtr ParseFactor();
  ExprPtr ParseDesignator();
  ExprPtr ParseAngle();
  // Sets the height of a node built from its arguments; refuses trees that
  // evaluation would have to descend too deep.
  ExprPtr Grown(ExprPtr e) {
    for (const auto& arg : e->args)
      if (arg) e->height = std::max(e->height, arg->height + 1);
    // The failure is reported at the line of the node that crossed the limit, not at the current
    // token.
    if (e->height > kMaxHeight) Fail("expresión demasiado compleja", e->line);
    return e;
  }
  // Sets only kind and line; callers fill in args, op and name, and pass nodes that have arguments
  // through Grown.
  ExprPtr Make(ExprKind kind, int line) {
    auto e = std::make_unique<Expr>();
    e->kind = kind;
    e->line = line;
    return e;
  }
  // Held for the length of each statement, routine, expression and factor call, so depth_ counts
  // the active nesting levels; the destructor gives the level back on normal return.
  struct Depth {
    explicit Depth(Parser& p) : p(p) {
      if (++p.depth_ > kMaxNesting) p.Fail("demasiados niveles de anidamiento");
    }
    ~Depth() { --p.depth_; }
    Parser& p;
  };

  // A view only: the source text must outlive the Parser.
  std::string_view text_;
  // Offset of the next unread character, always just past token_.
  size_t pos_ = 0;
  // Passed by reference to lexer::SkipBlanks; Advance copies it into each token's line.
  int line_ = 1;
  Token token_;
  int depth_ = 0;
};

void Parser::SkipBlanks() {
  // A comment left open fails on the line it starts.
  if (!lexer::SkipBlanks(text_, pos_, lexer::Dialect::kScript, line_)) Fail("comentario sin cerrar", line_);
}

// Blanks are skipped before the token is reset, so line and start point at the token's first
// character. At the end of the text the token stays kEnd.
void Parser::Advance() {
  SkipBlanks();
  token_ = Token{};
  token_.line = line_;
  token_.start = pos_;
  if (pos_ >= text_.size()) return;
  const char c = text_[pos_];
  if (lexer::IsNameStart(c)) {
    size_t start = pos_;
    pos_ = lexer::NameEnd(text_, pos_);
    token_.kind = Token::kName;
    // Names keep their spelling as written; case is folded only where names are compared or
    // stored.
    token_.text = std::string(text_.substr(start, pos_ - start));
  } else if (std::isdigit(static_cast<unsigned char>(c)) || c == '$') {
    ReadNumber();
  } else if (c == '\'' || c == '#') {
    ReadString();
  } else {
    // The two-character symbols are tried first, so "a:=1" reads as a, ":=", 1 rather than ":"
    // followed by "=".
    static const char* const kPairs[] = {":=", "<=", ">=", "<>", ".."};
    token_.kind = Token::kSymbol;
    for (const char* pair : kPairs) {
      if (text_.substr(pos_, 2) == pair) {
        token_.text = pair;
        pos_ += 2;
        return;
      }
    }
    // Any other character, such as '!' or '&', fails here at the current line.
    if (std::string_view("+-*/=<>()[],;:.^@").find(c) == std::string_view::npos) {
      Fail("carácter no admitido \"" + std::string(1, c) + "\"");
    }
    token_.text = std::string(1, c);
    ++pos_;
  }
}

void Parser::ReadString() {
  token_.kind = Token::kString;
  const lexer::Fault fault = lexer::ReadString(text_, pos_, lexer::Dialect::kScript, token_.text);
  // The lexer fills token_.text with the string's contents; a fault fails at the line where the
  // string starts.
  if (fault != lexer::Fault::kNone) Fail(lexer::FaultMessage(fault, lexer::Dialect::kScript, ""));
}

void Parser::ReadNumber() {
  token_.kind = Token::kNumber;
  const size_t start = pos_;
  const lexer::Fault fault = lexer::ReadNumber(text_, pos_, token_.number);
  // The raw spelling is kept even when the number is faulty, so the error message can quote it.
  token_.text = std::string(text_.substr(start, pos_ - start));
  if (fault != lexer::Fault::kNone) Fail(lexer::FaultMessage(fault, lexer::Dialect::kScript, token_.text));
}

// Only name tokens can be reserved; a string 'end' is never treated as a reserved word.
bool Parser::AtReserved() const {
  if (token_.kind != Token::kName) return false;
  for (const char* word : kReserved)
    if (platform::SameTextAsciiIgnoringCase(token_.text, word)) return true;
  return false;
}

// Called where a construct or name may begin. "on" is refused here, but ParseTry tests it with
// IsWord and never calls this, so it is still accepted inside an except section.
void Parser::CheckRefused() const {
  if (token_.kind != Token::kName) return;
  for (const char* word : kRefused) {
    if (platform::SameTextAsciiIgnoringCase(token_.text, word)) Fail("construcción no admitida \"" + token_.text + "\"");
  }
}

std::string Parser::TakeName() {
  // Refused words are checked first, so "goto" reports an unsupported construct rather than a
  // missing name.
  CheckRefused();
  if (token_.kind != Token::kName || AtReserved()) Fail("se esperaba un nombre en lugar de " + Shown(token_));
  std::string name = token_.text;
  Advance();
  return name;
}

// ---- Declarations ----

std::unique_ptr<Program> Parser::ParseProgram() {
  auto program = std::make_unique<Program>();
  program->main.name = "begin ... end.";
  // The unit names after uses are read and discarded.
  if (TakeWord("uses")) {
    do TakeName();
    while (TakeSymbol(","));
    ExpectSymbol(";");
  }
  for (;;) {
    // Checked at every declaration start, so a type or label section fails with the
    // unsupported-construct message.
    CheckRefused();
    if (TakeWord("var")) {
      ParseVarSection(program->globals);
    } else if (TakeWord("const")) {
      ParseConstSection(program->constants);
    } else if (IsWord("procedure") || IsWord("function")) {
      ParseRoutine(*program, nullptr);
    } else {
      break;
    }
  }
  // Line of the "begin", or of the end of the text when the script holds only declarations.
  program->main.line = token_.line;
  if (token_.kind == Token::kEnd) {
    // A script with declarations only still gets a main body, which is an empty Stmt.
    program->main.body = std::make_unique<Stmt>();
    return program;
  }
  if (!IsWord("begin")) Fail("se esperaba \"begin\" en lugar de " + Shown(token_));
  program->main.body = ParseBlock();
  // has_code is true only when the main block holds at least one statement that was not empty.
  program->main.has_code = !program->main.body->body.empty();
  // What follows "end." is no longer the script (designers leave notes there).
  if (!IsSymbol(".") && token_.kind != Token::kEnd) Fail("se esperaba \".\" en lugar de " + Shown(token_));
  return program;
}

// Example: "a, b: Integer = 5;" gives two Integer declarations, and only b receives the initial
// expression. The section goes on while the next token is a non-reserved name.
void Parser::ParseVarSection(std::vector<VarDecl>& out) {
  do {
    const int line = token_.line;
    std::vector<std::string> names{TakeName()};
    while (TakeSymbol(",")) names.push_back(TakeName());
    ExpectSymbol(":");
    TypeSpec type = ParseType();
    ExprPtr initial;
    if (TakeSymbol("=")) initial = ParseExpression();
    ExpectSymbol(";");
    for (size_t i = 0; i < names.size(); ++i) {
      VarDecl decl;
      decl.name = names[i];
      decl.type = type;
      decl.line = line;
      // The initial expression can be moved only once, so it goes to the last name in the list.
      if (i + 1 == names.size()) decl.initial = std::move(initial);
      out.push_back(std::move(decl));
    }
  } while (token_.kind == Token::kName && !AtReserved() && (CheckRefused(), true));
}

// A leading minus is accepted only before a number: "-5" gives int64_t -5 and "-2.5" gives -2.5,
// while "-'x'" or "-True" fails.
Value Parser::ConstantValue() {
  bool negative = TakeSymbol("-");
  // The token is copied before Advance so that its text and number survive.
  Token t = token_;
  if (t.kind == Token::kNumber) {
    Advance();
    if (!negative) return t.number;
    if (const auto* i = std::get_if<int64_t>(&t.number)) return -*i;
    return -std::get<double>(t.number);
  }
  if (!negative && t.kind == Token::kString) {
    Advance();
    return t.text;
  }
  // True and False match in any case and become booleans.
  if (!negative && (IsWord("True") || IsWord("False"))) {
    Advance();
    return platform::SameTextAsciiIgnoringCase(t.text, "True");
  }
  Fail("se esperaba un valor constante en lugar de " + Shown(t));
}

// Constants are stored under the upper-cased name, so a later constant with the same name in any
// case replaces the earlier one.
void Parser::ParseConstSection(std::map<std::string, Value>& out) {
  do {
    std::string name = TakeName();
    // An optional type annotation is parsed only to be checked and is then discarded.
    if (TakeSymbol(":")) ParseType();
    ExpectSymbol("=");
    out[platform::AsciiUpper(name)] = ConstantValue();
    ExpectSymbol(";");
  } while (token_.kind == Token::kName && !AtReserved() && (CheckRefused(), true));
}

// Example: "array[1..3, 0..1] of Integer" collects the bounds (1,3) and (0,1). The reverse loop
// first builds array[0..1] of Integer and then array[1..3] of that, which holds 3*2 = 6 items.
TypeSpec Parser::ParseType() {
  TypeSpec type;
  if (TakeWord("array")) {
    type.kind = TypeSpec::kArray;
    if (!TakeSymbol("[")) Fail("solo se admiten matrices de tamaño fijo (array[a..b] of ...)");
    // array[a..b, c..d] of T is array[a..b] of array[c..d] of T.
    std::vector<std::pair<int64_t, int64_t>> bounds;
    do {
      Value low = ConstantValue();
      ExpectSymbol("..");
      Value high = ConstantValue();
      if (!std::holds_alternative<int64_t>(low) || !std::holds_alternative<int64_t>(high)) {
        Fail("los límites de una matriz deben ser enteros");
      }
      bounds.emplace_back(std::get<int64_t>(low), std::get<int64_t>(high));
      // Rejects reversed bounds, and any single dimension whose span alone reaches the limit,
      // before the product is checked.
      if (bounds.back().second < bounds.back().first || bounds.back().second - bounds.back().first >= kMaxArrayItems) {
        Fail("tamaño de matriz no admitido");
      }
    } while (TakeSymbol(","));
    ExpectSymbol("]");
    ExpectWord("of");
    TypeSpec element = ParseType();
    for (auto it = bounds.rbegin(); it != bounds.rend(); ++it) {
      TypeSpec array;
      array.kind = TypeSpec::kArray;
      array.low = it->first;
      array.high = it->second;
      array.element = std::make_shared<TypeSpec>(std::move(element));
      element = std::move(array);
    }
    // Every element of every dimension together.
    int64_t items = 1;
    // Walks from the outer dimension inward and fails as soon as the running product passes
    // kMaxArrayItems.
    for (const TypeSpec* t = &element; t->kind == TypeSpec::kArray; t = t->element.get()) {
      items *= t->high - t->low + 1;
      if (items > kMaxArrayItems) Fail("tamaño de matriz no admitido");
    }
    return element;
  }
  const int line = token_.line;
  // TakeName has already rejected reserved words, which is why "array" has to be tested first.
  const std::string name = platform::AsciiUpper(TakeName());
  // The length in string[N] is read and discarded; the type stays a plain string.
  if (name == "STRING" && TakeSymbol("[")) {  // string[N]
    ConstantValue();
    ExpectSymbol("]");
  }
  static const std::pair<const char*, TypeSpec::Kind> kTypes[] = {
      {"INTEGER", TypeSpec::kInteger}, {"BYTE", TypeSpec::kInteger},     {"WORD", TypeSpec::kInteger},
      {"CARDINAL", TypeSpec::kInteger}, {"LONGINT", TypeSpec::kInteger}, {"SMALLINT", TypeSpec::kInteger},
      {"SHORTINT", TypeSpec::kInteger}, {"INT64", TypeSpec::kInteger},   {"LONGWORD", TypeSpec::kInteger},
      {"REAL", TypeSpec::kFloat},       {"DOUBLE", TypeSpec::kFloat},    {"EXTENDED", TypeSpec::kFloat},
      {"CURRENCY", TypeSpec::kFloat},   {"SINGLE", TypeSpec::kFloat},    {"STRING", TypeSpec::kString},
      {"ANSISTRING", TypeSpec::kString}, {"WIDESTRING", TypeSpec::kString}, {"CHAR", TypeSpec::kString},
      {"WIDECHAR", TypeSpec::kString},  {"SHORTSTRING", TypeSpec::kString}, {"BOOLEAN", TypeSpec::kBoolean},
      {"VARIANT", TypeSpec::kVariant},  {"OLEVARIANT", TypeSpec::kVariant}, {"TDATETIME", TypeSpec::kDate},
      {"TDATE", TypeSpec::kDate},       {"TTIME", TypeSpec::kDate},
  };
  for (const auto& [type_name, kind] : kTypes) {
    if (name == type_name) {
      type.kind = kind;
      return type;
    }
  }
  // The report's own classes hold objects (a Sender cast, a band or memo),
  // and so do the script's own: string lists and exceptions.
  if (name.rfind("TFRX", 0) == 0 || name == "TSTRINGLIST" || name == "TSTRINGS" || name == "TOBJECT" ||
      name == "EXCEPTION") {
    type.kind = TypeSpec::kObject;
    return type;
  }
  // Reported at the line of the type name, since the lookahead may already be on a later line.
  Fail("tipo no admitido \"" + name + "\"", line);
}

void Parser::ParseRoutine(Program& program, Routine* parent) {
  // Nested routine declarations recurse through here, so Depth also bounds how deeply routines can
  // nest.
  Depth depth(*this);
  auto routine = std::make_unique<Routine>();
  routine->parent = parent;
  routine->is_function = IsWord("function");
  routine->line = token_.line;
  // Skips the "procedure" or "function" word, which the caller has already checked with IsWord.
  Advance();
  routine->name = TakeName();
  if (TakeSymbol("(")) {
    if (!IsSymbol(")")) {
      // Example: "(var a, b: Integer; c)" gives a and b by reference with type Integer, and c by
      // value with a default TypeSpec, because a parameter's type is optional.
      do {
        bool by_ref = false;
        if (TakeWord("var") || TakeWord("out")) by_ref = true;
        else TakeWord("const");
        std::vector<std::string> names{TakeName()};
        while (TakeSymbol(",")) names.push_back(TakeName());
        TypeSpec type;
        if (TakeSymbol(":")) type = ParseType();
        if (IsSymbol("=")) Fail("construcción no admitida \"parámetro con valor por omisión\"");
        for (auto& name : names) routine->params.push_back(Param{std::move(name), by_ref, type});
      } while (TakeSymbol(";"));
    }
    ExpectSymbol(")");
  }
  // A function must declare its result type after ":", and a procedure must not.
  if (routine->is_function) {
    ExpectSymbol(":");
    routine->result = ParseType();
  }
  ExpectSymbol(";");
  for (;;) {
    CheckRefused();
    if (TakeWord("var")) {
      ParseVarSection(routine->locals);
    } else if (TakeWord("const")) {
      ParseConstSection(routine->constants);
    } else if (IsWord("procedure") || IsWord("function")) {
      // routine.get() stays valid after the routine is moved into program.routines, because moving
      // a unique_ptr does not move the object it owns.
      ParseRoutine(program, routine.get());
    } else {
      break;
    }
  }
  if (!IsWord("begin")) Fail("se esperaba \"begin\" en lugar de " + Shown(token_));
  routine->body = ParseBlock();
  routine->has_code = !routine->body->body.empty();
  ExpectSymbol(";");
  // Names are registered in upper case after the body is parsed, so nested routines are registered
  // before their parent; a duplicate in the same scope fails at its own declaration line.
  const std::string key = platform::AsciiUpper(routine->name);
  // A nested routine is known only inside the routine it is declared in.
  std::map<std::string, const Routine*>& names = parent ? parent->nested_by_name : program.routine_by_name;
  if (names.count(key)) Fail("rutina repetida \"" + routine->name + "\"", routine->line);
  names[key] = routine.get();
  // program.routines owns every routine, nested ones included; the name maps and parent pointers
  // only point into it.
  program.routines.push_back(std::move(routine));
}

// ---- Statements ----

StmtPtr Parser::ParseBlock() {
  auto block = std::make_unique<Stmt>();
  block->kind = StmtKind::kBlock;
  // Line of the "begin".
  block->line = token_.line;
  ExpectWord("begin");
  ParseStatementList(block->body, "end");
  ExpectWord("end");
  return block;
}

// Example: "begin a; ; b end" yields two statements, because the empty statement between the
// semicolons is dropped. A statement not followed by ";" must be followed directly by the end
// word.
void Parser::ParseStatementList(std::vector<StmtPtr>& out, std::string_view end_word) {
  for (;;) {
    if (end_word != "try" && IsWord(end_word)) return;
    // The statements of "try" end at "except" or "finally".
    if (end_word == "try" && (IsWord("except") || IsWord("finally"))) return;
    StmtPtr statement = ParseStatement();
    if (statement->kind != StmtKind::kEmpty) out.push_back(std::move(statement));
    if (TakeSymbol(";")) continue;
    // A try body accepts "except" or "finally" in place of a semicolon; the loop then goes back
    // and returns at the check above.
    if (end_word == "try") {
      if (!IsWord("except") && !IsWord("finally")) {
        Fail("se esperaba \";\", \"except\" o \"finally\" en lugar de " + Shown(token_));
      }
      continue;
    }
    if (!IsWord(end_word)) Fail("se esperaba \";\" o \"" + std::string(end_word) + "\" en lugar de " + Shown(token_));
  }
}

StmtPtr Parser::ParseStatement() {
  Depth depth(*this);
  CheckRefused();
  auto s = std::make_unique<Stmt>();
  s->line = token_.line;
  // The block is returned directly, and the node already made is discarded.
  if (IsWord("begin")) return ParseBlock();
  if (TakeWord("if")) {
    s->kind = StmtKind::kIf;
    s->value = ParseExpression();
    ExpectWord("then");
    // The inner ParseStatement takes any "else" first, so in "if a then if b then x else y" the
    // else belongs to the inner if.
    s->body.push_back(ParseStatement());
    if (TakeWord("else")) s->otherwise = ParseStatement();
    return s;
  }
  if (TakeWord("while")) {
    s->kind = StmtKind::kWhile;
    s->value = ParseExpression();
    ExpectWord("do");
    s->body.push_back(ParseStatement());
    return s;
  }
  if (TakeWord("repeat")) {
    s->kind = StmtKind::kRepeat;
    ParseStatementList(s->body, "until");
    ExpectWord("until");
    s->value = ParseExpression();
    return s;
  }
  if (TakeWord("for")) {
    s->kind = StmtKind::kFor;
    const int line = token_.line;
    // The loop variable must be a plain name, so fields and indexed elements are rejected.
    s->target = Make(ExprKind::kName, line);
    s->target->name = TakeName();
    ExpectSymbol(":=");
    s->value = ParseExpression();
    if (TakeWord("downto")) s->downto = true;
    else ExpectWord("to");
    s->limit = ParseExpression();
    ExpectWord("do");
    s->body.push_back(ParseStatement());
    return s;
  }
  if (TakeWord("case")) {
    s->kind = StmtKind::kCase;
    s->value = ParseExpression();
    ExpectWord("of");
    // Branches are separated by ";", and a branch without one ends the list, so the last branch
    // may leave it out before "else" or "end".
    while (!IsWord("end") && !IsWord("else")) {
      CaseBranch branch;
      do {
        ExprPtr low = ParseExpression();
        ExprPtr high;
        // A label may be a range: "1, 3..5:" gives the pairs (1, null) and (3, 5).
        if (TakeSymbol("..")) high = ParseExpression();
        branch.labels.emplace_back(std::move(low), std::move(high));
      } while (TakeSymbol(","));
      ExpectSymbol(":");
      branch.body = ParseStatement();
      s->branches.push_back(std::move(branch));
      if (!TakeSymbol(";")) break;
    }
    if (TakeWord("else")) {
      auto otherwise = std::make_unique<Stmt>();
      otherwise->kind = StmtKind::kBlock;
      otherwise->line = token_.line;
      ParseStatementList(otherwise->body, "end");
      s->otherwise = std::move(otherwise);
    }
    ExpectWord("end");
    return s;
  }
  if (TakeWord("with")) {
    s->kind = StmtKind::kWith;
    s->target = ParseDesignator();
    if (IsSymbol(",")) Fail("construcción no admitida \"with\" de varios objetos");
    ExpectWord("do");
    s->body.push_back(ParseStatement());
    return s;
  }
  if (TakeWord("try")) return ParseTry(std::move(s));
  if (TakeWord("raise")) {
    s->kind = StmtKind::kRaise;
    // Without an expression before one of these words, value stays empty.
    if (!IsSymbol(";") && !IsWord("end") && !IsWord("else") && !IsWord("until") && !IsWord("except") &&
        !IsWord("finally")) {
      s->value = ParseExpression();
    }
    return s;
  }
  if (TakeWord("exit")) {
    s->kind = StmtKind::kExit;
    if (TakeSymbol("(")) {
      if (!IsSymbol(")")) s->value = ParseExpression();
      ExpectSymbol(")");
    }
    return s;
  }
  if (TakeWord("break")) {
    s->kind = StmtKind::kBreak;
    return s;
  }
  if (TakeWord("continue")) {
    s->kind = StmtKind::kContinue;
    return s;
  }
  // Nothing is consumed: s is returned with no kind set, and the caller takes the ";".
  if (token_.kind == Token::kSymbol && token_.text == ";") return s;  // empty statement
  if (token_.kind == Token::kName && !AtReserved()) {
    s->target = ParseDesignator();
    // Any designator not followed by ":=" becomes a call statement, so "Foo", "Foo(1)" and "a.b"
    // all parse as calls.
    if (TakeSymbol(":=")) {
      s->kind = StmtKind::kAssign;
      s->value = ParseExpression();
    } else {
      s->kind = StmtKind::kCall;
    }
    return s;
  }
  // These words may follow an optional ";", so an empty statement is also allowed in front of
  // them.
  if (IsWord("end") || IsWord("until") || IsWord("else") || IsWord("except") || IsWord("finally")) {
    return s;  // empty statement before them
  }
  Fail("se esperaba una instrucción en lugar de " + Shown(token_));
}

// try ... except ... end, try ... except on E: Class do ...; else ... end,
// try ... finally ... end.
StmtPtr Parser::ParseTry(StmtPtr s) {
  s->kind = StmtKind::kTry;
  auto body = std::make_unique<Stmt>();
  body->kind = StmtKind::kBlock;
  body->line = s->line;
  ParseStatementList(body->body, "try");
  s->body.push_back(std::move(body));
  auto handler = std::make_unique<Stmt>();
  handler->kind = StmtKind::kBlock;
  handler->line = token_.line;
  if (TakeWord("finally")) {
    // On a kTry statement, downto marks a finally handler.
    s->downto = true;
    ParseStatementList(handler->body, "end");
  } else {
    ExpectWord("except");
    if (IsWord("on")) {
      while (TakeWord("on")) {
        CaseBranch branch;
        // In "on E: Exception do", the first name is moved to name and the second becomes the
        // class; in "on Exception do", only class_name is set.
        branch.class_name = TakeName();
        if (TakeSymbol(":")) {
          branch.name = std::move(branch.class_name);
          branch.class_name = TakeName();
        }
        ExpectWord("do");
        branch.body = ParseStatement();
        s->branches.push_back(std::move(branch));
        if (!TakeSymbol(";")) break;
      }
      if (TakeWord("else")) ParseStatementList(handler->body, "end");
      else handler.reset();
    } else {
      // A plain except section may be empty, and the handler block is then kept with no
      // statements.
      ParseStatementList(handler->body, "end");
    }
  }
  s->otherwise = std::move(handler);
  ExpectWord("end");
  return s;
}

// ---- Expressions ----

ExprPtr Parser::ParseExpression() {
  Depth depth(*this);
  ExprPtr left = ParseSimple();
  for (;;) {
    const int line = token_.line;
    char op = 0;
    if (IsSymbol("=")) op = '=';
    else if (IsSymbol("<>")) op = '#';
    else if (IsSymbol("<")) op = '<';
    else if (IsSymbol(">")) op = '>';
    else if (IsSymbol("<=")) op = 'L';
    else if (IsSymbol(">=")) op = 'G';
    else if (IsWord("in")) op = 'i';
    if (!op) return left;
    Advance();
    ExprPtr right = ParseSimple();
    if (op == 'i') {
      // The right side must be a set literal, as in "x in [1, 3..5]"; a variable holding a set is
      // refused.
      if (right->kind != ExprKind::kSet) Fail("\"in\" solo se admite con un conjunto [a, b..c]", line);
      ExprPtr in = Make(ExprKind::kIn, line);
      in->args.push_back(std::move(left));
      in->args.push_back(std::move(right));
      left = Grown(std::move(in));
      continue;
    }
    ExprPtr binary = Make(ExprKind::kBinary, line);
    binary->op = op;
    binary->args.push_back(std::move(left));
    binary->args.push_back(std::move(right));
    left = Grown(std::move(binary));
  }
}

// Additive level. "or" and "xor" share it with + and -, so "a or b and c" parses as a or (b and
// c).
ExprPtr Parser::ParseSimple() {
  ExprPtr left = ParseTerm();
  for (;;) {
    const int line = token_.line;
    char op = 0;
    if (IsSymbol("+")) op = '+';
    else if (IsSymbol("-")) op = '-';
    else if (IsWord("or")) op = '|';
    else if (IsWord("xor")) op = '^';
    if (!op) return left;
    Advance();
    ExprPtr binary = Make(ExprKind::kBinary, line);
    binary->op = op;
    binary->args.push_back(std::move(left));
    binary->args.push_back(ParseTerm());
    left = Grown(std::move(binary));
  }
}

// Multiplicative level. "and" binds tighter than comparisons, so "a = 1 and b = 2" parses as a =
// (1 and b) = 2 unless parenthesized.
ExprPtr Parser::ParseTerm() {
  ExprPtr left = ParseFactor();
  for (;;) {
    const int line = token_.line;
    char op = 0;
    if (IsSymbol("*")) op = '*';
    else if (IsSymbol("/")) op = '/';
    else if (IsWord("div")) op = 'd';
    else if (IsWord("mod")) op = 'm';
    else if (IsWord("and")) op = '&';
    else if (IsWord("shl")) op = 'l';
    else if (IsWord("shr")) op = 'r';
    if (!op) return left;
    Advance();
    ExprPtr binary = Make(ExprKind::kBinary, line);
    binary->op = op;
    binary->args.push_back(std::move(left));
    binary->args.push_back(ParseFactor());
    left = Grown(std::move(binary));
  }
}

// Highest level. Unary operators recurse, so "- - x" nests two kUnary nodes and Depth bounds that
// chain, while "not a = b" parses as (not a) = b.
ExprPtr Parser::ParseFactor() {
  Depth depth(*this);
  const int line = token_.line;
  char op = 0;
  if (IsWord("not")) op = '!';
  else if (IsSymbol("-")) op = '-';
  else if (IsSymbol("+")) op = '+';
  if (op) {
    Advance();
    ExprPtr unary = Make(ExprKind::kUnary, line);
    unary->op = op;
    unary->args.push_back(ParseFactor());
    return Grown(std::move(unary));
  }
  if (token_.kind == Token::kNumber || token_.kind == Token::kString) {
    ExprPtr literal = Make(ExprKind::kLiteral, line);
    literal->value = token_.kind == Token::kNumber ? token_.number : Value(token_.text);
    Advance();
    return literal;
  }
  if (TakeSymbol("(")) {
    ExprPtr inner = ParseExpression();
    ExpectSymbol(")");
    // No node is added for parentheses; the inner expression is returned as it is.
    return inner;
  }
  if (TakeSymbol("[")) {
    ExprPtr set = Make(ExprKind::kSet, line);
    if (!IsSymbol("]")) {
      do {
        set->args.push_back(ParseExpression());
        // Set arguments come in pairs of a low value and either a high value or null: "[1, 3..5]"
        // gives 1, null, 3, 5.
        set->args.push_back(TakeSymbol("..") ? ParseExpression() : nullptr);
      } while (TakeSymbol(","));
    }
    ExpectSymbol("]");
    return Grown(std::move(set));
  }
  // A '<' at the start of an operand opens an angle reference; after an operand, ParseExpression
  // reads it as less-than.
  if (IsSymbol("<")) return ParseAngle();
  if (TakeWord("nil")) return Make(ExprKind::kNil, line);
  if (IsSymbol("@") || IsSymbol("^")) Fail("construcción no admitida \"" + token_.text + "\"");
  CheckRefused();
  if (token_.kind == Token::kName && !AtReserved()) return ParseDesignator();
  Fail("falta un operando antes de " + Shown(token_));
}

// <Name>, <DS."Field">, <DS.Field>, <Page#>: the text up to the closing '>'
// (a quoted part may hold anything but '"').
ExprPtr Parser::ParseAngle() {
  const int line = token_.line;
  // Reads the raw text just after the '<' that is already in token_; the reference must close on
  // the same line.
  size_t at = token_.start + 1;
  std::string dataset, field, name;
  bool quoted = false;
  while (at < text_.size() && text_[at] != '>' && text_[at] != '\n') {
    if (text_[at] == '"') {
      const size_t end = text_.find('"', at + 1);
      if (end == std::string_view::npos) Fail("referencia <...> sin cerrar");
      field = std::string(text_.substr(at + 1, end - at - 1));
      quoted = true;
      at = end + 1;
      continue;
    }
    if (quoted) Fail("referencia <...> no válida");
    name += text_[at++];
  }
  if (at >= text_.size() || text_[at] != '>') Fail("referencia <...> sin cerrar");
  ExprPtr e = Make(ExprKind::kAngle, line);
  if (quoted) {
    // Example: <DS."Net Sum"> gives name DS and field Net Sum. The quoted part must follow a '.',
    // and only '>' may come after it.
    if (name.empty() || name.back() != '.') Fail("referencia <...> no válida");
    name.pop_back();
    e->name = name;
    e->field = field;
  } else {
    e->name = name;
    // Unquoted text is split at its first dot: <DS.Field> gives DS and Field, and <Page#> gives
    // name Page# with no field.
    const size_t dot = name.find('.');
    if (dot != std::string::npos) {
      e->name = name.substr(0, dot);
      e->field = name.substr(dot + 1);
    }
  }
  if (e->name.empty()) Fail("referencia <> vacía");
  // Moves the cursor past the '>' and reads the next token, replacing the '<' lookahead.
  pos_ = at + 1;
  Advance();
  return e;
}

// Example: "a.b[1, 2](x)" builds Call(Index(Member(Name a, b), 1, 2), x). In each suffix node,
// args[0] holds the expression it applies to.
ExprPtr Parser::ParseDesignator() {
  const int line = token_.line;
  ExprPtr e = Make(ExprKind::kName, line);
  e->name = TakeName();
  int suffixes = 0;
  for (;;) {
    // Suffixes are chained in a loop rather than by recursion, so they are counted here against
    // the same limit.
    if (++suffixes > kMaxNesting) Fail("demasiados niveles de anidamiento");
    const int at = token_.line;
    if (TakeSymbol(".")) {
      ExprPtr member = Make(ExprKind::kMember, at);
      // The member name is taken straight from the token, without TakeName, so reserved words are
      // accepted after a dot.
      if (token_.kind != Token::kName) Fail("se esperaba un nombre después de \".\"");
      member->name = token_.text;
      Advance();
      member->args.push_back(std::move(e));
      e = Grown(std::move(member));
    } else if (TakeSymbol("[")) {
      ExprPtr index = Make(ExprKind::kIndex, at);
      index->args.push_back(std::move(e));
      do index->args.push_back(ParseExpression());
      while (TakeSymbol(","));
      ExpectSymbol("]");
      e = Grown(std::move(index));
    } else if (IsSymbol("(")) {
      Advance();
      ExprPtr call = Make(ExprKind::kCall, at);
      call->args.push_back(std::move(e));
      if (!IsSymbol(")")) {
        do call->args.push_back(ParseExpression());
        while (TakeSymbol(","));
      }
      ExpectSymbol(")");
      e = Grown(std::move(call));
    } else if (IsSymbol("^")) {
      Fail("construcción no admitida \"^\"");
    } else {
      return e;
    }
  }
}

}  // namespace

// Builds a temporary Parser, so the text only has to live for this call; any ScriptError reaches
// the caller.
std::unique_ptr<Program> Parse(std::string_view text) { return Parser(text).ParseProgram(); }

}  // namespace report::script
