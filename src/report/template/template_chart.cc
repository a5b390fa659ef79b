/*
 * Turns a chart view's PropData hex attribute into a ChartStyle and the series' stored sources.
 * ReadChart decodes the bytes and splits them into a "Chart" stream and "SeriesData", then parses
 * the stream with ReadObjectStream. ChartBuilder maps known root properties and known series
 * children onto ChartStyle, and records every property it cannot map and does not deem silent, and
 * every unknown child, in `not_drawn`. ReadStoredSeries flattens SeriesData into name/text pairs,
 * one group per series. Build must run before Finish, because Finish applies the title and foot
 * visibility gathered during Build.
 */
#include "report/template/template_chart.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text_case.h"
#include "report/template/object_stream.h"
#include "report/template/template_parts.h"

namespace report::reader {
namespace {

using Type = StreamValue::Type;

// Class names are matched exactly, and TLineSeries and TFastLineSeries both map to the same line
// kind.
struct SeriesClass {
  const char* name;
  ChartSeriesKind kind;
};

constexpr SeriesClass kSeriesClasses[] = {
    {"TBarSeries", ChartSeriesKind::kBar},         {"THorizBarSeries", ChartSeriesKind::kHorizontalBar},
    {"TLineSeries", ChartSeriesKind::kLine},       {"TFastLineSeries", ChartSeriesKind::kLine},
    {"TAreaSeries", ChartSeriesKind::kArea},       {"TPieSeries", ChartSeriesKind::kPie},
    {"TPointSeries", ChartSeriesKind::kPoint}};

struct NamedColor {
  const char* name;
  uint32_t rgb;  // 0xRRGGBB
};

// Each entry packs red, green and blue as 0xRRGGBB; ColorOf matches the names ignoring ASCII case.
constexpr NamedColor kNamedColors[] = {
    {"clBlack", 0x000000},   {"clMaroon", 0x800000}, {"clGreen", 0x008000},  {"clOlive", 0x808000},
    {"clNavy", 0x000080},    {"clPurple", 0x800080}, {"clTeal", 0x008080},   {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},  {"clRed", 0xFF0000},    {"clLime", 0x00FF00},   {"clYellow", 0xFFFF00},
    {"clBlue", 0x0000FF},    {"clFuchsia", 0xFF00FF}, {"clAqua", 0x00FFFF},  {"clWhite", 0xFFFFFF},
    {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xA6CAF0}, {"clCream", 0xFFFBF0}, {"clMedGray", 0xA0A0A4},
    {"clBtnFace", 0xF0F0F0}, {"clWindow", 0xFFFFFF}, {"clWindowText", 0x000000}, {"clInfoBk", 0xFFFFE1}};

// substr clips to the string, so a string shorter than the prefix just fails the comparison.
bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// Properties that change nothing on paper: the component's place on its
// form (the view's box rules), names of value lists, interaction.
bool Silent(std::string_view name) {
  // Exact names that are accepted without being mapped and without being reported.
  for (std::string_view exact : {"Left", "Top", "Width", "Height", "TabOrder", "Tag", "Align", "Anchors",
                                 "ParentColor", "ParentFont", "PixelsPerInch", "TextHeight", "AllowPanning",
                                 "AllowZoom", "DefaultCanvas", "Identifier", "XValues.Name", "YValues.Name",
                                 "PieValues.Name", "XValues.Order", "YValues.Order", "PieValues.Order",
                                 "Title.AdjustFrame", "Font.Charset"}) {
    if (name == exact) return true;
  }
  // Any name that begins with one of these prefixes is silent too, for example every Zoom.* or
  // PrintMargins.* property.
  for (std::string_view prefix : {"Explicit", "Zoom.", "Scroll", "PrintMargins.", "Cursor", "OnClick"}) {
    if (StartsWith(name, prefix)) return true;
  }
  return name.size() > 12 && name.substr(name.size() - 12) == ".Font.Charset";
}

class ChartBuilder {
 public:
  // Default point sizes set before any property is read; a streamed Font.Size or Font.Height later
  // overwrites them.
  ChartBuilder() {
    chart_.title_font.size = 10;
    chart_.foot_font.size = 8;
    chart_.legend_font.size = 8;
    chart_.left_axis.labels_font.size = 8;
    chart_.bottom_axis.labels_font.size = 8;
  }

