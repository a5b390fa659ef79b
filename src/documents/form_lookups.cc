/*
 * Each lookup reads one template name from a configuration table and hands it to CargaFormulario,
 * which fills the caller's Resultado. Every lookup first resets Resultado, so a result from an
 * earlier call never survives a lookup that finds nothing. The sales lookup tries the customer's
 * row (or the customer-and-warehouse row) first and falls back to the billing type's row. The
 * sales and purchase lookups swallow any exception; the quotation and work-order lookups let
 * database errors reach the caller. All text values are written into the statements through
 * SqlString.
 */
#include "documents/form_lookups.h"

#include "documents/sql_text.h"

namespace documents {
namespace {

// The DOCUMENTO of the statement's first row; nothing when it has none.
std::optional<std::string> FirstDocument(const RunContext& run, const std::string& sql,
                                         const char* column = "DOCUMENTO") {
  // The query is opened here and owned by this function, so it is released on return.
  std::unique_ptr<db::Query> query = run.Query(sql);
  // No matching row gives nullopt, and the caller then loads nothing.
  if (query->Eof()) return std::nullopt;
  // Every statement aliases its column to DOCUMENTO except the work-order state lookup, which
  // passes "ESTADO".
  return query->FieldByName(column).AsString();
}

// Maps sales document types to the column holding their template name, which has the same name in
// the customer tables and in TiposFacturacion. For example, type 8 reads FORMULARIOALBARANES. Any
// other type gives nullptr, and the lookup stops before sending a statement.
const char* SalesColumn(int type) {
  switch (type) {
    case 7: return "FORMULARIOPEDIDOS";
    case 8: return "FORMULARIOALBARANES";
    case 9: return "FORMULARIOFACTURAS";
    case 14: return "FORMULARIOCARGOS";
    default: return nullptr;
  }
}

// Purchase types 4, 5 and 6 use the same column names as sales types 7, 8 and 9. Any other type
// gives nullptr.
const char* PurchaseColumn(int type) {
  switch (type) {
    case 4: return "FORMULARIOPEDIDOS";
    case 5: return "FORMULARIOALBARANES";
    case 6: return "FORMULARIOFACTURAS";
    default: return nullptr;
  }
}

}  // namespace

void BuscaFormularioFacturacion(const RunContext& run, int Empresa, const std::string& Delegacion,
                                const std::string& Almacen, const std::string& TipoFacturacion,
                                const std::string& Cliente, int Obra, bool UsarAlmacen, int TipoDoc,
                                report::Report& Report, TDocumentoCargado& Resultado) {
  Resultado = TDocumentoCargado{};
  try {
    const char* column = SalesColumn(TipoDoc);
    // An unsupported type leaves Resultado reset and sends no statement at all.
    if (column == nullptr) return;
    const std::string empresa = std::to_string(Empresa);
    // With no customer, the lookup goes straight to the billing type's row.
    if (!Cliente.empty()) {
      // UsarAlmacen picks the per-warehouse table, which adds the ALMACEN filter. Both tables also
      // filter on Obra.
      const std::string sql =
          UsarAlmacen
              ? std::string("SELECT ") + column +
                    " AS DOCUMENTO FROM CLIENTESTIPOSFACTURACIONALMACEN WHERE Empresa = " + empresa +
                    " AND Delegacion = '" + SqlString(Delegacion) + "' AND TipoFacturacion = '" +
                    SqlString(TipoFacturacion) + "' AND ALMACEN='" + SqlString(Almacen) + "' AND CLIENTE='" +
                    SqlString(Cliente) + "' AND OBRA=" + std::to_string(Obra)
              : std::string("SELECT ") + column + " AS DOCUMENTO FROM CLIENTESTIPOSFACTURACION WHERE Empresa = " +
                    empresa + " AND Delegacion = '" + SqlString(Delegacion) + "' AND TipoFacturacion = '" +
                    SqlString(TipoFacturacion) + "' AND CLIENTE='" + SqlString(Cliente) +
                    "' AND OBRA=" + std::to_string(Obra);
      const std::optional<std::string> name = FirstDocument(run, sql);
      // An empty name is treated like a missing row and falls through to the billing type.
      if (name && !name->empty()) {
        CargaFormulario(run, Empresa, TipoDoc, *name, Report, Resultado);
        // Only a template that actually loaded ends the search. A name that fails to load still
        // falls through to the billing type, and that second CargaFormulario call overwrites
        // Resultado.
        if (Resultado.Cargado) return;
      }
    }
    const std::optional<std::string> name = FirstDocument(
        run, std::string("SELECT ") + column + " AS DOCUMENTO FROM TiposFacturacion WHERE Empresa = " + empresa +
                 " AND Delegacion = '" + SqlString(Delegacion) + "' AND TipoFacturacion = '" +
                 SqlString(TipoFacturacion) + "' ");
    if (name) CargaFormulario(run, Empresa, TipoDoc, *name, Report, Resultado);
  } catch (...) {
    // Configuration that cannot be read means no configured template.
  }
}

// There is no try here, so a database error propagates to the caller.
void BuscaFormularioPresupuesto(const RunContext& run, int Empresa, const std::string& Delegacion,
                                const std::string& TipoPresupuesto, int TipoDoc, report::Report& Report,
                                TDocumentoCargado& Resultado) {
  Resultado = TDocumentoCargado{};
  const std::optional<std::string> name = FirstDocument(
      run, "SELECT FORMULARIO AS DOCUMENTO FROM TiposPresupuesto WHERE Empresa = " + std::to_string(Empresa) +
               " AND Delegacion = '" + SqlString(Delegacion) + "' AND TipoPresupuesto = '" +
               SqlString(TipoPresupuesto) + "' ");
  if (name) CargaFormulario(run, Empresa, TipoDoc, *name, Report, Resultado);
}

void BuscaFormularioCompra(const RunContext& run, int Empresa, const std::string& Delegacion,
                           const std::string& TipoCompra, int TipoDoc, report::Report& Report,
                           TDocumentoCargado& Resultado) {
  Resultado = TDocumentoCargado{};
  // Tipo is set after the reset, so a lookup that finds nothing still reports the requested type
  // instead of the reset value.
  Resultado.Tipo = TipoDoc;
  try {
    const char* column = PurchaseColumn(TipoDoc);
    if (column == nullptr) return;
    const std::optional<std::string> name = FirstDocument(
        run, std::string("SELECT ") + column + " AS DOCUMENTO FROM TiposCompra WHERE Empresa = " +
                 std::to_string(Empresa) + " AND Delegacion = '" + SqlString(Delegacion) + "' AND TipoCompra = '" +
                 SqlString(TipoCompra) + "' ");
    if (name) CargaFormulario(run, Empresa, TipoDoc, *name, Report, Resultado);
  } catch (...) {
    // Configuration that cannot be read means no configured template.
  }
}

void BuscaFormularioParte(const RunContext& run, int Empresa, const std::string& Delegacion, int NumeroParte,
                          report::Report& Report, TDocumentoCargado& Resultado) {
  Resultado = TDocumentoCargado{};
  // The work order's state is read first, and that state then selects the template.
  const std::optional<std::string> state = FirstDocument(
      run, "SELECT ESTADO FROM PARTESTRABAJOS WHERE Empresa = " + std::to_string(Empresa) + " AND Delegacion = '" +
               SqlString(Delegacion) + "' AND NUMEROPARTE=" + std::to_string(NumeroParte) + " ",
      "ESTADO");
  // A missing work order leaves Resultado reset.
  if (state) BuscaFormularioEstado(run, Empresa, Delegacion, *state, Report, Resultado);
}

void BuscaFormularioEstado(const RunContext& run, int Empresa, const std::string& Delegacion,
                           const std::string& Estado, report::Report& Report, TDocumentoCargado& Resultado) {
  Resultado = TDocumentoCargado{};
  const std::optional<std::string> name = FirstDocument(
      run, "SELECT FORMULARIOIMPRESION AS DOCUMENTO FROM PartesEstados WHERE Empresa = " + std::to_string(Empresa) +
               " AND Delegacion = '" + SqlString(Delegacion) + "' AND Estado = '" + SqlString(Estado) + "' ");
  // The template is always loaded as document type 15, whatever the work order is.
  if (name) CargaFormulario(run, Empresa, 15, *name, Report, Resultado);
}

}  // namespace documents
