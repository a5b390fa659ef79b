#pragma once

// The output routines of the business documents: one per document, each
// producing the document whose template the print job has loaded into
// `Report`, from the datasets of its type's report metadata. `Empresa` is
// the company; `Formato` is "pdf" or "jpg" for the export filters, any
// other text prints. Header datasets are those whose query name contains
// "Cabecera"; their statements take the document's key values as the
// parameters named after them (EMPRESA from Empresa), after the copies
// condition "COP.COPIA <= 1" (rentals: "<= 2") has been rewritten where
// the document controls its copies. A parameter a header statement lacks
// raises the database layer's error; nothing is caught or logged, except
// the labels' tried parameters and their traceability statement.

#include <string>

#include "documents/document_output.h"
#include "report/report.h"

namespace documents {

// Quotation (type 3). Copies from the template (Report.Tag).
void ImprimePresupuesto(const DocumentOutput& out, int Empresa, const std::string& Delegacion,
                        const std::string& TipoPresupuesto, int Presupuesto, int NroVersion,
                        report::Report& Report, const std::string& Formato);
// Purchase order (type 4). Copies from the template.
void ImprimePedidoCompra(const DocumentOutput& out, int Empresa, const std::string& Delegacion,
                         const std::string& TipoCompra, int Pedido, report::Report& Report,
                         const std::string& Formato);
// Purchase delivery note (type 5).
void ImprimeAlbaranCompra(const DocumentOutput& out, int Empresa, const std::string& Delegacion,
                          const std::string& TipoCompra, const std::string& Proveedor, int Albaran,
                          report::Report& Report, const std::string& Formato);
// Purchase invoice (type 6).
void ImprimeFacturaCompra(const DocumentOutput& out, int Empresa, const std::string& Delegacion,
                          const std::string& TipoCompra, const std::string& Proveedor, int NumeroFactura,
                          report::Report& Report, const std::string& Formato);
// Sales order (type 7). Copies from the template.
void ImprimePedidoVenta(const DocumentOutput& out, int Empresa, const std::string& Delegacion,
                        const std::string& TipoFacturacion, int Pedido, report::Report& Report,
                        const std::string& Formato);
// Sales delivery note (type 8), named "Alb<Albaran>_<TipoFacturacion>".
// Copies: the customer's own number (C.Copiasalbaran) when the company's
// setting "<Empresa> albaranventa_imprimir_copias" is "1" or Copias is not
// 0; Copias itself when it is not 0.
void ImprimeAlbaranVenta(const DocumentOutput& out, int Empresa, const std::string& Delegacion,
                         const std::string& TipoFacturacion, int Albaran, report::Report& Report,
                         const std::string& Formato, int Copias);
// Sales invoice (type 9), named "Fra<NumeroFactura>_<TipoFacturacion>";
// copies as the delivery note, with "<Empresa> facturasventa_imprimir_copias"
// and C.Copiasfactura.
void ImprimeFacturaVenta(const DocumentOutput& out, int Empresa, const std::string& Delegacion,
                         const std::string& TipoFacturacion, int NumeroFactura, report::Report& Report,
                         const std::string& Formato, int Copias);
// Article labels (type 11), named "Etiqueta_<Articulo>_<Lote>". Touches
// the "Individual" and "Trazabilidad" datasets, not the headers: see the
// definition for which parameters are required and which are tried.
void ImprimeEtiquetas(const DocumentOutput& out, int Empresa, const std::string& Usuario,
                      const std::string& Articulo, const std::string& Lote, const std::string& Descripcion,
                      int Copias, int Tarifa, report::Report& Report, const std::string& Formato);
// Stock entry (12) or exit (13) movement: the metadata of type `TipoDoc`.
void ImprimeMovimiento(const DocumentOutput& out, int Empresa, const std::string& Delegacion, int Registro,
                       int TipoDoc, report::Report& Report, const std::string& Formato);
// Charge note (type 14).
void ImprimeCargo(const DocumentOutput& out, int Empresa, const std::string& Delegacion,
                  const std::string& TipoFacturacion, int Cargo, report::Report& Report,
                  const std::string& Formato);
// Work report (type 15). Copias is not used.
void ImprimeParteTrabajo(const DocumentOutput& out, int Empresa, const std::string& Delegacion, int NumeroParte,
                         report::Report& Report, const std::string& Formato, int Copias);
// Warehouse order (type 39), named "Ped<Pedido>". Copias is not used.
void ImprimePedidoAlmacen(const DocumentOutput& out, int Empresa, int Pedido, report::Report& Report,
                          const std::string& Formato, int Copias);
// Warehouse order to a supplier (type 43), named "Ped<Pedido>".
void ImprimePedidoAlmacenProveedor(const DocumentOutput& out, int Empresa, int Pedido, report::Report& Report,
                                   const std::string& Formato, int Copias);
// Shortage order (type 44), named "Ped<Numero>".
void ImprimePedidoFaltas(const DocumentOutput& out, int Empresa, const std::string& Delegacion, int Numero,
                         report::Report& Report, const std::string& Formato, int Copias);
// Case certificate (type 786), named "Certificado_<Maletin>_<NroVersion>".
void ImprimeCertificado(const DocumentOutput& out, int Empresa, const std::string& Maletin, int NroVersion,
                        report::Report& Report, const std::string& Formato, int Copias);
// Shortage list by section (type 1919), named "Falta_<Pedido>": EMPRESA
// and PEDIDO on the "Cabecera" and "Detalle" datasets, SECCION on the one
// named exactly "Detalle".
void ImprimeFaltas(const DocumentOutput& out, int Empresa, int Pedido, const std::string& Seccion,
                   report::Report& Report, const std::string& Formato, int Copias);
// Rental reservation (type 9501), named "Reserva<Reserva>". Copies: Copias
// in place of the default two when it is not 0.
void ImprimeReserva(const DocumentOutput& out, int Empresa, int Reserva, report::Report& Report,
                    const std::string& Formato, int Copias);
// Rental contract (type 9502), named "Contrato<Contrato>"; copies as 9501.
void ImprimeContrato(const DocumentOutput& out, int Empresa, int Contrato, report::Report& Report,
                     const std::string& Formato, int Copias);
// Rental invoice (type 9503), named "Factura<Factura>_<Serie>"; copies as
// 9501.
void ImprimeFacturaAlquiler(const DocumentOutput& out, int Empresa, int Factura, const std::string& Serie,
                            report::Report& Report, const std::string& Formato, int Copias);
// Vehicle labels (type 9504), named "Etiqueta_<VehiculoDesde>_<VehiculoHasta>".
void ImprimeEtiquetasVehiculo(const DocumentOutput& out, int Empresa, const std::string& VehiculoDesde,
                              const std::string& VehiculoHasta, report::Report& Report,
                              const std::string& Formato, int Copias);
// Offer (type 12501), named "COferta_<Oferta>".
void ImprimeOferta(const DocumentOutput& out, int Empresa, int Oferta, report::Report& Report,
                   const std::string& Formato, int Copias);
// Work orders (type 12502), named "aOrdenTrabajo_<OrdenTrabajo>".
void ImprimeOrdenTrabajo(const DocumentOutput& out, int Empresa, int OrdenTrabajo, report::Report& Report,
                         const std::string& Formato, int Copias);

}  // namespace documents
