/*
 * Tests Report end to end: loading an XML template, registering datasets by name, preparing
 * documents and exporting them. The fixture gives most tests a report with a fixed-width text
 * measurer and a two-row in-memory dataset, so the printed texts are predictable. The tests check
 * several things. A load replaces the template and the dataset list, while a failed load leaves
 * both as they were. Preparation reads datasets only when its pages are needed, once per layout
 * pass. An export replays each preparation in order, with the texts it had when it was prepared.
 * Warnings reach standard error and the log hook.
 */
#include "report/report.h"

#include <filesystem>
#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "report/testing/memory_dataset.h"
#include "report/template/template_reader.h"
#include "report/testing/document_texts.h"
#include "report/testing/fixed_width_measurer.h"

namespace report {
namespace {

using ::testing::ElementsAre;

// The shared template has one page with paper width 148 and paper height 210, and a variable
// Titulo holding the expression 'Copia'. Its page header holds an empty memo edEmitidopor and a
// line. A master-data band over Cabecera prints the variable and the NUMERO field. With header_ it
// prints "Copia 41" and "Copia 42", one band per row. The entity in the report name loads as
// "Albarán".
const char* const kTemplate =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<TfrxReport ReportOptions.Name=\"Albar&#225;n\" PrintOptions.Printer=\"Default\">"
    "<Variables><item Name=\"Titulo\" Value=\"'Copia'\"/></Variables>"
    "<TfrxReportPage Name=\"Page1\" PaperWidth=\"148\" PaperHeight=\"210\">"
    "<TfrxPageHeader Name=\"PH\" Top=\"0\" Height=\"20\">"
    "<TfrxMemoView Name=\"edEmitidopor\" Width=\"300\" Height=\"20\" Text=\"\"/>"
    "<TfrxLineView Name=\"Line1\" Top=\"19\" Width=\"300\" Height=\"0\"/></TfrxPageHeader>"
    "<TfrxMasterData Name=\"MD\" Top=\"40\" Height=\"20\" DataSetName=\"Cabecera\">"
    "<TfrxMemoView Name=\"Num\" Width=\"300\" Height=\"20\" Text=\"[Titulo] [Cabecera.&#34;NUMERO&#34;]\"/>"
    "</TfrxMasterData></TfrxReportPage></TfrxReport>";

// Shorthand so that expectations read as a flat, ordered list of the document's texts.
std::vector<std::string> Texts(const Document& doc) { return DocumentTexts(doc); }

class ReportTest : public ::testing::Test {
 protected:
  // The fixture's report uses the fixed-width measurer instead of the painter's own, so that line
  // breaks and texts do not depend on real font metrics.
  ReportTest() { report_.SetTextMeasurer(std::make_shared<FixedWidthMeasurer>()); }
  Report report_;
  // One column NUMERO with two rows, 41 and 42. open_count tells the tests how many times a layout
  // pass read it.
  MemoryDataSet header_{{"NUMERO"}, {{Value(int64_t{41})}, {Value(int64_t{42})}}};
};

// A report with no template still prepares one page. The page is built from defaults and not from
// a model the test loaded.
TEST_F(ReportTest, StartsAsOneEmptyA4Page) {
  Report fresh;
  EXPECT_EQ(fresh.DataSets().size(), 0u);
  fresh.PrepareReport();
  const Document doc = fresh.PreparedDocument();
  ASSERT_EQ(doc.pages.size(), 1u);
  const DocumentPage& page = doc.pages[0];
  // Page sizes are in px; multiplying by kPointsPerPixel gives points, checked to within 0.1.
  EXPECT_NEAR(page.width * kPointsPerPixel, 595.3, 0.1);
  EXPECT_NEAR(page.height * kPointsPerPixel, 841.9, 0.1);
  EXPECT_EQ(fresh.Model().pages[0].left_margin, 10);
}

TEST_F(ReportTest, LoadingReplacesTheTemplateAndAFailedLoadKeepsIt) {
  report_.LoadFromBytes(kTemplate);
  EXPECT_EQ(report_.Options().name, "Albarán");
  ASSERT_EQ(report_.Model().pages.size(), 1u);
  EXPECT_EQ(report_.Model().pages[0].paper_width, 148);
  ASSERT_EQ(report_.Model().variables.size(), 1u);

  report_.DataSets().Add(&header_, "Cabecera");
  // A truncated template throws TemplateError. The report keeps its previous name, objects and the
  // dataset registered after the first load.
  EXPECT_THROW(report_.LoadFromBytes("<TfrxReport><TfrxReportPage"), TemplateError);
  EXPECT_EQ(report_.Options().name, "Albarán");
  EXPECT_NE(report_.FindObject("Num"), nullptr);
  EXPECT_EQ(report_.DataSets().size(), 1u);

  // A successful load resets everything the previous template brought. It also drops the datasets
  // the program registered, so callers must add them again after each load.
  report_.LoadFromBytes("<TfrxReport><TfrxReportPage Name=\"Other\"/></TfrxReport>");
  EXPECT_EQ(report_.Options().name, "");
  EXPECT_EQ(report_.FindObject("Num"), nullptr);
  EXPECT_TRUE(report_.Model().variables.empty());
  EXPECT_EQ(report_.DataSets().size(), 0u);
}

// A template that sets what the engine does not honour says so on standard
// error when it loads, once per page, band or object.
TEST_F(ReportTest, LoadingNamesWhatTheTemplateSetsAndIsNotDrawn) {
  // A report left with its default measurer; the loop checks that the warnings do not depend on
  // which measurer is set.
  Report pango;  // the painter's own measurer
  for (Report* report : {&report_, &pango}) {
    SCOPED_TRACE(report == &pango ? "pango measurer" : "fixed-width measurer");
    ::testing::internal::CaptureStderr();
    report->LoadFromBytes(
        "<TfrxReport><TfrxReportPage Name=\"Page1\" MirrorMargins=\"True\"><TfrxOverlay Name=\"Overlay1\" "
        "PrintOnTop=\"True\"><TfrxMemoView Name=\"Memo1\" Visibility=\"[vsPreview]\"/></TfrxOverlay>"
        "</TfrxReportPage></TfrxReport>");
    // One Spanish line per page, band or object, naming only the properties that are not drawn.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "aviso: la página \"Page1\" tiene propiedades que no se dibujan: MirrorMargins\n"
              "aviso: la banda \"Overlay1\" tiene propiedades que no se dibujan: PrintOnTop\n"
              "aviso: el objeto \"Memo1\" tiene propiedades que no se dibujan: Visibility\n");
  }
}

// Regional formats belong to each report: two reports in one process print
// the same number and date each with its own, and the process's locale
// plays no part.
TEST_F(ReportTest, EachReportFormatsWithItsOwnRegionalFormats) {
  const char* const number_and_date =
      "<TfrxReport><TfrxReportPage Name=\"P\"><TfrxReportTitle Name=\"T\" Height=\"20\">"
      "<TfrxMemoView Name=\"M\" Width=\"300\" Height=\"20\" Text=\"[1.5] [Date]\"/>"
      "</TfrxReportTitle></TfrxReportPage></TfrxReport>";
  // Both reports get the same measurer, fixed clock and template, so only their regional formats
  // can make their texts differ.
  Report spanish, english;
  for (Report* report : {&spanish, &english}) {
    report->SetTextMeasurer(std::make_shared<FixedWidthMeasurer>());
    report->SetClock(DateTime{45322});  // 2024-01-31
    report->LoadFromBytes(number_and_date);
  }
  // The formats are set after loading and still apply, so they are read when the report prepares.
  // The Spanish report keeps its defaults, which print "1,5" and day/month/year.
  english.SetRegionalFormats(platform::RegionalFormatsFor("en_US"));
  spanish.PrepareReport();
  english.PrepareReport();
  EXPECT_THAT(Texts(spanish.PreparedDocument()), ElementsAre("1,5 31/01/2024"));
  EXPECT_THAT(Texts(english.PreparedDocument()), ElementsAre("1.5 1/31/2024"));
}

TEST_F(ReportTest, FindsObjectsAndSetsTextOnlyOnTextObjects) {
  report_.LoadFromBytes(kTemplate);
  // FindObject ignores case, so the upper-case spelling finds the memo.
  EXPECT_NE(report_.FindObject("EDEMITIDOPOR"), nullptr);
  // SetMemoText returns true only for a text object. It returns false for a line and for an
  // unknown name, and leaves them untouched.
  EXPECT_TRUE(report_.SetMemoText("edEmitidopor", "Emitido por: ANA"));
  EXPECT_FALSE(report_.SetMemoText("Line1", "x"));
  EXPECT_FALSE(report_.SetMemoText("NoSuchObject", "x"));
  EXPECT_EQ(report_.FindObject("edEmitidopor")->text, "Emitido por: ANA");
}

// The dataset is registered as CABECERA and still feeds the band that names Cabecera.
TEST_F(ReportTest, PreparesRepeatedlyFromItsDatasetsFoundIgnoringCase) {
  report_.LoadFromBytes(kTemplate);
  report_.SetMemoText("edEmitidopor", "Emitido por: ANA");
  // The report name set by the program becomes the prepared document's title.
  report_.Options().name = "Alb41_A";
  report_.DataSets().Add(&header_, "CABECERA");
  // PrepareReport(true) starts a fresh document: the second call below still leaves three texts
  // and not six.
  report_.PrepareReport(true);
  EXPECT_THAT(Texts(report_.PreparedDocument()), ElementsAre("Emitido por: ANA", "Copia 41", "Copia 42"));
  EXPECT_EQ(report_.PreparedDocument().info.title, "Alb41_A");
  const int opens = header_.open_count();
  report_.PrepareReport(true);
  // Preparing does not read the dataset; reading PreparedDocument does, which raises open_count.
  EXPECT_EQ(header_.open_count(), opens);  // read only when its pages are asked for
  EXPECT_EQ(Texts(report_.PreparedDocument()).size(), 3u);
  EXPECT_GT(header_.open_count(), opens);

  // PrepareReport(false) appends to the document, so a second page follows the first.
  report_.PrepareReport(false);
  EXPECT_EQ(report_.PreparedDocument().pages.size(), 2u);

  // Without the dataset the master band has no rows, and only the page header prints.
  report_.DataSets().Remove(&header_);
  EXPECT_EQ(report_.DataSets().size(), 0u);
  report_.PrepareReport(true);
  EXPECT_THAT(Texts(report_.PreparedDocument()), ElementsAre("Emitido por: ANA"));
}

// Each preparation is exported with the memo text it had when it was prepared. The edit after the
// last preparation never shows.
TEST_F(ReportTest, ExportWritesEachPreparationAsItWasPreparedInOrder) {
  report_.LoadFromBytes(kTemplate);
  report_.DataSets().Add(&header_, "Cabecera");
  EXPECT_EQ(report_.PreparedPages(), 0);
  report_.SetMemoText("edEmitidopor", "primera");
  report_.PrepareReport(true);
  report_.SetMemoText("edEmitidopor", "segunda");
  report_.PrepareReport(false);
  report_.SetMemoText("edEmitidopor", "after the last preparation");
  // Two preparations, the second appended, give two prepared pages.
  EXPECT_EQ(report_.PreparedPages(), 2);
  const int opens = header_.open_count();
  DocumentCollector collector;
  report_.Export(collector);
  // The export lays the pages out again, so it reopens the dataset.
  EXPECT_GT(header_.open_count(), opens);  // the rows are read again
  EXPECT_THAT(Texts(collector.document()),
              ElementsAre("primera", "Copia 41", "Copia 42", "segunda", "Copia 41", "Copia 42"));
}

// What the painter cannot draw reaches the run log as well as standard error.
TEST_F(ReportTest, PicturesThatCannotBeDrawnAreWarnedInTheLog) {
  // Writes a 16-byte file that the painter reports as a damaged or incomplete PNG, and points a
  // picture view at it.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "pelprint_report_log_test";
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "logo.png", std::ios::binary) << std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
  report_.LoadFromBytes(
      "<TfrxReport><TfrxReportPage Name=\"Page1\"><TfrxReportTitle Name=\"T\" Height=\"60\">"
      "<TfrxPictureView Name=\"Logo\" Width=\"50\" Height=\"50\" FileLink=\"" + (dir / "logo.png").string() +
      "\"/></TfrxReportTitle></TfrxReportPage></TfrxReport>");
  std::vector<std::string> log;
  // The hook is set before preparing. The warning reaches it during the PDF export, exactly once.
  report_.SetLogHook([&log](const std::string& line) { log.push_back(line); });
  report_.PrepareReport(true);
  PdfExportFilter pdf;
  pdf.FileName = (dir / "logo.pdf").string();
  report_.Export(pdf);
  EXPECT_THAT(log, ElementsAre("aviso: el objeto \"Logo\" tiene una imagen PNG dañada o incompleta, que no se "
                               "puede dibujar"));
  std::filesystem::remove_all(dir);
}

