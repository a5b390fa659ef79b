// Whole runs of the built program that end in an error, on a suite
// database: the error's message goes to standard error and is also the run
// log's last line, after every line the run wrote, with or without "-log".
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/testing/document_database.h"
#include "app/testing/installation.h"

namespace {

namespace fs = std::filesystem;
using app::testing::DocumentDatabase;
using app::testing::Installation;
using app::testing::PdfText;
using app::testing::ReadFile;
using app::testing::RunResult;
using app::testing::TestDir;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::SizeIs;
using ::testing::StartsWith;

// A template with one data band on `dataset` whose memo shows `memo_text`.
std::string OneBandTemplate(const std::string& dataset, const std::string& memo_text) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport><TfrxReportPage Name=\"Page1\">"
         "<TfrxMasterData Name=\"Banda\" Width=\"700\" Height=\"20\" DataSetName=\"" + dataset + "\">"
         "<TfrxMemoView Name=\"Memo\" Width=\"700\" Height=\"20\" Text=\"" + memo_text + "\"/>"
         "</TfrxMasterData></TfrxReportPage></TfrxReport>";
}

class RunErrorsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    database_ = new DocumentDatabase("run_errors_test");
    DocumentDatabase& db = *database_;
    db.Execute("INSERT INTO SISTEMAUSUARIOS (USUARIO, NOMBRE) VALUES ('ANA', 'Ana')");
    const std::string header =
        "SELECT 'P' || CAST(:EMPRESA AS VARCHAR(9)) || '|' || CAST(:PEDIDO AS VARCHAR(9)) AS V FROM RDB$DATABASE";
    // Warehouse orders: a template that prints, and one that names a field
    // its dataset lacks.
    db.WriteMetadata(39, {{"Cabecera", header, ""}});
    db.AddTemplate(39, "F39", OneBandTemplate("Cabecera", "[Cabecera.&#34;V&#34;]"));
    db.AddTemplate(39, "CAMPO", OneBandTemplate("Cabecera", "[Cabecera.&#34;NOEXISTE&#34;]"));
    // Supplier warehouse orders: a header statement on a table that does
    // not exist.
    db.WriteMetadata(43, {{"Cabecera", "SELECT V FROM NOEXISTE WHERE E = :EMPRESA AND P = :PEDIDO", ""}});
    db.AddTemplate(43, "F43", OneBandTemplate("Cabecera", "[Cabecera.&#34;V&#34;]"));
    db.WriteMetadata(5989, {{"Datos", "SELECT 'D' AS V FROM RDB$DATABASE WHERE 1 IN (:TIENDAS) AND 2 IN (:SECCIONES) "
                                      "AND 3 IN (:MESES) AND 0 < :EMPRESA", ""}});
    db.AddTemplate(5989, "F5989", OneBandTemplate("Datos", "[Datos.&#34;V&#34;]"));
    db.WriteMetadata(1919, {{"Cabecera", header, ""},
                            {"Detalle", "SELECT 'D' || CAST(:EMPRESA AS VARCHAR(9)) || '|' || "
                                        "CAST(:PEDIDO AS VARCHAR(9)) || '|' || CAST(:SECCION AS VARCHAR(9)) AS V "
                                        "FROM RDB$DATABASE", ""}});
    db.AddTemplate(1919, "F1919", OneBandTemplate("Detalle", "[Detalle.&#34;V&#34;]"));
    db.Disconnect();
  }
  static void TearDownTestSuite() { delete database_; }

  void SetUp() override {
    installation_ = app::testing::InstallWithDatabase(TestDir(), database_->path(), out());
  }

  std::string out() const { return TestDir() + "/out/"; }

  // A run of `type_name` for company 1, user "ana", with `args` after those.
  RunResult RunDocument(const std::string& type_name, const std::vector<std::string>& args) {
    std::vector<std::string> all{"-tipodoc", type_name, "-empresa", "1", "-usuario", "ana"};
    all.insert(all.end(), args.begin(), args.end());
    return installation_->Run(all);
  }

  static DocumentDatabase* database_;
  std::unique_ptr<Installation> installation_;
};
DocumentDatabase* RunErrorsTest::database_ = nullptr;

