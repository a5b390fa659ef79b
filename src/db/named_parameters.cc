#include "db/named_parameters.h"

#include <algorithm>

#include "platform/text_case.h"

namespace db {
namespace {

// Bytes of non-ASCII UTF-8 characters count as letters (":año").
bool IsNameStart(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}

bool IsNameChar(char c) { return IsNameStart(c) || (c >= '0' && c <= '9') || c == '$'; }

// Closing delimiter of a q'<open>...<close>' literal.
char QuoteCloser(char open) {
  switch (open) {
    case '(':
      return ')';
    case '[':
      return ']';
    case '{':
      return '}';
    case '<':
      return '>';
    default:
      return open;
  }
}

}  // namespace


void SplitSqlParts(std::string_view sql, const std::function<void(SqlPart, std::string_view)>& part) {
  const size_t n = sql.size();
  size_t i = 0;
  size_t code = 0;  // where the code not handed over yet begins
  // Hands over the code before `i`, then sql[i, end) as `kind`.
  auto emit = [&](SqlPart kind, size_t end) {
    end = std::min(end, n);
    if (code < i) part(SqlPart::kCode, sql.substr(code, i - code));
    part(kind, sql.substr(i, end - i));
    i = code = end;
  };
  while (i < n) {
    const char c = sql[i];
    if ((c == 'q' || c == 'Q') && i + 2 < n && sql[i + 1] == '\'' &&
        (i == 0 || (!IsNameChar(sql[i - 1]) && sql[i - 1] != ':'))) {
      const char closer = QuoteCloser(sql[i + 2]);
      size_t end = i + 3;
      while (end + 1 < n && !(sql[end] == closer && sql[end + 1] == '\'')) ++end;
      emit(SqlPart::kQLiteral, end + 2);
    } else if (c == '\'' || c == '"') {
      size_t end = i + 1;
      while (end < n && !(sql[end] == c && (end + 1 >= n || sql[end + 1] != c))) {
        end += sql[end] == c ? 2 : 1;  // a doubled quote stays inside
      }
      emit(c == '\'' ? SqlPart::kLiteral : SqlPart::kQuotedName, end + 1);
    } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
      const size_t end = sql.find('\n', i);
      emit(SqlPart::kComment, end == std::string_view::npos ? n : end + 1);
    } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
      const size_t end = sql.find("*/", i + 2);
      emit(SqlPart::kComment, end == std::string_view::npos ? n : end + 2);
    } else {
      ++i;
    }
  }
  if (code < n) part(SqlPart::kCode, sql.substr(code));
}

NamedParameters ParseNamedParameters(std::string_view sql) {
  NamedParameters result;
  result.sql.reserve(sql.size());
  std::vector<std::string> upper_names;
  SplitSqlParts(sql, [&](SqlPart kind, std::string_view text) {
    if (kind != SqlPart::kCode) {
      result.sql.append(text);
      return;
    }
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
      const char c = text[i];
      if (c == ':' && i + 1 < n && text[i + 1] == ':') {
        result.sql.append("::");
        i += 2;
      } else if (c == ':' && i + 1 < n && IsNameStart(text[i + 1])) {
        size_t end = i + 1;
        while (end < n && IsNameChar(text[end])) ++end;
        const std::string_view name = text.substr(i + 1, end - i - 1);
        std::string upper = platform::AsciiUpper(name);
        if (std::find(upper_names.begin(), upper_names.end(), upper) == upper_names.end()) {
          upper_names.push_back(upper);
          result.names.emplace_back(name);
        }
        result.positions.push_back(std::move(upper));
        result.sql += '?';
        i = end;
      } else {
        result.sql += c;
        ++i;
      }
    }
  });
  return result;
}

}  // namespace db
