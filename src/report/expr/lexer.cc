/*
 * Scans the report language's tokens byte by byte for both the expression and the script dialect.
 * Each reader takes the text and a position by reference and advances the position past what it
 * consumed. Faults come back as a Fault value rather than an exception, and FaultMessage turns
 * them into text in each dialect's style. Names accept any byte at or above 0x80, so UTF-8 letters
 * need no decoding. Strings decode #n character codes to UTF-8, and numbers become integers when
 * they fit and doubles otherwise.
 */
#include "report/expr/lexer.h"

#include <cctype>
#include <cstdint>

#include "platform/codepage.h"
#include "platform/regional.h"
#include "platform/text_case.h"
#include "report/expr/expr_value.h"

namespace report::lexer {
namespace {

// The cast keeps bytes above 0x7F from reaching the ctype functions as negative values.
bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)); }
bool IsHexDigit(char c) { return std::isxdigit(static_cast<unsigned char>(c)); }

}  // namespace

bool IsNameStart(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  // Lead and continuation bytes both have the high bit set, so every byte of a multi-byte
  // character stays inside the name.
  return std::isalpha(u) || c == '_' || u >= 0x80;
}

bool IsNameChar(char c) { return IsNameStart(c) || IsDigit(c); }

size_t NameEnd(std::string_view text, size_t pos) {
  while (pos < text.size() && IsNameChar(text[pos])) ++pos;
  return pos;
}

