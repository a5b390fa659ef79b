#pragma once

// Template loading: a template read from SistemaCFGDocumentos by document
// type and name into the report component, with its dot-matrix mode, its
// number of copies, the user's printer and the "Emitido por" text.

#include <optional>
#include <string>

#include "documents/run_context.h"
#include "report/report.h"

namespace documents {

// The outcome of loading a template: whether it loaded, its document type
// and its name.
struct TDocumentoCargado {
  bool Cargado = false;
  int Tipo = -1;
  std::string Formulario;
};

// Loads the template `Nombre` of document type `TipoDoc` into `Report` and
// reports the outcome in `Resultado`. Errors after the statement is built
// are logged and recorded in ResultCode, never raised.
void CargaFormulario(const RunContext& run, int Empresa, int TipoDoc, const std::string& Nombre,
                     report::Report& Report, TDocumentoCargado& Resultado);

// Makes the first printer whose name contains `wanted` (ASCII letters
// compared without case) the current printer and returns its name; with no
// match, the current printer's name (empty when there is none).
std::string AsignaImpresora(const RunContext& run, const std::string& wanted);

// Sets the text of the memo `name` of `Report`; anything else does nothing.
void AsignaTextoMemo(report::Report& Report, const std::string& name, const std::string& text);

// The printer initialisation string of a dot-matrix template by its
// DOTMATRIX code: one for codes 1 to 6, none for any other value (the
// template's own string stays).
std::optional<std::string> DotMatrixInitString(int dotmatrix);

}  // namespace documents