TEST_F(RunErrorsTest, ErrorThatEndsTheRunIsTheLogsLastLine) {
  // An output folder that cannot be made: its parent is a file.
  const std::string not_a_folder = TestDir() + "/archivo";
  struct Case {
    const char* what;
    std::string type_name;
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {"unknown field in the template", "ctPedidosAlmacen", {"-formulario", "CAMPO", "-pedido", "1"},
       "Memo: Campo desconocido Cabecera.\"NOEXISTE\" en la expresión \"Cabecera.\"NOEXISTE\"\""},
      {"statement the database rejects", "ctPedidosAlmacenProveedor", {"-formulario", "F43", "-pedido", "1"},
       "Dynamic SQL Error SQL error code = -204 Table unknown NOEXISTE At line 1, column 15"},
      {"output folder that cannot be made", "ctPedidosAlmacen",
       {"-formulario", "F39", "-pedido", "1", "-outdir", not_a_folder + "/sub", "-filename", "p.pdf"},
       "No se puede escribir el archivo \"" + not_a_folder + "/sub/p.pdf\": Not a directory"},
      {"refused store list", "ctAnalisisAlmacen", {"-formulario", "F5989", "-tiendas", "1) OR (1=1"},
       "La lista de :TIENDAS debe ser una lista de números o textos entre apóstrofos separados por comas: "
       "1) OR (1=1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(not_a_folder) << "no es una carpeta";
    std::vector<std::string> args = c.args;
    args.push_back("-log");
    const RunResult r = RunDocument(c.type_name, args);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.message + "\r\n");
    const std::vector<std::string> lines = installation_->LogLines();
    ASSERT_THAT(lines, SizeIs(testing::Gt(2u)));
    // Every line of the run stays, shut-down's included; the message follows.
    EXPECT_EQ(lines.back(), c.message);
    EXPECT_EQ(lines[lines.size() - 2], "Desconectando de la base de datos");
    EXPECT_THAT(lines, Contains("Conexión establecida"));
    EXPECT_THAT(lines, Contains("Iniciando impresión"));
  }
}

TEST_F(RunErrorsTest, WithoutTheLogSwitchTheLogHoldsTheMessageAlone) {
  std::ofstream(installation_->log_path()) << "l\xEDneas de una ejecuci\xF3n anterior\r\n";
  const RunResult r = RunDocument("ctAnalisisAlmacen", {"-formulario", "F5989", "-secciones", "2;3"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "La lista de :SECCIONES debe ser una lista de números o textos entre apóstrofos separados por comas: "
            "2;3\r\n");
  // Windows-1252, like every other line of the log.
  EXPECT_EQ(installation_->LogBytes(),
            "La lista de :SECCIONES debe ser una lista de n\xFAmeros o textos entre ap\xF3strofos separados por "
            "comas: 2;3\r\n");
}

// The shortage list is always a PDF: a run that asks for JPEG gets that PDF
// under the file name it gives, or the PDF's usual name.
TEST_F(RunErrorsTest, ShortageListAskedForAsJpegIsThePdfNamedAsTheRunAsks) {
  struct Case {
    std::vector<std::string> args;
    std::string file;
  };
  const Case cases[] = {
      {{"-filename", "faltas/pedido-19.pdf"}, "faltas/pedido-19.pdf"},
      {{}, "comprobante.pdf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    fs::remove_all(out());
    std::vector<std::string> args{"-formato", "jpg", "-formulario", "F1919", "-pedido", "19", "-seccion", "S1"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult r = RunDocument("ctBrezomarFaltas", args);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "0\r\n");
    EXPECT_THAT(ReadFile(out() + c.file), StartsWith("%PDF-"));
    EXPECT_THAT(PdfText(out() + c.file), HasSubstr("D1|19|S1"));
    EXPECT_FALSE(fs::exists(out() + "comprobante.jpg"));
  }
}

}  // namespace
