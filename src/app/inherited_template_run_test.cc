// Whole runs of a delivery note whose template inherits from a parent: the
// parent comes from another row of SistemaCFGDocumentos, or from the folder
// the INI key "plantillas" names; without a parent the run fails.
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

using app::testing::DocumentDatabase;
using app::testing::Installation;
using app::testing::PdfText;
using app::testing::RunResult;
using app::testing::TestDir;
using ::testing::Contains;
using ::testing::HasSubstr;

// The company's own layout: a title and the delivery note's number.
std::string Parent(const std::string& title) {
  // The parent layout has page Page1, title band Titulo holding memo MTitulo with the given title,
  // and data band BCabecera over dataset Cabecera whose memo MNumero prints "Número " followed by
  // field V.
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport ReportOptions.Name=\"Base\">"
         "<TfrxReportPage Name=\"Page1\">"
         "<TfrxReportTitle Name=\"Titulo\" Width=\"700\" Height=\"30\">"
         "<TfrxMemoView Name=\"MTitulo\" Width=\"700\" Height=\"20\" Text=\"" + title + "\"/></TfrxReportTitle>"
         "<TfrxMasterData Name=\"BCabecera\" Top=\"60\" Width=\"700\" Height=\"20\" DataSetName=\"Cabecera\">"
         "<TfrxMemoView Name=\"MNumero\" Width=\"300\" Height=\"20\" Text=\"Número [Cabecera.&#34;V&#34;]\"/>"
         "</TfrxMasterData></TfrxReportPage></TfrxReport>";
}

// A child that changes the title and adds a memo to the data band.
std::string Child(const std::string& parent) {
  // Each inherited element names a component of Parent: only MTitulo's text is replaced, MNumero
  // is kept as the parent has it, and MHija is added beside it at Left 320.
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?><inherited ParentReport=\"" + parent + "\">"
         "<inherited Name=\"Page1\"><inherited Name=\"Titulo\">"
         "<inherited Name=\"MTitulo\" Text=\"Albarán de la sucursal\"/></inherited>"
         "<inherited Name=\"BCabecera\"><inherited Name=\"MNumero\"/>"
         "<TfrxMemoView Name=\"MHija\" Left=\"320\" Width=\"300\" Height=\"20\" Text=\"Firma del cliente\"/>"
         "</inherited></inherited></inherited>";
}

class InheritedTemplateRunTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // One database serves every test of the suite; each test runs the program against it.
    database_ = new DocumentDatabase("inherited_template_run_test");
    database_->Execute("INSERT INTO SISTEMAUSUARIOS (USUARIO, NOMBRE) VALUES ('ANA', 'Ana')");
    database_->AddTemplate(8, "Base Empresa", Parent("Albarán de la empresa"));
    // The parent path differs from the row name "Base Empresa" in case and by ".fr3", yet the
    // first test expects that row to be found.
    database_->AddTemplate(8, "FHIJA", Child("C:\\Plantillas\\base empresa.fr3"));
    // No row is named Carpeta, so this parent can only come from the templates folder the second
    // test sets up.
    database_->AddTemplate(8, "FCARPETA", Child("C:\\Plantillas\\Carpeta.fr3"));
    // This parent exists neither as a row nor as a file, so this form must fail.
    database_->AddTemplate(8, "FHUERFANA", Child("C:\\Plantillas\\Falta.fr3"));
    // The delivery note's statement takes the run's company, site, billing
    // type and number.
    database_->WriteMetadata(
        8, {{"Cabecera",
             "SELECT 'A' || CAST(:ALBARAN AS VARCHAR(10)) AS V, CAST(:EMPRESA AS VARCHAR(10)) || "
             "CAST(:DELEGACION AS VARCHAR(10)) || CAST(:TIPOFACTURACION AS VARCHAR(10)) AS CLAVE FROM RDB$DATABASE",
             ""}});
    // The suite's own connection is closed before any test runs the program on the same database
    // file.
    database_->Disconnect();
  }
  static void TearDownTestSuite() { delete database_; }

  // Each test gets a fresh installation whose output folder is out().
  void SetUp() override { installation_ = app::testing::InstallWithDatabase(TestDir(), database_->path(), out()); }

  std::string out() const { return TestDir() + "/out/"; }

  RunResult Print(const std::string& form) const {
    // Every run prints the delivery note 80, so each PDF should contain "Número A80".
    return installation_->Run({"-tipodoc", "ctAlbaranVenta", "-empresa", "1", "-usuario", "ana", "-delegacion", "01",
                               "-tipofacturacion", "TF", "-albaran", "80", "-formulario", form, "-filename",
                               form + ".pdf", "-log"});
  }

  static DocumentDatabase* database_;
  std::unique_ptr<Installation> installation_;
};
DocumentDatabase* InheritedTemplateRunTest::database_ = nullptr;

TEST_F(InheritedTemplateRunTest, TheParentIsAnotherRowOfTheTemplatesTable) {
  const RunResult r = Print("FHIJA");
  // The result line "0\r\n" means the document was produced; on failure standard error is shown.
  EXPECT_EQ(r.out, "0\r\n") << r.err;
  EXPECT_THAT(installation_->LogLines(),
              Contains("Plantilla base \"C:\\Plantillas\\base empresa.fr3\" leída de SistemaCFGDocumentos: Tipo=8 "
                       "Nombre=Base Empresa"));
  const std::string text = PdfText(out() + "FHIJA.pdf");
  EXPECT_THAT(text, HasSubstr("Albarán de la sucursal"));
  EXPECT_THAT(text, HasSubstr("Número A80"));
  EXPECT_THAT(text, HasSubstr("Firma del cliente"));
  // The child's title must replace the parent's, not sit beside it.
  EXPECT_THAT(text, ::testing::Not(HasSubstr("Albarán de la empresa")));
}

TEST_F(InheritedTemplateRunTest, TheParentIsAFileOfTheTemplatesFolderOrNowhere) {
  const std::string folder = TestDir() + "/plantillas";
  std::filesystem::create_directories(folder);
  std::ofstream(folder + "/carpeta.fr3", std::ios::binary) << Parent("Albarán de la carpeta");
  // The INI is rewritten to add the "plantillas" key, keeping the database and output folder of
  // the installation.
  installation_->WriteIni("[GENERAL]\r\ndbhost=\r\ndbname=" + database_->path() + "\r\ndbuser=SYSDBA\r\noutdir=" + out() +
                          "\r\nplantillas=" + folder + "\r\n");
  RunResult r = Print("FCARPETA");
  EXPECT_EQ(r.out, "0\r\n") << r.err;
  EXPECT_THAT(installation_->LogLines(),
              Contains("Plantilla base \"C:\\Plantillas\\Carpeta.fr3\" leída del archivo " + folder + "/carpeta.fr3"));
  EXPECT_THAT(PdfText(out() + "FCARPETA.pdf"), HasSubstr("Número A80"));

  // This run uses the same INI, so the folder is searched too and still holds no "Falta.fr3".
  r = Print("FHUERFANA");
  EXPECT_EQ(r.out, "1\r\n");
  EXPECT_THAT(installation_->LogLines(),
              Contains("Plantilla no válida: la plantilla hereda de \"C:\\Plantillas\\Falta.fr3\", una plantilla base "
                       "que no está disponible; guárdela completa desde el diseñador"));
  // A failed run leaves no document behind.
  EXPECT_FALSE(std::filesystem::exists(out() + "FHUERFANA.pdf"));
}

}  // namespace
