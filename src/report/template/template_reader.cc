/*
 * Turns template bytes into a ReportModel. ReadTemplate takes the XML out of the bytes, guesses
 * its code page and parses it. An "inherited" template is first merged with its parents and then
 * read as code page 1252; any other template is read with the guessed code page. Reader walks the
 * root element's children in document order, collecting variables, dataset names, printable pages,
 * dialog pages and data-page queries. Each page yields bands and views; views recurse into the
 * kinds that hold objects, with a depth limit. Each element is read through an Element built with
 * the same code page, and its raw attribute store is moved into the model after the named values
 * are read.
 */
#include "report/template/template_reader.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>
#include <pugixml.hpp>

#include "platform/codepage.h"
#include "report/template/template_cross.h"
#include "report/template/template_dialogs.h"
#include "report/template/template_chart.h"
#include "report/template/template_element.h"
#include "report/template/template_parts.h"
#include "report/template/template_query.h"
#include "report/template/template_merge.h"
#include "report/template/template_source.h"
#include "report/template/template_text.h"

// The reader proper: the element classes a template may hold and the walk
// from the root element down to pages, bands and views.

namespace report {
namespace {

using reader::CodePage;
using reader::Element;
using reader::EndsWith;
using reader::ExtractPicture;
using reader::Fail;
using reader::kMaxCoordinate;
using reader::ParseNumber;
using reader::ReadDisplayFormat;
using reader::ReadFill;
using reader::ReadFont;
using reader::ReadFrame;
using reader::ReadHighlight;
using reader::StartsWith;

// Limits that keep a hostile template from exhausting memory or time.
constexpr int kMaxRowCount = 1000000;
// Bounds the column count of both a page and a band.
constexpr int kMaxColumns = 1000;

// Maps an element's class name to the kind of view the layout treats it as.
struct ViewClass {
  const char* name;
  ViewKind kind;
};

// Several classes share a kind; for example, a table cell is read as a plain memo. A class not
// listed here, such as TfrxTableRow, becomes ViewKind::kOther but is still read.
constexpr ViewClass kViewClasses[] = {
    {"TfrxMemoView", ViewKind::kMemo},       {"TfrxDMPMemoView", ViewKind::kMemo},
    {"TfrxSysMemoView", ViewKind::kSysMemo}, {"TfrxLineView", ViewKind::kLine},
    {"TfrxDMPLineView", ViewKind::kLine},    {"TfrxShapeView", ViewKind::kShape},
    {"TfrxPictureView", ViewKind::kPicture}, {"TfrxSubreport", ViewKind::kSubreport},
    {"TfrxBarCodeView", ViewKind::kBarcode}, {"TfrxBarcode2DView", ViewKind::kBarcode2D},
    {"TfrxQRcode", ViewKind::kBarcode2D},    {"TfrxCheckBoxView", ViewKind::kCheckBox},
    {"TfrxGradientView", ViewKind::kGradient}, {"TfrxRichView", ViewKind::kRich},
    {"TfrxChartView", ViewKind::kChart},     {"TfrxDBCrossView", ViewKind::kCross},
    {"TfrxCrossView", ViewKind::kCross},     {"TfrxTableObject", ViewKind::kTable},
    {"TfrxTableCell", ViewKind::kMemo},
    {"TfrxDMPCommand", ViewKind::kDmpCommand}};

// Maps an element's class name to the band kind it is laid out as.
struct BandClass {
  const char* name;
  BandKind kind;
};

// Only these exact names make an element a band; any other child of a page is a view candidate.
constexpr BandClass kBandClasses[] = {
    {"TfrxReportTitle", BandKind::kReportTitle},   {"TfrxReportSummary", BandKind::kReportSummary},
    {"TfrxPageHeader", BandKind::kPageHeader},     {"TfrxPageFooter", BandKind::kPageFooter},
    {"TfrxHeader", BandKind::kHeader},             {"TfrxFooter", BandKind::kFooter},
    {"TfrxMasterData", BandKind::kMasterData},     {"TfrxDetailData", BandKind::kDetailData},
    {"TfrxSubdetailData", BandKind::kSubdetailData}, {"TfrxDataBand4", BandKind::kDataBand4},
    {"TfrxDataBand5", BandKind::kDataBand5},       {"TfrxDataBand6", BandKind::kDataBand6},
    {"TfrxGroupHeader", BandKind::kGroupHeader},   {"TfrxGroupFooter", BandKind::kGroupFooter},
    {"TfrxChild", BandKind::kChild},               {"TfrxColumnHeader", BandKind::kColumnHeader},
    {"TfrxColumnFooter", BandKind::kColumnFooter}, {"TfrxOverlay", BandKind::kOverlay}};

// Exact, case-sensitive linear match; nullptr makes ReadView fall back to ViewKind::kOther.
const ViewClass* FindViewClass(std::string_view name) {
  for (const ViewClass& c : kViewClasses) {
    if (name == c.name) return &c;
  }
  return nullptr;
}

// Used by ReadPage to pick out bands and by ReadBand to skip band elements nested inside a band.
const BandClass* FindBandClass(std::string_view name) {
  for (const BandClass& c : kBandClasses) {
    if (name == c.name) return &c;
  }
  return nullptr;
}

// Elements that are not printable objects: dialog controls, database
// components, property collections.
bool IsIgnoredElement(std::string_view name) {
  // Judged by suffix, so a name like TfrxSomeQuery is skipped, while TfrxTableObject ends in
  // "Object" and is read as a view. Any name not starting with "Tfrx" is skipped too.
  return EndsWith(name, "Control") || EndsWith(name, "Query") || EndsWith(name, "Database") ||
         EndsWith(name, "Table") || EndsWith(name, "DataSet") || EndsWith(name, "Connection") ||
         EndsWith(name, "ComboBox") || EndsWith(name, "Transaction") || !StartsWith(name, "Tfrx");
}

// Holds nothing but the code page, which every Element it builds uses to decode attribute text.
class Reader {
 public:
  explicit Reader(CodePage code_page) : code_page_(code_page) {}

