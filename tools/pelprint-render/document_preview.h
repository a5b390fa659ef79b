#pragma once

// pelprint-render --database: a template being edited, filled with a real
// document's datasets. The connection comes from an INI file read as
// pelprint reads its own; the document comes from pelprint's run
// parameters, and the print job runs as it does in pelprint (user, form
// choice, the document type's output routine and its datasets built from
// the registry), with the template file in place of the stored one and the
// prepared report handed to the caller instead of being exported.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "datamodule/data_module.h"
#include "db/connection.h"
#include "documents/run_context.h"
#include "platform/name_value_list.h"
#include "platform/printers.h"
#include "registry/pel_registry.h"
#include "report/report.h"
#include "settings/pel_settings.h"

namespace render {

class DocumentPreview {
 public:
  // Reads the connection of `ini_file` (section GENERAL) and connects;
  // `run_parameters` are pelprint's ("-tipodoc", "ctAlbaranVenta", ...).
  // Throws std::runtime_error for an INI file that cannot be read, and the
  // connection's error.
  DocumentPreview(const std::string& ini_file, std::vector<std::string> run_parameters);
  ~DocumentPreview();
  DocumentPreview(const DocumentPreview&) = delete;
  DocumentPreview& operator=(const DocumentPreview&) = delete;

  // The database connection the document is read through; it stays open
  // while the preview lives, for whatever else in the report needs it.
  db::Connection& connection() { return dm_->ZConnection; }

  // Runs the print job of the run parameters. Once the document type's
  // template is chosen, `template_bytes` replace it (read with `parents`);
  // the stored template's copies, dot-matrix mode and printer stay, and a
  // document type without a stored template gets none of them (a warning
  // on standard error). `configure` is called on the report before the
  // output routine prepares it, `deliver` with the prepared report while
  // its datasets are open. Throws std::runtime_error for a document type
  // pelprint does not produce, TemplateError for the template, and what
  // the routine and `deliver` throw.
  void Run(const std::string& template_bytes, const report::ParentTemplates& parents,
           const std::function<void(report::Report&)>& configure,
           const std::function<void(report::Report&)>& deliver);

 private:
  platform::NameValueList parameters_;
  std::vector<std::string> arguments_;  // the run parameters as pelprint gets them, its path first
  documents::RunState state_;
  platform::PrinterList printers_;  // none: a preview prints nothing of the program's
  std::unique_ptr<datamodule::TDM1> dm_;
  std::unique_ptr<TPelRegistry> registry_;
  std::unique_ptr<TPelSettings> settings_;
};

}  // namespace render