  // A property is reported when Root returns false for it, which covers an unknown name and also a
  // known name whose value has the wrong type or an unsupported setting, unless Silent accepts the
  // name. An empty root, as ReadChart passes when there is no PropData, gives the defaults and
  // reports nothing.
  ChartStyle Build(const StreamObject& root) {
    for (const StreamProperty& p : root.properties) {
      if (!Root(p.name, p.value) && !Silent(p.name)) NotDrawn(p.name);
    }
    for (const StreamObject& child : root.children) Child(child);
    // `chart_` is moved out, so a builder produces one chart; the visibility flags stay behind for
    // Finish.
    return std::move(chart_);
  }

 private:
  // Keeps first-seen order and drops duplicates, so a name reported twice appears once.
  void NotDrawn(const std::string& name) {
    if (std::find(chart_.not_drawn.begin(), chart_.not_drawn.end(), name) == chart_.not_drawn.end()) {
      chart_.not_drawn.push_back(name);
    }
  }

  // An integer counts as a boolean, with any non-zero value as true; other types return false,
  // which leaves `out` unchanged and lets the caller report the property.
  static bool Bool(const StreamValue& v, bool& out) {
    if (v.type == Type::kBool) out = v.boolean;
    else if (v.type == Type::kInteger) out = v.integer != 0;
    else return false;
    return true;
  }

  static bool Number(const StreamValue& v, double& out) {
    bool ok = false;
    const double n = v.AsNumber(ok);
    if (ok) out = n;
    return ok;
  }

  // Identifiers are accepted as text as well as strings.
  static bool Text(const StreamValue& v, std::string& out) {
    if (v.type != Type::kString && v.type != Type::kIdent) return false;
    out = v.text;
    return true;
  }

  // An integer colour goes through DelphiColor; an identifier is looked up in kNamedColors;
  // clNone, clDefault and clTeeColor mean no colour. Any other identifier fails and is reported.
  static bool ColorOf(const StreamValue& v, Color& out) {
    if (v.type == Type::kInteger) {
      out = DelphiColor(static_cast<uint32_t>(v.integer));
      return true;
    }
    if (v.type != Type::kIdent) return false;
    for (const NamedColor& c : kNamedColors) {
      if (platform::SameTextAsciiIgnoringCase(v.text, c.name)) {
        // Unpacks the packed value: 0xFFFBF0 gives red 0xFF, green 0xFB and blue 0xF0.
        out = Color::Rgb(c.rgb >> 16, (c.rgb >> 8) & 0xFF, c.rgb & 0xFF);
        return true;
      }
    }
    if (platform::SameTextAsciiIgnoringCase(v.text, "clNone") || platform::SameTextAsciiIgnoringCase(v.text, "clDefault") || platform::SameTextAsciiIgnoringCase(v.text, "clTeeColor")) {
      out = Color::None();
      return true;
    }
    return false;
  }

  // The lines of a TStrings written as a list of strings.
  static bool Lines(const StreamValue& v, std::vector<std::string>& out) {
    if (v.type != Type::kList) return false;
    out.clear();
    for (const StreamValue& line : v.list) {
      if (line.type != Type::kString) return false;
      out.push_back(line.text);
    }
    return true;
  }

  // Font.<rest>: Height in negative pixels (or Size in points), Name,
  // Color and the set of styles.
  static bool FontProperty(Font& font, std::string_view rest, const StreamValue& v) {
    // `rest` is the part after "Font.", so "Title.Font.Color" arrives here as "Color".
    if (rest == "Color") return ColorOf(v, font.color);
    if (rest == "Name") return Text(v, font.name);
    if (rest == "Height" || rest == "Size") {
      double n = 0;
      if (!Number(v, n) || n == 0) return false;
      font.size = rest == "Size" ? std::abs(n) : std::abs(n) * 72.0 / 96.0;
      return true;
    }
    if (rest == "Style") {
      if (v.type != Type::kSet) return false;
      // The style is reset before the union, so a streamed set replaces the default; identifiers
      // other than the four styles are ignored.
      font.style = 0;
      for (const std::string& s : v.set) {
        if (s == "fsBold") font.style |= kBold;
        if (s == "fsItalic") font.style |= kItalic;
        if (s == "fsUnderline") font.style |= kUnderline;
        if (s == "fsStrikeOut") font.style |= kStrikeOut;
      }
      return true;
    }
    return false;
  }

