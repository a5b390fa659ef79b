/*
 * Tests the layout through a fixed-width text measure, so positions follow from exact numbers, and
 * tests the painting by rendering a page and counting pixels of the blue series colour in each
 * bar's column. BarChart builds the shared fixture: one series on a 0..40 value scale. Each layout
 * test varies only the series kind and checks bars, slices or polylines against the plot box. The
 * painter tests also check the notes PaintChart writes for undrawn properties and for cut series.
 */
#include "report/paint/chart_painter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "report/paint/painter.h"

namespace report {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Every text 6 px a character, 10 px high.
PangoText::Extents Fixed(const std::string& text, const Font&) {
  // A text of n characters is 6n px wide and 10 px high, whatever the font.
  return PangoText::Extents{6.0 * static_cast<double>(text.size()), 10};
}

// Takes at most four values, since there are only four labels. Each point gets x equal to its
// index and a mark holding its value as an integer; the legend is off and the scale is 0..40 with
// ticks every 10.
ChartItem BarChart(ChartSeriesKind kind, std::vector<double> values) {
  ChartItem chart;
  ChartSeriesStyle series;
  series.kind = kind;
  series.name = "Series1";
  series.color = Color::Rgb(0, 0, 255);
  series.marks = true;
  chart.style.series.push_back(series);
  chart.style.legend = false;
  ChartSeriesData data;
  const char* labels[] = {"Ene", "Feb", "Mar", "Abr"};
  for (size_t i = 0; i < values.size(); ++i) {
    data.points.push_back(ChartPoint{labels[i], values[i], static_cast<double>(i), std::to_string(int(values[i]))});
  }
  chart.series.push_back(data);
  chart.values.minimum = 0;
  chart.values.maximum = 40;
  for (int v = 0; v <= 40; v += 10) chart.values.ticks.emplace_back(v, std::to_string(v));
  return chart;
}

// Bars stand on the axis, as high (or long) as their values in the
// value axis' scale, in the points' order.
TEST(ChartLayoutTest, BarsAreProportionalToTheirValues) {
  for (ChartSeriesKind kind : {ChartSeriesKind::kBar, ChartSeriesKind::kHorizontalBar}) {
    const bool horizontal = kind == ChartSeriesKind::kHorizontalBar;
    SCOPED_TRACE(horizontal ? "horizontal" : "vertical");
    // Values 10, 20 and 40 on the 0..40 scale should give bars a quarter, half and all of the
    // plot's height or width.
    const ChartLayout layout = LayOutChart(Box{10, 20, 400, 300}, BarChart(kind, {10, 20, 40}), Fixed);
    EXPECT_EQ(layout.horizontal, horizontal);
    ASSERT_EQ(layout.bars.size(), 3u);
    const Box& plot = layout.plot;
    const double full = horizontal ? plot.width : plot.height;
    for (size_t i = 0; i < 3; ++i) {
      const Box& bar = layout.bars[i].box;
      const double length = horizontal ? bar.width : bar.height;
      EXPECT_NEAR(length, full * (i == 0 ? 0.25 : i == 1 ? 0.5 : 1.0), 1e-6);
      if (horizontal) EXPECT_NEAR(bar.x, plot.x, 1e-6);
      else EXPECT_NEAR(bar.Bottom(), plot.Bottom(), 1e-6);
    }
    // Ene, Feb, Mar from the left (or the top).
    const double first = horizontal ? layout.bars[0].box.y : layout.bars[0].box.x;
    const double second = horizontal ? layout.bars[1].box.y : layout.bars[1].box.x;
    EXPECT_LT(first, second);
  }
}

TEST(ChartLayoutTest, PieSlicesAreProportionalToTheirValuesClockwiseFromTheTop) {
  // 10 and 30 make a total of 40, so the first slice ends a quarter turn from the top and the
  // second ends at a full turn.
  ChartItem chart = BarChart(ChartSeriesKind::kPie, {10, 30});
  chart.style.series[0].color_each_point = true;
  chart.style.legend = true;
  const ChartLayout layout = LayOutChart(Box{0, 0, 400, 300}, chart, Fixed);
  ASSERT_EQ(layout.slices.size(), 2u);
  EXPECT_NEAR(layout.slices[0].start, 0, 1e-9);
  EXPECT_NEAR(layout.slices[0].end, std::numbers::pi / 2, 1e-9);
  EXPECT_NEAR(layout.slices[1].end, 2 * std::numbers::pi, 1e-9);
  EXPECT_NE(layout.slices[0].color, layout.slices[1].color);
  // The legend lists the points with their slices' colours.
  ASSERT_EQ(layout.swatches.size(), 2u);
  EXPECT_EQ(layout.swatches[1].color, layout.slices[1].color);
  std::vector<std::string> texts;
  for (const ChartText& t : layout.texts) texts.push_back(t.text);
  // Legend texts come first because Build lays out the legend before the pie; the empty titles add
  // no texts.
  EXPECT_THAT(texts, ElementsAre("Ene", "Feb", "10", "30"));
}

// Lines, areas and points place their points at the middle of their
// categories and at their values' height.
TEST(ChartLayoutTest, LinesAreasAndPointsSitAtTheirValues) {
  for (ChartSeriesKind kind : {ChartSeriesKind::kLine, ChartSeriesKind::kArea, ChartSeriesKind::kPoint}) {
    SCOPED_TRACE(static_cast<int>(kind));
    // 0, 20 and 40 should sit at the bottom, middle and top, and the middle of three categories
    // lies at the plot's horizontal middle.
    const ChartLayout layout = LayOutChart(Box{0, 0, 400, 300}, BarChart(kind, {0, 20, 40}), Fixed);
    ASSERT_EQ(layout.polylines.size(), 1u);
    const ChartPolyline& poly = layout.polylines[0];
    const Box& plot = layout.plot;
    ASSERT_EQ(poly.points.size(), 3u);
    EXPECT_NEAR(poly.points[0].second, plot.Bottom(), 1e-6);
    EXPECT_NEAR(poly.points[1].second, plot.y + plot.height / 2, 1e-6);
    EXPECT_NEAR(poly.points[2].second, plot.y, 1e-6);
    EXPECT_NEAR(poly.points[1].first, plot.x + plot.width / 2, 1e-6);
    EXPECT_EQ(poly.area, kind == ChartSeriesKind::kArea);
    EXPECT_EQ(poly.line, kind != ChartSeriesKind::kPoint);
    EXPECT_EQ(poly.markers, kind == ChartSeriesKind::kPoint);
  }
}

// On a painted page the blue bars are as many pixels high as their values
// say, and the properties not drawn are named once.
TEST(ChartPainterTest, PaintsBarsOfProportionalHeightAndNamesWhatItDoesNotDraw) {
  DocumentPage page;
  page.width = 420;
  page.height = 340;
  ChartItem chart = BarChart(ChartSeriesKind::kBar, {10, 20, 40});
  chart.style.not_drawn = {"View3D", "Series1.Pointer.Style"};
  page.items.push_back(Item{"Chart1", Box{10, 20, 400, 300}, Frame{}, Fill{}, chart});
  // Painting the same page twice is what lets the test check that the notes are not repeated.
  CairoSurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, 420, 340));
  PangoText text;
  {
    CairoPtr cr(cairo_create(surface.get()));
    PagePainter painter(PaintOptions{}, text);
    painter.Paint(cr.get(), page);
    painter.Paint(cr.get(), page);
  }
  cairo_surface_flush(surface.get());
  const unsigned char* data = cairo_image_surface_get_data(surface.get());
  const int stride = cairo_image_surface_get_stride(surface.get());
  auto blue = [&](int x, int y) {
    // RGB24 stores each pixel as a native 32-bit word, so masking off the top byte leaves just the
    // colour.
    return (*reinterpret_cast<const uint32_t*>(data + y * stride + x * 4) & 0xFFFFFF) == 0x0000FF;
  };
  // Lays the chart out again with the same pango measure as PaintChart, so the bar boxes match
  // what was painted.
  const ChartLayout layout =
      LayOutChart(Box{10, 20, 400, 300}, chart, [&text](const std::string& s, const Font& font) {
        TextStyle style;
        style.font = font;
        style.word_wrap = false;
        PangoLayoutPtr l = text.Layout(s, style, 0);
        return PangoText::Measure(l.get());
      });
  ASSERT_EQ(layout.bars.size(), 3u);
  std::vector<int> heights;
  for (const ChartBar& bar : layout.bars) {
    // Counts blue pixels down the whole column through each bar's middle.
    const int x = static_cast<int>(bar.box.x + bar.box.width / 2);
    int h = 0;
    for (int y = 0; y < 340; ++y) h += blue(x, y);
    heights.push_back(h);
  }
  // The bars' outlines take a pixel of blue at either end.
  for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(heights[i], layout.bars[i].box.height, 2.5) << i;
  EXPECT_GT(heights[0], 40);
  // 40 against 10 should give heights about four times apart.
  EXPECT_NEAR(static_cast<double>(heights[2]) / heights[0], 4, 0.15);
  EXPECT_THAT(text.notes(), ElementsAre("el gráfico \"Chart1\" tiene propiedades que no se dibujan: View3D, "
                                        "Series1.Pointer.Style"));
}

TEST(ChartPainterTest, NotesSeriesCutToTheirFirstPoints) {
  DocumentPage page;
  page.width = 420;
  page.height = 340;
  ChartItem chart = BarChart(ChartSeriesKind::kBar, {10, 20, 40});
  // With cut set, PaintChart adds one note naming series 1 as cut to kMaxChartPoints points.
  chart.series.at(0).cut = true;
  page.items.push_back(Item{"Ventas", Box{10, 20, 400, 300}, Frame{}, Fill{}, chart});
  CairoSurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, 420, 340));
  CairoPtr cr(cairo_create(surface.get()));
  PangoText text;
  PagePainter(PaintOptions{}, text).Paint(cr.get(), page);
  EXPECT_THAT(text.notes(), ElementsAre("el gráfico \"Ventas\" tiene más de 10000 puntos en la serie 1: solo se "
                                        "dibujan los 10000 primeros"));
}

}  // namespace
}  // namespace report
