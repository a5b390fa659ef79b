// Charts as the layout lays them out: the set-up read from the chart's
// object stream, the series' points from their data sources.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "report/layout/layout.h"
#include "report/template/template_reader.h"
#include "report/testing/fixed_width_measurer.h"
#include "report/testing/memory_dataset.h"
#include "report/testing/object_stream_writer.h"

namespace report {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Pair;

// A chart set up with one series of `series_class` called Series1.
std::string OneSeries(const std::string& series_class) {
  ObjectStreamWriter w;
  w.Begin("TChart", "Chart")
      .Strings("Title.Text.Strings", {"Ventas por mes"})
      .Bool("View3D", false)
      .Ident("Legend.Alignment", "laBottom")
      .String("LeftAxis.Title.Caption", "Euros")
      .Begin(series_class, "Series1")
      .String("Title", "2026")
      .Integer("SeriesColor", 0x0000FF)  // red, as TColor writes it
      .End()
      .End();
  return w.PropData();
}

std::string ChartXml(const std::string& prop_data, const std::string& series_items) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport>"
         "<TfrxReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\">"
         "<TfrxReportTitle Name=\"T\" Top=\"0\" Height=\"300\" Width=\"700\">"
         "<TfrxChartView Name=\"Chart1\" Left=\"0\" Top=\"0\" Width=\"400\" Height=\"300\" "
         "HighlightColor=\"clBlack\" PropData=\"" +
         prop_data + "\">" + series_items +
         "</TfrxChartView></TfrxReportTitle></TfrxReportPage></TfrxReport>";
}

const std::string kFromDataset =
    "<TfrxSeriesItem DataType=\"dtDBData\" DataSetName=\"Ventas\" XType=\"xtText\" "
    "XSource=\"Ventas.&#34;MES&#34;\" YSource=\"Ventas.&#34;IMPORTE&#34;\"/>";

class LayoutChartTest : public ::testing::Test {
 protected:
  LayoutChartTest() { datasets_.Add(&sales_, "Ventas"); }

  const ChartItem& Chart(const std::string& xml) {
    model_ = ReadTemplate(xml);
    LayoutOptions options;
    options.now = DateTime{46000.5};
    doc_ = LayOut(model_, datasets_, measurer_, options);
    for (const Item& item : doc_.pages.at(0).items) {
      if (const auto* chart = std::get_if<ChartItem>(&item.content)) return *chart;
    }
    throw std::runtime_error("no chart on the page");
  }

  static std::vector<std::pair<std::string, double>> Points(const ChartSeriesData& series) {
    std::vector<std::pair<std::string, double>> out;
    for (const ChartPoint& p : series.points) out.emplace_back(p.label, p.value);
    return out;
  }

  MemoryDataSet sales_{{"MES", "IMPORTE"},
                       {{Value(std::string("Ene")), Value(120.5)},
                        {Value(std::string("Feb")), Value(int64_t{80})},
                        {Value(std::string("Mar")), Value()},
                        {Value(std::string("Abr")), Value(int64_t{200})}}};
  DataSetList datasets_;
  ReportModel model_;
  Document doc_;
  FixedWidthMeasurer measurer_;
};

// One template per series kind, fed by the same dataset: the kind, the
// look the stream sets and the points in the dataset's order (a null
// value is no point).
TEST_F(LayoutChartTest, EachSeriesKindReadsItsLookAndItsPointsFromTheDataset) {
  const std::pair<const char*, ChartSeriesKind> kinds[] = {
      {"TBarSeries", ChartSeriesKind::kBar},   {"THorizBarSeries", ChartSeriesKind::kHorizontalBar},
      {"TLineSeries", ChartSeriesKind::kLine}, {"TAreaSeries", ChartSeriesKind::kArea},
      {"TPieSeries", ChartSeriesKind::kPie},   {"TPointSeries", ChartSeriesKind::kPoint}};
  for (const auto& [series_class, kind] : kinds) {
    SCOPED_TRACE(series_class);
    const ChartItem& chart = Chart(ChartXml(OneSeries(series_class), kFromDataset));
    EXPECT_THAT(chart.style.title, ElementsAre("Ventas por mes"));
    EXPECT_EQ(chart.style.legend_position, ChartLegendPosition::kBottom);
    EXPECT_EQ(chart.style.left_axis.title, "Euros");
    EXPECT_TRUE(chart.style.not_drawn.empty());
    ASSERT_EQ(chart.style.series.size(), 1u);
    EXPECT_EQ(chart.style.series[0].kind, kind);
    EXPECT_EQ(chart.style.series[0].title, "2026");
    EXPECT_EQ(chart.style.series[0].color, Color::Rgb(255, 0, 0));
    ASSERT_EQ(chart.series.size(), 1u);
    EXPECT_THAT(Points(chart.series[0]),
                ElementsAre(Pair("Ene", 120.5), Pair("Feb", 80), Pair("Abr", 200)));
  }
}

