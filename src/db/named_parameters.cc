/*
 * Rewrites a statement's :name parameters into positional ? markers. SplitSqlParts ensures only
 * code parts are scanned, while literals, quoted names and comments are copied unchanged. Each
 * marker records its upper-cased name in positions, and names keeps each name once, as first
 * spelled.
 */
#include "db/named_parameters.h"

#include <algorithm>

#include "platform/text_case.h"

namespace db {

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
      // A doubled colon is copied whole and skipped, so its second colon is never read as the
      // start of a name.
      if (c == ':' && i + 1 < n && text[i + 1] == ':') {
        result.sql.append("::");
        i += 2;
      } else if (c == ':' && i + 1 < n && platform::IsSqlNameStart(text[i + 1])) {
        size_t end = i + 1;
        while (end < n && platform::IsSqlNameChar(text[end])) ++end;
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
