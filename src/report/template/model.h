#pragma once

// The template model: plain structs filled by the template reader and read by
// the layout. Units as the templates store them:
//   - positions and sizes of bands and views: pixels at 96 dpi (1 mm = 3.7795 px);
//   - paper sizes and margins: millimetres;
//   - font sizes: points; frame and line widths: pixels.
// Names of fields stay stable; new fields are added, none renamed.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "report/base/chart.h"
#include "report/base/display_format.h"
#include "report/base/style.h"
#include "report/base/value.h"
#include "report/template/query_model.h"

namespace report {

class DataSet;

enum class StretchMode { kNone, kActualHeight, kMaxHeight };
enum class ShiftMode { kAlways, kWhenOverlapped, kDontShift };

// Highlight / Highlights item: applied when `condition` is true.
struct Highlight {
  std::string condition;
  bool apply_font = true, apply_fill = true, apply_frame = false;
  bool visible = true;
  Font font;
  Fill fill;
  Frame frame;
};

enum class ViewKind {
  kMemo,       // TfrxMemoView, TfrxDMPMemoView
  kSysMemo,    // TfrxSysMemoView (aggregates and system texts)
  kLine,       // TfrxLineView, TfrxDMPLineView
  kShape,      // TfrxShapeView
  kPicture,    // TfrxPictureView
  kSubreport,  // TfrxSubreport
  kBarcode,    // TfrxBarCodeView
  kBarcode2D,  // TfrxBarcode2DView, TfrxQRcode
  kCheckBox,   // TfrxCheckBoxView
  kGradient,   // TfrxGradientView
  kRich,       // TfrxRichView
  kChart,      // TfrxChartView
  kCross,      // TfrxDBCrossView, TfrxCrossView
  kTable,      // TfrxTableObject
  kDmpCommand, // TfrxDMPCommand
  kOther,      // any other object kind: kept, not drawn
};

// A printable object. Geometry is relative to the band (or to the page's
// printable area for views placed directly on the page), in px.
struct View {
  ViewKind kind = ViewKind::kMemo;
  std::string class_name;  // as written: "TfrxMemoView"
  std::string name;
  double left = 0, top = 0, width = 0, height = 0;
  bool visible = true;
  bool printable = true;
  Frame frame;
  Fill fill;

  // Data binding (memos, pictures, check boxes, barcodes).
  std::string dataset_name;  // DataSetName: the dataset's user name
  std::string data_field;    // DataField

  // Memos.
  std::string text;                    // Text / Memo.Text / Memo.UTF8(W), CRLF as "\r\n"
  TextStyle style;
  StretchMode stretch_mode = StretchMode::kNone;
  ShiftMode shift_mode = ShiftMode::kAlways;
  bool can_shrink = false;
  bool auto_width = false;
  bool clipped = true;
  bool hide_zeros = false;
  bool suppress_repeated = false;
  bool allow_expressions = true;
  std::string expression_open = "[", expression_close = "]";
  DisplayFormat display_format;
  std::vector<Highlight> highlights;

  // Lines: a line runs from (left, top) to (left + width, top + height);
  // a horizontal line has height 0, a vertical one width 0.
  bool diagonal = false;
  bool arrow_start = false, arrow_end = false;

  // Shapes.
  ShapeKind shape = ShapeKind::kRectangle;
  double shape_curve = 0;

  // Pictures.
  Picture picture;
  std::string file_link;
  bool stretched = true;  // scale to the box (Stretched)
  bool center = false;
  bool keep_aspect_ratio = true;
  bool transparent = false;
  Color transparent_color = Color::None();  // TransparentColor; none: the picture's alpha

  // Barcodes and check boxes.
  BarcodeStyle barcode;
  CheckBoxStyle check_box;

  // Charts: the look from the chart's PropData; the series' data sources
  // are its TfrxSeriesItem children.
  ChartStyle chart;

  // Subreports: the name of the page laid out inside this view.
  std::string subreport_page;
  bool print_on_parent = false;

  // Every attribute as read (decoded to UTF-8), for the object kinds and
  // properties a later stage reads itself: barcodes (BarType, Expression,
  // Zoom...), check boxes, rich text, charts, cross-tabs, script events
  // (OnBeforePrint...). Kept in file order.
  std::vector<std::pair<std::string, std::string>> attributes;
  const std::string* Attribute(const std::string& name) const;

  // Objects kept inside this one, in file order: a table's columns and
  // rows (a row's cells are its own children), a chart's series, a
  // cross-tab's memos by part.
  std::vector<View> children;

  // A cross-tab filled by the script (AddValue): one entry per call, in
  // call order, with its row, column and cell values.
  struct CrossValues {
    std::vector<Value> rows, columns, cells;
  };
  std::vector<CrossValues> cross_values;
};

enum class BandKind {
  kReportTitle,
  kReportSummary,
  kPageHeader,
  kPageFooter,
  kHeader,
  kFooter,
  kMasterData,    // level 1 data band
  kDetailData,    // level 2
  kSubdetailData, // level 3
  kDataBand4,
  kDataBand5,
  kDataBand6,
  kGroupHeader,
  kGroupFooter,
  kChild,
  kColumnHeader,
  kColumnFooter,
  kOverlay,
};

// The nesting level of a data band kind (1 master ... 6); 0 for others.
int DataLevel(BandKind kind);

struct Band {
  BandKind kind = BandKind::kMasterData;
  std::string class_name;
  std::string name;
  double left = 0, top = 0, width = 0, height = 0;  // px, top in design order
  bool visible = true;
  Frame frame;
  Fill fill;
  std::vector<View> views;  // in design order

