// The data module's report components: the report's state before any load,
// the PDF export's file properties, and printing through a real CUPS
// scheduler (those cases skip when none runs).
#include "datamodule/report_components.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

#include "datamodule/data_module.h"
#include "documents/template_loading.h"
#include "platform/name_value_list.h"
#include "platform/print_job.h"
#include "platform/testing/cups_queue.h"

namespace datamodule {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

// Runs a shell command and returns its standard output only; callers add "2>&1" when they need the
// error stream, as the qpdf check does. The loop ends when fread returns 0.
std::string Command(const std::string& command) {
  std::string out;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), &::pclose);
  std::array<char, 4096> buffer;
  while (size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) out.append(buffer.data(), n);
  return out;
}

// pdfinfo's report with the blanks after each label folded to one.
std::string PdfInfo(const std::string& file) {
  std::string out;
  for (char c : Command("pdfinfo " + file)) {
    // Folding the blanks lets the expectations say "Pages: 1" whatever column pdfinfo pads to.
    if (c == ' ' && !out.empty() && out.back() == ' ') continue;
    out += c;
  }
  return out;
}

// A graphic template of two pages.
const char* const kGraphic =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<TfrxReport ReportOptions.Name=\"Albar&#225;n 7\">"
    "<TfrxReportPage Name=\"Page1\">"
    "<TfrxMemoView Name=\"M1\" Left=\"10\" Top=\"10\" Width=\"300\" Height=\"20\" Text=\"Primera p&#225;gina\"/>"
    "</TfrxReportPage>"
    "<TfrxReportPage Name=\"Page2\">"
    "<TfrxMemoView Name=\"M2\" Left=\"10\" Top=\"10\" Width=\"300\" Height=\"20\" Text=\"Segunda\"/>"
    "</TfrxReportPage></TfrxReport>";

// A dot-matrix template: a bold title, a centred line, a printer command.
const char* const kDotMatrix =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<TfrxReport DotMatrixReport=\"True\" ReportOptions.Name=\"Ticket\" ReportOptions.InitString=\"#\">"
    "<TfrxDMPPage Name=\"Page1\" PaperWidth=\"101.6\" PaperHeight=\"50\" LeftMargin=\"0\" RightMargin=\"0\""
    " TopMargin=\"0\" BottomMargin=\"0\">"
    "<TfrxReportTitle Name=\"T\" Top=\"0\" Height=\"51\">"
    "<TfrxDMPMemoView Name=\"A\" Left=\"0\" Top=\"0\" Width=\"96\" Height=\"17\" FontStyle=\"1\" Text=\"Albar&#225;n\"/>"
    "<TfrxDMPMemoView Name=\"B\" Left=\"0\" Top=\"34\" Width=\"96\" Height=\"17\" HAlign=\"haCenter\" Text=\"12,50\"/>"
    "<TfrxDMPCommand Name=\"C\" Left=\"0\" Top=\"17\" Width=\"9.6\" Height=\"17\" Command=\"#27#112#48\"/>"
    "</TfrxReportTitle></TfrxDMPPage></TfrxReport>";

// Each test gets a temporary folder named after the process id, and TearDown removes it with
// everything in it.
class ReportComponentsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("report_components_test_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  platform::NameValueList parameters_;
  documents::RunState state_;
  // No printers; the report formats in Spanish.
  platform::PrinterList printers_;
  // Spanish formats, under which the amounts below print with a decimal comma.
  const platform::RegionalFormats regional_ = platform::RegionalFormatsFor("es_ES");
  fs::path dir_;
};

