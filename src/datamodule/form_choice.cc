/*
 * Chooses the template and printer for a print run and then loads the template into a report.
 * ChooseFormAndPrinter must run first, because it fills run.state.FormOverride and
 * PrinterOverride. For each, it uses the run parameter when that is non-empty, and otherwise the
 * user's configuration setting under the type's key. LoadForm tries the chosen template first.
 * When that loads nothing, it falls back to a search specific to the document type, driven by run
 * parameters such as "delegacion".
 */
#include "datamodule/form_choice.h"

#include "documents/form_lookups.h"
#include "platform/integer_text.h"
#include "settings/pel_settings.h"

namespace datamodule {
namespace {

std::string Parameter(const documents::RunContext& run, const char* name) { return run.parameters.Value(name); }

// The user's configuration setting "%d %s %s": company, user, key (with an
// empty key the name ends with a blank).
std::string UserSetting(const documents::RunContext& run, int company, const std::string& key) {
  // Example: company 2, user "u1" and key "dispositivos_cargos_impresora" read the setting "2 u1
  // dispositivos_cargos_impresora".
  return run.settings.GetProperty(std::to_string(company) + " " + Parameter(run, "usuario") + " " + key);
}

}  // namespace

void ChooseFormAndPrinter(const documents::RunContext& run, int company, const std::string& label,
                          const std::string& formKey, const std::string& printerKey) {
  run.log("Preparando - Leyendo configuración del usuario " + label);
  run.log("Buscando formulario");
  const std::string form = Parameter(run, "formulario");
  // A non-empty "formulario" parameter always beats the user's setting. The result is kept in the
  // shared run state, which LoadForm reads afterwards.
  run.state.FormOverride = !form.empty() ? form : UserSetting(run, company, formKey);
  // This logs the raw parameter, which may be empty, separately from the value actually chosen.
  run.log("Parámetro Formulario=" + form);
  run.log("Formulario=" + run.state.FormOverride);
  run.log("Buscando impresora");
  const std::string printer = Parameter(run, "impresora");
  run.state.PrinterOverride = !printer.empty() ? printer : UserSetting(run, company, printerKey);
  run.log("Impresora=" + run.state.PrinterOverride);
}

documents::TDocumentoCargado LoadForm(const documents::RunContext& run, int company, int document_type,
                                      report::Report& report) {
  using platform::StrToIntOrZero;
  run.log("Cargando formulario");
  documents::TDocumentoCargado result;
  if (!run.state.FormOverride.empty()) {
    documents::CargaFormulario(run, company, document_type, run.state.FormOverride, report, result);
  }
  // Reached both when there was no override and when loading the override did not set Cargado.
  if (!result.Cargado) {
    switch (document_type) {
      case 3:
        documents::BuscaFormularioPresupuesto(run, company, Parameter(run, "delegacion"), Parameter(run, "tipopresupuesto"), 3,
                                              report, result);
        break;
      case 4:
      case 5:
      case 6:
        documents::BuscaFormularioCompra(run, company, Parameter(run, "delegacion"), Parameter(run, "tipocompra"),
                                         document_type, report, result);
        break;
      case 7:
      case 8:
      case 9:
      case 14: {
        // Only the exact text "1" enables this. Any other value of "<company>
        // clientes_usar_tipos_facturacion_almacen" gives false.
        const bool use_warehouse =
            run.settings.GetProperty(std::to_string(company) + " clientes_usar_tipos_facturacion_almacen") == "1";
        // Types 7, 8, 9 and 14 share this search and pass their own number to it. The "obra"
        // parameter is read as an integer.
        documents::BuscaFormularioFacturacion(run, company, Parameter(run, "delegacion"), Parameter(run, "almacen"),
                                              Parameter(run, "tipofacturacion"), Parameter(run, "cliente"),
                                              StrToIntOrZero(Parameter(run, "obra")), use_warehouse, document_type,
                                              report, result);
        break;
      }
      case 15:
        documents::BuscaFormularioParte(run, company, Parameter(run, "delegacion"),
                                        StrToIntOrZero(Parameter(run, "numeroparte")), report, result);
        break;
      default:
        // For types without their own search, this repeats CargaFormulario with the same
        // FormOverride, so this call is the only lookup those types get.
        documents::CargaFormulario(run, company, document_type, run.state.FormOverride, report, result);
        break;
    }
  }
  // This logs whatever result holds at this point, whether or not a template was loaded.
  run.log("Fin de carga de formulario : Tipo=" + std::to_string(result.Tipo) + " Nombre=" + result.Formulario);
  return result;
}

}  // namespace datamodule
