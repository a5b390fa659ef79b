// Whole runs of the built program producing documents: a suite database
// with users, a template per document type and each type's report metadata,
// whose statements show the values they were given, read back from the
// documents with pdftotext and from the statements the run sent.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "app/testing/document_database.h"
#include "app/testing/installation.h"
#include "platform/testing/cups_queue.h"

namespace {

namespace fs = std::filesystem;
using app::testing::DatasetMetadata;
using app::testing::DocumentDatabase;
using app::testing::Installation;
using app::testing::PdfText;
using app::testing::ReadFile;
using app::testing::RunResult;
using app::testing::TestDir;
using ::testing::Contains;
using ::testing::Each;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;
using ::testing::StrEq;

// Reads all of the command's standard output in 4096-byte chunks. If popen fails the result is "",
// and the command's exit status is ignored.
std::string CommandOutput(const std::string& command) {
  std::string text;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
    ::pclose(pipe);
  }
  return text;
}


// Reads the document title from pdfinfo's "Title:" line, skipping the spaces after the
// six-character label. "Title:     Alb80_TF\n" gives "Alb80_TF". A missing line gives "", and a
// last line without a newline runs to the end of the output.
std::string PdfTitle(const std::string& path) {
  const std::string info = CommandOutput("pdfinfo '" + path + "' 2>/dev/null");
  const size_t at = info.find("Title:");
  if (at == std::string::npos) return "";
  size_t start = info.find_first_not_of(' ', at + 6);
  return info.substr(start, info.find('\n', at) - start);
}

// A statement whose column V is `tag` and the parameters' values, "|"
// between them; `tail` follows FROM RDB$DATABASE.
std::string Showing(const std::string& tag, const std::vector<std::string>& parameters, const std::string& tail = "") {
  // Showing("T3", {"EMPRESA"}) gives SELECT 'T3' || '|' || CAST(:EMPRESA AS VARCHAR(40)) AS V FROM
  // RDB$DATABASE. Its single row prints as "T3|1" for company 1, so the document text shows each
  // value the program bound.
  std::string sql = "SELECT '" + tag + "'";
  for (const std::string& p : parameters) sql += " || '|' || CAST(:" + p + " AS VARCHAR(40))";
  return sql + " AS V FROM RDB$DATABASE" + (tail.empty() ? "" : " " + tail);
}

// A template that prints column V of each dataset named, one band each, and
// the memo the loader writes the user into.
std::string TemplatePrinting(const std::string& name, const std::vector<std::string>& datasets) {
  // Bands start at Top 40 and step down 30 each, named B<dataset> with a memo M<dataset> showing
  // the dataset's V column. The report's ReportOptions.Name is `name`, which later becomes the
  // expected PDF title when a case gives none.
  std::string bands;
  int top = 40;
  for (const std::string& ds : datasets) {
    bands += "<TfrxMasterData Name=\"B" + ds + "\" Top=\"" + std::to_string(top) +
             "\" Width=\"700\" Height=\"20\" DataSetName=\"" + ds + "\"><TfrxMemoView Name=\"M" + ds +
             "\" Width=\"700\" Height=\"20\" Text=\"[" + ds + ".&#34;V&#34;]\"/></TfrxMasterData>";
    top += 30;
  }
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport ReportOptions.Name=\"" + name +
         "\"><TfrxReportPage Name=\"Page1\"><TfrxPageHeader Name=\"Cabeza\" Width=\"700\" Height=\"30\">"
         "<TfrxMemoView Name=\"edEmitidopor\" Width=\"700\" Height=\"20\" Text=\"\"/></TfrxPageHeader>" +
         bands + "</TfrxReportPage></TfrxReport>";
}

// One document type of the fixture: its datasets, the arguments of its run
// and what its document shows.
struct TypeCase {
  // The number under which the template and metadata are stored, and which the -formulario F<type>
  // names.
  int type;
  // The value passed as -tipodoc.
  std::string name;
  // Each dataset's name, statement and a third field. For the Lineas dataset that field names
  // Cabecera.
  std::vector<DatasetMetadata> datasets;
  std::vector<std::string> args;
  // Texts the exported PDF must contain; one entry per dataset row that is printed.
  std::vector<std::string> shows;
  std::string title;  // "" : the template's own name
};

