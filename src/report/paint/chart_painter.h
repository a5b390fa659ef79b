#pragma once

// Charts drawn as vectors: bars, areas, lines and slices are cairo paths
// (so they stay vectors in a PDF), texts go through pango. Drawing is cut
// in two: where everything goes (ChartLayout, plain geometry that tests
// read) and the painting of it.

#include <cairo.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "report/document/document.h"
#include "report/paint/pango_text.h"

namespace report {

// A text of the chart and where its top left corner goes; `vertical` texts
// (the value axis title) read from bottom to top.
struct ChartText {
  std::string text;
  Font font;
  double x = 0, y = 0;
  bool vertical = false;
};

struct ChartBar {
  size_t series = 0, point = 0;
  Box box;
  Color color;
};

// A line, area or point series: its points in page px, the baseline an
// area closes on.
struct ChartPolyline {
  size_t series = 0;
  std::vector<std::pair<double, double>> points;
  Color color;
  bool area = false, line = true, markers = false;
  double width = 2;
  double baseline = 0;
};

struct ChartSlice {
  size_t point = 0;
  double cx = 0, cy = 0, radius = 0;
  double start = 0, end = 0;  // radians, clockwise from twelve o'clock
  Color color;
};

struct ChartSwatch {
  Box box;
  Color color;
};

struct ChartLayout {
  Box plot;  // the plotting area inside the axes
  bool horizontal = false;  // categories run down the left side
  std::vector<std::array<double, 4>> grid;  // grid lines: x1, y1, x2, y2
  std::vector<ChartBar> bars;
  std::vector<ChartPolyline> polylines;
  std::vector<ChartSlice> slices;
  std::vector<ChartSwatch> swatches;  // the legend's colour boxes
  std::vector<ChartText> texts;       // title, foot, legend, axis labels and titles, marks
  bool axes = false;                  // draw the axis lines along the plot's left and bottom
};

// The size in px of `text` in `font` on one line.
using ChartMeasure = std::function<PangoText::Extents(const std::string& text, const Font& font)>;

// Where every part of `chart` goes inside `box`. Series that show nothing
// (inactive, without points) take no room. A chart with a pie series draws
// its first such series as a pie and nothing else.
ChartLayout LayOutChart(const Box& box, const ChartItem& chart, const ChartMeasure& measure);

// The colour of the `index`th series (or point, in series that colour each
// point) when the template gives none.
Color ChartPaletteColor(size_t index);

// Paints `chart` inside item.box, and names on standard error (through
// text.Note) the properties of its template that are not drawn.
void PaintChart(cairo_t* cr, const Item& item, const ChartItem& chart, PangoText& text);

}  // namespace report
