#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace db {

// A statement with its :name parameters replaced by the client's positional
// markers ("?").
struct NamedParameters {
  std::string sql;  // the statement as sent to the server
  // One entry per marker, in order: the parameter's name in upper case.
  std::vector<std::string> positions;
  // Each name once, in order of first occurrence, spelled as first written.
  std::vector<std::string> names;
};

// The kinds of text a statement is made of, as the server reads it.
enum class SqlPart {
  kCode,
  kLiteral,     // '...', with '' for an apostrophe inside
  kQLiteral,    // q'<d>...<d>' (Q'{...}', q'#...#'): nothing inside escapes its end
  kQuotedName,  // "...", with "" for a double quote inside
  kComment,     // -- to the end of the line (its line feed included), /* ... */
};

// Calls `part` for consecutive pieces of `sql` that cover all of it, in
// order, each with its kind; code between the others comes in pieces of any
// length. A literal, name or comment left open runs to the end.
void SplitSqlParts(std::string_view sql, const std::function<void(SqlPart, std::string_view)>& part);

// Finds the :name parameters of a statement. A name starts with a letter
// (ASCII or not) or "_" and goes on with letters, digits, "_" and "$"; names
// ignore the letter case of A to Z
// and may occur several times. A colon inside a string literal ('...', with
// '' inside, or q'{...}'), a quoted identifier ("..."), a comment (-- to the
// end of the line, /* ... */), a doubled colon "::" or a colon not followed by
// a name is kept as written.
NamedParameters ParseNamedParameters(std::string_view sql);

}  // namespace db