// Twenty-four types are listed by hand. The loops below add eight store lists and two weekly
// analyses, which makes the 34 the batch test asserts.
std::vector<TypeCase> TypeCases() {
  const std::vector<std::string> sales{"EMPRESA", "DELEGACION", "TIPOFACTURACION"};
  // Appends to a copy, so the shared sales list stays as it is for the next case.
  auto with = [](std::vector<std::string> v, std::initializer_list<std::string> more) {
    v.insert(v.end(), more);
    return v;
  };
  // In the ctAlbaranVenta case the Lineas statement's :V takes the Cabecera row's V, as its
  // expected "L|T8|1|01|TF|80" shows. ctEtiqueta expects the user as ANA and COPIAS as 0.
  // ctRentEtiquetasVehiculos expects the double quotes of "A1" and B"2 to be gone.
  std::vector<TypeCase> cases = {
      {3, "ctPresupuesto",
       {{"Cabecera", Showing("T3", {"EMPRESA", "DELEGACION", "TIPOPRESUPUESTO", "PRESUPUESTO", "NROVERSION"}), ""}},
       {"-delegacion", "01", "-tipopresupuesto", "TP", "-presupuesto", "30", "-nroversion", "4"},
       {"T3|1|01|TP|30|4"}, ""},
      {4, "ctPedidoCompra", {{"Cabecera", Showing("T4", {"EMPRESA", "DELEGACION", "TIPOCOMPRA", "PEDIDO"}), ""}},
       {"-delegacion", "01", "-tipocompra", "TC", "-pedido", "40"}, {"T4|1|01|TC|40"}, ""},
      {5, "ctAlbaranCompra",
       {{"Cabecera", Showing("T5", {"EMPRESA", "DELEGACION", "TIPOCOMPRA", "PROVEEDOR", "ALBARAN"}), ""}},
       {"-delegacion", "01", "-tipocompra", "TC", "-proveedor", "007", "-albaran", "50"}, {"T5|1|01|TC|007|50"}, ""},
      {6, "ctFacturaCompra",
       {{"Cabecera", Showing("T6", {"EMPRESA", "DELEGACION", "TIPOCOMPRA", "PROVEEDOR", "NUMEROFACTURA"}), ""}},
       {"-delegacion", "01", "-tipocompra", "TC", "-proveedor", "007", "-numerofactura", "60"},
       {"T6|1|01|TC|007|60"}, ""},
      {7, "ctPedidoVenta", {{"Cabecera", Showing("T7", with(sales, {"PEDIDO"}), "/* COP.COPIA <= 1 */"), ""}},
       {"-delegacion", "01", "-tipofacturacion", "TF", "-pedido", "70"}, {"T7|1|01|TF|70"}, ""},
      {8, "ctAlbaranVenta",
       {{"Cabecera", Showing("T8", with(sales, {"ALBARAN"}), "/* COP.COPIA <= 1 */"), ""},
        {"Lineas", "SELECT 'L' || '|' || CAST(:V AS VARCHAR(40)) AS V FROM RDB$DATABASE", "Cabecera"}},
       {"-delegacion", "01", "-tipofacturacion", "TF", "-albaran", "80"}, {"T8|1|01|TF|80", "L|T8|1|01|TF|80"},
       "Alb80_TF"},
      {9, "ctFacturaVenta", {{"Cabecera", Showing("T9", with(sales, {"NUMEROFACTURA"})), ""}},
       {"-delegacion", "01", "-tipofacturacion", "TF", "-numerofactura", "90"}, {"T9|1|01|TF|90"}, "Fra90_TF"},
      {11, "ctEtiqueta",
       {{"Individual", Showing("T11", {"EMPRESA", "ARTICULO", "USUARIO", "LOTE", "TARIFA", "COPIAS"}), ""}},
       {"-articulo", "ART", "-lote", "L1", "-tarifa", "3"}, {"T11|1|ART|ANA|L1|3|0"}, "Etiqueta_ART_L1"},
      {12, "ctMovEntrada", {{"Cabecera", Showing("T12", {"EMPRESA", "DELEGACION", "REGISTRO"}), ""}},
       {"-delegacion", "01", "-registro", "120"}, {"T12|1|01|120"}, ""},
      {13, "ctMovSalida", {{"Cabecera", Showing("T13", {"EMPRESA", "DELEGACION", "REGISTRO"}), ""}},
       {"-delegacion", "01", "-registro", "130"}, {"T13|1|01|130"}, ""},
      {14, "ctCargo", {{"Cabecera", Showing("T14", with(sales, {"CARGO"})), ""}},
       {"-delegacion", "01", "-tipofacturacion", "TF", "-cargo", "140"}, {"T14|1|01|TF|140"}, ""},
      {15, "ctParteTrabajo", {{"Cabecera", Showing("T15", {"EMPRESA", "DELEGACION", "NUMEROPARTE"}), ""}},
       {"-delegacion", "01", "-numeroparte", "150"}, {"T15|1|01|150"}, ""},
      {39, "ctPedidosAlmacen", {{"Cabecera", Showing("T39", {"EMPRESA", "PEDIDO"}), ""}}, {"-pedido", "390"},
       {"T39|1|390"}, "Ped390"},
      // Integer division by the order number: order 0 makes the statement fail.
      {43, "ctPedidosAlmacenProveedor",
       {{"Cabecera", Showing("T43", {"EMPRESA", "PEDIDO"}, "WHERE 1 / CAST(:PEDIDO AS INTEGER) IS NOT NULL"), ""}},
       {"-pedido", "430"}, {"T43|1|430"}, "Ped430"},
      {44, "ctPedidosFaltas", {{"Cabecera", Showing("T44", {"EMPRESA", "DELEGACION", "NUMERO"}), ""}},
       {"-delegacion", "01", "-numero", "440"}, {"T44|1|01|440"}, "Ped440"},
      {786, "ctMaletines", {{"Cabecera", Showing("T786", {"EMPRESA", "MALETIN", "NROVERSION"}), ""}},
       {"-maletin", "M1", "-nroversion", "2"}, {"T786|1|M1|2"}, "Certificado_M1_2"},
      {1919, "ctBrezomarFaltas",
       {{"Cabecera", Showing("T1919", {"EMPRESA", "PEDIDO"}), ""},
        {"Detalle", Showing("D", {"EMPRESA", "PEDIDO", "SECCION"}), ""}},
       {"-pedido", "19", "-seccion", "S1"}, {"T1919|1|19", "D|1|19|S1"}, "Falta_19"},
      {5983, "ctEstadisticaVentasPeriodoTienda",
       {{"Datos", Showing("T5983", {"EMPRESA", "MES1", "MES2"}, "WHERE 1 IN (:TIENDAS) AND 2 IN (:SECCIONES)"), ""}},
       {"-tiendas", "1,5", "-secciones", "2", "-mes1", "3", "-mes2", "4"}, {"T5983|1|3|4"},
       "Estadisitca_comparativa_meses_tienda"},
      {9501, "ctRentReservas", {{"Cabecera", Showing("T9501", {"EMPRESA", "RESERVA"}, "/* COP.COPIA <= 2 */"), ""}},
       {"-reserva", "95"}, {"T9501|1|95"}, "Reserva95"},
      {9502, "ctRentContratos", {{"Cabecera", Showing("T9502", {"EMPRESA", "CONTRATO"}), ""}}, {"-contrato", "96"},
       {"T9502|1|96"}, "Contrato96"},
      {9503, "ctRentFacturas", {{"Cabecera", Showing("T9503", {"EMPRESA", "FACTURA", "SERIE"}), ""}},
       {"-factura", "97", "-serie", "S"}, {"T9503|1|97|S"}, "Factura97_S"},
      {9504, "ctRentEtiquetasVehiculos",
       {{"Cabecera", Showing("T9504", {"EMPRESA", "VEHICULODESDE", "VEHICULOHASTA"}), ""}},
       {"-vehiculodesde", "\"A1\"", "-vehiculohasta", "B\"2"}, {"T9504|1|A1|B2"}, "Etiqueta_A1_B2"},
      {12501, "ctQrennOfertas", {{"Cabecera", Showing("T12501", {"EMPRESA", "OFERTA"}), ""}}, {"-oferta", "125"},
       {"T12501|1|125"}, "COferta_125"},
      {12502, "ctQrennOrdenesTrabajo", {{"Cabecera", Showing("T12502", {"EMPRESA", "ORDENTRABAJO"}), ""}},
       {"-ordentrabajo", "126"}, {"T12502|1|126"}, "aOrdenTrabajo_126"},
  };
  // Indexed in step with store_list_titles: entry i of one goes with entry i of the other, so both
  // lists must keep the same order and length. Two types share the title
  // Estadisitca_Analisis_Seccion.
  const std::pair<int, const char*> store_lists[] = {
      {5981, "ctEstadisticaSeguimientosTienda"}, {5982, "ctEstadisticaVentasTienda"},
      {5984, "ctEstadisticaAnalisisSeccion"},    {5985, "ctEstadisticaGastosAdministracion"},
      {5986, "ctEstadisticaGastosAlmacen"},      {5987, "ctAnalisisSeccion"},
      {5988, "ctAnalisisAdministracion"},        {5989, "ctAnalisisAlmacen"}};
  const char* store_list_titles[] = {"Estadisitca_Seguimientos_tiendas",   "Estadisitca_ventas_tienda",
                                     "Estadisitca_Analisis_Seccion",       "Estadisitca_Gastos_Administracion",
                                     "Estadisitca_Gastos_Almacen",         "Estadisitca_Analisis_Seccion",
                                     "Estadisitca_Analisis_Administracion", "Estadisitca_Analisis_Almacen"};
  // These cases give the options in upper case and a section list with a space, "2, 3". The
  // statements test the bound lists with IN.
  for (size_t i = 0; i < std::size(store_lists); ++i) {
    const auto [type, name] = store_lists[i];
    const std::string tag = "T" + std::to_string(type);
    // No months given: all twelve.
    cases.push_back({type, name,
                     {{"Datos", Showing(tag, {"EMPRESA"}, "WHERE 1 IN (:TIENDAS) AND 2 IN (:SECCIONES) AND 12 IN (:MESES)"),
                       ""}},
                     {"-TIENDAS", "1,5", "-SECCIONES", "2, 3"}, {tag + "|1"}, store_list_titles[i]});
  }
  // Each weekly analysis has two datasets. The Encabezado row shows that the header statement is
  // bound with the same week and year values.
  for (const auto& [type, name, title] : {std::tuple{5990, "ctAnalisisSemanalImportes", "Estadisitca_Semanal_Importes"},
                                          std::tuple{5991, "ctAnalisisSemanalUnidades", "Estadisitca_Semanal_Unidades"}}) {
    const std::string tag = "T" + std::to_string(type);
    cases.push_back({type, name,
                     {{"Datos", Showing(tag, {"EMPRESA", "EMP1", "SEMANA1", "SEMANA2"}, "WHERE 7 IN (:TIENDAS)"), ""},
                      {"Encabezado", Showing("E", {"SEMANA1", "SEMANA2", "ACTUAL", "ANTERIOR"}), ""}},
                     {"-emp1", "2", "-semana1", "10", "-semana2", "11", "-actual", "2024", "-anterior", "2023",
                      "-tiendas", "7"},
                     {tag + "|1|2|10|11", "E|10|11|2024|2023"}, title});
  }
  return cases;
}

