#pragma once

// How a statement's text reads: code apart from literals, quoted names and
// comments. The database layer finds :name parameters with it, and the
// report engine checks that a template's own queries only read.

#include <functional>
#include <string_view>

namespace platform {

// The kinds of text a statement is made of, as the server reads it.
enum class SqlPart {
  kCode,
  kLiteral,     // '...', with '' for an apostrophe inside
  kQLiteral,    // q'<d>...<d>' (Q'{...}', q'#...#'): nothing inside escapes its end
  kQuotedName,  // "...", with "" for a double quote inside
  kComment,     // -- to the end of the line (its line feed included), /* ... */
};

// Bytes of non-ASCII UTF-8 characters count as letters (":año").
inline bool IsSqlNameStart(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || static_cast<unsigned char>(c) >= 0x80;
}
inline bool IsSqlNameChar(char c) { return IsSqlNameStart(c) || (c >= '0' && c <= '9') || c == '$'; }

// Calls `part` for consecutive pieces of `sql` that cover all of it, in
// order, each with its kind; code between the others comes in pieces of any
// length. A literal, name or comment left open runs to the end.
void SplitSqlParts(std::string_view sql, const std::function<void(SqlPart, std::string_view)>& part);

// Whether `sql` is one statement that only reads: a SELECT (a selectable
// procedure's included) or a WITH ... SELECT, without FOR UPDATE or WITH
// LOCK. Comments and blanks around it do not count, and one ";" may end
// it. Everything else is not: UPDATE, INSERT, DELETE, MERGE, EXECUTE
// BLOCK, EXECUTE PROCEDURE, DDL, a second statement, an empty text.
bool IsReadOnlySelect(std::string_view sql);

}  // namespace platform