  // A titled text block: Title.* and Foot.*.
  static bool TextBlock(std::vector<std::string>& lines, Font& font, bool& visible, std::string_view rest,
                        const StreamValue& v) {
    // Title.* and Foot.* share this handler, with the caller passing the target lines, font and
    // visibility flag.
    if (rest == "Text.Strings") return Lines(v, lines);
    if (rest == "Visible") return Bool(v, visible);
    if (StartsWith(rest, "Font.")) return FontProperty(font, rest.substr(5), v);
    return false;
  }

  static bool Axis(ChartAxisStyle& axis, std::string_view rest, const StreamValue& v) {
    if (rest == "Visible") return Bool(v, axis.visible);
    if (rest == "Labels") return Bool(v, axis.labels);
    if (rest == "Grid.Visible") return Bool(v, axis.grid);
    if (rest == "Title.Caption") return Text(v, axis.title);
    if (rest == "Automatic") {
      bool automatic = true;
      if (!Bool(v, automatic)) return false;
      // Automatic sets both ends at once; since properties are applied in stream order, a later
      // AutomaticMinimum or AutomaticMaximum overrides its own end.
      axis.automatic_minimum = axis.automatic_maximum = automatic;
      return true;
    }
    if (rest == "AutomaticMinimum") return Bool(v, axis.automatic_minimum);
    if (rest == "AutomaticMaximum") return Bool(v, axis.automatic_maximum);
    if (rest == "Minimum") return Number(v, axis.minimum);
    if (rest == "Maximum") return Number(v, axis.maximum);
    if (StartsWith(rest, "LabelsFont.")) return FontProperty(axis.labels_font, rest.substr(11), v);
    return false;
  }

  // Each branch strips its prefix before delegating, so the nested handlers see only the rest of
  // the dotted name.
  bool Root(const std::string& name, const StreamValue& v) {
    std::string_view n = name;
    if (StartsWith(n, "Title.")) return TextBlock(chart_.title, chart_.title_font, title_visible_, n.substr(6), v);
    if (StartsWith(n, "Foot.")) return TextBlock(chart_.foot, chart_.foot_font, foot_visible_, n.substr(5), v);
    if (n == "Legend.Visible") return Bool(v, chart_.legend);
    if (n == "Legend.Alignment") {
      static constexpr std::pair<const char*, ChartLegendPosition> positions[] = {
          {"laRight", ChartLegendPosition::kRight}, {"laLeft", ChartLegendPosition::kLeft},
          {"laTop", ChartLegendPosition::kTop}, {"laBottom", ChartLegendPosition::kBottom}};
      for (const auto& [ident, position] : positions) {
        // Identifiers are compared case-sensitively here, unlike colour names.
        if (v.type == Type::kIdent && v.text == ident) {
          chart_.legend_position = position;
          return true;
        }
      }
      return false;
    }
    if (StartsWith(n, "Legend.Font.")) return FontProperty(chart_.legend_font, n.substr(12), v);
    if (n == "Color") return ColorOf(v, chart_.back);
    // BackWall.Color and BackWall.Brush.Color write the same field, so whichever comes later in
    // the stream wins.
    if (n == "BackWall.Color" || n == "BackWall.Brush.Color") return ColorOf(v, chart_.wall);
    if (n == "BackWall.Transparent") {
      bool transparent = false;
      if (!Bool(v, transparent)) return false;
      // Transparent True clears the wall colour; False is accepted but leaves any colour already
      // read.
      if (transparent) chart_.wall = Color::None();
      return true;
    }
    if (StartsWith(n, "LeftAxis.")) return Axis(chart_.left_axis, n.substr(9), v);
    if (StartsWith(n, "BottomAxis.")) return Axis(chart_.bottom_axis, n.substr(11), v);
    // The chart is drawn flat: only a flat chart is drawn as asked.
    if (n == "View3D") {
      bool three_d = true;
      // Returns true only when View3D reads as false; True, or a value that cannot be read as a
      // boolean, is reported as not drawn.
      return Bool(v, three_d) && !three_d;
    }
    return false;
  }