class DocumentRunTest : public ::testing::Test {
 protected:
  // One database serves the whole suite. The second user's apostrophe is doubled inside the SQL
  // literal. Every case gets the template F<type> and its metadata, and two more templates follow.
  // The connection is closed before any test runs the program.
  static void SetUpTestSuite() {
    database_ = new DocumentDatabase("document_run_test");
    DocumentDatabase& db = *database_;
    db.Execute("INSERT INTO SISTEMAUSUARIOS (USUARIO, NOMBRE) VALUES ('ANA', 'Ana')");
    db.Execute("INSERT INTO SISTEMAUSUARIOS (USUARIO, NOMBRE) VALUES ('D''Angelo', 'Dario')");
    for (const TypeCase& c : TypeCases()) {
      std::vector<std::string> names;
      for (const DatasetMetadata& ds : c.datasets) names.push_back(ds.name);
      db.AddTemplate(c.type, "F" + std::to_string(c.type), TemplatePrinting("Plantilla" + std::to_string(c.type), names));
      db.WriteMetadata(c.type, c.datasets);
    }
    // The sales order's template with three copies of its own.
    db.AddTemplate(7, "F7C3", TemplatePrinting("Plantilla7", {"Cabecera"}), 3);
    // The delivery note's template with the total of pages in its header.
    std::string paged = TemplatePrinting("Plantilla8", {"Cabecera"});
    // TemplatePrinting always writes a page header, so find always succeeds. The memo goes at the
    // right of that header.
    paged.insert(paged.find("</TfrxPageHeader>"),
                 "<TfrxMemoView Name=\"Paginas\" Left=\"600\" Width=\"100\" Height=\"20\" Text=\"de [TotalPages]\"/>");
    db.AddTemplate(8, "F8P", paged);
    db.Disconnect();
  }
  static void TearDownTestSuite() { delete database_; }

