#pragma once

// Reads a query component of a template's data page. Part of the template
// reader.

#include "report/template/query_model.h"
#include "report/template/template_element.h"

namespace report::reader {

// Whether an element of a data page is a query component: its class ends
// in "Query" and it has a statement.
bool IsQueryElement(const Element& e);

// The component's statement, parameters, master and filter. Throws
// TemplateError naming the object when its statement does not only read
// (a template never changes the database) or its parameters cannot be read.
TemplateQuery ReadQuery(const Element& e);

}  // namespace report::reader
