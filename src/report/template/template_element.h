#pragma once

// One XML element of a template with its attributes decoded, and the typed
// readers the model is built with. Part of the template reader.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/text_case.h"
#include "report/base/style.h"
#include "report/template/template_text.h"

namespace report::reader {

// Positions and sizes beyond this many pixels (about 260 m) are refused.
constexpr double kMaxCoordinate = 1e6;

// A number written with a decimal comma or point ("0,5", "0.5",
// "-3,68E-6"), blanks around it allowed; nullopt for anything else,
// infinities included.
std::optional<double> ParseNumber(std::string_view text);

// A Delphi TColor (0x00BBGGRR) as a colour: clNone and clDefault are
// transparent, 0xFF0000nn and 0x800000nn are system colours.
Color DelphiColor(uint32_t color);

// One element's attributes, decoded to UTF-8, with typed readers. An
// attribute that is missing gives the reader's fallback; one that is
// present but wrong throws TemplateError naming the object and the
// attribute.
class Element {
 public:
  // `file_code_page` reads undeclared bytes unless the element's own
  // Font.Charset says otherwise. `inherited_name` names an element that
  // has no Name attribute.
  Element(pugi::xml_node node, CodePage file_code_page, const std::string* inherited_name = nullptr);

  const std::string& class_name() const { return class_name_; }
  const std::string& name() const { return name_; }
  std::vector<std::pair<std::string, std::string>>& attributes() { return attributes_; }
  pugi::xml_node node() const { return node_; }

  // Null when the element has no such attribute.
  const std::string* Get(std::string_view key) const {
    for (const auto& [k, v] : attributes_) {
      if (k == key) return &v;
    }
    return nullptr;
  }
  bool Has(std::string_view key) const { return Get(key) != nullptr; }

  std::string Text(std::string_view key, const std::string& fallback = "") const {
    const std::string* v = Get(key);
    return v ? *v : fallback;
  }

  // Throws TemplateError: 'objeto "Memo1" (TfrxMemoView), atributo "Left":
  // "12px" <what>', the value cut to 40 bytes.
  [[noreturn]] void Bad(std::string_view key, const std::string& value, const std::string& what) const;

  double Number(std::string_view key, double fallback, double min = -kMaxCoordinate,
                double max = kMaxCoordinate) const;
  // Rounded to the nearest integer after the range check.
  int Integer(std::string_view key, int fallback, int min, int max) const;
  // "True"/"False" in any case, "1"/"0".
  bool Bool(std::string_view key, bool fallback) const;
  // Delphi TColor: 0x00BBGGRR; clNone and clDefault are transparent;
  // negative values (0xFF0000nn, 0x800000nn) are system colours.
  Color ColorValue(std::string_view key, Color fallback) const;

  // An enumeration written as its identifier ("haCenter"); unknown
  // identifiers keep the default so that newer designers' values load.
  template <typename E, size_t N>
  E Enum(std::string_view key, E fallback, const std::pair<const char*, E> (&names)[N]) const {
    const std::string* v = Get(key);
    if (!v) return fallback;
    for (const auto& [n, e] : names) {
      if (platform::SameTextAsciiIgnoringCase(*v, n)) return e;
    }
    return fallback;
  }

 private:
  pugi::xml_node node_;
  std::string class_name_;
  std::string name_;
  std::vector<std::pair<std::string, std::string>> attributes_;
};

}  // namespace report::reader
