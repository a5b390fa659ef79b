// Laying out one band of many text objects, a quarter of which stretch:
// every object below a stretched one moves down by its growth. The band has
// 10 columns of 100 px; in each row the first column's text takes two lines
// and grows, the second shifts always, the third only when overlapped, the
// rest always. The page is tall enough for the whole band, so the time is
// the band's layout (text measured at fixed width), not page breaking.
//
//   report_shift_bench [--benchmark_...]     (10,000, 20,000 and 40,000 objects)
#include <benchmark/benchmark.h>

#include <sstream>
#include <stdexcept>
#include <string>

#include "report/layout/layout.h"
#include "report/template/template_reader.h"
#include "report/testing/fixed_width_measurer.h"

namespace {

constexpr int kColumns = 10;

std::string BandOf(int objects) {
  const int rows = (objects + kColumns - 1) / kColumns;
  // 20 px a row, up to 14 px of growth each: room for every row grown.
  const double page_mm = (rows * 40 + 100) * 25.4 / 96;
  std::ostringstream s;
  s << "<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport>"
       "<TfrxReportPage Name=\"Page1\" PaperWidth=\"300\" PaperHeight=\""
    << page_mm << "\" LeftMargin=\"0\" RightMargin=\"0\" TopMargin=\"0\" BottomMargin=\"0\">"
    << "<TfrxMasterData Name=\"M\" Top=\"0\" Height=\"" << rows * 20
    << "\" Width=\"1000\" RowCount=\"1\" Stretched=\"True\">";
  for (int i = 0; i < objects; ++i) {
    const int row = i / kColumns, column = i % kColumns;
    s << "<TfrxMemoView Name=\"T" << i << "\" Left=\"" << column * 100 << "\" Top=\"" << row * 20
      << "\" Width=\"100\" Height=\"20\" GapX=\"0\" GapY=\"0\" ";
    if (column == 0) s << "StretchMode=\"smActualHeight\" Text=\"dos lineas de texto\"/>";
    else if (column == 2) s << "ShiftMode=\"smWhenOverlapped\" Text=\"fila " << row << "\"/>";
    else s << "Text=\"" << i << "\"/>";
  }
  s << "</TfrxMasterData></TfrxReportPage></TfrxReport>";
  return s.str();
}

void BM_LayOutStretchedBand(benchmark::State& state) {
  const report::ReportModel model = report::ReadTemplate(BandOf(static_cast<int>(state.range(0))));
  report::DataSetList datasets;
  report::FixedWidthMeasurer measurer;
  report::LayoutOptions options;
  options.now = report::DateTime{46000.5};
  for (auto _ : state) {
    report::Document doc = report::LayOut(model, datasets, measurer, options);
    if (doc.pages.size() != 1) throw std::runtime_error("the band should fill one page");
    benchmark::DoNotOptimize(doc);
  }
  state.counters["objects"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_LayOutStretchedBand)->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
