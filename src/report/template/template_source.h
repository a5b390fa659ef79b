#pragma once

// From a template's bytes to its parsed XML: gzip, the byte order mark, the
// root element, designer settings after it, the XML parser. Part of the
// template reader; nothing outside template/ uses it.

#include <cstddef>
#include <pugixml.hpp>
#include <string>
#include <string_view>

namespace report::reader {

// The largest template read, inflated: a hostile one must not exhaust memory.
constexpr size_t kMaxTemplateBytes = size_t{256} << 20;

// Throws TemplateError("Plantilla no válida: " + message).
[[noreturn]] void Fail(const std::string& message);

// The template's XML text: inflated when gzip-compressed (starts 1F 8B),
// without a UTF-8 byte order mark and without what follows the root
// element's closing tag. `root_name` receives the root element's name,
// "TfrxReport" or "inherited"; any other root is refused (TemplateError).
std::string TemplateXml(std::string_view bytes, std::string& root_name);

// Parses `xml` in place into `doc`, which points into `xml` afterwards: keep
// `xml` alive as long as `doc`. Entities and the attributes' code page are
// left as written for Decode. Throws TemplateError naming the position of
// malformed XML.
void ParseXml(std::string& xml, pugi::xml_document& doc);

}  // namespace report::reader
