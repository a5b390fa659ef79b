#pragma once

// Text written into a template's attribute as the designer writes it:
// quotes, angle brackets and ampersands as character references, line
// breaks as CR LF references. For tests that build templates.

#include <string>

namespace report {

inline std::string XmlAttribute(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '"') out += "&#34;";
    else if (c == '<') out += "&#60;";
    else if (c == '>') out += "&#62;";
    else if (c == '&') out += "&#38;";
    else if (c == '\n') out += "&#13;&#10;";
    else out += c;
  }
  return out;
}

}  // namespace report
