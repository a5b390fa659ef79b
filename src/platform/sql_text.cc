#include "platform/sql_text.h"

#include <algorithm>
#include <string>
#include <vector>

namespace platform {
namespace {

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

// The statement's code as upper-case words and the punctuation that
// matters here ("(", ")", ";"); a literal or quoted name reads as "?".
std::vector<std::string> CodeTokens(std::string_view sql) {
  std::vector<std::string> tokens;
  SplitSqlParts(sql, [&](SqlPart kind, std::string_view text) {
    if (kind == SqlPart::kComment) return;
    if (kind != SqlPart::kCode) {
      tokens.emplace_back("?");
      return;
    }
    for (size_t i = 0; i < text.size();) {
      const char c = text[i];
      if (IsSqlNameStart(c)) {
        size_t end = i;
        std::string word;
        while (end < text.size() && IsSqlNameChar(text[end])) {
          const char w = text[end++];
          word += (w >= 'a' && w <= 'z') ? static_cast<char>(w - 'a' + 'A') : w;
        }
        tokens.push_back(std::move(word));
        i = end;
      } else {
        if (c == '(' || c == ')' || c == ';') tokens.emplace_back(1, c);
        ++i;
      }
    }
  });
  return tokens;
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
        (i == 0 || (!IsSqlNameChar(sql[i - 1]) && sql[i - 1] != ':'))) {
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

bool IsReadOnlySelect(std::string_view sql) {
  std::vector<std::string> tokens = CodeTokens(sql);
  // One statement: a ";" may only close it.
  const auto semicolon = std::find(tokens.begin(), tokens.end(), ";");
  if (semicolon != tokens.end()) {
    if (std::any_of(semicolon + 1, tokens.end(), [](const std::string& t) { return t != ";"; })) return false;
    tokens.erase(semicolon, tokens.end());
  }
  if (tokens.empty()) return false;
  size_t at = 0;
  if (tokens[0] == "WITH") {
    // The common table expressions, then the statement they serve: the first
    // word outside their parentheses that starts one.
    int depth = 0;
    for (at = 1; at < tokens.size(); ++at) {
      const std::string& t = tokens[at];
      if (t == "(") ++depth;
      if (t == ")") --depth;
      if (depth == 0 && (t == "SELECT" || t == "INSERT" || t == "UPDATE" || t == "DELETE" || t == "MERGE")) break;
    }
    if (at == tokens.size()) return false;
  }
  if (tokens[at] != "SELECT") return false;
  for (size_t i = at; i + 1 < tokens.size(); ++i) {
    if ((tokens[i] == "FOR" && tokens[i + 1] == "UPDATE") || (tokens[i] == "WITH" && tokens[i + 1] == "LOCK")) return false;
  }
  return true;
}

}  // namespace platform
