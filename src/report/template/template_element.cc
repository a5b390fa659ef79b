/*
 * Reads template attributes into typed values: an Element decodes every attribute of one XML node
 * once, in the code page chosen from the file or its own Font.Charset, and its readers look values
 * up by name, giving the fallback when absent and throwing through Bad when present but malformed
 * or out of range. ParseNumber and DelphiColor do the text and colour conversion those readers
 * share.
 */
#include "report/template/template_element.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <iterator>

#include "platform/text_case.h"
#include "report/template/template_source.h"

namespace report::reader {
namespace {

// Windows' default system colours, by COLOR_* index.
constexpr uint32_t kSystemColors[31] = {
    0xC8C8C8, 0x000000, 0x99B4D1, 0xBFCDDB, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000,
    0x000000, 0x000000, 0xB4B4B4, 0xF4F7FC, 0xABABAB, 0x3399FF, 0xFFFFFF, 0xF0F0F0,
    0xA0A0A0, 0x6D6D6D, 0x000000, 0x000000, 0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000,
    0xFFFFE1, 0xB5B5B5, 0x0066CC, 0xB9D1EA, 0xD7E4F2, 0x3399FF, 0xF0F0F0};

}  // namespace

// Example: " -3,68E-6 " is trimmed, gets a decimal point and parses to -3.68e-6; trailing text
// such as "12px" leaves ptr short of the end and gives nullopt, as do "inf" and "nan" through
// isfinite.
std::optional<double> ParseNumber(std::string_view text) {
  std::string s(text);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
  size_t start = 0;
  while (start < s.size() && std::isspace(static_cast<unsigned char>(s[start]))) ++start;
  s.erase(0, start);
  std::replace(s.begin(), s.end(), ',', '.');
  // from_chars takes no leading plus sign, so it is dropped first.
  if (!s.empty() && s[0] == '+') s.erase(0, 1);
  if (s.empty()) return std::nullopt;
  double value = 0;
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc() || ptr != s.data() + s.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

Element::Element(pugi::xml_node node, CodePage file_code_page, const std::string* inherited_name)
    : node_(node) {
  class_name_ = node.name();
  CodePage code_page = file_code_page;
  // Only the listed charset values switch the code page; any other value keeps the file's, and the
  // choice applies to all of this element's attributes.
  if (pugi::xml_attribute charset = node.attribute("Font.Charset")) {
    std::string_view value = charset.value();
    if (value == "204") code_page = CodePage::k1251;
    else if (value == "0" || value == "238" || value == "186" || value == "161" || value == "162")
      code_page = CodePage::k1252;
  }
  for (pugi::xml_attribute a : node.attributes()) {
    attributes_.emplace_back(a.name(), Decode(a.value(), code_page));
  }
  if (const std::string* n = Get("Name")) name_ = *n;
  else if (inherited_name) name_ = *inherited_name;
}

void Element::Bad(std::string_view key, const std::string& value, const std::string& what) const {
  std::string shown = value.size() > 40 ? value.substr(0, 40) + "..." : value;
  std::string object = name_.empty() ? "<" + class_name_ + ">"
                                     : "objeto \"" + name_ + "\" (" + class_name_ + ")";
  Fail(object + ", atributo \"" + std::string(key) + "\": \"" + shown + "\" " + what);
}

double Element::Number(std::string_view key, double fallback, double min, double max) const {
  const std::string* v = Get(key);
  if (!v) return fallback;
  std::optional<double> n = ParseNumber(*v);
  if (!n) Bad(key, *v, "no es un número");
  if (*n < min || *n > max) Bad(key, *v, "está fuera de rango");
  return *n;
}

int Element::Integer(std::string_view key, int fallback, int min, int max) const {
  const std::string* v = Get(key);
  if (!v) return fallback;
  // The range is checked on the unrounded value: with max 10, "10.4" passes and returns 10 while
  // "10.6" is refused.
  std::optional<double> n = ParseNumber(*v);
  if (!n) Bad(key, *v, "no es un número");
  if (*n < min || *n > max) Bad(key, *v, "está fuera de rango");
  return static_cast<int>(std::lround(*n));
}

bool Element::Bool(std::string_view key, bool fallback) const {
  const std::string* v = Get(key);
  if (!v) return fallback;
  if (platform::SameTextAsciiIgnoringCase(*v, "True") || *v == "1") return true;
  if (platform::SameTextAsciiIgnoringCase(*v, "False") || *v == "0") return false;
  Bad(key, *v, "no es True ni False");
}

Color Element::ColorValue(std::string_view key, Color fallback) const {
  const std::string* v = Get(key);
  if (!v) return fallback;
  int64_t n = 0;
  std::string_view s = *v;
  // Decimal only: a negative TColor such as -16777201 parses as int64, passes the range check, and
  // the cast wraps it to 0xFF00000F, a system colour with index 15. Named colours other than
  // clNone are refused.
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
  if (ec != std::errc() || ptr != s.data() + s.size()) {
    if (platform::SameTextAsciiIgnoringCase(s, "clNone")) return Color::None();
    Bad(key, *v, "no es un color");
  }
  if (n < INT32_MIN || n > UINT32_MAX) Bad(key, *v, "no es un color");
  return DelphiColor(static_cast<uint32_t>(n));
}

Color DelphiColor(uint32_t c) {
  if (c == 0x1FFFFFFF || c == 0x20000000) return Color::None();
  // For system colours the low byte indexes kSystemColors; an index past its end gives black.
  if ((c & 0xFF000000) == 0xFF000000 || (c & 0xFF000000) == 0x80000000) {
    uint32_t index = c & 0xFF;
    uint32_t rgb = index < std::size(kSystemColors) ? kSystemColors[index] : 0;
    return Color::Rgb(rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF);
  }
  // Red sits in the low byte: 0x00FF8000 gives red 0x00, green 0x80, blue 0xFF.
  return Color::Rgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

}  // namespace report::reader