  // Each attribute read here has a default used when it is absent, and numbers are limited to the
  // range given. For example, Copies falls back to 1 and must lie in 0..10000.
  ReportModel Read(pugi::xml_node root) {
    ReportModel model;
    Element e(root, code_page_);
    model.version = e.Text("Version");
    model.report_options.name = e.Text("ReportOptions.Name");
    model.report_options.init_string = e.Text("ReportOptions.InitString");
    model.report_options.author = e.Text("ReportOptions.Author");
    model.report_options.description = e.Text("ReportOptions.Description.Text");
    // Printer and ScriptLanguage default to whatever ReportModel itself starts with.
    model.print_options.printer = e.Text("PrintOptions.Printer", model.print_options.printer);
    model.print_options.show_dialog = e.Bool("PrintOptions.ShowDialog", true);
    model.print_options.copies = e.Integer("PrintOptions.Copies", 1, 0, 10000);
    model.print_options.collate = e.Bool("PrintOptions.Collate", true);
    model.dot_matrix_report = e.Bool("DotMatrixReport", false);
    model.tag = e.Integer("Tag", 0, INT32_MIN, INT32_MAX);
    model.show_progress = e.Bool("ShowProgress", true);
    model.script_language = e.Text("ScriptLanguage", model.script_language);
    model.script = e.Text("ScriptText.Text");
    // The raw attribute store goes to the model only after every named value has been read from e.
    model.attributes = std::move(e.attributes());

    // Only element nodes count; text, comments and unknown element names fall through without
    // effect.
    for (pugi::xml_node child : root.children()) {
      if (child.type() != pugi::node_element) continue;
      std::string_view name = child.name();
      if (name == "Variables") {
        ReadVariables(child, model);
      } else if (name == "Datasets") {
        // An item whose DataSetName is empty is dropped; repeated names are kept as often as they
        // occur.
        for (pugi::xml_node item : child.children("item")) {
          Element i(item, code_page_);
          std::string user_name = i.Text("DataSetName");
          if (!user_name.empty()) model.designed_datasets.push_back(user_name);
        }
      } else if (name == "TfrxReportPage" || name == "TfrxDMPPage") {
        model.pages.push_back(ReadPage(child));
      } else if (name == "TfrxDialogPage") {
        model.dialogs.push_back(reader::ReadDialogPage(child, code_page_));
      } else if (name == "TfrxDataPage") {
        ReadQueries(child, model);
      }
      // Styles and the rest are not used here.
    }
    // Pages that subreports print are laid out only inside them.
    for (Page& page : model.pages) {
      auto mark = [&](const View& view) {
        if (view.kind != ViewKind::kSubreport) return;
        // A subreport naming a page that does not exist is ignored.
        if (Page* target = model.FindPage(view.subreport_page)) target->is_subreport_page = true;
      };
      for (const View& view : page.views) mark(view);
      for (const Band& band : page.bands)
        for (const View& view : band.views) mark(view);
    }
    return model;
  }

 private:
  // Only children passing IsQueryElement are kept; the other components of the data page are
  // skipped.
  void ReadQueries(pugi::xml_node page, ReportModel& model) {
    for (pugi::xml_node child : page.children()) {
      if (child.type() != pugi::node_element) continue;
      Element e(child, code_page_);
      if (reader::IsQueryElement(e)) model.queries.push_back(reader::ReadQuery(e));
    }
  }

  // An item with no Value attribute whose name starts with a space is a category heading. For
  // example, Name=" Totals" gives a category named "Totals". An item whose Value is present but
  // empty stays an ordinary variable.
  void ReadVariables(pugi::xml_node node, ReportModel& model) {
    for (pugi::xml_node item : node.children("item")) {
      Element i(item, code_page_);
      Variable v;
      v.name = i.Text("Name");
      v.value = i.Text("Value");
      v.category = !i.Has("Value") && StartsWith(v.name, " ");
      if (v.category) v.name.erase(0, 1);
      model.variables.push_back(std::move(v));
    }
  }

