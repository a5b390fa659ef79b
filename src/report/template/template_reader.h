#pragma once

// Reads a template (".fr3" report definition) from the bytes of its blob or
// file: gzip-compressed or plain XML, tolerant of what real files get wrong.

#include <stdexcept>
#include <string>
#include <string_view>

#include "report/template/model.h"
#include "report/template/template_inherit.h"

namespace report {

// A template that cannot be read. The message starts with
// "Plantilla no válida: " and names the object and attribute where it has one.
class TemplateError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Builds the model from the template bytes. A template that inherits from a
// parent (root <inherited>) is read over the parent `parents` finds, and
// refused naming its parent when there is none. Throws TemplateError.
ReportModel ReadTemplate(std::string_view bytes, const ParentTemplates& parents = {});

}  // namespace report