// The document routines prepare twice and export: the first preparation,
// replaced before anything was asked of it, reads nothing, and the export
// reads the datasets once per pass the report needs.
TEST_F(ReportTest, ReadsItsDatasetsOncePerPassTheReportNeeds) {
  // Four templates that differ in how many layout passes they need.
  const std::string plain = kTemplate;
  std::string with_total = plain;
  // Replaces the 8 characters of "[Titulo]" with "[TotalPages]"; printing the page total needs a
  // counting pass first, so the first text becomes "1 41".
  with_total.replace(with_total.find("[Titulo]"), 8, "[TotalPages]");
  std::string asking_final = plain;
  // Replaces the first 12 characters, "<TfrxReport ", with the same tag plus a script that sets
  // Titulo to 'F' on the final pass. Asking for FinalPass makes the engine run two passes.
  asking_final.replace(asking_final.find("<TfrxReport "), 12,
                       "<TfrxReport ScriptText.Text=\"begin if Engine.FinalPass then Set('Titulo', "
                       "'''F''') end.\" ");
  struct Case {
    const char* what;
    const std::string& xml;
    bool count_first;  // PreparedPages before the export
    int passes;
    const char* first_text;
  };
  const Case cases[] = {
      {"one pass", plain, false, 1, "Copia 41"},
      {"one pass, pages counted first", plain, true, 2, "Copia 41"},
      {"the total of pages", with_total, false, 2, "1 41"},
      {"a script that asks for the final pass", asking_final, false, 2, "F 41"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Loading clears the dataset list, so each case registers header_ again.
    report_.LoadFromBytes(c.xml);
    report_.DataSets().Add(&header_, "Cabecera");
    const int opens = header_.open_count();
    report_.PrepareReport(true);
    report_.PrepareReport(true);
    // Neither preparation reads the rows: the second replaces the first before anything asks for
    // pages.
    EXPECT_EQ(header_.open_count(), opens);
    if (c.count_first) {
      // Counting pages first runs one pass, and the export then runs its own, which makes two.
      EXPECT_EQ(report_.PreparedPages(), 1);
    }
    DocumentCollector collector;
    report_.Export(collector);
    EXPECT_EQ(header_.open_count() - opens, c.passes);
    EXPECT_EQ(report_.PassesRun(), c.passes);
    // One page, because the second PrepareReport(true) replaced the first preparation.
    EXPECT_EQ(report_.PreparedPages(), 1);
    ASSERT_FALSE(Texts(collector.document()).empty());
    EXPECT_EQ(Texts(collector.document())[0], c.first_text);
  }
}

// Settings the program makes after loading survive into the prepared document.
TEST_F(ReportTest, KeepsTheOptionsTheProgramSets) {
  report_.LoadFromBytes(kTemplate);
  report_.DotMatrixReport() = true;
  // An init string of raw bytes passes unchanged into the document info.
  report_.Options().init_string = "\x1b@\x1bP";
  report_.Tag() = 3;
  report_.PrintSettings().printer = "HP_LaserJet_4";
  report_.PrintSettings().show_dialog = false;
  report_.ShowProgress() = false;
  EXPECT_EQ(report_.Model().tag, 3);
  // Setting Tag does not touch the number of copies, which stays 1.
  EXPECT_EQ(report_.Model().print_options.copies, 1);  // the copies stay apart from Tag
  report_.DataSets().Add(&header_, "Cabecera");
  report_.PrepareReport();
  EXPECT_TRUE(report_.PreparedDocument().info.dot_matrix);
  EXPECT_EQ(report_.PreparedDocument().info.init_string, "\x1b@\x1bP");
}

}  // namespace
}  // namespace report