TEST_F(ReportComponentsTest, ReportBeforeAnyLoad) {
  // A freshly built TDM1 is expected to hold this state: one A4 page (paper size 9, 210 by 297 mm)
  // with 10 mm margins and no datasets.
  TDM1 dm(parameters_, (dir_ / "pelprint").string(), state_, printers_, regional_);
  const report::ReportModel& model = dm.Report.Model();
  EXPECT_EQ(model.version, "2024.2.8");
  EXPECT_FALSE(model.dot_matrix_report);
  EXPECT_EQ(model.print_options.printer, "Por defecto");
  EXPECT_EQ(model.report_options.name, "Orbistal Pelumar móvil");
  EXPECT_EQ(model.script, "begin\r\n\r\nend.");
  ASSERT_EQ(model.pages.size(), 1u);
  const report::Page& page = model.pages[0];
  EXPECT_EQ(page.paper_size, 9);
  EXPECT_DOUBLE_EQ(page.paper_width, 210);
  EXPECT_DOUBLE_EQ(page.paper_height, 297);
  EXPECT_DOUBLE_EQ(page.left_margin, 10);
  EXPECT_DOUBLE_EQ(page.top_margin, 10);
  EXPECT_EQ(dm.Report.DataSets().size(), 0u);
  EXPECT_FALSE(dm.FormularioActual.Cargado);
  // Tipo -1 marks that no template is loaded, the same value the form-choice test sees after a
  // failed load.
  EXPECT_EQ(dm.FormularioActual.Tipo, -1);
}

// Nothing loaded: one A4 page whose PDF carries the suite's metadata, with
// "móvil" encoded properly, version 1.7, no encryption, and an existing file
// replaced without asking.
TEST_F(ReportComponentsTest, PdfExportOfTheUnloadedReport) {
  TDM1 dm(parameters_, (dir_ / "pelprint").string(), state_, printers_, regional_);
  const std::string file = (dir_ / "comprobante.pdf").string();
  // The file already holds junk, so the checks below show that the export replaced it without
  // asking.
  std::ofstream(file) << "junk";
  dm.PDFExport.FileName = file;
  dm.Report.PrepareReport();
  dm.Report.Export(dm.PDFExport);
  const std::string info = PdfInfo(file);
  EXPECT_THAT(info, HasSubstr("PDF version: 1.7"));
  EXPECT_THAT(info, HasSubstr("Title: Orbistal Pelumar móvil\n"));
  EXPECT_THAT(info, HasSubstr("Author: Orbistal Pelumar\n"));
  EXPECT_THAT(info, HasSubstr("Subject: Orbistal Pelumar PDF export\n"));
  EXPECT_THAT(info, HasSubstr("Creator: Orbistal Pelumar\n"));
  EXPECT_THAT(info, HasSubstr("Encrypted: no"));
  EXPECT_THAT(info, HasSubstr("Pages: 1\n"));
  // 595.276 by 841.89 points is 210 by 297 mm at 72 points per inch, since 210 / 25.4 * 72 =
  // 595.276.
  EXPECT_THAT(info, HasSubstr("595.276 x 841.89 pts (A4)"));
  // Checks that the file's structure is valid, not just that its metadata is.
  EXPECT_THAT(Command("qpdf --check " + file + " 2>&1"), HasSubstr("No syntax or stream encoding errors"));
}