  void SetUp() override {
    // Each test gets a fresh installation pointing at the shared database, with output in out().
    installation_ = app::testing::InstallWithDatabase(TestDir(), database_->path(), out());
  }

  std::string out() const { return TestDir() + "/out/"; }
  std::string trace_file() const { return TestDir() + "/trace"; }

  // A run of document type `type_name` for company 1, user "ana", with the
  // given arguments after those; statements traced.
  RunResult RunDocument(const std::string& type_name, const std::vector<std::string>& args,
                        std::map<std::string, std::string> env = {}) {
    const std::vector<std::string> all = DocumentArguments(type_name, args);
    // The old trace is removed first so the Sent helpers read only this run's statements.
    fs::remove(trace_file());
    env["PELPRINT_STATEMENT_TRACE"] = trace_file();
    return installation_->Run(all, env);
  }

  // The arguments of a run of document type `type_name` for company 1, user
  // "ana", with `args` after those.
  static std::vector<std::string> DocumentArguments(const std::string& type_name,
                                                    const std::vector<std::string>& args) {
    std::vector<std::string> all{"-tipodoc", type_name, "-empresa", "1", "-usuario", "ana"};
    all.insert(all.end(), args.begin(), args.end());
    return all;
  }

  // One run of the program with "-lotedocumentos" and a file holding one line per
  // document, each argument quoted as a shell would; statements traced.
  RunResult RunBatch(const std::vector<std::vector<std::string>>& documents) {
    // Each line quotes every argument in single quotes and turns a quote inside it into '\''.
    // D'Angelo becomes 'D'\''Angelo', which SplitBatchLine joins back. Lines end in \r\n, which
    // the batch reader strips, and the opening comment line is skipped.
    const std::string batch = TestDir() + "/lote.txt";
    std::ofstream file(batch, std::ios::binary);
    file << "# one document per line\n";
    for (const std::vector<std::string>& args : documents) {
      std::string line;
      for (const std::string& arg : args) {
        std::string quoted = "'";
        for (char c : arg) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        line += (line.empty() ? "" : " ") + quoted + "'";
      }
      file << line << "\r\n";
    }
    file.close();
    fs::remove(trace_file());
    // Only the batch option and its file are on the command line; every line brings its own type,
    // company and user.
    return installation_->Run({"-lotedocumentos", batch}, {{"PELPRINT_STATEMENT_TRACE", trace_file()}});
  }

  // The statements the last run sent, in order, with their parameter values.
  struct SentStatement {
    std::string sql;
    std::string parameters;
  };
  // The trace is cut into texts at each NUL and paired in order: an SQL text, then its parameter
  // values. An unpaired last text is dropped.
  std::vector<SentStatement> SentWithValues() const {
    std::vector<SentStatement> statements;
    const std::string bytes = ReadFile(trace_file());
    std::vector<std::string> texts;
    for (size_t start = 0; start < bytes.size();) {
      const size_t end = bytes.find('\0', start);
      texts.push_back(bytes.substr(start, end - start));
      start = end + 1;
    }
    for (size_t i = 0; i + 1 < texts.size(); i += 2) statements.push_back({texts[i], texts[i + 1]});
    return statements;
  }
  std::vector<std::string> Sent() const {
    std::vector<std::string> statements;
    for (const SentStatement& s : SentWithValues()) statements.push_back(s.sql);
    return statements;
  }
  std::vector<std::string> SentStartingWith(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const std::string& sql : Sent()) {
      // rfind with position 0 matches only at the start, so this is a prefix test.
      if (sql.rfind(prefix, 0) == 0) found.push_back(sql);
    }
    return found;
  }

  static DocumentDatabase* database_;
  std::unique_ptr<Installation> installation_;
};
// Created in SetUpTestSuite and deleted in TearDownTestSuite.
DocumentDatabase* DocumentRunTest::database_ = nullptr;