  // Defaults describe a portrait page 210 wide and 297 high with margins of 10 on each side.
  // Margins may be negative within ±kMaxPageSize.
  Page ReadPage(pugi::xml_node node) {
    Element e(node, code_page_);
    Page page;
    page.name = e.name();
    // dot_matrix changes the default font and text-style defaults for every band and view on this
    // page.
    page.dot_matrix = e.class_name() == "TfrxDMPPage";
    page.paper_width = e.Number("PaperWidth", 210, 1, kMaxPageSize);
    page.paper_height = e.Number("PaperHeight", 297, 1, kMaxPageSize);
    page.paper_size = e.Integer("PaperSize", 9, -1000000, 1000000);
    page.left_margin = e.Number("LeftMargin", 10, -kMaxPageSize, kMaxPageSize);
    page.right_margin = e.Number("RightMargin", 10, -kMaxPageSize, kMaxPageSize);
    page.top_margin = e.Number("TopMargin", 10, -kMaxPageSize, kMaxPageSize);
    page.bottom_margin = e.Number("BottomMargin", 10, -kMaxPageSize, kMaxPageSize);
    static constexpr std::pair<const char*, Orientation> orientations[] = {
        {"poPortrait", Orientation::kPortrait}, {"poLandscape", Orientation::kLandscape}};
    page.orientation = e.Enum("Orientation", Orientation::kPortrait, orientations);
    page.columns = e.Integer("Columns", 0, 0, kMaxColumns);
    page.column_width = e.Number("ColumnWidth", 0, 0, kMaxPageSize);
    // One position per line; blank lines are skipped. For example, "0\r\n95.5\n" gives 0 and 95.5.
    // Each position must lie in 0..kMaxPageSize.
    for (const std::string& line : SplitLines(e.Text("ColumnPositions.Text"))) {
      if (line.empty()) continue;
      std::optional<double> n = ParseNumber(line);
      if (!n || *n < 0 || *n > kMaxPageSize) e.Bad("ColumnPositions.Text", line, "no es una posición válida");
      page.column_positions.push_back(*n);
    }
    page.title_before_header = e.Bool("TitleBeforeHeader", true);
    page.print_if_empty = e.Bool("PrintIfEmpty", true);
    page.print_on_previous_page = e.Bool("PrintOnPreviousPage", false);
    page.reset_page_numbers = e.Bool("ResetPageNumbers", false);
    page.visible = e.Bool("Visible", true);
    page.endless_height = e.Bool("EndlessHeight", false);
    page.frame = ReadFrame(e, "Frame.");
    page.fill = ReadFill(e, "");
    if (const std::string* data = e.Get("BackPicture.PropData")) {
      page.background = ExtractPicture(e, "BackPicture.PropData", *data);
    }
    // The margins must leave a printable area.
    if (page.left_margin + page.right_margin >= page.paper_width) e.Bad("LeftMargin", e.Text("LeftMargin"), "no deja ancho imprimible");
    // Only the sum of each pair of margins is checked. For example, a height of 297 with top and
    // bottom margins of 150 gives 300 ≥ 297 and is reported under TopMargin.
    if (page.top_margin + page.bottom_margin >= page.paper_height) e.Bad("TopMargin", e.Text("TopMargin"), "no deja alto imprimible");
    // The page font starts from the dot-matrix or plain default, is overridden by the page's own
    // font attributes, and is then handed down to bands.
    Font page_font = ReadFont(e, "", DefaultFont(page.dot_matrix));

    // Band classes become bands; other Tfrx elements not ignored become views placed directly on
    // the page.
    for (pugi::xml_node child : node.children()) {
      if (child.type() != pugi::node_element) continue;
      std::string_view name = child.name();
      if (const BandClass* band_class = FindBandClass(name)) {
        page.bands.push_back(ReadBand(child, band_class->kind, page_font, page.dot_matrix));
      } else if (!IsIgnoredElement(name)) {
        page.views.push_back(ReadView(child, page_font, page.dot_matrix));
      }
    }
    page.attributes = std::move(e.attributes());
    // Bands end up in vertical order; stable_sort keeps bands with equal tops in document order.
    std::stable_sort(page.bands.begin(), page.bands.end(),
                     [](const Band& a, const Band& b) { return a.top < b.top; });
    return page;
  }

  // A plain page keeps Font's own defaults; only dot-matrix pages get the fixed-pitch face.
  static Font DefaultFont(bool dot_matrix) {
    Font font;
    if (dot_matrix) {
      // Character cells of 9.6 x 17 px: a monospaced face 16 px high.
      font.name = "Courier New";
      font.size = 12;
    }
    return font;
  }

  // Splits on '\n' and removes one trailing '\r' per line. Because the loop runs while start <=
  // size, "" gives one empty line and "a\r\nb\n" gives "a", "b" and "". Callers skip the empty
  // ones.
  static std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(start, end - start);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(std::move(line));
      start = end + 1;
    }
    return lines;
  }

