#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sql_text.h"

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

// The kinds of text a statement is made of, and the splitter that tells
// them apart, live in platform (the report engine checks its templates'
// statements with them); db's callers keep their names.
using SqlPart = platform::SqlPart;
using platform::SplitSqlParts;

// Finds the :name parameters of a statement. A name starts with a letter
// (ASCII or not) or "_" and goes on with letters, digits, "_" and "$"; names
// ignore the letter case of A to Z
// and may occur several times. A colon inside a string literal ('...', with
// '' inside, or q'{...}'), a quoted identifier ("..."), a comment (-- to the
// end of the line, /* ... */), a doubled colon "::" or a colon not followed by
// a name is kept as written.
NamedParameters ParseNamedParameters(std::string_view sql);

}  // namespace db