// Takes the byte at `at` plus any continuation bytes (10xxxxxx) that follow, up to four bytes in
// all.
std::string_view CharacterAt(std::string_view text, size_t at) {
  size_t end = at + 1;
  while (end < text.size() && end - at < 4 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
  return text.substr(at, end - at);
}

bool SkipBlanks(std::string_view text, size_t& pos, Dialect dialect, int& line) {
  const bool script = dialect == Dialect::kScript;
  while (pos < text.size()) {
    const char c = text[pos];
    const char next = pos + 1 < text.size() ? text[pos + 1] : '\0';
    // Every control byte counts as blank; only '\n' adds a line, so '\r\n' counts once.
    if (static_cast<unsigned char>(c) <= ' ') {
      line += c == '\n';
      ++pos;
    } else if (script && c == '/' && next == '/') {
      while (pos < text.size() && text[pos] != '\n') ++pos;
    } else if (c == '{' || (script && c == '(' && next == '*')) {
      const std::string_view close = c == '{' ? "}" : "*)";
      // The search starts past the opener, so in '(*)' the opener's own '*' does not close it.
      const size_t end = text.find(close, pos + (c == '{' ? 1 : 2));
      if (end == std::string_view::npos) {
        // In a script, pos stays at the comment's opener; an expression's open comment swallows
        // the rest of the text.
        if (script) return false;
        pos = text.size();
        return true;
      }
      // Line breaks inside the comment are counted before jumping past it, so later positions keep
      // the right line.
      for (size_t i = pos; i < end; ++i) line += text[i] == '\n';
      pos = end + close.size();
    } else {
      break;
    }
  }
  return true;
}

Fault ReadString(std::string_view text, size_t& pos, Dialect dialect, std::string& out) {
  const bool line_ends_text = dialect == Dialect::kScript;
  for (;;) {
    if (pos < text.size() && text[pos] == '\'') {
      ++pos;
      for (;;) {
        // A script's text ends at a line break; an expression's text may span lines.
        if (pos >= text.size() || (line_ends_text && text[pos] == '\n')) return Fault::kUnclosedText;
        const char ch = text[pos++];
        if (ch == '\'') {
          if (pos < text.size() && text[pos] == '\'') {
            out += '\'';
            ++pos;
            continue;
          }
          break;
        }
        out += ch;
      }
    } else if (pos < text.size() && text[pos] == '#') {
      ++pos;
      uint32_t code = 0;
      const bool hex = pos < text.size() && text[pos] == '$';
      if (hex) ++pos;
      const size_t start = pos;
      while (pos < text.size() && (hex ? IsHexDigit(text[pos]) : IsDigit(text[pos]))) {
        const char d = text[pos++];
        const int v = IsDigit(d) ? d - '0' : platform::AsciiLower(d) - 'a' + 10;
        code = code * (hex ? 16 : 10) + static_cast<uint32_t>(v);
        // Checked after every digit, so the value never exceeds 0x10FFFF * 16 + 15 and uint32_t
        // cannot overflow.
        if (code > 0x10FFFF) return Fault::kCodeOutOfRange;
      }
      if (pos == start) return Fault::kMissingCode;
      // Surrogate code points have no UTF-8 form of their own, so they become U+FFFD.
      if (code >= 0xD800 && code <= 0xDFFF) code = 0xFFFD;
      platform::AppendUtf8(out, code);
    } else {
      return Fault::kNone;
    }
  }
}

Fault ReadNumber(std::string_view text, size_t& pos, Value& out) {
  const size_t start = pos;
  // text[pos] is read without a bounds check, so pos must lie inside the text; the '$' stays in
  // the slice given to TextToInteger.
  if (text[pos] == '$') {
    ++pos;
    while (pos < text.size() && IsHexDigit(text[pos])) ++pos;
    auto value = TextToInteger(text.substr(start, pos - start));
    if (!value) return Fault::kBadHexNumber;
    out = *value;
    return Fault::kNone;
  }
  bool real = false;
  while (pos < text.size() && IsDigit(text[pos])) ++pos;
  if (pos + 1 < text.size() && text[pos] == '.' && IsDigit(text[pos + 1])) {
    real = true;
    ++pos;
    while (pos < text.size() && IsDigit(text[pos])) ++pos;
  }
  if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
    // An 'e' without digits after an optional sign is left unread: in '2else' the number is 2 and
    // pos returns to the 'e'.
    const size_t save = pos++;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
    if (pos < text.size() && IsDigit(text[pos])) {
      real = true;
      while (pos < text.size() && IsDigit(text[pos])) ++pos;
    } else {
      pos = save;
    }
  }
  const std::string_view digits = text.substr(start, pos - start);
  // Plain digits that TextToInteger refuses, such as ones too large for an integer, fall through
  // to the double reading below.
  if (!real) {
    if (auto value = TextToInteger(digits)) {
      out = *value;
      return Fault::kNone;
    }
  }
  // Fixing '.' as the decimal separator makes a number in the source read the same under any
  // locale.
  platform::RegionalFormats point;
  point.decimal_separator = ".";
  auto value = TextToNumber(digits, point);
  if (!value) return Fault::kBadNumber;
  out = *value;
  return Fault::kNone;
}

std::string FaultMessage(Fault fault, Dialect dialect, std::string_view read) {
  // Expression messages begin with a capital (they stand alone, followed by
  // the position); script messages follow "Error en el script, línea N: ".
  std::string message;
  switch (fault) {
    case Fault::kNone:
      break;
    case Fault::kUnclosedText:
      return dialect == Dialect::kScript ? "texto sin cerrar" : "Texto sin comilla de cierre";
    case Fault::kCodeOutOfRange:
      message = "Código de carácter fuera de rango";
      break;
    case Fault::kMissingCode:
      message = "Se esperaba un código de carácter después de \"#\"";
      break;
    case Fault::kBadHexNumber:
      message = "Número hexadecimal no válido";
      break;
    case Fault::kBadNumber:
      message = "Número no válido \"" + std::string(read) + "\"";
      break;
  }
  // kUnclosedText returned earlier with its own wording, so only the messages built above are
  // lowered here.
  if (dialect == Dialect::kScript && !message.empty()) message[0] = platform::AsciiLower(message[0]);
  return message;
}

}  // namespace report::lexer
