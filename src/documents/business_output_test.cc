/*
 * These tests run the output routines against a live database through the OutputTest fixture. Each
 * case writes report metadata for a document type with WriteMetadata, loads a template whose
 * datasets are named with LoadTemplatePrinting, calls the routine, then checks either the
 * statements sent to the server (sent_) or the text of the exported PDF. The statements select
 * from the one-row RDB$DATABASE and echo their parameters or the copies condition as a column, so
 * values that were bound or rewritten become visible in the output. Every test also checks that
 * the report holds no datasets afterwards, including after a failure.
 */
#include "documents/business_output.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "db/error.h"
#include "documents/output_fixture.h"
#include "platform/regional.h"
#include "report/export/exporter.h"

namespace documents::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

// A header statement that shows the copies condition `condition` as its
// column V and declares `parameters` (integers and texts alike).
std::string CopiesHeader(const std::string& condition, const std::vector<std::string>& parameters) {
  // Putting the condition inside a string literal lets the rewrite act on it without changing what
  // the query does. Declaring every parameter the routine sets keeps its required setters from
  // throwing, and the VARCHAR cast accepts integer and text setters alike. ("COP.COPIA <= 1",
  // {"EMPRESA"}) gives "SELECT 'COP.COPIA <= 1' AS V, CAST(:EMPRESA AS VARCHAR(40)) AS EMPRESA
  // FROM RDB$DATABASE".
  std::string sql = "SELECT '" + condition + "' AS V";
  for (const std::string& p : parameters) sql += ", CAST(:" + p + " AS VARCHAR(40)) AS " + p;
  return sql + " FROM RDB$DATABASE";
}

using Call = std::function<void(const DocumentOutput&, report::Report&, int copias)>;

// This groups a routine's metadata type, the parameters its header must declare, and a call with
// fixed key values. Only the delivery note, invoice and reservation calls pass `copias` on.
struct Member {
  int type;
  std::vector<std::string> parameters;
  Call call;
};

const Member kDeliveryNote{8, {"EMPRESA", "DELEGACION", "TIPOFACTURACION", "ALBARAN"},
                           [](const DocumentOutput& out, report::Report& r, int copias) {
                             ImprimeAlbaranVenta(out, 1, "01", "A", 7, r, "pdf", copias);
                           }};
const Member kInvoice{9, {"EMPRESA", "DELEGACION", "TIPOFACTURACION", "NUMEROFACTURA"},
                      [](const DocumentOutput& out, report::Report& r, int copias) {
                        ImprimeFacturaVenta(out, 1, "01", "A", 7, r, "pdf", copias);
                      }};
const Member kSalesOrder{7, {"EMPRESA", "DELEGACION", "TIPOFACTURACION", "PEDIDO"},
                         [](const DocumentOutput& out, report::Report& r, int) {
                           ImprimePedidoVenta(out, 1, "01", "A", 7, r, "pdf");
                         }};
const Member kQuotation{3, {"EMPRESA", "DELEGACION", "TIPOPRESUPUESTO", "PRESUPUESTO", "NROVERSION"},
                        [](const DocumentOutput& out, report::Report& r, int) {
                          ImprimePresupuesto(out, 1, "01", "P", 7, 1, r, "pdf");
                        }};
const Member kPurchaseNote{5, {"EMPRESA", "DELEGACION", "TIPOCOMPRA", "PROVEEDOR", "ALBARAN"},
                           [](const DocumentOutput& out, report::Report& r, int) {
                             ImprimeAlbaranCompra(out, 1, "01", "C", "P1", 7, r, "pdf");
                           }};
const Member kReservation{9501, {"EMPRESA", "RESERVA"}, [](const DocumentOutput& out, report::Report& r, int copias) {
                            ImprimeReserva(out, 1, 7, r, "pdf", copias);
                          }};

