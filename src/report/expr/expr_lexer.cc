/*
 * Reads the lexical pieces of the expression language for Parser by advancing pos_ over text_:
 * blanks and {comments}, single-character punctuation, keywords that must end at a name boundary,
 * quoted strings with #codes, numbers and names. Errors go through Fail, which throws
 * ExpressionError with a one-based position. ParseString, ParseNumber and ReadName expect pos_ to
 * sit already on the token's first character; AtChar and TakeWord skip blanks themselves.
 */
#include "report/expr/expr_parser.h"

#include <cctype>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/text_case.h"
#include "platform/codepage.h"
#include "report/expr/expr_value.h"

// The lexical level of the expression language: blanks and {comments},
// punctuation, keywords, 'strings' with #character codes, numbers, names.

namespace report::expr_tree {

bool IsNameStart(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  // Every byte from 0x80 up counts as a name character, so names may contain UTF-8 letters such as
  // 'Año'.
  return std::isalpha(u) || c == '_' || u >= 0x80;
}

bool IsNameChar(char c) {
  return IsNameStart(c) || std::isdigit(static_cast<unsigned char>(c));
}

std::string_view CharacterAt(std::string_view text, size_t at) {
  // Takes a lead byte plus at most three continuation bytes, so an error message quotes a whole
  // UTF-8 character rather than part of one.
  size_t end = at + 1;
  while (end < text.size() && end - at < 4 &&
         (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
    ++end;
  return text.substr(at, end - at);
}

void Parser::Fail(const std::string& what) const {
  // pos_ is zero-based; messages report one-based columns.
  throw ExpressionError::AtPosition(what, pos_ + 1, text_);
}

NodePtr Parser::Checked(NodePtr node) const {
  if (node->height > kMaxHeight) Fail("Demasiados niveles de anidamiento");
  return node;
}

void Parser::SkipBlanks() {
  while (pos_ < text_.size()) {
    unsigned char c = static_cast<unsigned char>(text_[pos_]);
    // Every control byte and space is blank; an unclosed '{' comment consumes the rest of the
    // text.
    if (c <= ' ') {
      ++pos_;
    } else if (c == '{') {  // Pascal comment
      size_t end = text_.find('}', pos_);
      pos_ = end == std::string_view::npos ? text_.size() : end + 1;
    } else {
      break;
    }
  }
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
    Fail("Se esperaba " + Quoted(std::string(1, c)) + " en lugar de " +
         Quoted(CharacterAt(text_, pos_)));
  }
}

// A keyword operator (div, mod, and...) at the current position.
bool Parser::TakeWord(std::string_view word) {
  SkipBlanks();
  if (text_.size() - pos_ < word.size()) return false;
  if (!platform::SameTextAsciiIgnoringCase(text_.substr(pos_, word.size()), word)) return false;
  size_t after = pos_ + word.size();
  // The keyword must end at a name boundary, so 'or' does not match the start of 'order'.
  if (after < text_.size() && IsNameChar(text_[after])) return false;
  pos_ = after;
  return true;
}

std::string Parser::ParseString() {
  std::string out;
  for (;;) {
    if (pos_ < text_.size() && text_[pos_] == '\'') {
      ++pos_;
      for (;;) {
        if (pos_ >= text_.size()) Fail("Texto sin comilla de cierre");
        char ch = text_[pos_++];
        if (ch == '\'') {
          // Inside a string, '' stands for one quote; the outer loop joins adjacent 'text' and
          // #code pieces into one string.
          if (pos_ < text_.size() && text_[pos_] == '\'') {
            out += '\'';
            ++pos_;
            continue;
          }
          break;
        }
        out += ch;
      }
    } else if (pos_ < text_.size() && text_[pos_] == '#') {
      ++pos_;
      uint32_t code = 0;
      bool hex = pos_ < text_.size() && text_[pos_] == '$';
      if (hex) ++pos_;
      size_t start = pos_;
      while (pos_ < text_.size() && (hex ? std::isxdigit(static_cast<unsigned char>(text_[pos_]))
                                         : std::isdigit(static_cast<unsigned char>(text_[pos_])))) {
        char d = text_[pos_++];
        int v = std::isdigit(static_cast<unsigned char>(d)) ? d - '0' : platform::AsciiLower(d) - 'a' + 10;
        code = code * (hex ? 16 : 10) + static_cast<uint32_t>(v);
        // Checked after each digit, so a long run of digits fails before the uint32 can overflow.
        if (code > 0x10FFFF) Fail("Código de carácter fuera de rango");
      }
      if (pos_ == start) Fail("Se esperaba un código de carácter después de \"#\"");
      // UTF-16 surrogate codes cannot be encoded as UTF-8 and become U+FFFD, the replacement
      // character.
      if (code >= 0xD800 && code <= 0xDFFF) code = 0xFFFD;
      platform::AppendUtf8(out, code);
    } else {
      return out;
    }
  }
}

NodePtr Parser::ParseNumber() {
  size_t start = pos_;
  if (text_[pos_] == '$') {
    ++pos_;
    while (pos_ < text_.size() && std::isxdigit(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    // The '$' stays in the text passed to TextToInteger.
    auto value = TextToInteger(text_.substr(start, pos_ - start));
    if (!value) Fail("Número hexadecimal no válido");
    return std::make_unique<Literal>(*value);
  }
  bool real = false;
  while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) ++pos_;
  // A '.' starts a fraction only when a digit follows it.
  if (pos_ + 1 < text_.size() && text_[pos_] == '.' &&
      std::isdigit(static_cast<unsigned char>(text_[pos_ + 1]))) {
    real = true;
    ++pos_;
    while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) ++pos_;
  }
  if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
    size_t save = pos_++;
    if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
    if (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) {
      real = true;
      while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    } else {
      // An 'e' with no digits after it is not an exponent; pos_ goes back so '2e' stops after the
      // '2'.
      pos_ = save;
    }
  }
  std::string_view digits = text_.substr(start, pos_ - start);
  if (!real) {
    // An integer that TextToInteger rejects falls through and is read by TextToNumber instead.
    if (auto value = TextToInteger(digits)) return std::make_unique<Literal>(*value);
  }
  // A fixed '.' separator makes numbers in the source independent of the regional decimal
  // separator.
  platform::RegionalFormats point;
  point.decimal_separator = ".";
  auto value = TextToNumber(digits, point);
  if (!value) Fail("Número no válido " + Quoted(digits));
  return std::make_unique<Literal>(*value);
}

std::string Parser::ReadName() {
  size_t start = pos_;
  while (pos_ < text_.size() && IsNameChar(text_[pos_])) ++pos_;
  // Page#, Line#, TotalPages#: a '#' that is not a character code.
  if (pos_ < text_.size() && text_[pos_] == '#' &&
      !(pos_ + 1 < text_.size() &&
        (std::isdigit(static_cast<unsigned char>(text_[pos_ + 1])) || text_[pos_ + 1] == '$')))
    ++pos_;
  return std::string(text_.substr(start, pos_ - start));
}

}  // namespace report::expr_tree