// Older designers keep where each series takes its values from in the
// chart's stored data, after the chart's own stream, instead of as series
// items; items in the template win over it.
TEST_F(LayoutChartTest, SeriesSourcesStoredAfterTheChartFeedItsSeries) {
  ObjectStreamWriter w;
  w.Begin("TChart", "Chart").Bool("View3D", false).Begin("TBarSeries", "Series1").End().End();
  const std::string prop_data = w.PropData({{{"DataType", "dtDBData"},
                                             {"DataSet", "Ventas"},
                                             {"XSource", "Ventas.\"MES\""},
                                             {"YSource", "Ventas.\"IMPORTE\""}}});
  const ChartItem& stored = Chart(ChartXml(prop_data, ""));
  EXPECT_TRUE(stored.style.not_drawn.empty());
  ASSERT_EQ(stored.series.size(), 1u);
  EXPECT_THAT(Points(stored.series[0]), ElementsAre(Pair("Ene", 120.5), Pair("Feb", 80), Pair("Abr", 200)));

  const std::string fixed =
      "<TfrxSeriesItem DataType=\"dtFixedData\" XSource=\"a;b\" YSource=\"1;2\"/>";
  const ChartItem& items_first = Chart(ChartXml(prop_data, fixed));
  ASSERT_EQ(items_first.series.size(), 1u);
  EXPECT_THAT(Points(items_first.series[0]), ElementsAre(Pair("a", 1), Pair("b", 2)));
}

// The value axis runs over whole steps of 1, 2 or 5 times a power of ten;
// bars stand on 0, lines only span their values (80 to 200 in steps of 50).
TEST_F(LayoutChartTest, TheValueAxisSpansThePointsInRoundSteps) {
  const ChartItem& bars = Chart(ChartXml(OneSeries("TBarSeries"), kFromDataset));
  EXPECT_EQ(bars.values.minimum, 0);
  EXPECT_EQ(bars.values.maximum, 200);
  EXPECT_THAT(bars.values.ticks, ElementsAre(Pair(0, "0"), Pair(50, "50"), Pair(100, "100"), Pair(150, "150"),
                                             Pair(200, "200")));
  const ChartItem& line = Chart(ChartXml(OneSeries("TLineSeries"), kFromDataset));
  EXPECT_EQ(line.values.minimum, 50);
  EXPECT_EQ(line.values.maximum, 200);
}

