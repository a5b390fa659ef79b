/*
 * Keeps the document-type catalogue in two function-local static tables and provides the lookups
 * over them. PrintableDocumentTypes holds the types the print job produces, each with its log
 * label, the configuration keys of its template and printer, and its key parameters.
 * UnsupportedDocumentTypes holds names that only have a number. DocumentTypeFromName searches the
 * printable table first and then the other, comparing names after platform::AsciiLower.
 * FindPrintableDocumentType searches only the printable table, by number. Both tables are built on
 * first use, and results point into them for the rest of the program.
 */
#include "datamodule/document_types.h"

#include "platform/text_case.h"

namespace datamodule {

// Each initializer follows the struct's field order: number, name, label, form_key, printer_key,
// then key_parameters, where the bool marks an integer parameter. For example, type 8 reads
// "delegacion" and "tipofacturacion" as text and "albaran" as an integer. Entries are listed in
// ascending number, as the header promises, and a number must not repeat in either table.
const std::vector<PrintableDocumentType>& PrintableDocumentTypes() {
  // A function-local static is initialised once, on the first call, and that initialisation is
  // thread-safe in C++11 and later. The vector therefore lives until exit, which is what lets
  // FindPrintableDocumentType hand out plain pointers into it. Labels are not unique: the eleven
  // types 5981 to 5991 all share "Estadisticas ternasol". Identify a type by its number or name,
  // never by its label.
  static const std::vector<PrintableDocumentType> types = {
      {3, "ctPresupuesto", "presupuesto", "dispositivos_presupuestos_formulario",
       "dispositivos_presupuestos_impresora",
       {{"delegacion", false}, {"tipopresupuesto", false}, {"presupuesto", true}, {"nroversion", true}}},
      {4, "ctPedidoCompra", "pedido de compra", "dispositivos_pedidoscompra_formulario",
       "dispositivos_pedidoscompra_impresora",
       {{"delegacion", false}, {"tipocompra", false}, {"pedido", true}}},
      {5, "ctAlbaranCompra", "albarán de compra", "dispositivos_albaranescompra_formulario",
       "dispositivos_albaranescompra_impresora",
       {{"delegacion", false}, {"tipocompra", false}, {"proveedor", false}, {"albaran", true}}},
      {6, "ctFacturaCompra", "factura de compra", "dispositivos_facturascompra_formulario",
       "dispositivos_facturascompra_impresora",
       {{"delegacion", false}, {"tipocompra", false}, {"proveedor", false}, {"numerofactura", true}}},
      {7, "ctPedidoVenta", "pedido de venta", "dispositivos_pedidosventa_formulario",
       "dispositivos_pedidosventa_impresora",
       {{"delegacion", false}, {"tipofacturacion", false}, {"pedido", true}}},
      {8, "ctAlbaranVenta", "albarán de venta", "dispositivos_albaranesventa_formulario",
       "dispositivos_albaranesventa_impresora",
       {{"delegacion", false}, {"tipofacturacion", false}, {"albaran", true}}},
      {9, "ctFacturaVenta", "factura de venta", "dispositivos_facturasventa_formulario",
       "dispositivos_facturasventa_impresora",
       {{"delegacion", false}, {"tipofacturacion", false}, {"numerofactura", true}}},
      {11, "ctEtiqueta", "etiquetas", "dispositivos_recepcion_formularioetiqueta",
       "dispositivos_recepcion_impresoraetiqueta",
       {{"usuario", false}, {"articulo", false}, {"lote", false}, {"descripcion", false}, {"tarifa", true}}},
      {12, "ctMovEntrada", "movimiento de entrada", "dispositivos_movimientosentrada_formulario",
       "dispositivos_movimientosentrada_impresora",
       {{"delegacion", false}, {"registro", true}}},
      {13, "ctMovSalida", "movimiento de salida", "dispositivos_movimientossalida_formulario",
       "dispositivos_movimientossalida_impresora",
       {{"delegacion", false}, {"registro", true}}},
      {14, "ctCargo", "cargos", "dispositivos_cargos_formulario", "dispositivos_cargos_impresora",
       {{"delegacion", false}, {"tipofacturacion", false}, {"cargo", true}}},
      {15, "ctParteTrabajo", "parte de trabajo", "dispositivos_partestrabajo_formulario",
       "dispositivos_partestrabajo_impresora",
       {{"delegacion", false}, {"numeroparte", true}}},
      {39, "ctPedidosAlmacen", "pedidos almacen", "dispositivos_formulariopedidoalmacen",
       "dispositivos_impresorapedidoalmacen",
       {{"pedido", true}}},
      {43, "ctPedidosAlmacenProveedor", "pedidos almacen proveedor",
       "dispositivos_formulariopedidoproveedor", "dispositivos_impresorapedidoproveedor",
       {{"pedido", true}}},
      {44, "ctPedidosFaltas", "pedidos faltas", "lw_CE_Faltas_FormularioPedidoFaltas", "",
       {{"delegacion", false}, {"numero", true}}},
      {786, "ctMaletines", "global maletines", "dispositivos_global_certi_formulario",
       "dispositivos_global_certi_impresora",
       {{"maletin", false}, {"nroversion", true}}},
      {1919, "ctBrezomarFaltas", "FALTAS", "", "",
       {{"formulario", false}, {"pedido", true}, {"seccion", false}}},
      {5981, "ctEstadisticaSeguimientosTienda", "Estadisticas ternasol", "dispositivos_tnsl_es1_formulario",
       "dispositivos_tnsl_es1_impresora",
       {{"TIENDAS", false}, {"SECCIONES", false}, {"MESES", false}}},
      {5982, "ctEstadisticaVentasTienda", "Estadisticas ternasol", "dispositivos_tnsl_es2_formulario",
       "dispositivos_tnsl_es2_impresora",
       {{"TIENDAS", false}, {"SECCIONES", false}, {"MESES", false}}},
      {5983, "ctEstadisticaVentasPeriodoTienda", "Estadisticas ternasol", "dispositivos_tnsl_es3_formulario",
       "dispositivos_tnsl_es3_impresora",
       {{"TIENDAS", false}, {"SECCIONES", false}, {"MES1", true}, {"MES2", true}}},
      {5984, "ctEstadisticaAnalisisSeccion", "Estadisticas ternasol", "dispositivos_tnsl_es4_formulario",
       "dispositivos_tnsl_es4_impresora",
       {{"TIENDAS", false}, {"SECCIONES", false}, {"MESES", false}}},
      {5985, "ctEstadisticaGastosAdministracion", "Estadisticas ternasol", "dispositivos_tnsl_es5_formulario",
       "dispositivos_tnsl_es5_impresora",
       {{"TIENDAS", false}, {"SECCIONES", false}, {"MESES", false}}},
      {5986, "ctEstadisticaGastosAlmacen", "Estadisticas ternasol", "dispositivos_tnsl_es6_formulario",
       "dispositivos_tnsl_es6_impresora",
       {{"TIENDAS", false}, {"SECCIONES", false}, {"MESES", false}}},
      {5987, "ctAnalisisSeccion", "Estadisticas ternasol", "dispositivos_tnsl_es7_formulario",
       "dispositivos_tnsl_es7_impresora",
       {{"TIENDAS", false}, {"SECCIONES", false}, {"MESES", false}}},
      {5988, "ctAnalisisAdministracion", "Estadisticas ternasol", "dispositivos_tnsl_es8_formulario",
       "dispositivos_tnsl_es8_impresora",
       {{"TIENDAS", false}, {"SECCIONES", false}, {"MESES", false}}},
      {5989, "ctAnalisisAlmacen", "Estadisticas ternasol", "dispositivos_tnsl_es9_formulario",
       "dispositivos_tnsl_es9_impresora",
       {{"TIENDAS", false}, {"SECCIONES", false}, {"MESES", false}}},
      {5990, "ctAnalisisSemanalImportes", "Estadisticas ternasol", "dispositivos_tnsl_es10_formulario",
       "dispositivos_tnsl_es10_impresora",
       {{"EMP1", true}, {"SEMANA1", true}, {"SEMANA2", true}, {"ACTUAL", true}, {"ANTERIOR", true}, {"TIENDAS", false}}},
      {5991, "ctAnalisisSemanalUnidades", "Estadisticas ternasol", "dispositivos_tnsl_es11_formulario",
       "dispositivos_tnsl_es11_impresora",
       {{"EMP1", true}, {"SEMANA1", true}, {"SEMANA2", true}, {"ACTUAL", true}, {"ANTERIOR", true}, {"TIENDAS", false}}},
      {9501, "ctRentReservas", "rent reservas", "dispositivos_rent_reserva_formulario",
       "dispositivos_rent_reserva_impresora",
       {{"reserva", true}}},
      {9502, "ctRentContratos", "rent contratos", "dispositivos_rent_contrato_formulario",
       "dispositivos_rent_contrato_impresora",
       {{"contrato", true}}},
      {9503, "ctRentFacturas", "rent facturas", "dispositivos_rent_factura_formulario",
       "dispositivos_rent_factura_impresora",
       {{"factura", true}, {"serie", false}}},
      {9504, "ctRentEtiquetasVehiculos", "rent etiquetas", "dispositivos_rent_etiquetas_formulario",
       "dispositivos_rent_etiquetas_impresora",
       {{"vehiculodesde", false}, {"vehiculohasta", false}}},
      {12501, "ctQrennOfertas", "Orferta", "dispositivos_Qrenn_oferta_formulario",
       "dispositivos_Qrenn_oferta_impresora",
       {{"OFERTA", true}}},
      {12502, "ctQrennOrdenesTrabajo", "Ordenes trabajo", "dispositivos_Qrenn_ot_formulario",
       "dispositivos_Qrenn_ot_impresora",
       {{"ORDENTRABAJO", true}}},
  };
  // Returning a reference avoids copying 34 entries and their parameter vectors on every lookup.
  // Callers should keep the reference, or pointers into it, rather than a copy.
  return types;
}

// These entries carry only a number and a name, with no label, keys or parameters. They exist so
// that DocumentTypeFromName can still resolve these names, while FindPrintableDocumentType returns
// nullptr for their numbers.
const std::vector<KnownDocumentType>& UnsupportedDocumentTypes() {
  static const std::vector<KnownDocumentType> types = {
      {0, "ctRecibos"},
      {1, "ctPagare"},
      {2, "ctCheque"},
      {10, "ctTicket"},
      {16, "ctMovEntradaEnvases"},
      {17, "ctMovSalidaEnvases"},
      {18, "ctRegClientesEnvases"},
      {19, "ctRegProveedoresEnvases"},
      {20, "ctDocCaja"},
      {21, "ctIncidencias"},
      {22, "ctNotasEnvio"},
      {23, "ctRecogidaEnvases"},
      {24, "ctAnticipos"},
      {25, "ctCatalogoArticulos"},
      {26, "ctAvisosEfectos"},
      {27, "ctEncuestas"},
      {28, "ctTarifasClientes"},
      {29, "ctFBAFabricacion"},
      {30, "ctFBASemielaborado"},
      {31, "ctFBAEmbotellado"},
      {32, "ctCargasPedidos"},
      {35, "ctOrdenesReparacion"},
      {36, "ctOrdenDomiciliacion"},
      {37, "ctEtiquestasEnvasados"},
      {38, "ctPartesMediciones"},
      {1022, "ctNotasEnvioPreparacion"},
      {1023, "ctNotasEnvioTienda"},
  };
  // Same lifetime as the printable table: it is built on the first call and returned by reference.
  return types;
}

// The wanted name is lowered once, and each table name is lowered on every comparison, so one call
// costs a pass over up to 61 entries. Example: "CTFACTURAVENTA" becomes "ctfacturaventa", which
// equals the lowered "ctFacturaVenta", so the result is 9. No trimming is done, so "ctFacturaVenta
// " does not match. The not-found value is -1 because 0 is a real type (ctRecibos).
int DocumentTypeFromName(std::string_view name) {
  const std::string wanted = platform::AsciiLower(name);
  for (const PrintableDocumentType& type : PrintableDocumentTypes()) {
    if (platform::AsciiLower(type.name) == wanted) return type.number;
  }
  // This table is searched only after the printable one. If the same name were ever put in both
  // tables, the printable number would win.
  for (const KnownDocumentType& type : UnsupportedDocumentTypes()) {
    if (platform::AsciiLower(type.name) == wanted) return type.number;
  }
  // Reached for the empty string and for digit strings such as "8", since only names are compared.
  return -1;
}

// This is an exact linear search by number. The pointer refers into the static vector and stays
// valid for the program's life. Numbers of unsupported types, such as 10, give nullptr just like
// unknown numbers do.
const PrintableDocumentType* FindPrintableDocumentType(int number) {
  for (const PrintableDocumentType& type : PrintableDocumentTypes()) {
    if (type.number == number) return &type;
  }
  return nullptr;
}

}  // namespace datamodule