  // The band font inherits from the page font and is handed down to the band's views.
  Band ReadBand(pugi::xml_node node, BandKind kind, const Font& page_font, bool dot_matrix) {
    Element e(node, code_page_);
    Band band;
    band.kind = kind;
    band.class_name = e.class_name();
    band.name = e.name();
    ReadGeometry(e, band.left, band.top, band.width, band.height);
    band.visible = e.Bool("Visible", true);
    band.frame = ReadFrame(e, "Frame.");
    band.fill = ReadFill(e, "");
    band.child = e.Text("Child");
    band.vertical = e.Bool("Vertical", false);
    band.stretched = e.Bool("Stretched", false);
    band.allow_split = e.Bool("AllowSplit", false);
    band.keep_child = e.Bool("KeepChild", false);
    band.print_child_if_invisible = e.Bool("PrintChildIfInvisible", false);
    band.start_new_page = e.Bool("StartNewPage", false);
    band.print_on_first_page = e.Bool("PrintOnFirstPage", true);
    band.print_on_last_page = e.Bool("PrintOnLastPage", true);
    band.can_shrink = e.Bool("CanShrink", false);
    band.dataset_name = e.Text("DataSetName");
    // RowCount is limited to 0..kMaxRowCount.
    band.row_count = e.Integer("RowCount", 0, 0, kMaxRowCount);
    band.filter = e.Text("Filter");
    band.print_if_detail_empty = e.Bool("PrintIfDetailEmpty", false);
    band.keep_together = e.Bool("KeepTogether", false);
    band.keep_header = e.Bool("KeepHeader", false);
    band.keep_footer = e.Bool("KeepFooter", false);
    band.footer_after_each = e.Bool("FooterAfterEach", false);
    band.columns = e.Integer("Columns", 0, 0, kMaxColumns);
    band.column_width = e.Number("ColumnWidth", 0, 0, kMaxCoordinate);
    band.column_gap = e.Number("ColumnGap", 0, 0, kMaxCoordinate);
    band.reprint_on_new_page = e.Bool("ReprintOnNewPage", false);
    band.condition = e.Text("Condition");
    band.reset_page_numbers = e.Bool("ResetPageNumbers", false);
    band.keep_with_data = e.Bool("KeepWithData", false);
    Font band_font = ReadFont(e, "", page_font);
    for (pugi::xml_node child : node.children()) {
      if (child.type() != pugi::node_element) continue;
      std::string_view name = child.name();
      // Band elements nested in a band and ignored classes are not read as views.
      if (FindBandClass(name) || IsIgnoredElement(name)) continue;
      band.views.push_back(ReadView(child, band_font, dot_matrix));
    }
    band.attributes = std::move(e.attributes());
    return band;
  }

  // No range is applied here; absent coordinates are 0.
  static void ReadGeometry(const Element& e, double& left, double& top, double& width, double& height) {
    left = e.Number("Left", 0);
    top = e.Number("Top", 0);
    width = e.Number("Width", 0);
    height = e.Number("Height", 0);
  }

  // A view's attributes in named steps; each kind reads them all (a memo
  // may carry shape attributes) and the layout uses those of its kind.
  // `depth`: how many objects hold this one (0 for a band's or page's own).
  View ReadView(pugi::xml_node node, const Font& parent_font, bool dot_matrix, int depth = 0) {
    // depth is 0 for a page's or band's own view and grows by one per holding object, including
    // cross-tab memos. The check runs before any reading.
    if (depth >= reader::kMaxObjectNesting) reader::FailTooDeep(node, reader::kMaxObjectNesting);
    Element e(node, code_page_);
    View view;
    // An unknown class is still read with every attribute, as ViewKind::kOther.
    const ViewClass* view_class = FindViewClass(e.class_name());
    view.kind = view_class ? view_class->kind : ViewKind::kOther;
    view.class_name = e.class_name();
    view.name = e.name();
    ReadGeometry(e, view.left, view.top, view.width, view.height);
    view.visible = e.Bool("Visible", true);
    view.printable = e.Bool("Printable", true);
    view.frame = ReadFrame(e, "Frame.");
    view.fill = ReadFill(e, "");
    view.dataset_name = e.Text("DataSetName");
    view.data_field = e.Text("DataField");
    // The style must be read before ReadBarcode, which copies its font and alignment.
    view.style = ReadTextStyle(e, parent_font, dot_matrix);
    // ReadMemo fills view.text first, so ReadBarcode falls back to HexData only when no text
    // attribute was found.
    ReadMemo(e, view);
    ReadHighlights(e, view);
    ReadLineAndShape(e, view);
    if (view.kind == ViewKind::kPicture) ReadPicture(e, view);
    if (view.kind == ViewKind::kBarcode || view.kind == ViewKind::kBarcode2D) ReadBarcode(e, view);
    if (view.kind == ViewKind::kCheckBox) ReadCheckBox(e, view);
    if (view.kind == ViewKind::kGradient) ReadGradient(e, view);
    // ReadChart fills this; it is consulted only after the chart's child views are read.
    reader::StoredSeries stored_series;
    if (view.kind == ViewKind::kChart) view.chart = reader::ReadChart(e, stored_series);
    view.subreport_page = e.Text("Page");
    view.print_on_parent = e.Bool("PrintOnParent", false);
    // From here on, attributes are read through view.Attribute, for example Height and PropData
    // below.
    view.attributes = std::move(e.attributes());
    // Only the kinds that hold objects are looked into: an object nested
    // in any other is not printed, however deep it goes.
    if (view.kind == ViewKind::kTable || view.kind == ViewKind::kChart ||
        view.class_name == "TfrxTableRow") {
      // Children take this view's font as their parent font.
      ReadChildViews(node, view, dot_matrix, depth + 1);
    }
    // A table is saved without its height: it is that of its rows.
    if (view.kind == ViewKind::kTable && !view.Attribute("Height")) {
      // An explicit Height wins; otherwise each direct TfrxTableRow child adds its height, with
      // negatives counted as 0. For example, rows of 20, -5 and 30 add 50 to the default height of
      // 0.
      for (const View& child : view.children) {
        if (child.class_name == "TfrxTableRow") view.height += std::max(0.0, child.height);
      }
    }
    // This runs after the children, so a series item read from the XML suppresses the stored ones.
    if (view.kind == ViewKind::kChart) AddStoredSeries(view, stored_series);
    // A cross-tab is not among the kinds read by ReadChildViews, so its children come only from
    // its property data.
    if (view.kind == ViewKind::kCross) ReadCrossMemos(e, view, dot_matrix, depth + 1);
    return view;
  }