TEST_F(OutputTest, CopiesConditionIsRewrittenBeforeTheHeaderRuns) {
  struct Case {
    const char* what;
    const Member& member;
    const char* print_copies_setting;  // "%d albaranventa_imprimir_copias" / "%d facturasventa_imprimir_copias"
    int copias;
    int tag;
    const char* stored;
    const char* sent;
  };
  // `stored` is the statement written to the metadata and `sent` the text expected at the server.
  // In the small-letters case with Copias 3, "cop.copia <= 1 OR cop.copia <= 1 OR C.COPIASALBARAN"
  // first becomes "COP.COPIA <= C.Copiasalbaran" twice plus the column. Then all three column
  // occurrences become 3. Cases with a tag or setting their routine ignores check that it is
  // really ignored.
  const Case cases[] = {
      {"A, setting 1", kDeliveryNote, "1", 0, 0, "COP.COPIA <= 1", "COP.COPIA <= C.Copiasalbaran"},
      {"A, setting 0", kDeliveryNote, "0", 0, 0, "COP.COPIA <= 1", "COP.COPIA <= 1"},
      {"A, no setting", kDeliveryNote, "", 0, 5, "COP.COPIA <= 1", "COP.COPIA <= 1"},
      {"A, copies asked for, small letters, twice, and the customer's column elsewhere", kDeliveryNote, "", 3, 0,
       "cop.copia <= 1 OR cop.copia <= 1 OR C.COPIASALBARAN", "COP.COPIA <= 3 OR COP.COPIA <= 3 OR 3"},
      {"A, no condition", kDeliveryNote, "1", 0, 0, "COP.COPIA < 9", "COP.COPIA < 9"},
      {"A', setting 1", kInvoice, "1", 0, 0, "COP.COPIA <= 1", "COP.COPIA <= C.Copiasfactura"},
      {"A', copies asked for", kInvoice, "0", 2, 0, "COP.COPIA <= 1", "COP.COPIA <= 2"},
      {"B, template copies 3", kSalesOrder, "1", 4, 3, "COP.COPIA <= 1", "COP.COPIA <= 3"},
      {"B, template copies 0", kSalesOrder, "1", 4, 0, "COP.COPIA <= 1", "COP.COPIA <= 1"},
      {"B, quotation", kQuotation, "", 0, 2, "cop.copia <= 1", "COP.COPIA <= 2"},
      {"C, no copies asked for", kReservation, "1", 0, 3, "COP.COPIA <= 2", "COP.COPIA <= 2"},
      {"C, 4 copies", kReservation, "", 4, 0, "COP.COPIA <= 2", "COP.COPIA <= 4"},
      {"C never rewrites one copy", kReservation, "", 4, 0, "COP.COPIA <= 1", "COP.COPIA <= 1"},
      {"no rule", kPurchaseNote, "1", 4, 3, "COP.COPIA <= 1", "COP.COPIA <= 1"},
  };
  // All cases use a template with a single "Cabecera" dataset; only the metadata changes per case.
  LoadTemplatePrinting({"Cabecera"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteMetadata(c.member.type, {{"Cabecera", CopiesHeader(c.stored, c.member.parameters), ""}});
    // Both settings are written every iteration so no case inherits the previous case's value.
    settings_->SetProperty("1 albaranventa_imprimir_copias", c.print_copies_setting);
    settings_->SetProperty("1 facturasventa_imprimir_copias", c.print_copies_setting);
    report_.Tag() = c.tag;
    // Reads the metadata just written.
    TPelRegistry registry(*connection_, platform::RegionalFormatsFor("es_ES"));
    // The log callback discards messages here; this test checks only the sent statements.
    const RunContext run{*connection_, [](const std::string&) {}, *settings_, registry, printers_, parameters_, state_};
    // The sent statements are cleared so the check sees only this case's statements.
    sent_.clear();
    c.member.call(Output(run), report_, c.copias);
    // Exactly one statement starting with "SELECT '" is expected, which is the rewritten header
    // with the same declared parameters.
    EXPECT_THAT(SentStartingWith("SELECT '"), ElementsAre(CopiesHeader(c.sent, c.member.parameters)));
    EXPECT_EQ(report_.DataSets().size(), 0u);
  }
}

// Every routine: its metadata key, report name, and the header parameters
// it sets, each with its own setter (the text "01" stays "01").
TEST_F(OutputTest, EachRoutineSetsItsHeaderParametersAndName) {
  using Produce = std::function<void(const DocumentOutput&, report::Report&)>;
  struct Case {
    int key;
    std::vector<std::string> parameters;
    Produce run;
    const char* name;  // the template's own name when the routine sets none
    const char* values;
  };
  // `values` is the key values in parameter order, joined by "|", as the header statement echoes
  // them. The routines given no name must leave the template's own name, "Plantilla".
  const Case cases[] = {
      {3, {"EMPRESA", "DELEGACION", "TIPOPRESUPUESTO", "PRESUPUESTO", "NROVERSION"},
       [](auto& o, auto& r) { ImprimePresupuesto(o, 2, "01", "TP", 30, 4, r, "pdf"); }, "Plantilla", "2|01|TP|30|4"},
      {4, {"EMPRESA", "DELEGACION", "TIPOCOMPRA", "PEDIDO"},
       [](auto& o, auto& r) { ImprimePedidoCompra(o, 2, "01", "TC", 40, r, "pdf"); }, "Plantilla", "2|01|TC|40"},
      {5, {"EMPRESA", "DELEGACION", "TIPOCOMPRA", "PROVEEDOR", "ALBARAN"},
       [](auto& o, auto& r) { ImprimeAlbaranCompra(o, 2, "01", "TC", "007", 50, r, "pdf"); }, "Plantilla",
       "2|01|TC|007|50"},
      {6, {"EMPRESA", "DELEGACION", "TIPOCOMPRA", "PROVEEDOR", "NUMEROFACTURA"},
       [](auto& o, auto& r) { ImprimeFacturaCompra(o, 2, "01", "TC", "007", 60, r, "pdf"); }, "Plantilla",
       "2|01|TC|007|60"},
      {7, {"EMPRESA", "DELEGACION", "TIPOFACTURACION", "PEDIDO"},
       [](auto& o, auto& r) { ImprimePedidoVenta(o, 2, "01", "TF", 70, r, "pdf"); }, "Plantilla", "2|01|TF|70"},
      {8, {"EMPRESA", "DELEGACION", "TIPOFACTURACION", "ALBARAN"},
       [](auto& o, auto& r) { ImprimeAlbaranVenta(o, 2, "01", "TF", 80, r, "pdf", 0); }, "Alb80_TF", "2|01|TF|80"},
      {9, {"EMPRESA", "DELEGACION", "TIPOFACTURACION", "NUMEROFACTURA"},
       [](auto& o, auto& r) { ImprimeFacturaVenta(o, 2, "01", "TF", 90, r, "pdf", 0); }, "Fra90_TF", "2|01|TF|90"},
      {13, {"EMPRESA", "DELEGACION", "REGISTRO"},
       [](auto& o, auto& r) { ImprimeMovimiento(o, 2, "01", 130, 13, r, "pdf"); }, "Plantilla", "2|01|130"},
      {14, {"EMPRESA", "DELEGACION", "TIPOFACTURACION", "CARGO"},
       [](auto& o, auto& r) { ImprimeCargo(o, 2, "01", "TF", 140, r, "pdf"); }, "Plantilla", "2|01|TF|140"},
      {15, {"EMPRESA", "DELEGACION", "NUMEROPARTE"},
       [](auto& o, auto& r) { ImprimeParteTrabajo(o, 2, "01", 150, r, "pdf", 0); }, "Plantilla", "2|01|150"},
      {39, {"EMPRESA", "PEDIDO"}, [](auto& o, auto& r) { ImprimePedidoAlmacen(o, 2, 390, r, "pdf", 0); }, "Ped390",
       "2|390"},
      {43, {"EMPRESA", "PEDIDO"}, [](auto& o, auto& r) { ImprimePedidoAlmacenProveedor(o, 2, 430, r, "pdf", 0); },
       "Ped430", "2|430"},
      {44, {"EMPRESA", "DELEGACION", "NUMERO"},
       [](auto& o, auto& r) { ImprimePedidoFaltas(o, 2, "01", 440, r, "pdf", 0); }, "Ped440", "2|01|440"},
      {786, {"EMPRESA", "MALETIN", "NROVERSION"},
       [](auto& o, auto& r) { ImprimeCertificado(o, 2, "M1", 3, r, "pdf", 0); }, "Certificado_M1_3", "2|M1|3"},
      {9501, {"EMPRESA", "RESERVA"}, [](auto& o, auto& r) { ImprimeReserva(o, 2, 95, r, "pdf", 0); }, "Reserva95",
       "2|95"},
      {9502, {"EMPRESA", "CONTRATO"}, [](auto& o, auto& r) { ImprimeContrato(o, 2, 96, r, "pdf", 0); }, "Contrato96",
       "2|96"},
      {9503, {"EMPRESA", "FACTURA", "SERIE"},
       [](auto& o, auto& r) { ImprimeFacturaAlquiler(o, 2, 97, "S1", r, "pdf", 0); }, "Factura97_S1", "2|97|S1"},
      {9504, {"EMPRESA", "VEHICULODESDE", "VEHICULOHASTA"},
       [](auto& o, auto& r) { ImprimeEtiquetasVehiculo(o, 2, "A1", "B2", r, "pdf", 0); }, "Etiqueta_A1_B2",
       "2|A1|B2"},
      {12501, {"EMPRESA", "OFERTA"}, [](auto& o, auto& r) { ImprimeOferta(o, 2, 125, r, "pdf", 0); }, "COferta_125",
       "2|125"},
      {12502, {"EMPRESA", "ORDENTRABAJO"}, [](auto& o, auto& r) { ImprimeOrdenTrabajo(o, 2, 126, r, "pdf", 0); },
       "aOrdenTrabajo_126", "2|126"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    std::string values;
    // This builds a concatenation such as "CAST(:EMPRESA AS VARCHAR(20)) || '|' || CAST(:PEDIDO AS
    // VARCHAR(20))", so the PDF shows "2|390".
    for (const std::string& p : c.parameters) values += (values.empty() ? "" : " || '|' || ") + ("CAST(:" + p + " AS VARCHAR(20))");
    // A second header gets the same parameters; a dataset of another name
    // is left alone (it declares a parameter nobody sets: NULL).
    WriteMetadata(c.key, {{"Cabecera", "SELECT " + values + " AS V FROM RDB$DATABASE", ""},
                          {"Cabecera2", "SELECT 'dos ' || " + values + " AS V FROM RDB$DATABASE", ""},
                          {"Lineas", "SELECT COALESCE(CAST(:EMPRESA AS VARCHAR(9)), 'nulo') AS V FROM RDB$DATABASE",
                           ""}});
    LoadTemplatePrinting({"Cabecera", "Cabecera2", "Lineas"});
    // The previous case's PDF is removed so PdfText cannot read an earlier export.
    std::filesystem::remove(pdf_.FileName);
    c.run(Output(Run()), report_);
    EXPECT_EQ(report_.Options().name, c.name);
    const std::string text = PdfText(pdf_.FileName);
    EXPECT_THAT(text, HasSubstr(c.values));
    EXPECT_THAT(text, HasSubstr(std::string("dos ") + c.values));
    // "nulo" shows that the "Lineas" dataset got no EMPRESA.
    EXPECT_THAT(text, HasSubstr("nulo"));
    EXPECT_EQ(report_.DataSets().size(), 0u);
  }
}

TEST_F(OutputTest, LabelsTryTheirOptionalParametersAndLogTheTraceabilityStatement) {
  const std::string traceability =
      "SELECT CAST(:USUARIO AS VARCHAR(9)) || '|' || CAST(:COPIAS AS VARCHAR(9)) || '|' || 'COP.COPIA <= 1' AS V "
      "FROM RDB$DATABASE WHERE CAST(:EMPRESA AS INTEGER) = 1 AND CAST(:ARTICULO AS VARCHAR(9)) = 'ART1'";
  WriteMetadata(11, {{"Individual", "SELECT CAST(:EMPRESA AS VARCHAR(9)) || '|' || CAST(:ARTICULO AS VARCHAR(9)) || "
                                    "'|' || COALESCE(CAST(:DESCRIPCION AS VARCHAR(20)), 'sin descripcion') || '|' || "
                                    "'COP.COPIA <= 1' AS V FROM RDB$DATABASE", ""},
                     {"Trazabilidad", traceability, ""},
                     {"Cabecera", "SELECT COALESCE(CAST(:EMPRESA AS VARCHAR(9)), 'intacta') AS V FROM RDB$DATABASE",
                      ""}});
  LoadTemplatePrinting({"Individual", "Trazabilidad", "Cabecera"});
  // With tag 2, both label datasets should print "COP.COPIA <= 2" instead of the stored "<= 1".
  report_.Tag() = 2;
  // The empty description leaves DESCRIPCION unset, hence 'sin descripcion'. COPIAS 0 is bound on
  // the traceability dataset, hence "ANA|0". The "Individual" statement does not declare COPIAS,
  // USUARIO, LOTE or TARIFA, so those tried setters fail without effect.
  ImprimeEtiquetas(Output(Run()), 1, "ANA", "ART1", "L1", "", 0, 5, report_, "pdf");
  EXPECT_EQ(report_.Options().name, "Etiqueta_ART1_L1");
  const std::string text = PdfText(pdf_.FileName);
  EXPECT_THAT(text, HasSubstr("1|ART1|sin descripcion|COP.COPIA <= 2"));
  EXPECT_THAT(text, HasSubstr("ANA|0|COP.COPIA <= 2"));
  // "intacta" shows the "Cabecera" dataset was left untouched by the labels routine.
  EXPECT_THAT(text, HasSubstr("intacta"));
  std::string rewritten = traceability;
  rewritten.replace(rewritten.find("<= 1"), 4, "<= 2");
  // The log holds exactly one entry: the traceability statement as rewritten, with "<= 2".
  EXPECT_THAT(log_, ElementsAre(rewritten));

  // USUARIO is required on the traceability labels.
  WriteMetadata(11, {{"Trazabilidad", "SELECT CAST(:EMPRESA AS VARCHAR(9)) || CAST(:ARTICULO AS VARCHAR(9)) AS V "
                                      "FROM RDB$DATABASE", ""}});
  // The registry and run are rebuilt so the new metadata is read; this run's log callback discards
  // messages.
  TPelRegistry registry(*connection_, platform::RegionalFormatsFor("es_ES"));
  const RunContext run{*connection_, [](const std::string&) {}, *settings_, registry, printers_, parameters_, state_};
  EXPECT_THAT([&] { ImprimeEtiquetas(Output(run), 1, "ANA", "ART1", "L1", "", 0, 5, report_, "pdf"); },
              ThrowsMessage<db::Error>(StrEq("parameter \"USUARIO\" is not declared by the statement")));
  // Even after the throw, no dataset is left on the report.
  EXPECT_EQ(report_.DataSets().size(), 0u);
}

TEST_F(OutputTest, ShortageListSetsTheSectionOnTheDetailNamedSoOnly) {
  WriteMetadata(1919, {{"Cabecera", "SELECT CAST(:EMPRESA AS VARCHAR(9)) || '/' || CAST(:PEDIDO AS VARCHAR(9)) AS V "
                                    "FROM RDB$DATABASE", ""},
                       {"Detalle", "SELECT 'det ' || CAST(:EMPRESA AS VARCHAR(9)) || '/' || CAST(:PEDIDO AS VARCHAR(9)) || "
                                   "'/' || CAST(:SECCION AS VARCHAR(9)) AS V FROM RDB$DATABASE", ""},
                       {"DetalleCompleto", "SELECT 'completo ' || CAST(:EMPRESA AS VARCHAR(9)) || '/' || "
                                           "CAST(:PEDIDO AS VARCHAR(9)) AS V FROM RDB$DATABASE", ""}});
  LoadTemplatePrinting({"Cabecera", "Detalle", "DetalleCompleto"});
  // The quote in "S'4" comes back unchanged in "det 3/19/S'4", which shows the section arrives as
  // a parameter value.
  ImprimeFaltas(Output(Run()), 3, 19, "S'4", report_, "pdf", 0);
  EXPECT_EQ(report_.Options().name, "Falta_19");
  const std::string text = PdfText(pdf_.FileName);
  EXPECT_THAT(text, HasSubstr("3/19"));
  EXPECT_THAT(text, HasSubstr("det 3/19/S'4"));
  EXPECT_THAT(text, HasSubstr("completo 3/19"));
}

// With nothing loaded (the shortage list runs without a template) the
// report's own blank page is exported.
TEST_F(OutputTest, ShortageListWithoutTemplateOrMetadataExportsABlankPage) {
  ImprimeFaltas(Output(Run()), 1, 5, "", report_, "pdf", 0);
  // A blank export still gets the routine's report name.
  EXPECT_TRUE(std::filesystem::exists(pdf_.FileName));
  EXPECT_EQ(report_.Options().name, "Falta_5");
}

TEST_F(OutputTest, FailuresGoToTheCallerAndLeaveNoDatasetInTheReport) {
  struct Case {
    const char* what;
    std::vector<MetadataEntry> metadata;
    std::string pdf_file;
    bool database_error;  // db::Error; otherwise report::ExportError
    const char* message;  // part of the message
  };
  // The first case declares EMPRESA but not PEDIDO, which ImprimePedidoAlmacen always sets. The
  // second case names an unknown table. The third case points the PDF filter at a path that cannot
  // be created.
  const Case cases[] = {
      {"a header without a parameter the routine sets",
       {{"Cabecera", "SELECT CAST(:EMPRESA AS INTEGER) AS V FROM RDB$DATABASE", ""}}, "", true,
       "parameter \"PEDIDO\" is not declared by the statement"},
      {"a statement the database rejects", {{"Cabecera", "SELECT CAST(:EMPRESA AS INTEGER) AS E, CAST(:PEDIDO AS INTEGER) AS V FROM NO_SUCH_TABLE", ""}}, "", true,
       "Table unknown NO_SUCH_TABLE"},
      {"an output folder that cannot be written",
       {{"Cabecera", "SELECT CAST(:EMPRESA AS VARCHAR(9)) || CAST(:PEDIDO AS VARCHAR(9)) AS V FROM RDB$DATABASE", ""}},
       "/proc/no-such-folder/doc.pdf", false, "No se puede escribir el archivo \"/proc/no-such-folder/doc.pdf\""},
  };
  LoadTemplatePrinting({"Cabecera"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteMetadata(39, c.metadata);
    TPelRegistry registry(*connection_, platform::RegionalFormatsFor("es_ES"));
    const RunContext run{*connection_, [](const std::string&) {}, *settings_, registry, printers_, parameters_, state_};
    // The file name is replaced only for the write-failure case and is not restored; that case
    // comes last.
    if (!c.pdf_file.empty()) pdf_.FileName = c.pdf_file;
    const auto run_it = [&] { ImprimePedidoAlmacen(Output(run), 1, 2, report_, "pdf", 0); };
    if (c.database_error) {
      EXPECT_THAT(run_it, ThrowsMessage<db::Error>(HasSubstr(c.message)));
    } else {
      EXPECT_THAT(run_it, ThrowsMessage<report::ExportError>(HasSubstr(c.message)));
    }
    // No dataset may remain on the report, whichever layer failed.
    EXPECT_EQ(report_.DataSets().size(), 0u);
  }
}

TEST_F(OutputTest, FormatIsComparedWithLetterCaseAndJpegGoesToItsFilter) {
  // Empty metadata: the export still happens, with the template's datasets unbound.
  WriteMetadata(9504, {});
  ImprimeEtiquetasVehiculo(Output(Run()), 1, "A", "B", report_, "jpg", 0);
  EXPECT_TRUE(std::filesystem::exists(jpeg_.FileName));
  EXPECT_FALSE(std::filesystem::exists(pdf_.FileName));

  // Anything but "pdf" and "jpg" prints: the queue does not exist (or no
  // scheduler answers), so the routine logs the scheduler's message, the
  // run's result becomes 1, and nothing is written.
  std::filesystem::remove(jpeg_.FileName);
  const RunContext run = Run();
  // This output uses a print setup naming a queue that does not exist, with a 2-second timeout, so
  // each print attempt fails quickly.
  const DocumentOutput out{run, names_, pdf_, jpeg_, [] {
                             report::PrintSetup setup;
                             setup.current_printer = "pelprint-no-such-queue";
                             setup.timeout = std::chrono::seconds(2);
                             return setup;
                           }};
  // The comparison is case-sensitive, so "PDF", "Jpg" and the empty text are all sent to the
  // printer instead of an export filter.
  for (const char* format : {"PDF", "Jpg", ""}) {
    SCOPED_TRACE(format);
    log_.clear();
    // The result code is reset so that a 1 can only come from this attempt.
    state_.ResultCode = 0;
    ImprimeEtiquetasVehiculo(out, 1, "A", "B", report_, format, 0);
    ASSERT_EQ(log_.size(), 1u);
    EXPECT_THAT(log_[0], StartsWith("No se pudo imprimir en la impresora pelprint-no-such-queue: "));
    // The message must carry some scheduler text after the fixed prefix.
    EXPECT_GT(log_[0].size(), std::string("No se pudo imprimir en la impresora pelprint-no-such-queue: ").size());
    EXPECT_EQ(state_.ResultCode, 1);
    EXPECT_FALSE(std::filesystem::exists(pdf_.FileName));
    EXPECT_FALSE(std::filesystem::exists(jpeg_.FileName));
  }
}

}  // namespace
}  // namespace documents::testing
