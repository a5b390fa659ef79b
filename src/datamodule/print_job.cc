// TDM1::Print, the print job: the one call the main run makes.

#include <filesystem>
#include <string>
#include <system_error>

#include "datamodule/data_module.h"
#include "datamodule/document_types.h"
#include "datamodule/form_choice.h"
#include "datamodule/output_file_name.h"
#include "documents/business_output.h"
#include "documents/sql_text.h"
#include "documents/statistics_output.h"
#include "platform/integer_text.h"
#include "platform/printers.h"
#include "platform/text_case.h"
#include "registry/pel_registry.h"
#include "settings/pel_settings.h"

namespace datamodule {
namespace {

// Drops every double quote wherever it stands, not only at the ends.
std::string WithoutDoubleQuotes(std::string value) {
  std::erase(value, '"');
  return value;
}

// Creates the folder of `file_name` with its parents; a failure is left to
// the export that writes the file.
void CreateFolderOf(const std::string& file_name) {
  // A bare name such as "x.pdf" has an empty parent, so nothing is created.
  const std::filesystem::path folder = std::filesystem::path(file_name).parent_path();
  if (folder.empty()) return;
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
}

}  // namespace

// Any casing of "jpg" ("JPG", "Jpg") selects jpg. Any other value, the empty one included, gives
// pdf.
std::string TDM1::OutputFormat() const {
  return platform::AsciiLower(parameters_.Value("formato")) == "jpg" ? "jpg" : "pdf";
}

// Only the exact text "1" asks for printing; "true" or " 1" do not.
bool TDM1::PrintRequested() const { return parameters_.Value("imprimir") == "1"; }

// Works in a fixed order: correct the user name, set the output folder, pick the format and name
// the export file, log the type and printers, then choose and load the template and dispatch by
// type. An unknown type returns without touching ResultCode; a failed load sets it to 1.
void TDM1::Print(TPelRegistry& registry, TPelSettings& settings) {
  const documents::RunContext run = RunContext(registry, settings);
  platform::PrinterList& printers = run.printers;
  // The bundle every Imprime routine receives. PrintSetup is wrapped in a lambda, so it runs only
  // when a routine calls it.
  const documents::DocumentOutput out{run, Components, PDFExport, JPEGExport, [this] { return PrintSetup(); },
                                      Preview.deliver};
  auto text = [this](const char* name) { return parameters_.Value(name); };
  // A value that is not a number is taken as 0.
  auto integer = [this](const char* name) { return platform::StrToIntOrZero(parameters_.Value(name)); };

  const int company = integer("empresa");

  {
    // Looks the user up without regard to case and, when a row is found, replaces the parameter
    // with the stored spelling. For example, "ana" becomes "ANA" if the table holds ANA. The value
    // is passed through SqlString before going into the query text.
    const std::unique_ptr<db::Query> users =
        Query("SELECT * FROM SISTEMAUSUARIOS WHERE upper(USUARIO) = '" +
              documents::SqlString(platform::AsciiUpper(parameters_.Value("usuario"))) + "'");
    if (!users->Eof()) parameters_.SetValue("usuario", users->FieldByName("USUARIO").AsString());
  }
  // Set after the correction, so later readers of "logged user" get the stored spelling.
  settings.SetProperty("logged user", parameters_.Value("usuario"));

  const std::string outdir = parameters_.Value("outdir");
  // Appends the missing slash so OutputFilePath can join the parts directly: "/datos/salida"
  // becomes "/datos/salida/". An empty parameter leaves OutDir as it was.
  if (!outdir.empty()) OutDir = outdir.back() == '/' ? outdir : outdir + "/";
  // Cleared before any early return, so a run that stops early keeps no loaded template from
  // before.
  FormularioActual.Cargado = false;

  // The output routines print for any format but "pdf" and "jpg".
  const bool printing = PrintRequested();
  // With imprimir=1 the format is "imprimir" even if formato says jpg, and neither export file is
  // named below.
  const std::string format = printing ? "imprimir" : OutputFormat();
  // The export's file: OutDir and parameter "filename", or `default_name`.
  auto name_export_file = [&](std::string& export_file_name, const char* default_name) {
    // A name that leaves the folder throws OutputFileNameError. Nothing here catches it, so Print
    // ends before any further logging.
    export_file_name = OutputFilePath(OutDir, parameters_.Value("filename"), default_name);
    CreateFolderOf(export_file_name);
  };
  if (format == "pdf") {
    name_export_file(PDFExport.FileName, "comprobante.pdf");
  } else if (format == "jpg") {
    name_export_file(JPEGExport.FileName, "comprobante.jpg");
  }

  Log("Comprobando tipo de documento");
  const int type = DocumentType();
  Log("Tipo de documento " + parameters_.Value("tipodoc") + " = " + std::to_string(type));

  if (!printers.SchedulerProblem().empty()) Log(printers.SchedulerProblem());
  Log("Cantidad de impresoras detectadas : " + std::to_string(printers.Printers().size()));
  for (size_t i = 0; i < printers.Printers().size(); ++i) {
    Log("Impresora Nº" + std::to_string(i + 1) + ": " + printers.Printers()[i]);
  }
  try {
    // Selects the first detected printer. With none, the index is not changed and is logged only
    // when it is not negative. A throw while selecting is logged in place of the printer's name.
    if (!printers.Printers().empty()) printers.SetPrinterIndex(0);
    if (printers.PrinterIndex() >= 0) Log("Impresora actual : " + printers.Printers()[printers.PrinterIndex()]);
  } catch (const std::exception& e) {
    Log(std::string("Impresora actual : ") + e.what());
  }

  // An unknown type ends the run after one log line, leaving ResultCode untouched.
  const PrintableDocumentType* entry = FindPrintableDocumentType(type);
  if (entry == nullptr) {
    Log("El tipo de documento no corresponde con ninguno de los admitidos.");
    return;
  }

  // The shortage list passes the formulario parameter as the form key and no printer key, and goes
  // on to export even when no template loaded.
  if (type == 1919) {
    ChooseFormAndPrinter(run, company, entry->label, parameters_.Value("formulario"), "");
    FormularioActual = LoadForm(run, company, type, Report);
    if (Preview.form_loaded) Preview.form_loaded(Report, FormularioActual);
    // The shortage list is exported even without a template, as a blank
    // page; that document is no success.
    if (!FormularioActual.Cargado) state_.ResultCode = 1;
    // The shortage list is a PDF unless the run prints; a run that asked
    // for JPEG gets it under the file name the run gives.
    if (format == "jpg") name_export_file(PDFExport.FileName, "comprobante.pdf");
    // The format is "imprimir" when printing and otherwise always "pdf". The last argument is 0,
    // not the copias parameter.
    documents::ImprimeFaltas(out, company, integer("pedido"), text("seccion"), Report, printing ? format : "pdf", 0);
    return;
  }

  // Every other type takes its label and setting keys from its table entry.
  ChooseFormAndPrinter(run, company, entry->label, entry->form_key, entry->printer_key);
  FormularioActual = LoadForm(run, company, type, Report);
  // The preview hook, when set, sees the outcome before the load is checked.
  if (Preview.form_loaded) Preview.form_loaded(Report, FormularioActual);
  if (type == 11) {
    Log("Comprobando tarifa");
    // An empty tarifa falls back to the setting "<company> tarifaventa", for example "1
    // tarifaventa". This happens even when the load failed, before the check below returns.
    if (parameters_.Value("tarifa").empty()) {
      parameters_.SetValue("tarifa", settings.GetProperty(std::to_string(company) + " tarifaventa"));
    }
  }
  if (!FormularioActual.Cargado) {
    Log("No se pudo cargar el documento");
    state_.ResultCode = 1;
    return;
  }

  Log("Imprimiendo");
  // Read once. Some of the routines below take it and others do not.
  const int copies = integer("copias");
  // A type that is in the table but has no case here finishes after "Imprimiendo" with nothing
  // printed.
  switch (type) {
    case 3:
      documents::ImprimePresupuesto(out, company, text("delegacion"), text("tipopresupuesto"), integer("presupuesto"),
                                    integer("nroversion"), Report, format);
      break;
    case 4:
      documents::ImprimePedidoCompra(out, company, text("delegacion"), text("tipocompra"), integer("pedido"), Report,
                                     format);
      break;
    case 5:
      documents::ImprimeAlbaranCompra(out, company, text("delegacion"), text("tipocompra"), text("proveedor"),
                                      integer("albaran"), Report, format);
      break;
    case 6:
      documents::ImprimeFacturaCompra(out, company, text("delegacion"), text("tipocompra"), text("proveedor"),
                                      integer("numerofactura"), Report, format);
      break;
    case 7:
      documents::ImprimePedidoVenta(out, company, text("delegacion"), text("tipofacturacion"), integer("pedido"),
                                    Report, format);
      break;
    case 8:
      documents::ImprimeAlbaranVenta(out, company, text("delegacion"), text("tipofacturacion"), integer("albaran"),
                                     Report, format, copies);
      break;
    case 9:
      documents::ImprimeFacturaVenta(out, company, text("delegacion"), text("tipofacturacion"),
                                     integer("numerofactura"), Report, format, copies);
      break;
    case 11:
      documents::ImprimeEtiquetas(out, company, text("usuario"), text("articulo"), text("lote"), text("descripcion"),
                                  copies, integer("tarifa"), Report, format);
      break;
    case 12:
    case 13:
      // Types 12 and 13 share one routine, which is given the type.
      documents::ImprimeMovimiento(out, company, text("delegacion"), integer("registro"), type, Report, format);
      break;
    case 14:
      documents::ImprimeCargo(out, company, text("delegacion"), text("tipofacturacion"), integer("cargo"), Report,
                              format);
      break;
    case 15:
      documents::ImprimeParteTrabajo(out, company, text("delegacion"), integer("numeroparte"), Report, format,
                                     copies);
      break;
    case 39:
      documents::ImprimePedidoAlmacen(out, company, integer("pedido"), Report, format, copies);
      break;
    case 43:
      documents::ImprimePedidoAlmacenProveedor(out, company, integer("pedido"), Report, format, copies);
      break;
    case 44:
      documents::ImprimePedidoFaltas(out, company, text("delegacion"), integer("numero"), Report, format, copies);
      break;
    case 786:
      documents::ImprimeCertificado(out, company, text("maletin"), integer("nroversion"), Report, format, copies);
      break;
    case 5981:
    case 5982:
    case 5984:
    case 5985:
    case 5986:
    case 5987:
    case 5988:
    case 5989:
      // The eight store-statistics types share one routine and pass their own type. 5983, which
      // falls inside that range, goes to the month comparison instead.
      documents::ImprimeEstadisticaTiendas(out, type, company, text("TIENDAS"), text("SECCIONES"), text("MESES"),
                                           Report, format, copies);
      break;
    case 5983:
      documents::ImprimeComparativaMeses(out, company, text("TIENDAS"), text("SECCIONES"), integer("MES1"),
                                         integer("MES2"), Report, format, copies);
      break;
    case 5990:
    case 5991:
      documents::ImprimeEstadisticaSemanal(out, type, company, integer("EMP1"), integer("SEMANA1"), integer("SEMANA2"),
                                           integer("ACTUAL"), integer("ANTERIOR"), text("TIENDAS"), Report, format,
                                           copies);
      break;
    case 9501:
      documents::ImprimeReserva(out, company, integer("reserva"), Report, format, copies);
      break;
    case 9502:
      documents::ImprimeContrato(out, company, integer("contrato"), Report, format, copies);
      break;
    case 9503:
      documents::ImprimeFacturaAlquiler(out, company, integer("factura"), text("serie"), Report, format, copies);
      break;
    case 9504:
      documents::ImprimeEtiquetasVehiculo(out, company, WithoutDoubleQuotes(text("vehiculodesde")),
                                          WithoutDoubleQuotes(text("vehiculohasta")), Report, format, copies);
      break;
    case 12501:
      documents::ImprimeOferta(out, company, integer("OFERTA"), Report, format, copies);
      break;
    case 12502:
      documents::ImprimeOrdenTrabajo(out, company, integer("ORDENTRABAJO"), Report, format, copies);
      break;
  }
}

}  // namespace datamodule