  // A cross-tab's memos, from its property data: one child per part
  // ("cellmemos", "rowtotalmemos"...) holding that part's memos in order,
  // and the lists ("cellfunctions", "rowsort"...) as children "item" whose
  // text is the value.
  void ReadCrossMemos(const Element& e, View& view, bool dot_matrix, int depth) {
    // With no PropData, or property data that yields no XML, the cross-tab keeps no children.
    const std::string* data = view.Attribute("PropData");
    if (!data) return;
    std::string xml = reader::CrossMemosXml(e, *data);
    if (xml.empty()) return;
    pugi::xml_document doc;
    reader::ParseXml(xml, doc);
    for (pugi::xml_node section : doc.document_element().children()) {
      if (section.type() != pugi::node_element) continue;
      View part;
      part.kind = ViewKind::kOther;
      part.class_name = section.name();
      for (pugi::xml_node child : section.children()) {
        if (child.type() != pugi::node_element) continue;
        // Memo objects are read as full views with the cross-tab's font, at the depth passed in;
        // children that are neither Tfrx objects nor "item" are dropped.
        if (StartsWith(child.name(), "Tfrx")) {
          part.children.push_back(ReadView(child, view.style.font, dot_matrix, depth));
        } else if (std::string_view(child.name()) == "item") {
          View item;
          item.kind = ViewKind::kOther;
          item.class_name = "item";
          // A missing Value attribute gives an empty text.
          item.text = child.attribute("Value").value();
          part.children.push_back(std::move(item));
        }
      }
      view.children.push_back(std::move(part));
    }
  }

  // Objects inside an object (a table's columns, rows and their cells, a
  // chart's series) take its font as their parent font.
  // A chart without series items takes them from its stored data.
  static void AddStoredSeries(View& view, const reader::StoredSeries& stored_series) {
    // The first TfrxSeriesItem child stops the function, so stored series are used only when no
    // series item was read. Each stored entry then becomes one kOther child carrying those
    // attributes.
    for (const View& child : view.children) {
      if (child.class_name == "TfrxSeriesItem") return;
    }
    for (const auto& attributes : stored_series) {
      View item;
      item.kind = ViewKind::kOther;
      item.class_name = "TfrxSeriesItem";
      item.attributes = attributes;
      view.children.push_back(std::move(item));
    }
  }

  // Only element children whose names start with "Tfrx" are read, and IsIgnoredElement is not
  // applied here.
  void ReadChildViews(pugi::xml_node node, View& view, bool dot_matrix, int depth) {
    for (pugi::xml_node child : node.children()) {
      if (child.type() == pugi::node_element && StartsWith(child.name(), "Tfrx")) {
        view.children.push_back(ReadView(child, view.style.font, dot_matrix, depth));
      }
    }
  }

