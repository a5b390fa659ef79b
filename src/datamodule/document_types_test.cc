/*
 * Checks the catalogue against a hand-typed copy. Every name must resolve to its number through
 * DocumentTypeFromName, letter case must be ignored, and near misses must give -1. The table sizes
 * and the uniqueness of numbers are then checked. A sample of labels and configuration keys,
 * including the empty ones, is read back through FindPrintableDocumentType.
 */
#include "datamodule/document_types.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace datamodule {
namespace {

// The expected numbers are typed out rather than read from the tables, so a changed number in the
// catalogue fails here. The near misses include a trailing blank, a plural, a prefix and a
// differently spelled "ctEtiquetasEnvasados", so only the exact stored spelling is accepted.
TEST(DocumentTypesTest, EveryCatalogueNameGivesItsNumber) {
  struct Case {
    const char* name;
    int number;
  };
  // Typed from the catalogue's two tables.
  const Case cases[] = {
      {"ctPresupuesto", 3}, {"ctPedidoCompra", 4}, {"ctAlbaranCompra", 5}, {"ctFacturaCompra", 6},
      {"ctPedidoVenta", 7}, {"ctAlbaranVenta", 8}, {"ctFacturaVenta", 9}, {"ctEtiqueta", 11},
      {"ctMovEntrada", 12}, {"ctMovSalida", 13}, {"ctCargo", 14}, {"ctParteTrabajo", 15},
      {"ctPedidosAlmacen", 39}, {"ctPedidosAlmacenProveedor", 43}, {"ctPedidosFaltas", 44},
      {"ctMaletines", 786}, {"ctBrezomarFaltas", 1919},
      {"ctEstadisticaSeguimientosTienda", 5981}, {"ctEstadisticaVentasTienda", 5982},
      {"ctEstadisticaVentasPeriodoTienda", 5983}, {"ctEstadisticaAnalisisSeccion", 5984},
      {"ctEstadisticaGastosAdministracion", 5985}, {"ctEstadisticaGastosAlmacen", 5986},
      {"ctAnalisisSeccion", 5987}, {"ctAnalisisAdministracion", 5988}, {"ctAnalisisAlmacen", 5989},
      {"ctAnalisisSemanalImportes", 5990}, {"ctAnalisisSemanalUnidades", 5991},
      {"ctRentReservas", 9501}, {"ctRentContratos", 9502}, {"ctRentFacturas", 9503},
      {"ctRentEtiquetasVehiculos", 9504}, {"ctQrennOfertas", 12501}, {"ctQrennOrdenesTrabajo", 12502},
      // no output
      {"ctRecibos", 0}, {"ctPagare", 1}, {"ctCheque", 2}, {"ctTicket", 10}, {"ctMovEntradaEnvases", 16},
      {"ctMovSalidaEnvases", 17}, {"ctRegClientesEnvases", 18}, {"ctRegProveedoresEnvases", 19},
      {"ctDocCaja", 20}, {"ctIncidencias", 21}, {"ctNotasEnvio", 22}, {"ctRecogidaEnvases", 23},
      {"ctAnticipos", 24}, {"ctCatalogoArticulos", 25}, {"ctAvisosEfectos", 26}, {"ctEncuestas", 27},
      {"ctTarifasClientes", 28}, {"ctFBAFabricacion", 29}, {"ctFBASemielaborado", 30},
      {"ctFBAEmbotellado", 31}, {"ctCargasPedidos", 32}, {"ctOrdenesReparacion", 35},
      {"ctOrdenDomiciliacion", 36}, {"ctEtiquestasEnvasados", 37}, {"ctPartesMediciones", 38},
      {"ctNotasEnvioPreparacion", 1022}, {"ctNotasEnvioTienda", 1023},
      // letter case of A to Z is ignored, nothing else is
      {"ctfacturaventa", 9}, {"CTFACTURAVENTA", 9},
      // outside the catalogue
      {"9", -1}, {"", -1}, {"ctFacturaVenta ", -1}, {"ctEtiquetasEnvasados", -1}, {"ctFactura", -1},
      {"ctFacturaVentas", -1},
  };
  for (const Case& c : cases) {
    // SCOPED_TRACE attaches the case's name to any failure in the loop, so the failing entry can
    // be identified among the 67 cases.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DocumentTypeFromName(c.name), c.number);
  }
  EXPECT_EQ(PrintableDocumentTypes().size(), 34u);
  EXPECT_EQ(UnsupportedDocumentTypes().size(), 27u);
  // The 34 + 27 = 61 distinct numbers show that no number repeats within or across the tables.
  // Both lookups rely on this to give a single answer.
  std::set<int> numbers;
  for (const auto& t : PrintableDocumentTypes()) numbers.insert(t.number);
  for (const auto& t : UnsupportedDocumentTypes()) numbers.insert(t.number);
  EXPECT_EQ(numbers.size(), 61u);
}

// The cases cover accented labels, keys that break the usual "dispositivos_<name>_formulario"
// pattern, and empty keys, so that irregular entries are pinned exactly.
TEST(DocumentTypesTest, LabelsAndKeysAreExact) {
  struct Case {
    int number;
    const char* label;
    const char* form_key;
    const char* printer_key;
  };
  const Case cases[] = {
      {5, "albarán de compra", "dispositivos_albaranescompra_formulario", "dispositivos_albaranescompra_impresora"},
      {8, "albarán de venta", "dispositivos_albaranesventa_formulario", "dispositivos_albaranesventa_impresora"},
      {11, "etiquetas", "dispositivos_recepcion_formularioetiqueta", "dispositivos_recepcion_impresoraetiqueta"},
      {39, "pedidos almacen", "dispositivos_formulariopedidoalmacen", "dispositivos_impresorapedidoalmacen"},
      {44, "pedidos faltas", "lw_CE_Faltas_FormularioPedidoFaltas", ""},
      {1919, "FALTAS", "", ""},
      {5983, "Estadisticas ternasol", "dispositivos_tnsl_es3_formulario", "dispositivos_tnsl_es3_impresora"},
      {12501, "Orferta", "dispositivos_Qrenn_oferta_formulario", "dispositivos_Qrenn_oferta_impresora"},
      {12502, "Ordenes trabajo", "dispositivos_Qrenn_ot_formulario", "dispositivos_Qrenn_ot_impresora"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    const PrintableDocumentType* type = FindPrintableDocumentType(c.number);
    // On a nullptr, ASSERT_NE returns from the whole test body, so the remaining cases are not
    // checked in that run.
    ASSERT_NE(type, nullptr);
    // EXPECT_STREQ compares text, not pointer identity, so an empty key in the table matches an
    // empty literal here.
    EXPECT_STREQ(type->label, c.label);
    EXPECT_STREQ(type->form_key, c.form_key);
    EXPECT_STREQ(type->printer_key, c.printer_key);
  }
  // 10 is ctTicket, which is known by name but has no printable entry. -1 is
  // DocumentTypeFromName's not-found value, and it must not be found here either.
  EXPECT_EQ(FindPrintableDocumentType(10), nullptr);
  EXPECT_EQ(FindPrintableDocumentType(-1), nullptr);
}

}  // namespace
}  // namespace datamodule
