// A chart from template to PDF: the texts a reader finds in the file, and
// bars drawn as vectors whose heights follow their values on the page.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "report/export/export_test_support.h"
#include "report/export_filters.h"
#include "report/report.h"
#include "report/testing/memory_dataset.h"
#include "report/testing/object_stream_writer.h"

namespace report {
namespace {

using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using testing::CommandOutput;
using testing::ReadFileBytes;

std::string ChartTemplate() {
  ObjectStreamWriter w;
  w.Begin("TChart", "Chart")
      .Strings("Title.Text.Strings", {"Ventas por mes"})
      .Bool("View3D", false)
      .Bool("Legend.Visible", false)
      .Begin("TBarSeries", "Series1")
      .Integer("SeriesColor", 0xFF0000)  // TColor: blue
      .End()
      .End();
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport ReportOptions.Name=\"Gráfico\">"
         "<TfrxReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\" LeftMargin=\"0\" "
         "TopMargin=\"0\">"
         "<TfrxReportSummary Name=\"S\" Top=\"0\" Height=\"400\" Width=\"700\">"
         "<TfrxChartView Name=\"Chart1\" Left=\"0\" Top=\"0\" Width=\"600\" Height=\"400\" PropData=\"" +
         w.PropData() +
         "\"><TfrxSeriesItem DataSetName=\"Ventas\" XSource=\"Ventas.&#34;MES&#34;\" "
         "YSource=\"Ventas.&#34;IMPORTE&#34;\"/></TfrxChartView>"
         "</TfrxReportSummary></TfrxReportPage></TfrxReport>";
}

// The rows of blue pixels in each column of a binary PPM (what pdftoppm
// writes by default).
std::vector<int> BlueRowsPerColumn(const std::string& ppm, int& width) {
  std::istringstream in(ppm);
  std::string magic;
  int height = 0, max = 0;
  in >> magic >> width >> height >> max;
  in.get();
  const size_t start = static_cast<size_t>(in.tellg());
  std::vector<int> rows(static_cast<size_t>(width), 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const size_t at = start + (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
      if (at + 2 >= ppm.size()) break;
      const auto r = static_cast<unsigned char>(ppm[at]), g = static_cast<unsigned char>(ppm[at + 1]),
                 b = static_cast<unsigned char>(ppm[at + 2]);
      if (r < 40 && g < 40 && b > 215) ++rows[static_cast<size_t>(x)];
    }
  }
  return rows;
}

class ChartReportTest : public testing::ScratchFolderTest {};

TEST_F(ChartReportTest, APdfPageShowsTheChartsTextsAndBarsOfProportionalHeight) {
  MemoryDataSet sales({"MES", "IMPORTE"}, {{Value(std::string("Enero")), Value(int64_t{10})},
                                           {Value(std::string("Febrero")), Value(int64_t{20})},
                                           {Value(std::string("Marzo")), Value(int64_t{40})}});
  Report report;
  report.LoadFromBytes(ChartTemplate());
  report.DataSets().Add(&sales, "Ventas");
  report.SetClock(DateTime{46000.5});
  report.PrepareReport();
  PdfExportFilter pdf;
  pdf.FileName = (dir_ / "grafico.pdf").string();
  report.Export(pdf);

  const std::string file = "'" + pdf.FileName + "'";
  // Title, the marks over the bars and the categories under them, in the
  // order a reader meets them.
  const std::string text = CommandOutput("pdftotext -layout " + file + " -");
  EXPECT_THAT(text, MatchesRegex("(.|\n)*Ventas por mes(.|\n)*40(.|\n)*20(.|\n)*10(.|\n)*"
                                 "Enero +Febrero +Marzo(.|\n)*"));
  // Vectors: the page holds no picture.
  EXPECT_EQ(CommandOutput("pdfimages -list " + file + " | tail -n +3"), "");

  CommandOutput("pdftoppm -r 96 -f 1 -l 1 " + file + " '" + (dir_ / "page").string() + "'");
  std::string ppm;
  for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
    if (entry.path().extension() == ".ppm") ppm = ReadFileBytes(entry.path());
  }
  ASSERT_FALSE(ppm.empty());
  int width = 0;
  const std::vector<int> rows = BlueRowsPerColumn(ppm, width);
  // The tallest column of each run of blue columns is one bar.
  std::vector<int> bars;
  for (int x = 0; x < width; ++x) {
    if (rows[static_cast<size_t>(x)] == 0) continue;
    int tallest = 0;
    for (; x < width && rows[static_cast<size_t>(x)] > 0; ++x) tallest = std::max(tallest, rows[static_cast<size_t>(x)]);
    bars.push_back(tallest);
  }
  ASSERT_EQ(bars.size(), 3u);
  EXPECT_GT(bars[0], 50);
  EXPECT_NEAR(static_cast<double>(bars[1]) / bars[0], 2, 0.1);
  EXPECT_NEAR(static_cast<double>(bars[2]) / bars[0], 4, 0.15);
}

}  // namespace
}  // namespace report