  // Dot-matrix defaults are no word wrap, gaps of 0 and line spacing 1; other pages default to
  // wrap, GapX 2, GapY 1 and line spacing 2.
  static TextStyle ReadTextStyle(const Element& e, const Font& parent_font, bool dot_matrix) {
    TextStyle style;
    style.font = ReadFont(e, "", parent_font);
    static constexpr std::pair<const char*, HAlign> haligns[] = {
        {"haLeft", HAlign::kLeft}, {"haRight", HAlign::kRight},
        {"haCenter", HAlign::kCenter}, {"haBlock", HAlign::kBlock}};
    static constexpr std::pair<const char*, VAlign> valigns[] = {
        {"vaTop", VAlign::kTop}, {"vaBottom", VAlign::kBottom}, {"vaCenter", VAlign::kCenter}};
    style.halign = e.Enum("HAlign", HAlign::kLeft, haligns);
    style.valign = e.Enum("VAlign", VAlign::kTop, valigns);
    style.word_wrap = e.Bool("WordWrap", !dot_matrix);
    style.gap_x = e.Number("GapX", dot_matrix ? 0 : 2, -1000, 1000);
    style.gap_y = e.Number("GapY", dot_matrix ? 0 : 1, -1000, 1000);
    style.line_spacing = e.Number("LineSpacing", dot_matrix ? 1 : 2, -1000, 1000);
    style.char_spacing = e.Number("CharSpacing", 0, -1000, 1000);
    style.paragraph_gap = e.Number("ParagraphGap", 0, -1000, 1000);
    // Normalises the rotation to 0..359: -90 gives (-90 + 360) % 360 = 270, and 450 gives 90.
    style.rotation = ((e.Integer("Rotation", 0, -36000, 36000) % 360) + 360) % 360;
    style.html = e.Bool("AllowHTMLTags", false);
    style.underlines = e.Bool("Underlines", false);
    // Read only on dot-matrix pages; on other pages it keeps TextStyle's default.
    if (dot_matrix) style.dot_matrix_style = e.Integer("FontStyle", 0, 0, 0x1FF);
    return style;
  }

  // Stretching, expressions, the display format and the text.
  void ReadMemo(const Element& e, View& view) const {
    // Every view goes through this, whatever its kind, so the memo attributes are present for any
    // kind that uses them.
    static constexpr std::pair<const char*, StretchMode> stretches[] = {
        {"smDontStretch", StretchMode::kNone}, {"smActualHeight", StretchMode::kActualHeight},
        {"smMaxHeight", StretchMode::kMaxHeight}};
    view.stretch_mode = e.Enum("StretchMode", StretchMode::kNone, stretches);
    static constexpr std::pair<const char*, ShiftMode> shifts[] = {
        {"smAlways", ShiftMode::kAlways}, {"smWhenOverlapped", ShiftMode::kWhenOverlapped},
        {"smDontShift", ShiftMode::kDontShift}};
    view.shift_mode = e.Enum("ShiftMode", ShiftMode::kAlways, shifts);
    view.can_shrink = e.Bool("CanShrink", false);
    view.auto_width = e.Bool("AutoWidth", false);
    view.clipped = e.Bool("Clipped", true);
    // A dot-matrix memo cuts its lines at its width unless told otherwise.
    if (e.class_name() == "TfrxDMPMemoView") view.clipped = e.Bool("TruncOutboundText", true);
    view.hide_zeros = e.Bool("HideZeros", false);
    view.suppress_repeated = e.Bool("SuppressRepeated", false);
    view.allow_expressions = e.Bool("AllowExpressions", true);
    // The delimiters are split at the first comma, or at the first space when there is no comma,
    // and each side must be non-empty. "[,]" gives "[" and "]", and "<% %>" gives "<%" and "%>".
    // "[," is rejected because nothing follows the comma.
    if (const std::string* delimiters = e.Get("ExpressionDelimiters")) {
      size_t split = delimiters->find(',');
      if (split == std::string::npos) split = delimiters->find(' ');
      if (split == std::string::npos || split == 0 || split + 1 >= delimiters->size()) {
        e.Bad("ExpressionDelimiters", *delimiters, "no son dos delimitadores separados por una coma");
      }
      view.expression_open = delimiters->substr(0, split);
      view.expression_close = delimiters->substr(split + 1);
    }
    view.display_format = ReadDisplayFormat(e, "DisplayFormat.", DisplayFormat{});
    // Each Formats child with an attributed first item is read over the previous result, so with
    // several such children the last one decides.
    if (!e.Has("DisplayFormat.Kind")) {
      // Newer designers keep one format per bracket; the first one rules.
      for (pugi::xml_node formats : e.node().children("Formats")) {
        pugi::xml_node first = formats.child("item");
        if (first && first.first_attribute()) {
          Element i(first, code_page_);
          view.display_format = ReadDisplayFormat(i, "", view.display_format);
        }
      }
    }

    // Keys are tried in this order, and the first one present is used even when its value is
    // empty. Texts longer than kMaxTextBytes are rejected.
    for (const char* key : {"Text", "Memo.UTF8W", "Memo.UTF8", "Memo.Text", "Lines.Text"}) {
      if (const std::string* text = e.Get(key)) {
        if (text->size() > kMaxTextBytes) e.Bad(key, *text, "es un texto de más de 1 MB");
        view.text = *text;
        break;
      }
    }
    // A bound memo with no text gets an expression for its field. For example, dataset Orders and
    // field Total give [Orders."Total"].
    if ((view.kind == ViewKind::kMemo || view.kind == ViewKind::kSysMemo) && view.text.empty() &&
        !view.data_field.empty() && !view.dataset_name.empty()) {
      view.text = "[" + view.dataset_name + ".\"" + view.data_field + "\"]";
    }
  }