  void Child(const StreamObject& child) {
    const SeriesClass* series_class = nullptr;
    for (const SeriesClass& c : kSeriesClasses) {
      if (child.class_name == c.name) series_class = &c;
    }
    // The label used in reports falls back to the class name when the object has no name.
    const std::string label = child.name.empty() ? child.class_name : child.name;
    if (!series_class) {
      NotDrawn(label + " (" + child.class_name + ")");
      // Another kind of series keeps its place, so that the series items
      // that feed the chart still pair with their series.
      if (child.class_name.find("Series") != std::string::npos) {
        // The placeholder is inactive and keeps only the name; a child whose class name does not
        // contain "Series" is reported but gets no place.
        ChartSeriesStyle skipped;
        skipped.name = child.name;
        skipped.active = false;
        chart_.series.push_back(std::move(skipped));
      }
      return;
    }
    ChartSeriesStyle s;
    s.kind = series_class->kind;
    s.name = child.name;
    // Pies colour each point by default; a streamed ColorEachPoint overrides it, because
    // properties are applied after these defaults.
    s.color_each_point = s.kind == ChartSeriesKind::kPie;
    // Bars and pies label their points unless told not to; the others not.
    s.marks = s.kind == ChartSeriesKind::kBar || s.kind == ChartSeriesKind::kHorizontalBar ||
              s.kind == ChartSeriesKind::kPie;
    s.pointer = s.kind == ChartSeriesKind::kPoint;
    for (const StreamProperty& p : child.properties) {
      // Reported names carry the series label, for example "Series1.Marks.Arrow.Color".
      if (!SeriesProperty(s, p.name, p.value) && !Silent(p.name)) NotDrawn(label + "." + p.name);
    }
    // Every object owned by a known series is reported; none of them is read.
    for (const StreamObject& inner : child.children) {
      NotDrawn(label + "." + (inner.name.empty() ? inner.class_name : inner.name) + " (" + inner.class_name + ")");
    }
    // The series is added even when some of its properties were reported, so its position in the
    // list stays aligned with the series items.
    chart_.series.push_back(std::move(s));
  }

  static bool SeriesProperty(ChartSeriesStyle& s, const std::string& name, const StreamValue& v) {
    std::string_view n = name;
    if (n == "SeriesColor") return ColorOf(v, s.color);
    if (n == "Title") return Text(v, s.title);
    if (n == "ColorEachPoint") return Bool(v, s.color_each_point);
    if (n == "Active") return Bool(v, s.active);
    if (n == "ShowInLegend") return Bool(v, s.show_in_legend);
    if (n == "Marks.Visible") return Bool(v, s.marks);
    if (n == "Marks.Style") {
      static constexpr std::pair<const char*, ChartMarks> styles[] = {
          {"smsValue", ChartMarks::kValue}, {"smsLabel", ChartMarks::kLabel},
          {"smsPercent", ChartMarks::kPercent}, {"smsLabelValue", ChartMarks::kLabelValue},
          {"smsLabelPercent", ChartMarks::kLabelPercent}};
      for (const auto& [ident, style] : styles) {
        if (v.type == Type::kIdent && v.text == ident) {
          s.marks_style = style;
          return true;
        }
      }
      return false;
    }
    if (n == "ValueFormat") return Text(v, s.value_format);
    if (n == "LinePen.Width") return Number(v, s.line_width);
    if (n == "Pointer.Visible") return Bool(v, s.pointer);
    if (n == "BarWidthPercent") {
      double percent = 0;
      // Only values in (0, 100] are taken; 0 or 150 returns false and is reported.
      if (!Number(v, percent) || percent <= 0 || percent > 100) return false;
      s.bar_width_percent = percent;
      return true;
    }
    return false;
  }

  ChartStyle chart_;
  // Both start visible and are set only by Title.Visible and Foot.Visible.
  bool title_visible_ = true, foot_visible_ = true;

