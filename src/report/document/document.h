#pragma once

// The laid-out report: pages of positioned items, ready to paint. Exporters
// draw only from this; nothing here is evaluated any more (texts are final).
//
// Units: every coordinate and size is in pixels at 96 dpi from the top left
// corner of the paper (1 px = 0.75 pt; a PDF painter scales by 0.75, a JPEG
// at 96 dpi paints 1:1). Font sizes are points, as in the model.

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "report/base/chart.h"
#include "report/base/rich_text.h"
#include "report/base/style.h"

namespace report {

struct Box {
  double x = 0, y = 0, width = 0, height = 0;
  double Right() const { return x + width; }
  double Bottom() const { return y + height; }
};

// A memo's text. The item's frame and fill are painted first, then the text
// inside the box less the gaps, clipped to the box.
struct TextItem {
  std::string text;  // final text, UTF-8, lines separated by "\n"
  TextStyle style;
  bool clipped = true;
};

// A line from (x1, y1) to (x2, y2).
struct LineItem {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  FrameLine pen;
  bool arrow_start = false, arrow_end = false;
};

// A shape filling the item's box: outline with `pen`, inside with the item's fill.
struct ShapeItem {
  ShapeKind shape = ShapeKind::kRectangle;
  double curve = 0;  // rounded rectangles: the corner ellipse is 10 px across per unit
  FrameLine pen;
};

// A picture scaled into the item's box.
struct PictureItem {
  Picture picture;        // bytes shared with the model or the dataset row
  bool stretched = true;  // scale to the box; false: natural size at 96 dpi
  bool center = false;
  bool keep_aspect_ratio = true;
  bool transparent = false;
  Color transparent_color = Color::None();  // with `transparent`: pixels of it are clear
};

// A barcode or 2D code of `data`, drawn inside the item's box.
struct BarcodeItem {
  std::string data;
  BarcodeStyle style;
};

// One paragraph (or table row) of a rich text object, drawn from the top
// of the item's box and clipped to it.
struct RichTextItem {
  RichParagraph paragraph;
};

// A check box's mark, centred in the item's box.
struct CheckBoxItem {
  bool checked = false;
  CheckBoxStyle style;
};

// A chart drawn inside the item's box. `series` pairs with style.series:
// the points each series shows, in the order they print.
struct ChartPoint {
  std::string label;  // category (or x value) text
  double value = 0;
  double x = 0;       // with numeric_x: where the point sits on the x axis
  std::string mark;   // the text beside the point when its series shows marks
};

// The most points a chart series takes from its data; the painter notes a
// series that had more ("el gráfico ... solo se dibujan los 10000 primeros").
constexpr size_t kMaxChartPoints = 10000;

struct ChartSeriesData {
  std::vector<ChartPoint> points;
  bool numeric_x = false;  // points placed by `x` (XType xtNumber) instead of in turn
  bool cut = false;        // the data had more than kMaxChartPoints points
};

// An axis' range and the values labelled along it, with their texts.
struct ChartScale {
  double minimum = 0, maximum = 1;
  std::vector<std::pair<double, std::string>> ticks;
};

struct ChartItem {
  ChartStyle style;
  std::vector<ChartSeriesData> series;
  ChartScale values;       // the value axis (charts with axes)
  bool numeric_x = false;  // lines, areas and points placed along `x_values`
  ChartScale x_values;
};

// The seam for object kinds painted by later stages (rich text, charts,
// cross-tabs): `class_name` says what it is,
// `text` is the evaluated content (barcode data, check state...) and
// `properties` the object's attributes as read from the template.
struct CustomItem {
  std::string class_name;
  std::string text;
  std::vector<std::pair<std::string, std::string>> properties;
};

// An item with only its frame and fill (bands' frames, empty objects).
struct RectItem {};

using ItemContent =
    std::variant<RectItem, TextItem, LineItem, ShapeItem, PictureItem, CustomItem, BarcodeItem, CheckBoxItem,
                 RichTextItem, ChartItem>;

struct Item {
  std::string name;  // the template object's name, for diagnostics and tests
  Box box;
  Frame frame;
  Fill fill;
  ItemContent content;
};

struct DocumentPage {
  double width = 0, height = 0;  // paper, px
  Orientation orientation = Orientation::kPortrait;
  int paper_size = 9;
  bool dot_matrix = false;
  Picture background;  // page background (not exported when the exporter says so)
  std::vector<Item> items;  // in painting order
};

struct DocumentInfo {
  std::string title;  // ReportOptions.Name
  std::string author;
  std::string subject;
  bool dot_matrix = false;
  std::string init_string;  // dot-matrix initialisation bytes
};

struct Document {
  DocumentInfo info;
  std::vector<DocumentPage> pages;
};

}  // namespace report