  // The old single Highlight.* and the items of a Highlights collection,
  // in that order.
  void ReadHighlights(const Element& e, View& view) const {
    // A present but empty condition adds no highlight.
    if (e.Has("Highlight.Condition") && !e.Text("Highlight.Condition").empty()) {
      Highlight h = ReadHighlight(e, "Highlight.", view);
      // Old single highlights write the fill colour as Highlight.Color.
      if (e.Has("Highlight.Color")) {
        // This replaces the whole fill that ReadHighlight produced, so only the background colour
        // is kept.
        h.fill = Fill{};
        h.fill.back = e.ColorValue("Highlight.Color", Color::None());
      }
      view.highlights.push_back(std::move(h));
    }
    // Collection items whose Condition is empty are skipped; the rest follow the single highlight.
    for (pugi::xml_node highlights : e.node().children("Highlights")) {
      for (pugi::xml_node item : highlights.children("item")) {
        Element i(item, code_page_);
        if (!i.Text("Condition").empty()) view.highlights.push_back(ReadHighlight(i, "", view));
      }
    }
  }

  // Read for every kind; only lines and shapes use these values.
  static void ReadLineAndShape(const Element& e, View& view) {
    view.diagonal = e.Bool("Diagonal", false);
    view.arrow_start = e.Bool("ArrowStart", false);
    view.arrow_end = e.Bool("ArrowEnd", false);
    static constexpr std::pair<const char*, ShapeKind> shapes[] = {
        {"skRectangle", ShapeKind::kRectangle}, {"skRoundRectangle", ShapeKind::kRoundRectangle},
        {"skEllipse", ShapeKind::kEllipse},     {"skTriangle", ShapeKind::kTriangle},
        {"skDiamond", ShapeKind::kDiamond},     {"skDiagonal1", ShapeKind::kDiagonal1},
        {"skDiagonal2", ShapeKind::kDiagonal2}};
    view.shape = e.Enum("Shape", ShapeKind::kRectangle, shapes);
    view.shape_curve = e.Number("Curve", 0, 0, kMaxCoordinate);
  }

  // With no picture data, the picture keeps its default and only FileLink may point to an image.
  static void ReadPicture(const Element& e, View& view) {
    if (const std::string* data = e.Get("Picture.PropData")) {
      view.picture = ExtractPicture(e, "Picture.PropData", *data);
    }
    view.file_link = e.Text("FileLink");
    view.stretched = e.Bool("Stretched", true);
    view.center = e.Bool("Center", false);
    view.keep_aspect_ratio = e.Bool("KeepAspectRatio", true);
    view.transparent = e.Bool("Transparent", false);
    view.transparent_color = e.ColorValue("TransparentColor", Color::None());
  }

  // Barcodes of both kinds. The old QR object (TfrxQRcode) keeps its
  // module size and margin under CodeParams; 2D views keep the text they
  // were designed with as UTF-16 in HexData.
  static void ReadBarcode(const Element& e, View& view) {
    // The type defaults by kind: bcCodeQR for 2D views and bcCode39 otherwise. Only 1D barcodes
    // show their text by default.
    BarcodeStyle& b = view.barcode;
    b.two_d = view.kind == ViewKind::kBarcode2D;
    b.type = e.Text("BarType", b.two_d ? "bcCodeQR" : "bcCode39");
    b.calc_checksum = e.Bool("CalcCheckSum", false);
    b.show_text = e.Bool("ShowText", !b.two_d);
    // Font and alignment come from the text style read earlier in ReadView.
    b.font = view.style.font;
    b.rotation = ((e.Integer("Rotation", 0, -36000, 36000) % 360) + 360) % 360;
    b.zoom = e.Number("Zoom", 1, 0.01, 100);
    b.wide_bar_ratio = e.Number("WideBarRatio", 2, 1, 10);
    b.auto_size = e.Bool("AutoSize", true);
    b.halign = view.style.halign;
    static constexpr std::pair<const char*, int> levels[] = {
        {"ecL", 0}, {"ecM", 1}, {"ecQ", 2}, {"ecH", 3}};
    b.error_level = e.Enum("BarProperties.ErrorLevels", 0, levels);
    // BarProperties.* wins, then CodeParams.*; with neither, the pixel size is 0 and the quiet
    // zone is -1.
    b.pixel_size = e.Number("BarProperties.PixelSize", e.Number("CodeParams.PixelSize", 0, 0, 100), 0, 100);
    b.quiet_zone = e.Integer("BarProperties.QuietZone", e.Integer("CodeParams.Margin", -1, -1, 100), -1, 100);
    b.color = e.ColorValue("Font.Color", Color{});
    // A colour marked none is replaced by the default Color.
    if (b.color.none) b.color = Color{};
    if (b.two_d && view.text.empty()) {
      if (const std::string* hex = e.Get("HexData")) view.text = Utf16HexText(e, *hex);
    }
  }

