#pragma once

#include <string_view>
#include <vector>

// The catalogue of document types: every type name the suite passes in
// "tipodoc" with its number. The numbers are the ones the suite's database
// uses for templates and report metadata, so they are not consecutive.

namespace datamodule {

// A run parameter that identifies the document: text passes unchanged,
// an integer through StrToIntOrZero (text that is no integer gives 0).
struct KeyParameter {
  const char* name;
  bool integer;
};

// A type the print job produces.
struct PrintableDocumentType {
  int number;
  const char* name;
  const char* label;        // what the template and printer choice logs
  const char* form_key;     // user configuration key of the template ("" for none)
  const char* printer_key;  // user configuration key of the printer ("" for none)
  // The parameters the print job reads for this type besides "empresa", in
  // the order it passes them to the output routine ("copias", always 0, and
  // the type number left out). The print job's dispatch reads them by name;
  // this list is what the manual page and its test compare against.
  std::vector<KeyParameter> key_parameters;
};

// A type the catalogue knows but the print job does not produce.
struct KnownDocumentType {
  int number;
  const char* name;
};

// The 34 types the print job produces, in number order. Type 1919
// (ctBrezomarFaltas) takes its template key from the parameter
// "formulario" at run time, so its form_key here is "".
const std::vector<PrintableDocumentType>& PrintableDocumentTypes();
// The 27 names without an output.
const std::vector<KnownDocumentType>& UnsupportedDocumentTypes();

// The type of `name` from either table, comparing letter case of A to Z
// only; -1 for a name outside the catalogue (a number such as "8" included).
int DocumentTypeFromName(std::string_view name);

// The catalogue entry of a type the print job produces; nullptr otherwise.
const PrintableDocumentType* FindPrintableDocumentType(int number);

}  // namespace datamodule