// Every type in one batch: each document as its own run would make it.
TEST_F(DocumentRunTest, EveryDocumentTypeProducesItsDocument) {
  const std::vector<TypeCase> cases = TypeCases();
  ASSERT_EQ(cases.size(), 34u);
  std::vector<std::vector<std::string>> documents;
  for (const TypeCase& c : cases) {
    std::vector<std::string> args = DocumentArguments(c.name, c.args);
    // Each document names its own template and file, so no output overwrites another in the shared
    // folder.
    args.insert(args.end(), {"-formulario", "F" + std::to_string(c.type), "-filename", "t" + std::to_string(c.type) + ".pdf"});
    documents.push_back(args);
  }
  const RunResult r = RunBatch(documents);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::string all_done;
  // One "0" result line per document, in batch order.
  for (size_t i = 0; i < cases.size(); ++i) all_done += "0\r\n";
  EXPECT_EQ(r.out, all_done);
  for (const TypeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = "t" + std::to_string(c.type) + ".pdf";
    const std::string text = PdfText(out() + file);
    for (const std::string& shown : c.shows) EXPECT_THAT(text, HasSubstr(shown));
    EXPECT_THAT(text, HasSubstr("Emitido por: ANA"));
    // An empty title means the PDF keeps the template's own name, Plantilla<type>, which
    // TemplatePrinting set.
    EXPECT_EQ(PdfTitle(out() + file), c.title.empty() ? "Plantilla" + std::to_string(c.type) : c.title);
  }
}

// What one document of a batch changes (its output folder and format, its
// template's copies, the template it loaded, a failure) does not reach the
// next one.
TEST_F(DocumentRunTest, BatchStartsEveryDocumentAfresh) {
  const std::string elsewhere = TestDir() + "/elsewhere/";
  // The first line changes the output folder, the format and the template's copies. The second
  // fails with a name outside the folder. The third names a template that does not exist. The
  // fourth, with none of those options, must show none of them.
  const std::vector<std::vector<std::string>> documents = {
      DocumentArguments("ctPedidoVenta", {"-formulario", "F7C3", "-pedido", "1", "-outdir", elsewhere, "-formato",
                                          "jpg", "-filename", "copias3.jpg"}),
      DocumentArguments("ctAlbaranVenta", {"-albaran", "80", "-formulario", "F8", "-filename", "../fuera.pdf"}),
      DocumentArguments("ctAlbaranVenta", {"-albaran", "80", "-formulario", "NOEXISTE"}),
      DocumentArguments("ctPedidoVenta", {"-log", "-formulario", "F7", "-pedido", "2", "-filename", "copias1.pdf"}),
  };
  const RunResult r = RunBatch(documents);
  // Exit 1 because the second document's error escaped. The third only gives result 1, with no
  // message on standard error.
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "0\r\n1\r\n1\r\n0\r\n");
  EXPECT_EQ(r.err, "El nombre de archivo \"../fuera.pdf\" queda fuera de la carpeta de salida\r\n");
  EXPECT_THAT(ReadFile(elsewhere + "copias3.jpg"), StartsWith("\xFF\xD8"));
  // The empty fields are DELEGACION and TIPOFACTURACION, which the last line does not give. The
  // file lands in out(), not in the first line's folder.
  EXPECT_THAT(PdfText(out() + "copias1.pdf"), HasSubstr("T7|1|||2"));
  EXPECT_FALSE(fs::exists(elsewhere + "copias1.pdf"));
  const std::vector<std::string> headers = SentStartingWith("SELECT 'T7'");
  ASSERT_FALSE(headers.empty());
  // The first T7 statement is sent with three copies from F7C3, and the last with one from F7.
  EXPECT_THAT(headers.front(), HasSubstr("/* COP.COPIA <= 3 */"));
  EXPECT_THAT(headers.back(), HasSubstr("/* COP.COPIA <= 1 */"));
  // Only the last line asks for the log: the failures' lines (written
  // whatever the switch says) and its section; the program's own command
  // line has no "-log", so neither the connection nor the end is logged.
  const std::vector<std::string> lines = installation_->LogLines();
  // The first line is the second document's failure; the next starts the fourth document's
  // section.
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "El nombre de archivo \"../fuera.pdf\" queda fuera de la carpeta de salida");
  EXPECT_EQ(lines[1], "Parámetro:tipodoc = ctPedidoVenta");
  EXPECT_THAT(lines, Not(Contains("Formulario=NOEXISTE")));
  EXPECT_EQ(lines.back(), "Finalizando impresión");
}

