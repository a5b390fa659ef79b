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


NamedParameters ParseNamedParameters(std::string_view sql) {
  NamedParameters result;
  result.sql.reserve(sql.size());
  std::vector<std::string> upper_names;
  const size_t n = sql.size();
  size_t i = 0;
  // Copies sql[i, end) unchanged and moves past it.
  auto copy_to = [&](size_t end) {
    end = std::min(end, n);
    result.sql.append(sql.substr(i, end - i));
    i = end;
  };
  while (i < n) {
    const char c = sql[i];
    const bool q_literal = (c == 'q' || c == 'Q') && i + 2 < n && sql[i + 1] == '\'' &&
                           (i == 0 || !IsNameChar(sql[i - 1]));
    if (q_literal) {
      const char closer = QuoteCloser(sql[i + 2]);
      size_t end = i + 3;
      while (end + 1 < n && !(sql[end] == closer && sql[end + 1] == '\'')) ++end;
      copy_to(end + 2);
    } else if (c == '\'' || c == '"') {
      // A doubled quote inside is an escaped quote: the scan simply closes
      // and reopens the literal.
      const size_t end = sql.find(c, i + 1);
      copy_to(end == std::string_view::npos ? n : end + 1);
    } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
      const size_t end = sql.find('\n', i);
      copy_to(end == std::string_view::npos ? n : end + 1);
    } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
      const size_t end = sql.find("*/", i + 2);
      copy_to(end == std::string_view::npos ? n : end + 2);
    } else if (c == ':' && i + 1 < n && sql[i + 1] == ':') {
      copy_to(i + 2);
    } else if (c == ':' && i + 1 < n && IsNameStart(sql[i + 1])) {
      size_t end = i + 1;
      while (end < n && IsNameChar(sql[end])) ++end;
      const std::string_view name = sql.substr(i + 1, end - i - 1);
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
  return result;
}

}  // namespace db
