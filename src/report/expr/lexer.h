#pragma once

// The lexical level of the report's language, shared by the expression
// parser and the script parser: blanks and comments, names, 'strings' with
// #character codes and numbers. Each reader starts at `pos` and leaves it
// after what it read, or where it found a fault, so that both parsers name
// the same place.

#include <cstddef>
#include <string>
#include <string_view>

#include "report/base/value.h"

namespace report::lexer {

// Letters, '_' and any byte of a multi-byte character start a name; digits
// may follow.
bool IsNameStart(char c);
bool IsNameChar(char c);
// The end of the name that starts at `pos`.
size_t NameEnd(std::string_view text, size_t pos);

// The whole UTF-8 character at `at`, so that a message never cuts one.
std::string_view CharacterAt(std::string_view text, size_t at);

// Expressions know {comments} only, and one left open runs to the end;
// scripts also have // line and (* block *) comments, and refuse one left
// open.
enum class Dialect { kExpression, kScript };

// Skips blanks and comments, counting the line breaks it passes in `line`.
// False for a script comment left open: `pos` and `line` are then its start.
bool SkipBlanks(std::string_view text, size_t& pos, Dialect dialect, int& line);

enum class Fault { kNone, kUnclosedText, kCodeOutOfRange, kMissingCode, kBadHexNumber, kBadNumber };

// 'text' with '' for a quote, joined to #13 and #$0D character codes
// ('a'#13#10'b'). A script's text must close on its own line.
Fault ReadString(std::string_view text, size_t& pos, Dialect dialect, std::string& out);

// 12, 1.5, 1.5E3 or $FF; an integer unless it has a fraction or an exponent
// or does not fit one.
Fault ReadNumber(std::string_view text, size_t& pos, Value& out);

// What a fault says, as each language writes its messages. `read` is the
// text the reader stopped on (the number that is not valid).
std::string FaultMessage(Fault fault, Dialect dialect, std::string_view read);

}  // namespace report::lexer
