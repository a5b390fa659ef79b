// Whole runs of the built program whose template, stored in the database,
// selects its own rows: a master and a detail query run on the run's
// connection, and a template whose query would write is refused without
// touching the database.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/testing/document_database.h"
#include "app/testing/installation.h"
#include "db/query.h"

namespace {

using app::testing::DocumentDatabase;
using app::testing::Installation;
using app::testing::PdfText;
using app::testing::RunResult;
using app::testing::TestDir;
using ::testing::Contains;
using ::testing::HasSubstr;

std::string Template(const std::string& header_sql) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport ReportOptions.Name=\"Pedidos\">"
         "<TfrxDataPage Name=\"Data\">"
         "<TfrxDataQuery Name=\"qPedido\" UserName=\"qPedido\" SQL.Text=\"" + header_sql + "\"/>"
         "<TfrxDataQuery Name=\"qLinea\" UserName=\"qLinea\" Master=\"qPedido\" "
         "SQL.Text=\"SELECT ARTICULO FROM PRUEBA_LINEAS WHERE PEDIDO = :PEDIDO ORDER BY ARTICULO\"/>"
         "</TfrxDataPage><TfrxReportPage Name=\"Page1\">"
         "<TfrxMasterData Name=\"MD\" Top=\"20\" Height=\"20\" DataSetName=\"qPedido\">"
         "<TfrxMemoView Name=\"P\" Width=\"500\" Height=\"20\" Text=\"Pedido [qPedido.&#34;PEDIDO&#34;] de "
         "[qPedido.&#34;CLIENTE&#34;]\"/></TfrxMasterData>"
         "<TfrxDetailData Name=\"DD\" Top=\"60\" Height=\"20\" DataSetName=\"qLinea\">"
         "<TfrxMemoView Name=\"L\" Left=\"40\" Width=\"400\" Height=\"20\" Text=\"- [qLinea.&#34;ARTICULO&#34;]\"/>"
         "</TfrxDetailData></TfrxReportPage></TfrxReport>";
}

class TemplateQueryRunTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    database_ = new DocumentDatabase("template_query_run_test");
    database_->Execute("INSERT INTO SISTEMAUSUARIOS (USUARIO, NOMBRE) VALUES ('ANA', 'Ana')");
    database_->Execute("CREATE TABLE PRUEBA_PEDIDOS (PEDIDO INTEGER, CLIENTE VARCHAR(30))");
    database_->Execute("CREATE TABLE PRUEBA_LINEAS (PEDIDO INTEGER, ARTICULO VARCHAR(30))");
    database_->Execute("INSERT INTO PRUEBA_PEDIDOS VALUES (1, 'Ferretería Sol')");
    database_->Execute("INSERT INTO PRUEBA_PEDIDOS VALUES (2, 'Bazar Luna')");
    database_->Execute("INSERT INTO PRUEBA_LINEAS VALUES (1, 'Tornillos')");
    database_->Execute("INSERT INTO PRUEBA_LINEAS VALUES (1, 'Tuercas')");
    database_->Execute("INSERT INTO PRUEBA_LINEAS VALUES (2, 'Bombillas')");
    database_->AddTemplate(8, "FPEDIDOS",
                           Template("SELECT PEDIDO, CLIENTE FROM PRUEBA_PEDIDOS ORDER BY PEDIDO"));
    database_->AddTemplate(8, "FBORRA", Template("UPDATE PRUEBA_PEDIDOS SET CLIENTE = 'nadie'"));
    database_->Disconnect();
  }
  static void TearDownTestSuite() { delete database_; }

  void SetUp() override {
    installation_ = app::testing::InstallWithDatabase(TestDir(), database_->path(), out());
  }

  std::string out() const { return TestDir() + "/out/"; }

  RunResult Print(const std::string& form, const std::string& file) const {
    return installation_->Run({"-tipodoc", "ctAlbaranVenta", "-empresa", "1", "-usuario", "ana", "-delegacion",
                               "01", "-albaran", "80", "-formulario", form, "-filename", file, "-log"});
  }

  static std::vector<std::string> Customers() {
    db::Query query(database_->connection());
    query.SetSql("SELECT CLIENTE FROM PRUEBA_PEDIDOS ORDER BY PEDIDO");
    std::vector<std::string> customers;
    for (query.Open(); !query.Eof(); query.Next()) customers.push_back(query.FieldByName("CLIENTE").AsString());
    query.Close();
    database_->Disconnect();
    return customers;
  }

  static DocumentDatabase* database_;
  std::unique_ptr<Installation> installation_;
};
DocumentDatabase* TemplateQueryRunTest::database_ = nullptr;

TEST_F(TemplateQueryRunTest, PrintsTheRowsItsOwnMasterAndDetailQueriesSelect) {
  const RunResult r = Print("FPEDIDOS", "pedidos.pdf");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "0\r\n");
  const std::string text = PdfText(out() + "pedidos.pdf");
  const size_t first = text.find("Pedido 1 de Ferretería Sol");
  const size_t second = text.find("Pedido 2 de Bazar Luna");
  ASSERT_NE(first, std::string::npos) << text;
  ASSERT_NE(second, std::string::npos) << text;
  const size_t screws = text.find("- Tornillos"), nuts = text.find("- Tuercas"), bulbs = text.find("- Bombillas");
  EXPECT_LT(first, screws);
  EXPECT_LT(screws, nuts);
  EXPECT_LT(nuts, second);
  EXPECT_LT(second, bulbs);
}

TEST_F(TemplateQueryRunTest, ATemplateWhoseQueryWritesIsRefusedAndTheDatabaseStaysAsItWas) {
  const RunResult r = Print("FBORRA", "borra.pdf");
  EXPECT_EQ(r.out, "1\r\n") << r.err;
  EXPECT_THAT(installation_->LogLines(),
              Contains("Plantilla no válida: la consulta \"qPedido\" no es una SELECT: una plantilla no puede "
                       "modificar la base de datos"));
  EXPECT_THAT(Customers(), ::testing::ElementsAre("Ferretería Sol", "Bazar Luna"));
}

}  // namespace
