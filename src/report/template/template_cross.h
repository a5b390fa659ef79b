#pragma once

// The memos a cross-tab keeps in its property data. Part of the template
// reader.

#include <string>

#include "report/template/template_element.h"

namespace report::reader {

// A cross-tab's PropData (`hex`) is a property stream whose binary property
// "Memos" holds an XML document:
//   <cross><cellmemos><TfrxMemoView .../>...</cellmemos><cellheadermemos>...
//   <columnmemos> <columntotalmemos> <cornermemos> <rowmemos> <rowtotalmemos>
//   <cellfunctions><item 1/>...</cellfunctions><columnsort>... <rowsort>...</cross>
// Returns that document with its item lists made well-formed
// (<item Value="1"/>), or empty when the stream has no such property.
// Throws TemplateError naming the attribute for data that is not hex or a
// stream cut short.
std::string CrossMemosXml(const Element& e, const std::string& hex);

}  // namespace report::reader
