// Vertical bands from template to PDF: a reader finds one column per
// record, in order, on every row.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "report/export/export_test_support.h"
#include "report/export_filters.h"
#include "report/report.h"
#include "report/testing/memory_dataset.h"

namespace report {
namespace {

using ::testing::MatchesRegex;
using testing::CommandOutput;

// A staff list: the people across, a row per attribute down.
constexpr const char* kStaff =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport>"
    "<TfrxReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\">"
    "<TfrxReportTitle Name=\"Titulo\" Top=\"0\" Height=\"20\" Width=\"718\">"
    "<TfrxMemoView Name=\"Rotulo\" Width=\"100\" Height=\"20\" Text=\"Nombre\"/>"
    "<TfrxMemoView Name=\"Nombre\" Left=\"100\" Width=\"120\" Height=\"20\" Text=\"[Personal.&#34;NOMBRE&#34;]\"/>"
    "<TfrxMemoView Name=\"Cuenta\" Left=\"220\" Width=\"100\" Height=\"20\" Text=\"Fin\"/>"
    "</TfrxReportTitle>"
    "<TfrxMasterData Name=\"Datos\" Top=\"40\" Height=\"20\" Width=\"718\" RowCount=\"1\">"
    "<TfrxMemoView Name=\"Dato\" Width=\"100\" Height=\"20\" Text=\"Sueldo\"/>"
    "<TfrxMemoView Name=\"Valor\" Left=\"100\" Width=\"120\" Height=\"20\" Text=\"[Personal.&#34;SUELDO&#34;]\"/>"
    "</TfrxMasterData>"
    "<TfrxHeader Name=\"Cabecera\" Vertical=\"True\" Left=\"0\" Top=\"100\" Width=\"100\" Height=\"200\"/>"
    "<TfrxMasterData Name=\"Columnas\" Vertical=\"True\" Left=\"100\" Top=\"100\" Width=\"120\" Height=\"200\" "
    "DataSetName=\"Personal\"/>"
    "<TfrxFooter Name=\"Pie\" Vertical=\"True\" Left=\"220\" Top=\"100\" Width=\"100\" Height=\"200\"/>"
    "</TfrxReportPage></TfrxReport>";

// Gives each test a scratch folder, dir_, to hold the exported PDF.
class VerticalReportTest : public testing::ScratchFolderTest {};

TEST_F(VerticalReportTest, APdfShowsOneColumnPerRecordInOrder) {
  // Three records in a set order; the expected text checks that they come out across the page in
  // that same order.
  MemoryDataSet staff({"NOMBRE", "SUELDO"}, {{Value(std::string("Ana")), Value(int64_t{1200})},
                                             {Value(std::string("Rui")), Value(int64_t{1350})},
                                             {Value(std::string("Eva")), Value(int64_t{990})}});
  Report report;
  // The template has a horizontal title band and master band plus a vertical header, master and
  // footer. Memos at left 0, 100 and 220 fall into the header column, the per-record column and
  // the footer column.
  report.LoadFromBytes(kStaff);
  report.DataSets().Add(&staff, "Personal");
  // A fixed clock value, so the run does not take the current time.
  report.SetClock(DateTime{46000.5});
  report.PrepareReport();
  // All three record columns must fit on a single page.
  EXPECT_EQ(report.PreparedPages(), 1);
  PdfExportFilter pdf;
  pdf.FileName = (dir_ / "personal.pdf").string();
  report.Export(pdf);
  // -layout keeps each printed row on one text line, and "-" sends the text to standard output;
  // the path is single-quoted for the shell.
  const std::string text = CommandOutput("pdftotext -layout '" + pdf.FileName + "' -");
  // MatchesRegex must match the whole text, hence the trailing (.|\n)*. Fin comes after the last
  // record because it sits in the footer column, and the Sueldo row has no footer cell.
  EXPECT_THAT(text, MatchesRegex(" *Nombre +Ana +Rui +Eva +Fin\n+ *Sueldo +1200 +1350 +990\n(.|\n)*"));
}

}  // namespace
}  // namespace report
