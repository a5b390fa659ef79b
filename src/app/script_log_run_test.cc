// Whole runs of the built program whose template has a script: what the
// script shows with ShowMessage becomes plain lines of the run log, and the
// document's numbers are Spanish whatever the environment's locale.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/testing/document_database.h"
#include "app/testing/installation.h"

namespace {

using app::testing::DocumentDatabase;
using app::testing::Installation;
using app::testing::PdfText;
using app::testing::RunResult;
using app::testing::TestDir;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// A delivery note template whose script shows one text when the report
// starts and one per row of Cabecera, and that prints an amount.
const char* const kTemplate =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<TfrxReport ReportOptions.Name=\"Aviso\" ScriptText.Text=\""
    "procedure BCabeceraOnBeforePrint(Sender: TfrxComponent);&#13;&#10;"
    "begin&#13;&#10;  ShowMessage('Albar&#225;n ' + &lt;Cabecera.&#34;V&#34;&gt;);&#13;&#10;end;&#13;&#10;"
    "&#13;&#10;begin&#13;&#10;  ShowMessage('Revise el pedido m&#237;nimo');&#13;&#10;end.\">"
    "<TfrxReportPage Name=\"Page1\">"
    "<TfrxMasterData Name=\"BCabecera\" Width=\"700\" Height=\"20\" DataSetName=\"Cabecera\""
    " OnBeforePrint=\"BCabeceraOnBeforePrint\">"
    "<TfrxMemoView Name=\"M\" Width=\"700\" Height=\"20\" Text=\"[Cabecera.&#34;V&#34;] Importe [1234.5]\"/>"
    "</TfrxMasterData></TfrxReportPage></TfrxReport>";

class ScriptLogRunTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    database_ = new DocumentDatabase("script_log_run_test");
    database_->Execute("INSERT INTO SISTEMAUSUARIOS (USUARIO, NOMBRE) VALUES ('ANA', 'Ana')");
    database_->AddTemplate(8, "FAVISO", kTemplate);
    // The delivery note's statement takes the run's company, site, billing
    // type and number.
    database_->WriteMetadata(
        8, {{"Cabecera",
             "SELECT 'A' || CAST(:ALBARAN AS VARCHAR(10)) AS V, CAST(:EMPRESA AS VARCHAR(10)) || "
             "CAST(:DELEGACION AS VARCHAR(10)) || CAST(:TIPOFACTURACION AS VARCHAR(10)) AS CLAVE FROM RDB$DATABASE",
             ""}});
    database_->Disconnect();
  }
  static void TearDownTestSuite() { delete database_; }

  void SetUp() override {
    installation_ = app::testing::InstallWithDatabase(TestDir(), database_->path(), out());
  }

  std::string out() const { return TestDir() + "/out/"; }

  // The log's lines from "Imprimiendo" to "Finalizando impresión".
  std::vector<std::string> PrintingLines() const {
    const std::vector<std::string> lines = installation_->LogLines();
    const auto begin = std::find(lines.begin(), lines.end(), "Imprimiendo");
    const auto end = std::find(begin, lines.end(), "Finalizando impresión");
    if (end == lines.end()) return {};
    return std::vector<std::string>(begin, end + 1);
  }

  static DocumentDatabase* database_;
  std::unique_ptr<Installation> installation_;
};
DocumentDatabase* ScriptLogRunTest::database_ = nullptr;

TEST_F(ScriptLogRunTest, ShowMessageTextsAreRunLogLines) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> env;
    bool log;
    const char* amount;
  };
  const Case cases[] = {
      {"C locale, -log", {{"LC_ALL", "C.UTF-8"}}, true, "A80 Importe 1234,5"},
      {"English locale, -log", {{"LC_ALL", "en_US.UTF-8"}}, true, "A80 Importe 1234,5"},
      {"Spanish locale, no -log", {{"LC_ALL", "es_ES.UTF-8"}}, false, "A80 Importe 1234,5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args{"-tipodoc", "ctAlbaranVenta", "-empresa", "1", "-usuario", "ana",
                                  "-delegacion", "01", "-tipofacturacion", "TF", "-albaran", "80",
                                  "-formulario", "FAVISO", "-filename", "aviso.pdf"};
    if (c.log) args.push_back("-log");
    const RunResult r = installation_->Run(args, c.env);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "0\r\n");
    if (c.log) {
      EXPECT_THAT(PrintingLines(), ElementsAre("Imprimiendo", "Revise el pedido mínimo", "Albarán A80",
                                               "Finalizando impresión"));
      EXPECT_EQ(installation_->LogLines().back(), "Desconectando de la base de datos");
    } else {
      EXPECT_THAT(installation_->LogBytes(), IsEmpty());
    }
    EXPECT_THAT(PdfText(out() + "aviso.pdf"), HasSubstr(c.amount));
  }
}

}  // namespace
