#include "report/template/template_cross.h"

#include <cctype>
#include <cstdint>
#include <string_view>

#include "report/template/template_parts.h"

namespace report::reader {
namespace {

constexpr unsigned char kBinaryValue = 0x0A;  // the stream's tag of a binary property

// "<item 3/>" -> "<item Value=\"3\"/>": the lists of cell functions and sort
// orders write a bare value where an attribute belongs.
std::string FixItemLists(std::string_view xml) {
  std::string out;
  out.reserve(xml.size() + 64);
  constexpr std::string_view kOpen = "<item ";
  size_t at = 0;
  while (at < xml.size()) {
    const size_t found = xml.find(kOpen, at);
    if (found == std::string_view::npos) {
      out.append(xml.substr(at));
      break;
    }
    out.append(xml.substr(at, found - at));
    size_t end = xml.find("/>", found);
    std::string_view value = end == std::string_view::npos
                                 ? std::string_view{}
                                 : xml.substr(found + kOpen.size(), end - found - kOpen.size());
    bool bare = !value.empty() && value.find('=') == std::string_view::npos;
    if (!bare) {
      out.append(kOpen);
      at = found + kOpen.size();
      continue;
    }
    while (!value.empty() && std::isspace(static_cast<unsigned char>(value.back())))
      value.remove_suffix(1);
    out.append("<item Value=\"").append(value).append("\"/>");
    at = end + 2;
  }
  return out;
}

}  // namespace

std::string CrossMemosXml(const Element& e, const std::string& hex) {
  const std::string data = HexDecode(e, "PropData", hex);
  std::string_view s = data;
  // Properties: a name as a short string, a value tag, the value. Only
  // binary values are expected here; anything else ends the walk.
  while (!s.empty()) {
    const size_t name_length = static_cast<unsigned char>(s[0]);
    if (name_length == 0 || 1 + name_length + 1 + 4 > s.size()) break;
    const std::string_view name = s.substr(1, name_length);
    const unsigned char tag = static_cast<unsigned char>(s[1 + name_length]);
    if (tag != kBinaryValue) break;
    const size_t at = 1 + name_length + 1;
    uint32_t length = 0;
    for (int i = 3; i >= 0; --i)
      length = length << 8 | static_cast<unsigned char>(s[at + static_cast<size_t>(i)]);
    if (length > s.size() - at - 4) e.Bad("PropData", hex, "está cortado");
    const std::string_view value = s.substr(at + 4, length);
    if (name == "Memos") return FixItemLists(value);
    s.remove_prefix(at + 4 + length);
  }
  return {};
}

}  // namespace report::reader
