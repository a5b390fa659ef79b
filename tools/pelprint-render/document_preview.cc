/*
 * Prepares a pelprint print job for previewing a template. The constructor reads the INI
 * connection, connects, and builds the data module, the registry and the settings on that one
 * connection. Run installs hooks on the data module's Preview before printing. The hooks load the
 * caller's template bytes into the report and hand the prepared report to the caller. They are
 * cleared again when Run returns.
 */
#include "document_preview.h"

#include <iostream>
#include <stdexcept>
#include <utility>

#include "datamodule/document_types.h"
#include "documents/template_loading.h"
#include "platform/command_line.h"
#include "platform/executable.h"
#include "platform/ini_file.h"
#include "platform/regional.h"
#include "settings/environment.h"

namespace render {

DocumentPreview::DocumentPreview(const std::string& ini_file, std::vector<std::string> run_parameters) {
  const std::optional<platform::IniFile> ini = platform::IniFile::Load(ini_file);
  if (!ini) throw std::runtime_error("No se puede leer el archivo de configuración \"" + ini_file + "\"");
  arguments_.push_back(platform::ExecutablePath());
  arguments_.insert(arguments_.end(), run_parameters.begin(), run_parameters.end());
  platform::ReadOptions(arguments_, parameters_);
  // The document's formats are the program's: Spanish, whatever the
  // environment says.
  dm_ = std::make_unique<datamodule::TDM1>(parameters_, platform::ChangeFileExt(ini_file, ""), state_, printers_,
                                           platform::RegionalFormatsFor("es_ES"));
  datamodule::ReadIniConnection(*ini, dm_->ZConnection.params());
  dm_->ZConnection.Connect();
  TPelRegistryHooks hooks;
  hooks.record_failure = [this] { state_.ResultCode = 1; };
  registry_ = std::make_unique<TPelRegistry>(dm_->ZConnection, platform::RegionalFormatsFromEnvironment(),
                                             std::move(hooks));
  settings_ = std::make_unique<TPelSettings>(settings::ProcessEnvironment(
      dm_->ZConnection, *registry_, printers_, std::vector<std::string>(arguments_.begin() + 1, arguments_.end())));
  parameters_.SetValue("copias", "0");
}

DocumentPreview::~DocumentPreview() {
  // The registry and the settings were built on dm_'s connection, so they are released before the
  // data module.
  settings_.reset();
  registry_.reset();
  dm_.reset();
}

void DocumentPreview::Run(const std::string& template_bytes, const report::ParentTemplates& parents,
                          const std::function<void(report::Report&)>& configure,
                          const std::function<void(report::Report&)>& deliver) {
  const int type = dm_->DocumentType();
  if (datamodule::FindPrintableDocumentType(type) == nullptr) {
    throw std::runtime_error("pelprint no produce documentos del tipo \"" + parameters_.Value("tipodoc") + "\"");
  }
  dm_->Preview.form_loaded = [&](report::Report& report, documents::TDocumentoCargado& loaded) {
    // Without a stored template, the record is marked loaded for this document type, so the job
    // goes on with the given template alone.
    if (!loaded.Cargado) {
      std::cerr << "pelprint-render: no hay plantilla guardada para este documento: se prepara sin sus copias, "
                   "su modo matricial ni su impresora\n";
      loaded = documents::TDocumentoCargado{true, type, "pelprint-render"};
    }
    report.LoadFromBytes(template_bytes, parents);
    // Filled after LoadFromBytes and before `configure`, so `configure` runs on a report that
    // already has the logged user's line.
    documents::AsignaTextoMemo(report, "edEmitidopor", "Emitido por: " + settings_->GetProperty("logged user"));
    configure(report);
  };
  dm_->Preview.deliver = deliver;
  // The hooks hold references to this call's arguments.
  struct Reset {
    datamodule::TDM1& dm;
    // Clears the hooks whenever Run leaves, also when Print throws, so no hook keeps references to
    // arguments that no longer exist.
    ~Reset() { dm.Preview = {}; }
  } reset{*dm_};
  dm_->Print(*registry_, *settings_);
}

}  // namespace render
