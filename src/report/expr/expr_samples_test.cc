// Every memo expression and display format of the sample templates parses.
// The samples sit next to the repository ("../shared/fr3-samples"); the test
// skips when they are absent.

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/regional.h"
#include "report/expr/expression.h"

namespace report {
namespace {

// One Tfrx element as the scan finds it, with its attributes in the order they are written. Get
// returns the first attribute with that name, or an empty string when there is none, so callers
// treat a missing attribute and an empty one alike.
struct Element {
  std::string class_name;
  std::vector<std::pair<std::string, std::string>> attributes;

  std::string Get(const std::string& name) const {
    for (const auto& [key, value] : attributes)
      if (key == name) return value;
    return "";
  }
};

// Decodes the five named XML entities and numeric references, writing numeric codes as one, two or
// three UTF-8 bytes: "&#233;" gives code 233, which is at least 0x80 and below 0x800, so it
// becomes the bytes 0xC3 0xA9. Unknown named entities are copied as written.
std::string Unescape(const std::string& raw) {
  std::string out;
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '&') {
      out += raw[i];
      continue;
    }
    size_t end = raw.find(';', i);
    // An '&' with no ';' within ten characters is kept as a plain character, so text such as "a &
    // b" survives.
    if (end == std::string::npos || end - i > 10) {
      out += raw[i];
      continue;
    }
    std::string entity = raw.substr(i + 1, end - i - 1);
    if (entity == "quot") out += '"';
    else if (entity == "lt") out += '<';
    else if (entity == "gt") out += '>';
    else if (entity == "amp") out += '&';
    else if (entity == "apos") out += '\'';
    else if (!entity.empty() && entity[0] == '#') {
      long code = entity.size() > 1 && (entity[1] == 'x' || entity[1] == 'X')
                      ? std::strtol(entity.c_str() + 2, nullptr, 16)
                      : std::strtol(entity.c_str() + 1, nullptr, 10);
      if (code < 0x80) {
        out += static_cast<char>(code);
      } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
      } else {
        out += static_cast<char>(0xE0 | ((code >> 12) & 0x0F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
      }
    } else {
      out += raw.substr(i, end - i + 1);
    }
    // Jumps to the ';'; the loop's increment then moves past it.
    i = end;
  }
  return out;
}

// The Tfrx* elements of a template, with their attributes: a plain scan,
// enough for the attribute syntax the designer writes.
std::vector<Element> Elements(const std::string& xml) {
  std::vector<Element> elements;
  size_t at = 0;
  while ((at = xml.find("<Tfrx", at)) != std::string::npos) {
    // The class name is the run of letters, digits and underscores after '<': "<TfrxMemoView
    // Name=" gives "TfrxMemoView".
    size_t name_end = at + 1;
    while (name_end < xml.size() && (std::isalnum(static_cast<unsigned char>(xml[name_end])) || xml[name_end] == '_'))
      ++name_end;
    Element element;
    element.class_name = xml.substr(at + 1, name_end - at - 1);
    size_t i = name_end;
    while (i < xml.size() && xml[i] != '>') {
      while (i < xml.size() && std::isspace(static_cast<unsigned char>(xml[i]))) ++i;
      size_t key_start = i;
      while (i < xml.size() && xml[i] != '=' && xml[i] != '>' && !std::isspace(static_cast<unsigned char>(xml[i]))) ++i;
      // A token without '=' (a bare word or the '/' of "/>") is stepped over; the outer loop ends
      // at the element's '>'.
      if (i >= xml.size() || xml[i] != '=') {
        if (i < xml.size() && xml[i] != '>') ++i;
        continue;
      }
      std::string key = xml.substr(key_start, i - key_start);
      // Only double-quoted values are read. A value that is unquoted or never closed ends the
      // element's attributes there.
      if (i + 1 >= xml.size() || xml[i + 1] != '"') break;
      size_t value_end = xml.find('"', i + 2);
      if (value_end == std::string::npos) break;
      // The value is cut at the next '"', so a '>' inside it does not end the element.
      element.attributes.emplace_back(key, Unescape(xml.substr(i + 2, value_end - i - 2)));
      i = value_end + 1;
    }
    // The next search for "<Tfrx" starts where this element's scan stopped, so nested elements
    // further on are still found.
    at = i;
    elements.push_back(std::move(element));
  }
  return elements;
}

TEST(SampleTemplatesTest, MemoExpressionsAndFormatsParse) {
  std::filesystem::path folder = std::filesystem::path(PELPRINT_SOURCE_DIR) / ".." / "shared" / "fr3-samples";
  if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << "no sample templates at " << folder;
  // Formats are checked against the es_ES regional formats.
  const platform::RegionalFormats spanish = platform::RegionalFormatsFor("es_ES");
  int templates = 0, memos = 0, expressions = 0, formats = 0, conditions = 0;
  std::vector<std::string> failures;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() != ".fr3") continue;
    ++templates;
    std::ifstream file(entry.path(), std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    for (const Element& memo : Elements(bytes.str())) {
      std::string where = entry.path().filename().string() + ": " + memo.Get("Name");
      // Group conditions, highlight conditions, band filters, barcode and
      // picture expressions are single expressions.
      for (const char* attribute : {"Condition", "Highlight.Condition", "Filter", "Expression"}) {
        std::string source = memo.Get(attribute);
        // Attributes that are missing or hold only spaces and line breaks are not compiled or
        // counted.
        if (source.find_first_not_of(" \r\n") == std::string::npos) continue;
        ++conditions;
        try {
          Expression::Compile(source);
        } catch (const ExpressionError& e) {
          failures.push_back(where + ": " + attribute + ": " + e.what());
        }
      }
      // Only classes whose name contains "Memo" have memo texts and display formats; every other
      // element gets only the checks above.
      if (memo.class_name.find("Memo") == std::string::npos) continue;
      if (memo.Get("AllowExpressions") == "False") continue;
      // ExpressionDelimiters holds "open,close" and replaces the default "[" and "]": "<%,%>"
      // gives "<%" and "%>". Without a comma the defaults stay.
      std::string open = "[", close = "]";
      std::string delimiters = memo.Get("ExpressionDelimiters");
      if (size_t comma = delimiters.find(','); comma != std::string::npos) {
        open = delimiters.substr(0, comma);
        close = delimiters.substr(comma + 1);
      }
      for (const char* attribute : {"Text", "Memo.Text", "Memo.UTF8", "Memo.UTF8W"}) {
        std::string text = memo.Get(attribute);
        if (text.empty()) continue;
        ++memos;
        try {
          auto compiled = TextTemplate::Compile(text, open, close);
          if (compiled->HasExpressions()) ++expressions;
        } catch (const ExpressionError& e) {
          failures.push_back(where + ": " + e.what());
        }
      }
      std::string kind = memo.Get("DisplayFormat.Kind");
      std::string format_text = memo.Get("DisplayFormat.FormatStr");
      if (format_text.empty()) continue;
      ++formats;
      DisplayFormat format;
      format.format = format_text;
      // Any other kind, or none, is treated as text.
      format.kind = kind == "fkNumeric"    ? DisplayFormat::Kind::kNumeric
                    : kind == "fkDateTime" ? DisplayFormat::Kind::kDateTime
                    : kind == "fkBoolean"  ? DisplayFormat::Kind::kBoolean
                                           : DisplayFormat::Kind::kText;
      try {
        // The formatted text is discarded: only a thrown ExpressionError counts as a failure.
        FormatValue(1234.5, format, spanish);
      } catch (const ExpressionError& e) {
        failures.push_back(where + ": " + format_text + ": " + e.what());
      }
    }
  }
  std::cout << templates << " templates, " << memos << " memo texts, " << expressions
            << " with expressions, " << formats << " display formats, " << conditions
            << " conditions and expressions\n";
  // Failures are gathered first and reported after the summary, so one run lists every bad
  // template instead of stopping at the first.
  for (const std::string& failure : failures) ADD_FAILURE() << failure;
}

}  // namespace
}  // namespace report