// A batch read from standard input with the program's own "-log": the
// connection's lines once, each document's section from its parameter
// lines on, the end once.
TEST_F(DocumentRunTest, BatchFromStandardInputLogsEachDocumentsSection) {
  const std::string batch = TestDir() + "/lote.txt";
  // Uses plain \n endings, a blank line and an indented comment. The last document line uses a
  // double-quoted and a single-quoted word with spaces.
  std::ofstream(batch, std::ios::binary) << "-tipodoc ctNinguno\n\n   # nada\n-tipodoc \"ct Otro\" -serie 'A B'\n";
  // The batch comes through the shell's standard input with "-" as the file, and the log switch is
  // given in upper case.
  const RunResult r = installation_->Run({"-c", installation_->exe() + " -LOG -lotedocumentos - < " + batch}, {}, "/bin/sh");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // Two document lines give two results; the blank and comment lines give none.
  EXPECT_EQ(r.out, "0\r\n0\r\n");
  // Neither section has empresa or usuario lines because neither line gives them. The connection
  // lines come once before the sections and the disconnection once after.
  const std::vector<std::string> expected = {
      "Leyendo configuración de la base de datos de " + installation_->dir() + "/pelprint.ini",
      "Comprobando directorio de Salida:" + out(),
      "Conectando a la base de datos",
      "Host = ",
      "Database = " + database_->path(),
      "Port = 3055",
      "Protocol = firebird",
      "Conexión establecida",
      "Parámetro:tipodoc = ctNinguno",
      "Parámetro:copias = 0",
      "Iniciando impresión",
      "Comprobando tipo de documento",
      "Tipo de documento ctNinguno = -1",
      "Cantidad de impresoras detectadas : 0",
      "El tipo de documento no corresponde con ninguno de los admitidos.",
      "Finalizando impresión",
      "Parámetro:tipodoc = ct Otro",
      "Parámetro:serie = A B",
      "Parámetro:copias = 0",
      "Iniciando impresión",
      "Comprobando tipo de documento",
      "Tipo de documento ct Otro = -1",
      "Cantidad de impresoras detectadas : 0",
      "El tipo de documento no corresponde con ninguno de los admitidos.",
      "Finalizando impresión",
      "Desconectando de la base de datos",
  };
  EXPECT_THAT(installation_->LogLines(), ElementsAreArray(expected));
}

TEST_F(DocumentRunTest, BatchFileThatCannotBeReadRunsNothing) {
  const std::string missing = TestDir() + "/no-such-batch.txt";
  // The missing file is refused before start-up, so there is no connection and no result line.
  const RunResult r = installation_->Run({"-log", "-lotedocumentos", missing});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "No se pudo leer el lote \"" + missing + "\"\r\n");
}

// A single run with -log writes this whole sequence in order. The template query shows the user
// upper-cased and quoted, and the document goes to the default comprobante.pdf.
TEST_F(DocumentRunTest, SalesDeliveryNoteLogsTheWholeRoad) {
  const RunResult r = RunDocument("ctAlbaranVenta", {"-log", "-delegacion", "01", "-tipofacturacion", "TF",
                                                     "-albaran", "80", "-formulario", "F8"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "0\r\n");
  const std::string db = database_->path();
  const std::vector<std::string> expected = {
      "Leyendo configuración de la base de datos de " + installation_->dir() + "/pelprint.ini",
      "Comprobando directorio de Salida:" + out(),
      "Conectando a la base de datos",
      "Host = ",
      "Database = " + db,
      "Port = 3055",
      "Protocol = firebird",
      "Conexión establecida",
      "Parámetro:tipodoc = ctAlbaranVenta",
      "Parámetro:empresa = 1",
      "Parámetro:usuario = ana",
      "Parámetro:delegacion = 01",
      "Parámetro:tipofacturacion = TF",
      "Parámetro:albaran = 80",
      "Parámetro:formulario = F8",
      "Parámetro:copias = 0",
      "Iniciando impresión",
      "Comprobando tipo de documento",
      "Tipo de documento ctAlbaranVenta = 8",
      "Cantidad de impresoras detectadas : 0",
      "Preparando - Leyendo configuración del usuario albarán de venta",
      "Buscando formulario",
      "Parámetro Formulario=F8",
      "Formulario=F8",
      "Buscando impresora",
      "Impresora=",
      "Cargando formulario",
      "Cargando formulario : Tipo=8 Nombre=F8",
      "Ejecutando query : SELECT FIRST 1 t1.*, t2.impresora, t2.impresiondirecta FROM SistemaCFGDocumentos T1 "
      "LEFT JOIN sistemausuariosimpresoras T2 ON (t2.usuario = 'ANA' AND t2.tipodoc = t1.tipodoc AND "
      "t2.nombredoc = t1.nombre AND T2.EMPRESA = 1) WHERE t1.TipoDoc = 8 AND t1.Nombre = 'F8'",
      "Abriendo query.",
      "Query abierto.",
      "Cargando formulario en memoria.",
      "Cargando formulario en memoria.",
      "Formulario en memoria.",
      "Cargando stream.",
      "Stream cargado.",
      "Asignando impresora al formulario.",
      "Asignando impresora al documento",
      "configurnado opciones de impresión",
      "Formulario cargado correctamente.",
      "Fin de carga de formulario : Tipo=8 Nombre=F8",
      "Imprimiendo",
      "Finalizando impresión",
      "Desconectando de la base de datos",
  };
  EXPECT_THAT(installation_->LogLines(), ElementsAreArray(expected));
  EXPECT_THAT(PdfText(out() + "comprobante.pdf"), HasSubstr("T8|1|01|TF|80"));
}

TEST_F(DocumentRunTest, JpegRunWritesTheImageOnly) {
  // The format option matches in any case. The output starts with the JPEG start-of-image marker.
  const RunResult r = RunDocument("ctAlbaranVenta", {"-formato", "JPG", "-delegacion", "01", "-tipofacturacion", "TF",
                                                     "-albaran", "80", "-formulario", "F8"});
  EXPECT_EQ(r.out, "0\r\n");
  EXPECT_THAT(ReadFile(out() + "comprobante.jpg"), StartsWith("\xFF\xD8"));
  EXPECT_FALSE(fs::exists(out() + "comprobante.pdf"));
}

// Only the template's own copies reach the statement in a normal run: the
// company settings are empty and the copies are forced to 0.
TEST_F(DocumentRunTest, CopiesConditionAsSent) {
  struct Case {
    const char* type_name;
    std::vector<std::string> args;
    const char* header_prefix;
    const char* condition;
  };
  // The F7 and 9501 metadata state 1 and 2, and with their default templates that condition is
  // sent as written. Only F7C3, with three copies, makes the sent condition 3.
  const Case cases[] = {
      {"ctPedidoVenta", {"-formulario", "F7C3", "-pedido", "1"}, "SELECT 'T7'", "/* COP.COPIA <= 3 */"},
      {"ctPedidoVenta", {"-formulario", "F7", "-pedido", "1"}, "SELECT 'T7'", "/* COP.COPIA <= 1 */"},
      {"ctAlbaranVenta", {"-formulario", "F8", "-albaran", "1"}, "SELECT 'T8'", "/* COP.COPIA <= 1 */"},
      {"ctRentReservas", {"-formulario", "F9501", "-reserva", "1"}, "SELECT 'T9501'", "/* COP.COPIA <= 2 */"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type_name) + " " + c.args[1]);
    const RunResult r = RunDocument(c.type_name, c.args);
    EXPECT_EQ(r.out, "0\r\n") << r.err;
    const std::vector<std::string> headers = SentStartingWith(c.header_prefix);
    EXPECT_THAT(headers, Not(IsEmpty()));
    // Every matching statement must carry the condition, not just the first one.
    EXPECT_THAT(headers, Each(HasSubstr(c.condition)));
  }
}

