#include "datamodule/form_choice.h"

#include "documents/form_lookups.h"
#include "platform/integer_text.h"
#include "platform/run_objects.h"
#include "settings/pel_settings.h"

namespace datamodule {
namespace {

std::string Parameter(const char* name) {
  return PelHelpers::Parameters ? PelHelpers::Parameters->Value(name) : std::string();
}

// The user's configuration setting "%d %s %s": company, user, key (with an
// empty key the name ends with a blank).
std::string UserSetting(const documents::RunContext& run, int company, const std::string& key) {
  return run.settings.GetProperty(std::to_string(company) + " " + Parameter("usuario") + " " + key);
}

}  // namespace

void ChooseFormAndPrinter(const documents::RunContext& run, int company, const std::string& label,
                          const std::string& formKey, const std::string& printerKey) {
  run.log("Preparando - Leyendo configuración del usuario " + label);
  run.log("Buscando formulario");
  const std::string form = Parameter("formulario");
  PelHelpers::FormOverride = !form.empty() ? form : UserSetting(run, company, formKey);
  run.log("Parámetro Formulario=" + form);
  run.log("Formulario=" + PelHelpers::FormOverride);
  run.log("Buscando impresora");
  const std::string printer = Parameter("impresora");
  PelHelpers::PrinterOverride = !printer.empty() ? printer : UserSetting(run, company, printerKey);
  run.log("Impresora=" + PelHelpers::PrinterOverride);
}

documents::TDocumentoCargado LoadForm(const documents::RunContext& run, int company, int document_type,
                                      report::Report& report) {
  using platform::StrToIntOrZero;
  run.log("Cargando formulario");
  documents::TDocumentoCargado result;
  if (!PelHelpers::FormOverride.empty()) {
    documents::CargaFormulario(run, company, document_type, PelHelpers::FormOverride, report, result);
  }
  if (!result.Cargado) {
    switch (document_type) {
      case 3:
        documents::BuscaFormularioPresupuesto(run, company, Parameter("delegacion"), Parameter("tipopresupuesto"), 3,
                                              report, result);
        break;
      case 4:
      case 5:
      case 6:
        documents::BuscaFormularioCompra(run, company, Parameter("delegacion"), Parameter("tipocompra"),
                                         document_type, report, result);
        break;
      case 7:
      case 8:
      case 9:
      case 14: {
        const bool use_warehouse =
            run.settings.GetProperty(std::to_string(company) + " clientes_usar_tipos_facturacion_almacen") == "1";
        documents::BuscaFormularioFacturacion(run, company, Parameter("delegacion"), Parameter("almacen"),
                                              Parameter("tipofacturacion"), Parameter("cliente"),
                                              StrToIntOrZero(Parameter("obra")), use_warehouse, document_type,
                                              report, result);
        break;
      }
      case 15:
        documents::BuscaFormularioParte(run, company, Parameter("delegacion"),
                                        StrToIntOrZero(Parameter("numeroparte")), report, result);
        break;
      default:
        documents::CargaFormulario(run, company, document_type, PelHelpers::FormOverride, report, result);
        break;
    }
  }
  run.log("Fin de carga de formulario : Tipo=" + std::to_string(result.Tipo) + " Nombre=" + result.Formulario);
  return result;
}

}  // namespace datamodule
