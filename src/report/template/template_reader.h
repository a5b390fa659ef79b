#pragma once

// Reads a template (".fr3" report definition) from the bytes of its blob or
// file: gzip-compressed or plain XML, tolerant of what real files get wrong.

#include <cstddef>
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

// The longest text an object may carry (its Text, Memo or Lines), in
// bytes of UTF-8: laying out and painting a text takes about a hundred
// times its size in memory, so a longer one is refused at load, naming the
// object and the attribute ('... atributo "Memo.UTF8W": "..." es un texto
// de más de 1 MB').
constexpr size_t kMaxTextBytes = size_t{1} << 20;

// The largest paper width or height, in mm: 200 inches, the most a PDF
// page can measure. A page beyond it is refused at load ('... atributo
// "PaperWidth": "8000" está fuera de rango').
constexpr double kMaxPageSize = 5080;

// Builds the model from the template bytes. A template that inherits from a
// parent (root <inherited>) is read over the parent `parents` finds, and
// refused naming its parent when there is none. Throws TemplateError.
ReportModel ReadTemplate(std::string_view bytes, const ParentTemplates& parents = {});

}  // namespace report
