// Whole runs of the built program that print (-imprimir 1) to CUPS queues
// whose jobs land in files: a graphic template arrives as its PDF, a
// dot-matrix template as its printer bytes, each with the template's copies
// and the report's name as the job's title; a scheduler that cannot be
// reached or a queue that refuses the job gives the result "1" and logs the
// scheduler's message. The cases that need a scheduler skip without one.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/testing/document_database.h"
#include "app/testing/installation.h"
#include "platform/testing/cups_queue.h"

namespace {

namespace fs = std::filesystem;
using app::testing::DocumentDatabase;
using app::testing::Installation;
using app::testing::RunResult;
using app::testing::TestDir;
using platform::testing::CaptureQueue;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// The delivery note's header: the values the run gave, "|" between them.
const char* const kDeliveryNoteHeader =
    "SELECT 'T8|' || CAST(:EMPRESA AS VARCHAR(10)) || '|' || CAST(:DELEGACION AS VARCHAR(10)) || '|' || "
    "CAST(:TIPOFACTURACION AS VARCHAR(10)) || '|' || CAST(:ALBARAN AS VARCHAR(10)) AS V FROM RDB$DATABASE";
const char* const kInvoiceHeader =
    "SELECT 'T9|' || CAST(:EMPRESA AS VARCHAR(10)) || '|' || CAST(:DELEGACION AS VARCHAR(10)) || '|' || "
    "CAST(:TIPOFACTURACION AS VARCHAR(10)) || '|' || CAST(:NUMEROFACTURA AS VARCHAR(10)) AS V FROM RDB$DATABASE";

// A graphic template of two copies: the user the loader writes in, and the
// header's column V.
const char* const kGraphicTemplate =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<TfrxReport ReportOptions.Name=\"Plantilla8\" PrintOptions.Copies=\"2\"><TfrxReportPage Name=\"Page1\">"
    "<TfrxPageHeader Name=\"Cabeza\" Width=\"700\" Height=\"30\">"
    "<TfrxMemoView Name=\"edEmitidopor\" Width=\"700\" Height=\"20\" Text=\"\"/></TfrxPageHeader>"
    "<TfrxMasterData Name=\"B\" Top=\"40\" Width=\"700\" Height=\"20\" DataSetName=\"Cabecera\">"
    "<TfrxMemoView Name=\"M\" Width=\"700\" Height=\"20\" Text=\"[Cabecera.&#34;V&#34;]\"/></TfrxMasterData>"
    "</TfrxReportPage></TfrxReport>";

// A dot-matrix template of three copies printing the header's column V.
const char* const kDotMatrixTemplate =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<TfrxReport DotMatrixReport=\"True\" ReportOptions.Name=\"Ticket\" PrintOptions.Copies=\"3\">"
    "<TfrxDMPPage Name=\"Page1\" PaperWidth=\"101.6\" PaperHeight=\"50\" LeftMargin=\"0\" RightMargin=\"0\""
    " TopMargin=\"0\" BottomMargin=\"0\">"
    "<TfrxMasterData Name=\"B\" Top=\"0\" Width=\"384\" Height=\"17\" DataSetName=\"Cabecera\">"
    "<TfrxDMPMemoView Name=\"M\" Left=\"0\" Top=\"0\" Width=\"384\" Height=\"17\" Text=\"[Cabecera.&#34;V&#34;]\"/>"
    "</TfrxMasterData></TfrxDMPPage></TfrxReport>";

class PrintRunTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    database_ = new DocumentDatabase("print_run_test");
    DocumentDatabase& db = *database_;
    db.Execute("INSERT INTO SISTEMAUSUARIOS (USUARIO, NOMBRE) VALUES ('ANA', 'Ana')");
    db.AddTemplate(8, "G8", kGraphicTemplate);
    db.WriteMetadata(8, {{"Cabecera", kDeliveryNoteHeader, ""}});
    // DOTMATRIX 2: the printer's initialisation string ESC @ ESC P ESC p 0 0 0.
    db.AddTemplate(9, "D9", kDotMatrixTemplate, 1, 2);
    db.WriteMetadata(9, {{"Cabecera", kInvoiceHeader, ""}});
    db.AddTemplate(1919, "G1919", kGraphicTemplate);
    db.WriteMetadata(1919, {{"Cabecera",
                             "SELECT 'T1919|' || CAST(:EMPRESA AS VARCHAR(10)) || '|' || "
                             "CAST(:PEDIDO AS VARCHAR(10)) AS V FROM RDB$DATABASE",
                             ""}});
    db.Disconnect();
  }
  static void TearDownTestSuite() { delete database_; }

  void SetUp() override {
    installation_ = app::testing::InstallWithDatabase(TestDir(), database_->path(), out());
  }

  std::string out() const { return TestDir() + "/out/"; }

  // A logged run for company 1 and user "ana" with `args` after those, on
  // the test scheduler unless `env` names another; the scheduler's texts in
  // English.
  RunResult Run(const std::vector<std::string>& args, std::map<std::string, std::string> env = {}) {
    std::vector<std::string> all{"-log", "-empresa", "1", "-usuario", "ana"};
    all.insert(all.end(), args.begin(), args.end());
    env.emplace("CUPS_SERVER", "/run/cups/cups.sock");
    env.emplace("LC_ALL", "C");
    return installation_->Run(all, env);
  }

  // The text of a job's PDF, through a file in the test's folder; empty
  // when pdftotext cannot read it.
  static std::string PdfText(const std::string& pdf) {
    const std::string file = TestDir() + "/job.pdf";
    std::ofstream(file, std::ios::binary) << pdf;
    if (std::system(("pdftotext -q '" + file + "' '" + file + ".txt'").c_str()) != 0) return "";
    return app::testing::ReadFile(file + ".txt");
  }

  // The log line that names the job the scheduler took, with its number in
  // place of N; empty when there is none.
  std::string AcceptedJobLine(int* job = nullptr) const {
    const std::string prefix = "Trabajo de impresión ";
    for (const std::string& line : installation_->LogLines()) {
      if (line.rfind(prefix, 0) != 0) continue;
      const std::string number = line.substr(prefix.size(), line.find(' ', prefix.size()) - prefix.size());
      if (job != nullptr) *job = std::atoi(number.c_str());
      return prefix + "N" + line.substr(prefix.size() + number.size());
    }
    return "";
  }

  static DocumentDatabase* database_;
  std::unique_ptr<Installation> installation_;
};
DocumentDatabase* PrintRunTest::database_ = nullptr;

