#pragma once

// The print job's template and printer choice: which template and printer
// the run uses (from the command line or the user's configuration), and the
// loading of a template into the report, by name or through the lookup the
// document type calls for.

#include <string>

#include "documents/run_context.h"
#include "documents/template_loading.h"
#include "report/report.h"

namespace datamodule {

// Sets FormOverride and PrinterOverride from the parameters "formulario"
// and "impresora", else from the user's configuration settings "%d %s %s"
// (company, user, key), logging each step.
void ChooseFormAndPrinter(const documents::RunContext& run, int company, const std::string& label,
                          const std::string& formKey, const std::string& printerKey);

// Loads the template of `document_type` into `report`: the one FormOverride
// names, else the one the type's lookup finds; returns the outcome the print
// job keeps as FormularioActual. Errors of the lookups that raise are not
// caught.
documents::TDocumentoCargado LoadForm(const documents::RunContext& run, int company, int document_type,
                                      report::Report& report);

}  // namespace datamodule