// The report prints in the formats the module was given, and what its
// script shows becomes a line of the run log, as it is, when logging is on.
TEST_F(ReportComponentsTest, ReportUsesTheRunsFormatsAndLogsItsScriptMessages) {
  // The script shows one message, and the memo prints the amount 1234.5 through an expression that
  // follows the locale.
  const char* const with_message =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
      "<TfrxReport ScriptText.Text=\"begin ShowMessage('Revise el albar&#225;n 7'); end.\">"
      "<TfrxReportPage Name=\"Page1\"><TfrxReportTitle Name=\"T\" Height=\"20\">"
      "<TfrxMemoView Name=\"M\" Width=\"300\" Height=\"20\" Text=\"Importe [1234.5]\"/>"
      "</TfrxReportTitle></TfrxReportPage></TfrxReport>";
  const std::string log_file = (dir_ / "pelprint.log").string();
  auto read = [](const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  struct Case {
    const char* locale;
    bool log_enabled;
    std::string log;
    const char* amount;
  };
  // The logged accented letter arrives as the single byte 0xE1 followed by CRLF. The amount
  // follows the locale's decimal separator, and with logging off the file is empty even though
  // earlier cases wrote to it.
  const Case cases[] = {
      {"es_ES", true, "Revise el albar\xE1n 7\r\n", "Importe 1234,5"},
      {"en_US", true, "Revise el albar\xE1n 7\r\n", "Importe 1234.5"},
      {"es_ES", false, "", "Importe 1234,5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + (c.log_enabled ? " with -log" : " without -log"));
    state_.LogEnabled = c.log_enabled;
    TDM1 dm(parameters_, (dir_ / "pelprint").string(), state_, printers_, platform::RegionalFormatsFor(c.locale));
    // Each case expects the whole file to hold only its own line, or nothing, so the log set up
    // here must not keep earlier cases' lines.
    dm.logfile_name = log_file;
    dm.InitLog();
    dm.Report.LoadFromBytes(with_message);
    dm.PDFExport.FileName = (dir_ / "mensaje.pdf").string();
    dm.Report.PrepareReport();
    dm.Report.Export(dm.PDFExport);
    EXPECT_EQ(read(log_file), c.log);
    EXPECT_THAT(Command("pdftotext " + dm.PDFExport.FileName + " -"), HasSubstr(c.amount));
  }
  state_.LogEnabled = false;
}

TEST_F(ReportComponentsTest, PdfFontsAreEmbeddedSubsets) {
  TDM1 dm(parameters_, (dir_ / "pelprint").string(), state_, printers_, regional_);
  dm.Report.LoadFromBytes(kGraphic);
  dm.PDFExport.FileName = (dir_ / "fonts.pdf").string();
  dm.Report.PrepareReport();
  dm.Report.Export(dm.PDFExport);
  const std::string fonts = Command("pdffonts " + dm.PDFExport.FileName);
  // Header, rule, then one line per font: each says "yes" to emb and sub.
  std::istringstream lines(fonts);
  std::string line;
  int font_lines = 0;
  for (int n = 0; std::getline(lines, line); ++n) {
    if (n < 2) continue;
    ++font_lines;
    EXPECT_THAT(line, ::testing::MatchesRegex(".* yes +yes +(yes|no) +[0-9]+ +[0-9]+ *")) << fonts;
  }
  // Requires at least one font line, so a PDF with no fonts cannot pass the loop.
  EXPECT_GT(font_lines, 0) << fonts;
}

TEST_F(ReportComponentsTest, DotMatrixInitStrings) {
  // Index 0 is unused. Codes 1 to 6 all start with the same four bytes.
  const std::array<std::string, 7> expected = {
      "", "1B 40 1B 50", "1B 40 1B 50 1B 70 30 30 30", "1B 40 1B 50 1B 70 0A 64", "1B 40 1B 50 1B 6D",
      "1B 40 1B 50 1B 70 30 30 30 1B 6D", "1B 40 1B 50 1B 70 0A 64 1B 6D"};
  for (int code = 1; code <= 6; ++code) {
    std::string hex;
    const std::string init = documents::DotMatrixInitString(code).value();
    // Each byte is read as unsigned so it prints as two hex digits, with a blank before every byte
    // but the first.
    for (unsigned char c : init) {
      char buffer[4];
      std::snprintf(buffer, sizeof buffer, "%s%02X", hex.empty() ? "" : " ", c);
      hex += buffer;
    }
    EXPECT_EQ(hex, expected[code]) << code;
  }
  // The result is optional: codes outside 1 to 6 give none.
  for (int code : {-1, 0, 7, 100}) EXPECT_FALSE(documents::DotMatrixInitString(code)) << code;
}

class PrintTest : public ReportComponentsTest {
 protected:
  void SetUp() override {
    // Skips before the base SetUp runs, so no temporary folder is made when no scheduler is
    // running.
    if (!platform::testing::CupsSchedulerRunning()) GTEST_SKIP() << "no CUPS scheduler running";
    ReportComponentsTest::SetUp();
  }
};

// For each DOTMATRIX code the job starts with the printer reset and the
// code's initialisation string, then the page: a bold line, the template's
// command, a centred line in Windows-1252, and a form feed.
TEST_F(PrintTest, DotMatrixJobArrivesByteExact) {
  // The queue name carries the process id, so test processes running at once use separate queues.
  platform::testing::CaptureQueue queue("PELPRINT_DMP_" + std::to_string(::getpid()));
  TDM1 dm(parameters_, (dir_ / "pelprint").string(), state_, printers_, regional_);
  // The text is split into adjacent literals because a hex escape would otherwise take in the
  // hex-digit letters that follow it, as in "\x1bE".
  const std::string page =
      "\x1b" "EAlbar\xe1n\x1b" "F\r\n"
      "\x1bp0\r\n"
      "  12,50\r\n"
      "\f";
  // Every job must be the reset bytes, then exactly that code's init string, then the same page.
  for (int code = 1; code <= 6; ++code) {
    dm.Report.LoadFromBytes(kDotMatrix);
    dm.Report.Options().init_string = *documents::DotMatrixInitString(code);
    dm.Report.PrintSettings().printer = queue.name();
    dm.Report.PrepareReport();
    dm.Report.Print(dm.PrintSetup());
    EXPECT_EQ(queue.WaitForJob(), "\x1b@" + *documents::DotMatrixInitString(code) + page) << code;
  }
  // The job title comes from the report's name, and one copy is sent by default.
  EXPECT_EQ(queue.JobInfo(), "title=Ticket\ncopies=1\n");
}

TEST_F(PrintTest, GraphicJobIsThePdfWithItsPagesAndCopies) {
  platform::testing::CaptureQueue queue("PELPRINT_PDF_" + std::to_string(::getpid()));
  TDM1 dm(parameters_, (dir_ / "pelprint").string(), state_, printers_, regional_);
  dm.Report.LoadFromBytes(kGraphic);
  dm.Report.PrintSettings().printer = queue.name();
  // Copies reach the scheduler as a job option: the PDF keeps its 2 pages while the job info says
  // copies=2.
  dm.Report.PrintSettings().copies = 2;
  dm.Report.PrepareReport();
  dm.Report.Print(dm.PrintSetup());
  const std::optional<std::string> job = queue.WaitForJob();
  ASSERT_TRUE(job);
  const std::string file = (dir_ / "job.pdf").string();
  std::ofstream(file, std::ios::binary) << *job;
  const std::string info = PdfInfo(file);
  EXPECT_THAT(info, HasSubstr("Pages: 2\n"));
  EXPECT_THAT(info, HasSubstr("Author: Orbistal Pelumar\n"));
  EXPECT_THAT(Command("pdftotext " + file + " -"), HasSubstr("Primera página"));
  // The title is the report name with its character entity decoded.
  EXPECT_EQ(queue.JobInfo(), "title=Albarán 7\ncopies=2\n");
}

// A queue that does not exist makes Print throw PrintError carrying the scheduler's message.
TEST_F(PrintTest, MissingQueueRaisesTheSchedulersMessage) {
  TDM1 dm(parameters_, (dir_ / "pelprint").string(), state_, printers_, regional_);
  dm.Report.LoadFromBytes(kGraphic);
  dm.Report.PrintSettings().printer = "PELPRINT_NO_SUCH_QUEUE";
  dm.Report.PrepareReport();
  try {
    dm.Report.Print(dm.PrintSetup());
    FAIL() << "printed to a queue that does not exist";
  } catch (const platform::PrintError& e) {
    EXPECT_THAT(e.what(), HasSubstr("does not exist"));
  }
}

}  // namespace
}  // namespace datamodule