class PrintRunWithSchedulerTest : public PrintRunTest {
 protected:
  void SetUp() override {
    if (!platform::testing::CupsSchedulerRunning()) GTEST_SKIP() << "no CUPS scheduler";
    PrintRunTest::SetUp();
  }
  static std::string QueueName(const std::string& what) {
    return "PELPRINT_RUN_" + what + "_" + std::to_string(::getpid());
  }
};

// The delivery note goes as its PDF to the queue -impresora names (part of
// the name, in small letters), with the template's two copies and the
// report's name as title; no file is written.
TEST_F(PrintRunWithSchedulerTest, GraphicDocumentArrivesAsItsPdf) {
  CaptureQueue queue(QueueName("PDF"));
  const RunResult r = Run({"-tipodoc", "ctAlbaranVenta", "-imprimir", "1", "-formulario", "G8", "-impresora",
                           "run_pdf_" + std::to_string(::getpid()), "-delegacion", "01", "-tipofacturacion", "TF",
                           "-albaran", "80"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "0\r\n");
  const std::optional<std::string> job = queue.WaitForJob();
  ASSERT_TRUE(job);
  EXPECT_THAT(*job, StartsWith("%PDF-1.7"));
  const std::string text = PdfText(*job);
  EXPECT_THAT(text, HasSubstr("T8|1|01|TF|80"));
  EXPECT_THAT(text, HasSubstr("Emitido por: ANA"));
  EXPECT_EQ(queue.JobInfo(), "title=Alb80_TF\ncopies=2\n");
  int number = 0;
  EXPECT_EQ(AcceptedJobLine(&number), "Trabajo de impresión N aceptado por la impresora " + queue.name());
  EXPECT_GT(number, 0);
  EXPECT_THAT(installation_->LogLines(), Contains("Impresora asignada al documento : " + queue.name()));
  EXPECT_FALSE(fs::exists(out() + "comprobante.pdf"));
}

// The invoice's dot-matrix template goes as a raw job: the printer reset,
// the template row's initialisation string, the line in the printer's code
// page and a form feed, three copies.
TEST_F(PrintRunWithSchedulerTest, DotMatrixDocumentArrivesAsItsPrinterBytes) {
  CaptureQueue queue(QueueName("DMP"));
  const RunResult r = Run({"-tipodoc", "ctFacturaVenta", "-imprimir", "1", "-formulario", "D9", "-impresora",
                           queue.name(), "-delegacion", "01", "-tipofacturacion", "TF", "-numerofactura", "90"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "0\r\n");
  EXPECT_EQ(queue.WaitForJob(), "\x1b@\x1b@\x1bP\x1bp000T9|1|01|TF|90\r\n\f");
  EXPECT_EQ(queue.JobInfo(), "title=Fra90_TF\ncopies=3\n");
  EXPECT_EQ(AcceptedJobLine(), "Trabajo de impresión N aceptado por la impresora " + queue.name());
}

// The shortage list, exported as a PDF whatever -formato says, is printed
// as well when the run asks for it.
TEST_F(PrintRunWithSchedulerTest, ShortageListIsPrintedToo) {
  CaptureQueue queue(QueueName("FALTAS"));
  const RunResult r = Run({"-tipodoc", "ctBrezomarFaltas", "-imprimir", "1", "-formulario", "G1919", "-impresora",
                           queue.name(), "-pedido", "19"});
  EXPECT_EQ(r.out, "0\r\n") << r.err;
  const std::optional<std::string> job = queue.WaitForJob();
  ASSERT_TRUE(job);
  EXPECT_THAT(PdfText(*job), HasSubstr("T1919|1|19"));
  EXPECT_EQ(queue.JobInfo(), "title=Falta_19\ncopies=2\n");
  EXPECT_FALSE(fs::exists(out() + "comprobante.pdf"));
}

// "-imprimir" other than "1" exports as before and sends nothing.
TEST_F(PrintRunWithSchedulerTest, OtherValuesExport) {
  CaptureQueue queue(QueueName("NONE"));
  for (const char* value : {"0", "si"}) {
    SCOPED_TRACE(value);
    fs::remove(out() + "comprobante.pdf");
    const RunResult r = Run({"-tipodoc", "ctAlbaranVenta", "-imprimir", value, "-formulario", "G8", "-impresora",
                             queue.name(), "-delegacion", "01", "-tipofacturacion", "TF", "-albaran", "80"});
    EXPECT_EQ(r.out, "0\r\n") << r.err;
    EXPECT_TRUE(fs::exists(out() + "comprobante.pdf"));
    EXPECT_EQ(AcceptedJobLine(), "");
  }
  EXPECT_EQ(queue.WaitForJob(std::chrono::seconds(2)), std::nullopt);
}

// A queue that refuses jobs: the scheduler's message in the log, the result
// "1", and the run ends normally.
TEST_F(PrintRunWithSchedulerTest, RefusedJobGivesResultOne) {
  CaptureQueue queue(QueueName("REJECT"));
  ASSERT_EQ(std::system(("cupsreject " + queue.name() + " >/dev/null 2>&1").c_str()), 0);
  const RunResult r = Run({"-tipodoc", "ctAlbaranVenta", "-imprimir", "1", "-formulario", "G8", "-impresora",
                           queue.name(), "-albaran", "80"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "1\r\n");
  EXPECT_EQ(r.err, "");
  const std::vector<std::string> lines = installation_->LogLines();
  EXPECT_THAT(lines, Contains("No se pudo imprimir en la impresora " + queue.name() + ": Destination \"" +
                              queue.name() + "\" is not accepting jobs."));
  EXPECT_THAT(lines, Not(Contains(StartsWith("Trabajo de impresión "))));
  EXPECT_EQ(lines.back(), "Desconectando de la base de datos");
}

// No scheduler answers: there is no printer, so the job goes to the
// scheduler's default destination, which cannot be asked for.
TEST_F(PrintRunTest, UnreachableSchedulerGivesResultOne) {
  const std::string socket = "/nonexistent/pelprint-test.sock";
  const RunResult r = Run({"-tipodoc", "ctFacturaVenta", "-imprimir", "1", "-formulario", "D9", "-numerofactura",
                           "90"},
                          {{"CUPS_SERVER", socket}});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "1\r\n");
  EXPECT_EQ(r.err, "");
  const std::vector<std::string> lines = installation_->LogLines();
  EXPECT_THAT(lines, Contains("Cantidad de impresoras detectadas : 0"));
  EXPECT_THAT(lines, Contains("No se pudo imprimir en la impresora predeterminada: Host is down"));
  EXPECT_EQ(lines.back(), "Desconectando de la base de datos");
}

}  // namespace