  // UTF-16LE code units written as hex digits ("31003200" is "12").
  static std::string Utf16HexText(const Element& e, const std::string& hex) {
    // Each code unit takes exactly four hex digits.
    if (hex.size() % 4 != 0) e.Bad("HexData", hex, "no es texto UTF-16 en hexadecimal");
    std::u16string units;
    for (size_t i = 0; i < hex.size(); i += 4) {
      unsigned value = 0;
      // The bytes are little-endian, so the digits are taken in the order 2, 3, 0, 1. For "3100",
      // that reads "0031", which is 0x0031.
      for (size_t k : {2u, 3u, 0u, 1u}) {
        const char c = hex[i + k];
        const int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                          : (c >= 'A' && c <= 'F')                     ? c - 'A' + 10
                          : (c >= 'a' && c <= 'f')                     ? c - 'a' + 10
                                                                       : -1;
        if (digit < 0) e.Bad("HexData", hex, "no es texto UTF-16 en hexadecimal");
        value = value * 16 + static_cast<unsigned>(digit);
      }
      units.push_back(static_cast<char16_t>(value));
    }
    std::string text;
    for (size_t i = 0; i < units.size(); ++i) {
      uint32_t code = units[i];
      // A high surrogate followed by a low one becomes one code point. D83D DE00 gives 0x10000 +
      // (0x3D << 10) + 0x200 = 0x1F600. A lone surrogate is passed on unchanged.
      if (code >= 0xD800 && code < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
        code = 0x10000 + ((code - 0xD800) << 10) + (units[++i] - 0xDC00);
      }
      // The first zero unit ends the text, and everything after it is dropped.
      if (code == 0) break;
      platform::AppendUtf8(text, code);
    }
    return text;
  }

  // A box with no Checked attribute counts as checked, with the check mark shown and nothing drawn
  // when unchecked.
  static void ReadCheckBox(const Element& e, View& view) {
    CheckBoxStyle& c = view.check_box;
    c.checked = e.Bool("Checked", true);
    static constexpr std::pair<const char*, CheckMark> checks[] = {
        {"csCross", CheckMark::kCross}, {"csCheck", CheckMark::kCheck},
        {"csLineCross", CheckMark::kLineCross}, {"csPlus", CheckMark::kPlus}};
    static constexpr std::pair<const char*, CheckMark> unchecks[] = {
        {"usEmpty", CheckMark::kNone}, {"usCross", CheckMark::kCross},
        {"usLineCross", CheckMark::kLineCross}, {"usMinus", CheckMark::kMinus}};
    c.check_mark = e.Enum("CheckStyle", CheckMark::kCheck, checks);
    c.uncheck_mark = e.Enum("UncheckStyle", CheckMark::kNone, unchecks);
    c.check_color = e.ColorValue("CheckColor", Color{});
  }

  // A gradient view is a box filled with its gradient. Templates of older
  // designers give the first colour as Color, newer ones as BeginColor.
  static void ReadGradient(const Element& e, View& view) {
    // This overrides the fill kind that ReadFill set in ReadView; any other fill fields are left
    // as read.
    Fill& fill = view.fill;
    fill.kind = FillKind::kGradient;
    Color begin = e.ColorValue("Color", Color::Rgb(255, 255, 255));
    // A missing or none Color falls back to white; BeginColor, when present, takes precedence over
    // both.
    if (begin.none) begin = Color::Rgb(255, 255, 255);
    fill.gradient_start = e.ColorValue("BeginColor", begin);
    fill.gradient_end = e.ColorValue("EndColor", Color::Rgb(128, 128, 128));
    static constexpr std::pair<const char*, int> styles[] = {
        {"gsHorizontal", 0}, {"gsVertical", 1}, {"gsElliptic", 2}, {"gsRectangle", 3},
        {"gsVertCenter", 4}, {"gsHorizCenter", 5}};
    fill.gradient_style = e.Enum("Style", 0, styles);
  }

  // Fixed for the whole read; every Element the reader builds decodes with it.
  CodePage code_page_;
};

}  // namespace

// parents supplies the templates that an inherited template is merged with.
ReportModel ReadTemplate(std::string_view bytes, const ParentTemplates& parents) {
  std::string root_name;
  // root_name is filled in by TemplateXml and checked below together with the parsed root's own
  // name.
  std::string xml = reader::TemplateXml(bytes, root_name);
  const CodePage code_page = reader::GuessFileCodePage(xml);
  pugi::xml_document doc;
  reader::ParseXml(xml, doc);
  pugi::xml_node root = doc.document_element();
  // Either name marks an inherited template, which is merged before any reading.
  if (root_name == "inherited" || std::string_view(root.name()) == "inherited") {
    pugi::xml_document merged;
    reader::MergeInherited(root, code_page, parents, merged);
    // The merged attributes are UTF-8 already.
    return Reader(CodePage::k1252).Read(merged.document_element());
  }
  // A template that is not inherited is read directly, with the code page guessed from its XML.
  return Reader(code_page).Read(root);
}

}  // namespace report