// Fixed values, the biggest N with the rest summed under TopNCaption, and
// the sort order; marks show the values in the series' format.
TEST_F(LayoutChartTest, FixedValuesTopNAndSortOrder) {
  ObjectStreamWriter w;
  w.Begin("TChart", "Chart")
      .Begin("TBarSeries", "Series1")
      .Ident("Marks.Style", "smsLabelValue")
      .String("ValueFormat", "#,##0.00")
      .End()
      .End();
  const std::string prop_data = w.PropData();
  struct Case {
    const char* attributes;
    std::vector<std::pair<std::string, double>> points;
  };
  const Case cases[] = {
      {"", {{"A", 5}, {"B", 2.5}, {"C", 1500}, {"D", 1}}},
      {"SortOrder=\"soAscending\"", {{"D", 1}, {"B", 2.5}, {"A", 5}, {"C", 1500}}},
      {"SortOrder=\"soDescending\" TopN=\"2\" TopNCaption=\"Otros\"",
       {{"C", 1500}, {"A", 5}, {"Otros", 3.5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attributes);
    const ChartItem& chart = Chart(ChartXml(
        prop_data, std::string("<TfrxSeriesItem DataType=\"dtFixedData\" XSource=\"A;B;C;D\" "
                               "YSource=\"5;2,5;1500;1\" ") +
                       c.attributes + "/>"));
    EXPECT_EQ(Points(chart.series.at(0)), c.points);
  }
  const ChartItem& chart = Chart(ChartXml(
      prop_data, "<TfrxSeriesItem DataType=\"dtFixedData\" XSource=\"A;B;C;D\" YSource=\"5;2,5;1500;1\"/>"));
  EXPECT_EQ(chart.series[0].points[2].mark, "C 1.500,00");
}

// A series takes 10000 points at most and tells when its data had more.
TEST_F(LayoutChartTest, SeriesOfMoreThan10000PointsAreCutAndSaySo) {
  auto fixed = [&](int count) {
    std::string values;
    for (int i = 0; i < count; ++i) values += std::to_string(i % 7) + ";";
    return Chart(ChartXml(OneSeries("TBarSeries"),
                          "<TfrxSeriesItem DataType=\"dtFixedData\" YSource=\"" + values + "\"/>"))
        .series.at(0);
  };
  EXPECT_EQ(fixed(10000).points.size(), 10000u);
  EXPECT_FALSE(fixed(10000).cut);
  EXPECT_EQ(fixed(10001).points.size(), 10000u);
  EXPECT_TRUE(fixed(10001).cut);

  std::vector<std::vector<Value>> rows;
  for (int i = 0; i < 10001; ++i) rows.push_back({Value(std::string("M")), Value(int64_t{i})});
  MemoryDataSet many({"MES", "IMPORTE"}, rows);
  datasets_.Add(&many, "Muchas");
  const ChartSeriesData& from_rows =
      Chart(ChartXml(OneSeries("TBarSeries"),
                     "<TfrxSeriesItem DataType=\"dtDBData\" DataSetName=\"Muchas\" "
                     "XSource=\"Muchas.&#34;MES&#34;\" YSource=\"Muchas.&#34;IMPORTE&#34;\"/>"))
          .series.at(0);
  EXPECT_EQ(from_rows.points.size(), 10000u);
  EXPECT_TRUE(from_rows.cut);
}

// A series fed by a data band takes the rows its filter lets through; two
// series pair with the chart's two series in order.
TEST_F(LayoutChartTest, BandDataFollowsTheBandsFilterAndSeriesPairInOrder) {
  ObjectStreamWriter w;
  w.Begin("TChart", "Chart")
      .Begin("TBarSeries", "Series1").End()
      .Begin("TLineSeries", "Series2").Bool("Pointer.Visible", true).End()
      .End();
  const std::string xml =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport>"
      "<TfrxReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\">"
      "<TfrxMasterData Name=\"MD\" Top=\"10\" Height=\"20\" Width=\"700\" DataSetName=\"Ventas\" "
      "Filter=\"&#60;Ventas.&#34;IMPORTE&#34;&#62; &#62; 100\"/>"
      "<TfrxReportSummary Name=\"S\" Top=\"100\" Height=\"300\" Width=\"700\">"
      "<TfrxChartView Name=\"Chart1\" Width=\"400\" Height=\"300\" PropData=\"" +
      w.PropData() +
      "\"><TfrxSeriesItem DataType=\"dtBandData\" DataBand=\"MD\" XSource=\"Ventas.&#34;MES&#34;\" "
      "YSource=\"&#60;Ventas.&#34;IMPORTE&#34;&#62;\"/>"
      "<TfrxSeriesItem DataType=\"dtFixedData\" XSource=\"x;y\" YSource=\"1;2\"/>"
      "</TfrxChartView></TfrxReportSummary></TfrxReportPage></TfrxReport>";
  const ChartItem& chart = Chart(xml);
  ASSERT_EQ(chart.series.size(), 2u);
  EXPECT_THAT(Points(chart.series[0]), ElementsAre(Pair("Ene", 120.5), Pair("Abr", 200)));
  EXPECT_THAT(Points(chart.series[1]), ElementsAre(Pair("x", 1), Pair("y", 2)));
  EXPECT_TRUE(chart.style.series[1].pointer);
}

// What the chart cannot draw is listed by name, once each: a 3D view,
// a pointer style, a kind of series or tool with no drawing here.
TEST_F(LayoutChartTest, ListsThePropertiesItDoesNotDraw) {
  ObjectStreamWriter w;
  w.Begin("TChart", "Chart")
      .Integer("Left", 0)
      .Bool("View3D", true)
      .Integer("Chart3DPercent", 20)
      .Begin("TLineSeries", "Series1")
      .Ident("Pointer.Style", "psCircle")
      .String("XValues.Name", "X")
      .End()
      .Begin("TBubbleSeries", "Series2").End()
      .Begin("TCursorTool", "Tool1").End()
      .End();
  const ChartItem& chart = Chart(ChartXml(w.PropData(), ""));
  EXPECT_THAT(chart.style.not_drawn, ElementsAre("View3D", "Chart3DPercent", "Series1.Pointer.Style",
                                                 "Series2 (TBubbleSeries)", "Tool1 (TCursorTool)"));
  // The bubble series keeps its place, so that a second series item
  // would still feed the right series.
  ASSERT_EQ(chart.style.series.size(), 2u);
  EXPECT_FALSE(chart.style.series[1].active);
}

TEST_F(LayoutChartTest, AStreamThatCannotBeReadFailsTheLoadNamingTheChart) {
  std::string cut = OneSeries("TBarSeries");
  cut.resize(cut.size() - 20);
  const char* const bad[] = {"5A5A", cut.c_str()};
  for (const char* prop_data : bad) {
    SCOPED_TRACE(prop_data);
    try {
      ReadTemplate(ChartXml(prop_data, ""));
      ADD_FAILURE() << "no error";
    } catch (const TemplateError& e) {
      EXPECT_THAT(e.what(), HasSubstr("\"Chart1\" (TfrxChartView), atributo \"PropData\""));
      EXPECT_THAT(e.what(), HasSubstr("datos de objeto no válidos"));
    }
  }
}

TEST_F(LayoutChartTest, AFixedValueThatIsNoNumberFailsNamingTheChart) {
  try {
    Chart(ChartXml(OneSeries("TBarSeries"), "<TfrxSeriesItem DataType=\"dtFixedData\" XSource=\"a;b\" YSource=\"1;x\"/>"));
    ADD_FAILURE() << "no error";
  } catch (const ExpressionError& e) {
    EXPECT_STREQ(e.what(), "Chart1: el valor fijo \"x\" de la serie 1 no es un número");
  }
}

}  // namespace
}  // namespace report
