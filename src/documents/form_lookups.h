#pragma once

// The template names the suite's configuration attaches to a customer and
// billing type, a quotation type, a purchase type or a work order's state,
// loaded through CargaFormulario. The outcome is the record passed in.

#include <string>

#include "documents/run_context.h"
#include "documents/template_loading.h"
#include "report/report.h"

namespace documents {

// Per customer (and warehouse when UsarAlmacen), then per billing type, for
// types 7, 8, 9 and 14. Database errors are dropped silently.
void BuscaFormularioFacturacion(const RunContext& run, int Empresa, const std::string& Delegacion,
                                const std::string& Almacen, const std::string& TipoFacturacion,
                                const std::string& Cliente, int Obra, bool UsarAlmacen, int TipoDoc,
                                report::Report& Report, TDocumentoCargado& Resultado);

// Per quotation type. Database errors are raised.
void BuscaFormularioPresupuesto(const RunContext& run, int Empresa, const std::string& Delegacion,
                                const std::string& TipoPresupuesto, int TipoDoc, report::Report& Report,
                                TDocumentoCargado& Resultado);

// Per purchase type, for types 4, 5 and 6. Database errors are dropped
// silently; a lookup that finds nothing reports its own type, not loaded.
void BuscaFormularioCompra(const RunContext& run, int Empresa, const std::string& Delegacion,
                           const std::string& TipoCompra, int TipoDoc, report::Report& Report,
                           TDocumentoCargado& Resultado);

// Per the state of the work order. Database errors are raised.
void BuscaFormularioParte(const RunContext& run, int Empresa, const std::string& Delegacion, int NumeroParte,
                          report::Report& Report, TDocumentoCargado& Resultado);

// Per work-order state, as document type 15. Database errors are raised.
void BuscaFormularioEstado(const RunContext& run, int Empresa, const std::string& Delegacion,
                           const std::string& Estado, report::Report& Report, TDocumentoCargado& Resultado);

}  // namespace documents
