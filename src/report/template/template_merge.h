#pragma once

// Applies an inherited template's differences over its parent's XML. Part of
// the template reader; nothing outside template/ uses it.

#include <pugixml.hpp>
#include <string>

#include "report/template/template_inherit.h"
#include "report/template/template_text.h"

namespace report::reader {

// Builds in `merged` the whole template that `child` (an <inherited> root of
// a file read in `code_page`) describes: its parent, found through
// `parents` and itself inherited or not, with the child's differences
// applied: attributes changed, objects added, objects the child no longer
// lists deleted. Every attribute in `merged` is UTF-8 with "&" written as
// "&amp;", so the reader decodes it back to the same text. Throws
// TemplateError naming the parent when it cannot be found or read, and when
// parents inherit from each other in a circle.
void MergeInherited(pugi::xml_node child, CodePage code_page, const ParentTemplates& parents,
                    pugi::xml_document& merged);

// The refusal of a template whose parent is not available.
[[noreturn]] void FailMissingParent(const std::string& parent);

}  // namespace report::reader