  std::string child;        // Child: the name of the child band printed after this one
  bool vertical = false;    // Vertical: a column across the page instead of a row down it
  bool stretched = false;
  bool allow_split = false;
  bool keep_child = false;
  bool print_child_if_invisible = false;
  bool start_new_page = false;
  bool print_on_first_page = true;  // page headers/footers
  bool print_on_last_page = true;
  bool can_shrink = false;

  // Data bands.
  std::string dataset_name;  // DataSetName: the dataset's user name
  int row_count = 0;         // rows to print when there is no dataset
  std::string filter;        // expression: rows where it is false are skipped
  bool print_if_detail_empty = false;
  bool keep_together = false;
  bool keep_header = false;
  bool keep_footer = false;
  bool footer_after_each = false;
  int columns = 0;  // band columns (labels across, then down); 0 or 1: one
  double column_width = 0, column_gap = 0;  // px

  // Headers (data and group): printed again at the top of every new page.
  bool reprint_on_new_page = false;
  // Group headers.
  std::string condition;  // expression whose change starts a new group
  bool reset_page_numbers = false;
  bool keep_with_data = false;

  std::vector<std::pair<std::string, std::string>> attributes;  // as View::attributes
  const std::string* Attribute(const std::string& name) const;
};

struct Page {
  std::string name;
  bool dot_matrix = false;  // TfrxDMPPage
  double paper_width = 210, paper_height = 297;  // mm, as oriented
  int paper_size = 9;                            // Windows DMPAPER_* code (9 = A4)
  double left_margin = 10, right_margin = 10, top_margin = 10, bottom_margin = 10;  // mm
  Orientation orientation = Orientation::kPortrait;
  int columns = 0;           // page columns; 0 or 1: one
  double column_width = 0;   // mm
  std::vector<double> column_positions;  // mm, empty: evenly spaced
  bool title_before_header = true;
  bool print_if_empty = true;
  bool print_on_previous_page = false;
  bool reset_page_numbers = false;
  bool visible = true;
  bool endless_height = false;
  Picture background;
  Frame frame;  // page border
  Fill fill;

  // Bands in design order (sorted by top after reading) and views placed
  // directly on the page (printed on every page at their position).
  std::vector<Band> bands;
  std::vector<View> views;
  // A page used by a TfrxSubreport is laid out only inside it, never on its own.
  bool is_subreport_page = false;

  std::vector<std::pair<std::string, std::string>> attributes;

  double WidthPx() const { return paper_width * kPixelsPerMm; }
  double HeightPx() const { return paper_height * kPixelsPerMm; }
};

// A report variable: `value` is an expression. Items without a value are
// the designer's category headings and have `category` true.
struct Variable {
  std::string name;
  std::string value;
  bool category = false;
};

struct PrintOptions {
  std::string printer = "Default";
  bool show_dialog = true;
  int copies = 1;
  bool collate = true;
};

struct ReportOptions {
  std::string name;         // the print job's and the PDF's title
  std::string init_string;  // dot-matrix printer initialisation bytes
  std::string author;
  std::string description;
};

// A control of a dialog page (an edit, a check box, a date edit...):
// `class_name` as the template writes it, its attributes decoded.
struct DialogControl {
  std::string class_name;
  std::string name;
  std::vector<std::pair<std::string, std::string>> attributes;
};

// A dialog page: a form the designer's preview shows before the report to
// ask for parameters. It never shows here; a script reads its controls as
// the designer left them, as if the user had accepted the form unchanged.
struct DialogPage {
  std::string name;
  std::vector<std::pair<std::string, std::string>> attributes;
  std::vector<DialogControl> controls;  // those inside panels and group boxes too
};

// The whole template.
struct ReportModel {
  std::string version;  // Version attribute of the root
  ReportOptions report_options;
  PrintOptions print_options;
  bool dot_matrix_report = false;
  int tag = 0;
  bool show_progress = true;
  std::string script_language = "PascalScript";
  std::string script;  // ScriptText.Text, kept for the script stage
  std::vector<Variable> variables;
  // The datasets the template was designed with (Datasets items): user names.
  std::vector<std::string> designed_datasets;
  std::vector<TemplateQuery> queries;  // the query components of its data pages
  std::vector<Page> pages;  // report pages only; dialog and data pages are dropped
  std::vector<DialogPage> dialogs;
  std::vector<std::pair<std::string, std::string>> attributes;

  // The view or band called `name` (ignoring case, as the designer does),
  // or null. Returns views first, then bands.
  View* FindView(const std::string& name);
  const View* FindView(const std::string& name) const;
  Band* FindBand(const std::string& name);
  const Band* FindBand(const std::string& name) const;
  Page* FindPage(const std::string& name);
  const Page* FindPage(const std::string& name) const;
};

}  // namespace report