 public:
  // Hidden titles and feet print nothing.
  void Finish(ChartStyle& chart) const {
    // A hidden title or foot loses its lines, so nothing of it prints.
    if (!title_visible_) chart.title.clear();
    if (!foot_visible_) chart.foot.clear();
  }
};

// A stored value as the text a series item's attribute holds.
bool ValueText(const StreamValue& v, std::string& out) {
  switch (v.type) {
    case Type::kString:
    case Type::kIdent:
      out = v.text;
      return true;
    case Type::kInteger:
      out = std::to_string(v.integer);
      return true;
    case Type::kBool:
      out = v.boolean ? "True" : "False";
      return true;
    case Type::kNumber: {
      char buffer[32];
      // to_chars without a precision writes the shortest text that reads back as the same double,
      // so 2.5 gives "2.5".
      const auto result = std::to_chars(buffer, buffer + sizeof buffer, v.number);
      out.assign(buffer, result.ptr);
      return true;
    }
    case Type::kNull:
      out.clear();
      return true;
    default:
      return false;
  }
}

// The series' sources stored as SeriesData: a collection of property
// lists, or a list of lists of names and values, possibly kept as binary.
// False when it is of no such shape.
bool ReadStoredSeries(const StreamValue& data, StoredSeries& out, int depth = 0) {
  // Cleared first, so on a false return the caller still gets at most what was added before the
  // failure.
  out.clear();
  if (data.type == Type::kBinary && depth == 0) {
    try {
      return ReadStoredSeries(ReadStreamValue(data.text), out, depth + 1);
    } catch (const ObjectStreamError&) {
      return false;
    }
  }
  // One series per collection item, its properties turned into name/text pairs in stream order.
  if (data.type == Type::kCollection) {
    for (const std::vector<StreamProperty>& item : data.items) {
      auto& series = out.emplace_back();
      for (const StreamProperty& p : item) {
        std::string text;
        if (!ValueText(p.value, text)) return false;
        series.emplace_back(p.name, std::move(text));
      }
    }
    return true;
  }
  if (data.type == Type::kList) {
    for (const StreamValue& item : data.list) {
      // Each inner list alternates names and values, so [name1, value1, name2, value2] gives two
      // pairs; an odd length, an empty or non-text name, or a value ValueText refuses fails the
      // whole read.
      if (item.type != Type::kList || item.list.size() % 2 != 0) return false;
      auto& series = out.emplace_back();
      for (size_t i = 0; i < item.list.size(); i += 2) {
        const StreamValue& name = item.list[i];
        std::string text;
        if ((name.type != Type::kString && name.type != Type::kIdent) || name.text.empty() ||
            !ValueText(item.list[i + 1], text)) {
          return false;
        }
        series.emplace_back(name.text, std::move(text));
      }
    }
    return true;
  }
  return false;
}

}  // namespace

// `stored_series` is cleared on entry, so it is empty whenever there is no PropData or its
// SeriesData is unreadable.
ChartStyle ReadChart(const Element& e, StoredSeries& stored_series) {
  stored_series.clear();
  const std::string* hex = e.Get("PropData");
  // No PropData, or an empty one, gives the defaults from an empty root and reports nothing as not
  // drawn.
  if (!hex || hex->empty()) return ChartBuilder().Build(StreamObject{});
  const std::string bytes = HexDecode(e, "PropData", *hex);
  // The chart's own stream under "Chart", the series' sources under
  // "SeriesData" after it. Data of another shape is read as the chart's
  // stream alone.
  std::vector<StreamProperty> parts;
  try {
    // Bytes that already start with TPF0 are the chart stream itself; otherwise they are read as
    // defined properties, and if that fails `parts` stays empty and the whole buffer is read as
    // the stream.
    if (!bytes.starts_with("TPF0")) parts = ReadDefinedProperties(bytes);
  } catch (const ObjectStreamError&) {
    parts.clear();
  }
  std::string_view chart_bytes = bytes;
  const StreamValue* series_data = nullptr;
  for (const StreamProperty& part : parts) {
    // `chart_bytes` then views text owned by `parts`, which lives until the function returns.
    if (part.name == "Chart" && part.value.type == Type::kBinary) chart_bytes = part.value.text;
    if (part.name == "SeriesData") series_data = &part.value;
  }
  StreamObject root;
  try {
    root = ReadObjectStream(chart_bytes);
  } catch (const ObjectStreamError& error) {
    e.Bad("PropData", *hex, error.what());
  }
  ChartBuilder builder;
  ChartStyle chart = builder.Build(root);
  // Must come after Build, which is where the title and foot visibility flags are read.
  builder.Finish(chart);
  if (series_data && !ReadStoredSeries(*series_data, stored_series)) {
    stored_series.clear();
    // Unreadable SeriesData adds "SeriesData" to `not_drawn` and leaves no stored series.
    chart.not_drawn.push_back("SeriesData");
  }
  return chart;
}

}  // namespace report::reader