// The two preparations and the export of a document run its statements
// once per layout pass the template needs: once, or twice with the total of
// pages. Each run sends them with the document's values.
TEST_F(DocumentRunTest, EachDataStatementRunsOncePerLayoutPass) {
  struct Case {
    const char* form;
    size_t passes;
  };
  // F8P's TotalPages memo needs a second layout pass, so its statement is sent twice. The
  // parameter text must be the same on both passes.
  for (const Case& c : {Case{"F8", 1}, Case{"F8P", 2}}) {
    SCOPED_TRACE(c.form);
    const RunResult r = RunDocument("ctAlbaranVenta", {"-delegacion", "01", "-tipofacturacion", "TF", "-albaran",
                                                       "80", "-formulario", c.form});
    EXPECT_EQ(r.out, "0\r\n") << r.err;
    std::vector<std::string> values;
    for (const SentStatement& s : SentWithValues()) {
      if (s.sql.rfind("SELECT 'T8'", 0) == 0) values.push_back(s.parameters);
    }
    EXPECT_EQ(values.size(), c.passes);
    EXPECT_THAT(values, Each(StrEq("EMPRESA=1; DELEGACION='01'; TIPOFACTURACION='TF'; ALBARAN=80")));
  }
  // The last run in the loop was F8P, so its PDF shows the page total of 1.
  EXPECT_THAT(PdfText(out() + "comprobante.pdf"), HasSubstr("de 1"));
}

TEST_F(DocumentRunTest, UnsupportedAndUnknownTypesEndWithZero) {
  // An unsupported type, an unknown one and an empty one all end with result 0 and exit 0. The
  // output folder named for each is still created.
  for (const std::string type_name : {"ctTicket", "ctNoExiste", ""}) {
    SCOPED_TRACE(type_name);
    const std::string outdir = TestDir() + "/nuevo/" + (type_name.empty() ? "vacio" : type_name);
    const RunResult r = RunDocument(type_name, {"-log", "-outdir", outdir});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "0\r\n");
    EXPECT_THAT(installation_->LogLines(), Contains("El tipo de documento no corresponde con ninguno de los admitidos."));
    EXPECT_TRUE(fs::is_directory(outdir));
  }
}

