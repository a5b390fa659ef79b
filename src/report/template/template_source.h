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

// How deep objects nest inside a page's objects (a table's rows and their
// cells, a chart's series), and how deep the elements of a template that
// inherits go. Real templates nest two or three objects and about eight
// elements; the reader and the inheritance merge recurse once per level,
// so deeper input is refused before it can exhaust the stack.
constexpr int kMaxObjectNesting = 32;
constexpr int kMaxMergeNesting = 256;

// Throws TemplateError("Plantilla no válida: " + message).
[[noreturn]] void Fail(const std::string& message);

// 'objeto "Tabla1" (TfrxTableObject)', or '<TfrxTableObject>' when the
// element has no Name; as written, read as UTF-8 or else Windows-1252.
std::string ObjectName(pugi::xml_node node);

// Fails with '<ObjectName> está anidado en más de <levels> niveles'.
[[noreturn]] void FailTooDeep(pugi::xml_node node, int levels);

// Fails (FailTooDeep) on the first element more than `levels` below
// `root`'s children. Walks without recursion.
void CheckNesting(pugi::xml_node root, int levels);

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
