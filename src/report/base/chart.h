#pragma once

// How a chart looks, as its template configures it: shared by the model
// (read from the chart's property stream) and the laid-out pages (with the
// series' values). Lengths are px at 96 dpi, font sizes points.

#include <string>
#include <vector>

#include "report/base/style.h"

namespace report {

enum class ChartSeriesKind { kBar, kHorizontalBar, kLine, kArea, kPie, kPoint };

// What a series' marks (the labels beside its points) show.
enum class ChartMarks { kValue, kLabel, kPercent, kLabelValue, kLabelPercent };

enum class ChartLegendPosition { kRight, kLeft, kTop, kBottom };

struct ChartSeriesStyle {
  ChartSeriesKind kind = ChartSeriesKind::kBar;
  std::string name;   // the series' object name
  std::string title;  // shown in the legend; empty: the object name
  Color color = Color::None();  // SeriesColor; none: the palette's colour for its place
  bool color_each_point = false;  // every point in its own palette colour (pies do)
  bool active = true;
  bool show_in_legend = true;
  bool marks = false;  // labels beside the points
  ChartMarks marks_style = ChartMarks::kValue;
  std::string value_format;  // FormatFloat mask of values in marks; empty: as needed
  double line_width = 2;     // lines, and the outline of areas
  bool pointer = false;      // a marker on each point (lines; points always)
  double bar_width_percent = 70;  // of the room one category has
  bool operator==(const ChartSeriesStyle&) const = default;
};

struct ChartAxisStyle {
  bool visible = true;
  bool labels = true;
  bool grid = true;
  std::string title;
  bool automatic_minimum = true, automatic_maximum = true;
  double minimum = 0, maximum = 0;
  Font labels_font;
  bool operator==(const ChartAxisStyle&) const = default;
};

struct ChartStyle {
  std::vector<std::string> title;  // lines; none: no title
  Font title_font;
  std::vector<std::string> foot;   // lines under the chart
  Font foot_font;
  bool legend = true;
  ChartLegendPosition legend_position = ChartLegendPosition::kRight;
  Font legend_font;
  Color back = Color::Rgb(255, 255, 255);     // the whole chart; none: transparent
  Color wall = Color::None();                 // the plotting area
  ChartAxisStyle left_axis, bottom_axis;      // values, categories (swapped for horizontal bars)
  std::vector<ChartSeriesStyle> series;       // in the template's order
  // The properties of the template's chart that are not drawn, by their
  // dotted name ("View3D", "Series1.Pointer.Style"), once each in stream
  // order: the painter reports them.
  std::vector<std::string> not_drawn;
  bool operator==(const ChartStyle&) const = default;
};

}  // namespace report