// A template that does not load is a result of 1, not an error: exit stays 0 and nothing is
// printed or written.
TEST_F(DocumentRunTest, TemplateThatDoesNotLoadGivesResultOne) {
  const RunResult r = RunDocument("ctPedidosAlmacen", {"-log", "-formulario", "NOEXISTE", "-pedido", "1"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "1\r\n");
  EXPECT_THAT(installation_->LogLines(), Contains("No se pudo cargar el documento"));
  EXPECT_THAT(installation_->LogLines(), Not(Contains("Imprimiendo")));
  EXPECT_FALSE(fs::exists(out() + "comprobante.pdf"));
}

// The shortage list is exported even with no template, as a blank page;
// that is no success.
TEST_F(DocumentRunTest, ShortageListWithoutTemplateExportsAndGivesResultOne) {
  // No -formulario is given. A blank page is still written, but the result is 1 and "Imprimiendo"
  // is never logged.
  const RunResult r = RunDocument("ctBrezomarFaltas", {"-log", "-pedido", "19"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "1\r\n");
  EXPECT_TRUE(fs::exists(out() + "comprobante.pdf"));
  EXPECT_THAT(installation_->LogLines(), Not(Contains("Imprimiendo")));
}

TEST_F(DocumentRunTest, StatementErrorEndsTheRunWithoutAResultLine) {
  // Order 0 makes the statement divide by zero. The database's error escapes, so there is exit 1,
  // no result line, and a message on standard error.
  const RunResult r = RunDocument("ctPedidosAlmacenProveedor", {"-formulario", "F43", "-pedido", "0"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_THAT(r.err, HasSubstr("divide"));
}

// A file name is a name inside the output folder: one that climbs out of
// it ends the run before anything is written; one whose ".." stays inside
// is written where it says.
TEST_F(DocumentRunTest, FileNameLeavingTheOutputFolderEndsTheRun) {
  const std::vector<std::string> args{"-delegacion", "01", "-tipofacturacion", "TF", "-albaran", "80",
                                      "-formulario", "F8", "-filename"};
  // A relative climb and an absolute path elsewhere are both refused, and nothing is written at
  // either place.
  for (const std::string& name : {std::string("../fuera.pdf"), TestDir() + "/fuera.pdf"}) {
    SCOPED_TRACE(name);
    std::vector<std::string> with_name = args;
    with_name.push_back(name);
    const RunResult r = RunDocument("ctAlbaranVenta", with_name);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_THAT(r.err, HasSubstr("El nombre de archivo \"" + name + "\" queda fuera de la carpeta de salida"));
    EXPECT_FALSE(fs::exists(TestDir() + "/fuera.pdf"));
  }

  std::vector<std::string> inside = args;
  // Normalised this is dentro.pdf inside out(), so it is written there.
  inside.push_back("sub/../dentro.pdf");
  const RunResult r = RunDocument("ctAlbaranVenta", inside);
  EXPECT_EQ(r.out, "0\r\n") << r.err;
  EXPECT_THAT(PdfText(out() + "dentro.pdf"), HasSubstr("T8|1|01|TF|80"));
}

TEST_F(DocumentRunTest, RefusedStoreListEndsTheRunBeforeItsStatement) {
  // The list of stores is refused before its statement is sent, so no T5989 statement appears in
  // the trace.
  const RunResult r = RunDocument("ctAnalisisAlmacen", {"-formulario", "F5989", "-tiendas", "1) OR (1=1"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_THAT(r.err, HasSubstr("La lista de :TIENDAS"));
  EXPECT_THAT(SentStartingWith("SELECT 'T5989'"), IsEmpty());
}

TEST_F(DocumentRunTest, ApostrophesInTheUserAndTheBillingType) {
  RunResult r = RunDocument("ctAlbaranVenta", {"-usuario", "d'angelo", "-delegacion", "01", "-tipofacturacion",
                                               "O'B", "-albaran", "80", "-formulario", "F8"});
  EXPECT_EQ(r.out, "0\r\n") << r.err;
  // The user is looked up upper-cased with its quote doubled, and the PDF shows the stored
  // D'Angelo.
  EXPECT_THAT(Sent(), Contains("SELECT * FROM SISTEMAUSUARIOS WHERE upper(USUARIO) = 'D''ANGELO'"));
  std::string text = PdfText(out() + "comprobante.pdf");
  EXPECT_THAT(text, HasSubstr("Emitido por: D'Angelo"));
  EXPECT_THAT(text, HasSubstr("T8|1|01|O'B|80"));

  // A name that would change the statement's meaning finds nobody.
  r = RunDocument("ctAlbaranVenta", {"-usuario", "x' OR '1'='1", "-albaran", "80", "-formulario", "F8"});
  EXPECT_EQ(r.out, "0\r\n") << r.err;
  EXPECT_THAT(PdfText(out() + "comprobante.pdf"), HasSubstr("Emitido por: x' OR '1'='1"));
}

// With a scheduler the printers are listed, the first becomes current and
// the template takes the printer named on the command line; the document is
// still exported.
TEST_F(DocumentRunTest, PrintersOfARealScheduler) {
  // Runs only where a CUPS scheduler answers. The capture queue is removed when the test ends.
  if (!platform::testing::CupsSchedulerRunning()) GTEST_SKIP() << "no CUPS scheduler";
  platform::testing::CaptureQueue queue("PELPRINT_DOCUMENT_RUN");
  const RunResult r = RunDocument("ctAlbaranVenta",
                                  {"-log", "-albaran", "80", "-formulario", "F8", "-impresora", "pelprint_document"},
                                  {{"CUPS_SERVER", "/run/cups/cups.sock"}});
  EXPECT_EQ(r.out, "0\r\n") << r.err;
  const std::vector<std::string> lines = installation_->LogLines();
  std::string first;
  for (const std::string& line : lines) {
    // The last "Impresora Nº1: " line names the first printer listed, which must then be the
    // current one.
    if (line.rfind("Impresora Nº1: ", 0) == 0) first = line.substr(std::string("Impresora Nº1: ").size());
  }
  EXPECT_FALSE(first.empty());
  EXPECT_THAT(lines, Contains("Impresora actual : " + first));
  EXPECT_THAT(lines, Contains("Impresora=pelprint_document"));
  EXPECT_THAT(lines, Contains("Impresora asignada al documento : PELPRINT_DOCUMENT_RUN"));
  EXPECT_THAT(lines, Not(Contains(StartsWith("Cantidad de impresoras detectadas : 0"))));
  EXPECT_TRUE(fs::exists(out() + "comprobante.pdf"));
}

}  // namespace
