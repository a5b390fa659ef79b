/*
 * Loads a report template row, chosen by document type and name, into a report::Report, joined
 * with the logged user's printer assignment for the company. CargaFormulario builds the statement
 * from SqlString-quoted values and reads the Disenyo blob as raw bytes. It hands those bytes to
 * LoadFromBytes together with the parent-template resolver for the type, then copies the row's
 * DOTMATRIX, COPIAS, printer and direct-print settings onto the report. AsignaImpresora picks the
 * printer, AsignaTextoMemo sets the issuer memo, and DotMatrixInitString supplies the dot-matrix
 * string. Every failure after the blank-name check is logged and ends in ResultCode 1 rather than
 * propagating.
 */
#include "documents/template_loading.h"

#include <exception>

#include "documents/sql_text.h"
#include "documents/template_parents.h"
#include "platform/text_case.h"
#include "settings/pel_settings.h"

namespace documents {
namespace {

// Any byte at or below 32, meaning space and control characters, counts as blank, so " \t " is
// blank. Bytes are read unsigned, so UTF-8 bytes above 127 count as content.
bool IsBlank(const std::string& name) {
  for (unsigned char c : name) {
    if (c > 32) return false;
  }
  return true;
}

// The log line of an exception that carries no message of its own.
constexpr char kUnknownError[] = "Error desconocido";

}  // namespace

void CargaFormulario(const RunContext& run, int Empresa, int TipoDoc, const std::string& Nombre,
                     report::Report& Report, TDocumentoCargado& Resultado) {
  run.log("Cargando formulario : Tipo=" + std::to_string(TipoDoc) + " Nombre=" + Nombre);
  // Reset before the blank check, so none of the caller's earlier values survive, not even on the
  // early return.
  Resultado = TDocumentoCargado{};
  // A blank name runs no statement and leaves ResultCode untouched.
  if (IsBlank(Nombre)) return;
  try {
    const std::string user = run.settings.GetProperty("logged user");
    const std::string sql =
        "SELECT FIRST 1 t1.*, t2.impresora, t2.impresiondirecta FROM SistemaCFGDocumentos T1 LEFT JOIN "
        "sistemausuariosimpresoras T2 ON (t2.usuario = '" +
        SqlString(user) + "' AND t2.tipodoc = t1.tipodoc AND t2.nombredoc = t1.nombre AND T2.EMPRESA = " +
        std::to_string(Empresa) + ") WHERE t1.TipoDoc = " + std::to_string(TipoDoc) + " AND t1.Nombre = '" +
        SqlString(Nombre) + "'";
    run.log("Ejecutando query : " + sql);
    // A query of its own on the connection; freed on every path.
    db::Query query(run.connection);
    query.SetSql(sql);
    run.log("Abriendo query.");
    query.Open();
    run.log("Query abierto.");
    // With no row, ResultCode becomes 1, Resultado stays at its defaults and the report is not
    // touched.
    if (query.Eof()) {
      run.log("No se ha podido leer el modelo del documento");
      run.state.ResultCode = 1;
      return;
    }
    run.log("Cargando formulario en memoria.");
    run.log("Cargando formulario en memoria.");
    // The blob's bytes, untouched: a template is never transliterated.
    const std::string stream = query.FieldByName("Disenyo").AsBytes();
    run.log("Formulario en memoria.");
    run.log("Cargando stream.");
    // If LoadFromBytes throws (an empty, unreadable or cut blob, or a parent the resolver cannot
    // supply), control goes to the catch below and Cargado stays false.
    Report.LoadFromBytes(stream, ParentTemplatesFor(run, TipoDoc));
    run.log("Stream cargado.");
    // Any positive DOTMATRIX turns dot-matrix mode on; the tests show a NULL giving false. A code
    // above 6 keeps the mode on but returns no string, so the template's own init string stays.
    Report.DotMatrixReport() = query.FieldByName("DOTMATRIX").AsInteger() > 0;
    // COPIAS goes into Tag, not into the print settings' copies: the tests see copies 1 with
    // COPIAS 3.
    Report.Tag() = static_cast<int>(query.FieldByName("COPIAS").AsInteger());
    if (Report.DotMatrixReport()) {
      if (std::optional<std::string> init = DotMatrixInitString(static_cast<int>(query.FieldByName("DOTMATRIX").AsInteger()))) {
        Report.Options().init_string = *init;
      }
    }
    run.log("Asignando impresora al formulario.");
    // A run-wide PrinterOverride replaces the user's assigned printer. Either one is a name
    // fragment that AsignaImpresora matches.
    const std::string printer = AsignaImpresora(
        run, !run.state.PrinterOverride.empty() ? run.state.PrinterOverride
                                                  : query.FieldByName("Impresora").AsString());
    // An empty result leaves the template's own printer setting.
    if (!printer.empty()) Report.PrintSettings().printer = printer;
    run.log("configurnado opciones de impresión");
    // ImpresionDirecta 0 shows the print dialog. With no user row the LEFT JOIN yields NULL, and
    // the tests then see the dialog shown.
    Report.PrintSettings().show_dialog = query.FieldByName("ImpresionDirecta").AsInteger() == 0;
    AsignaTextoMemo(Report, "edEmitidopor", "Emitido por: " + run.settings.GetProperty("logged user"));
    // Resultado is filled only after every step above has succeeded.
    Resultado.Cargado = true;
    Resultado.Tipo = TipoDoc;
    Resultado.Formulario = Nombre;
    query.Close();
    run.log("Formulario cargado correctamente.");
  } catch (const std::exception& e) {
    run.log(e.what());
    run.state.ResultCode = 1;
  } catch (...) {
    run.log(kUnknownError);
    run.state.ResultCode = 1;
  }
}

// Starts from the current printer's name, where index -1 means none, and returns it when `wanted`
// is empty or nothing matches. Example: with {"Microsoft Print to PDF", "HP LaserJet 4"}, index 0
// and "hp", the needle HP is found in the second name, so that printer becomes current and is
// returned.
std::string AsignaImpresora(const RunContext& run, const std::string& wanted) {
  run.log("Asignando impresora al documento");
  std::string result;
  try {
    const int index = run.printers.PrinterIndex();
    if (index != -1) result = run.printers.Printers().at(index);
  } catch (const std::exception& e) {
    run.log(e.what());
  }
  if (wanted.empty()) return result;
  try {
    // AsciiUpper changes only ASCII letters, so ñ never matches Ñ.
    const std::string needle = platform::AsciiUpper(wanted);
    const std::vector<std::string> printers = run.printers.Printers();
    for (size_t i = 0; i < printers.size(); ++i) {
      if (platform::AsciiUpper(printers[i]).find(needle) == std::string::npos) continue;
      result = printers[i];
      try {
        run.printers.SetPrinterIndex(static_cast<int>(i));
      } catch (...) {
        // The printer stays named for the report even if it cannot be made current.
      }
      run.log("Impresora asignada al documento : " + result);
      break;
    }
  } catch (const std::exception& e) {
    run.log(e.what());
  }
  return result;
}

void AsignaTextoMemo(report::Report& Report, const std::string& name, const std::string& text) {
  try {
    Report.SetMemoText(name, text);
  } catch (...) {
    // A missing or different object changes nothing and is not logged.
  }
}

std::optional<std::string> DotMatrixInitString(int dotmatrix) {
  switch (dotmatrix) {
    case 1: return std::string("\x1b@\x1bP");
    case 2: return std::string("\x1b@\x1bP\x1bp000");
    case 3: return std::string("\x1b@\x1bP\x1bp\nd");
    case 4: return std::string("\x1b@\x1bP\x1bm");
    case 5: return std::string("\x1b@\x1bP\x1bp000\x1bm");
    case 6: return std::string("\x1b@\x1bP\x1bp\nd\x1bm");
    default: return std::nullopt;
  }
}
}  // namespace documents
