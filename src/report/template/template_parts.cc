#include "report/template/template_parts.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <memory>

#include "report/base/image_format.h"

namespace report::reader {
namespace {

constexpr std::pair<const char*, LineStyle> kLineStyles[] = {
    {"fsSolid", LineStyle::kSolid},     {"fsDash", LineStyle::kDash},
    {"fsDot", LineStyle::kDot},         {"fsDashDot", LineStyle::kDashDot},
    {"fsDashDotDot", LineStyle::kDashDotDot}, {"fsDouble", LineStyle::kDouble},
    {"fsAltDot", LineStyle::kDot},      {"fsSquare", LineStyle::kDot}};

int FrameTyp(const Element& e, std::string_view key, int fallback) {
  const std::string* v = e.Get(key);
  if (!v) return fallback;
  if (v->find("ft") == std::string::npos) return e.Integer(key, fallback, 0, 255);
  // Older designers write a set: "ftLeft,ftRight" or "[ftLeft, ftTop]".
  int bits = 0;
  if (v->find("ftLeft") != std::string::npos) bits |= kFrameLeft;
  if (v->find("ftRight") != std::string::npos) bits |= kFrameRight;
  if (v->find("ftTop") != std::string::npos) bits |= kFrameTop;
  if (v->find("ftBottom") != std::string::npos) bits |= kFrameBottom;
  return bits;
}

}  // namespace

std::string HexDecode(const Element& e, std::string_view key, const std::string& hex) {
  std::string out;
  std::string_view s = hex;
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  if (s.size() % 2 != 0) e.Bad(key, hex, "no son datos hexadecimales válidos (longitud impar)");
  out.reserve(s.size() / 2);
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  for (size_t i = 0; i < s.size(); i += 2) {
    int hi = nibble(s[i]), lo = nibble(s[i + 1]);
    if (hi < 0 || lo < 0) e.Bad(key, hex, "no son datos hexadecimales válidos");
    out += static_cast<char>(hi << 4 | lo);
  }
  return out;
}

Picture ExtractPicture(const Element& e, std::string_view key, const std::string& hex) {
  std::string data = HexDecode(e, key, hex);
  std::string_view payload = data;
  // Property header: length byte, "Data", vaBinary (0x0A), 32-bit length.
  if (payload.size() >= 10 && payload[0] == 4 && payload.substr(1, 4) == "Data" && payload[5] == 0x0A) {
    uint32_t length = ReadLe32(payload, 6);
    payload = payload.substr(10, std::min<size_t>(length, payload.size() - 10));
  }
  Picture picture;
  if (payload.empty()) return picture;
  // The graphic class name as a short string, then the image.
  size_t name_length = static_cast<unsigned char>(payload[0]);
  size_t start = 0;
  if (name_length > 0 && name_length < 64 && 1 + name_length <= payload.size() &&
      payload[1] == 'T') {
    start = 1 + name_length;
  }
  if (start == payload.size()) return picture;
  // The image, sometimes preceded by its own length.
  for (size_t skip : {size_t{0}, size_t{4}}) {
    if (start + skip >= payload.size()) break;
    ImageFormat format = DetectImageFormat(payload.substr(start + skip));
    if (format != ImageFormat::kUnknown) {
      picture.format = format;
      picture.bytes = std::make_shared<const std::string>(payload.substr(start + skip));
      return picture;
    }
  }
  e.Bad(key, hex, "no contiene una imagen PNG, JPEG, BMP, GIF ni EMF");
}

Frame ReadFrame(const Element& e, const std::string& prefix, const Frame& fallback) {
  Frame frame = fallback;
  frame.typ = FrameTyp(e, prefix + "Typ", frame.typ);
  FrameLine base;
  base.color = e.ColorValue(prefix + "Color", fallback.left.color);
  base.width = e.Number(prefix + "Width", fallback.left.width, 0, 1000);
  base.style = e.Enum(prefix + "Style", fallback.left.style, kLineStyles);
  auto side = [&](const char* name) {
    std::string p = prefix + name + "Line.";
    FrameLine line = base;
    line.color = e.ColorValue(p + "Color", base.color);
    line.width = e.Number(p + "Width", base.width, 0, 1000);
    line.style = e.Enum(p + "Style", base.style, kLineStyles);
    return line;
  };
  frame.left = side("Left");
  frame.top = side("Top");
  frame.right = side("Right");
  frame.bottom = side("Bottom");
  frame.drop_shadow = e.Bool(prefix + "DropShadow", frame.drop_shadow);
  frame.shadow_width = e.Number(prefix + "ShadowWidth", frame.shadow_width, 0, 1000);
  frame.shadow_color = e.ColorValue(prefix + "ShadowColor", frame.shadow_color);
  return frame;
}

Fill ReadFill(const Element& e, const std::string& prefix) {
  Fill fill;
  static constexpr std::pair<const char*, FillKind> kinds[] = {
      {"ftBrush", FillKind::kBrush}, {"ftGradient", FillKind::kGradient}, {"ftGlass", FillKind::kGlass}};
  fill.kind = e.Enum(prefix + "FillType", FillKind::kBrush, kinds);
  fill.back = e.ColorValue(prefix + "Color", Color::None());
  fill.back = e.ColorValue(prefix + "Fill.BackColor", fill.back);
  fill.fore = e.ColorValue(prefix + "Fill.ForeColor", fill.fore);
  static constexpr std::pair<const char*, int> brushes[] = {
      {"bsSolid", 0}, {"bsClear", 1}, {"bsHorizontal", 2}, {"bsVertical", 3},
      {"bsFDiagonal", 4}, {"bsBDiagonal", 5}, {"bsCross", 6}, {"bsDiagCross", 7}};
  fill.brush_style = e.Enum(prefix + "Fill.Style", 0, brushes);
  if (fill.brush_style == 1) fill.back = Color::None();
  fill.gradient_start = e.ColorValue(prefix + "Fill.StartColor", fill.gradient_start);
  fill.gradient_end = e.ColorValue(prefix + "Fill.EndColor", fill.gradient_end);
  static constexpr std::pair<const char*, int> gradients[] = {
      {"gsHorizontal", 0}, {"gsVertical", 1}, {"gsElliptic", 2}, {"gsRectangle", 3},
      {"gsVertCenter", 4}, {"gsHorizCenter", 5}};
  fill.gradient_style = e.Enum(prefix + "Fill.GradientStyle", 0, gradients);
  fill.glass_color = e.ColorValue(prefix + "Fill.Color", fill.glass_color);
  fill.glass_blend = e.Number(prefix + "Fill.Blend", fill.glass_blend, 0, 1);
  fill.glass_hatch = e.Bool(prefix + "Fill.Hatch", fill.glass_hatch);
  if (fill.kind == FillKind::kGlass && !e.Has(prefix + "Fill.Color")) fill.glass_color = fill.back;
  return fill;
}

Font ReadFont(const Element& e, const std::string& prefix, const Font& parent) {
  Font font = parent;
  font.name = e.Text(prefix + "Font.Name", font.name);
  if (e.Has(prefix + "Font.Height")) {
    double height = e.Number(prefix + "Font.Height", -13, -10000, 10000);
    font.size = std::abs(height) * 72.0 / 96.0;
  } else if (e.Has(prefix + "Font.Size")) {
    font.size = e.Number(prefix + "Font.Size", 10, -10000, 10000);
    font.size = std::abs(font.size);
  }
  font.style = e.Integer(prefix + "Font.Style", font.style, 0, 255);
  font.color = e.ColorValue(prefix + "Font.Color", font.color);
  font.charset = e.Integer(prefix + "Font.Charset", font.charset, 0, 255);
  return font;
}

DisplayFormat ReadDisplayFormat(const Element& e, const std::string& prefix, DisplayFormat format) {
  static constexpr std::pair<const char*, DisplayFormat::Kind> kinds[] = {
      {"fkText", DisplayFormat::Kind::kText},
      {"fkNumeric", DisplayFormat::Kind::kNumeric},
      {"fkDateTime", DisplayFormat::Kind::kDateTime},
      {"fkBoolean", DisplayFormat::Kind::kBoolean}};
  format.kind = e.Enum(prefix + "Kind", format.kind, kinds);
  format.format = e.Text(prefix + "FormatStr", format.format);
  format.decimal_separator = e.Text(prefix + "DecimalSeparator", format.decimal_separator);
  format.thousand_separator = e.Text(prefix + "ThousandSeparator", format.thousand_separator);
  return format;
}

Highlight ReadHighlight(const Element& e, const std::string& prefix, const View& view) {
  Highlight h;
  h.condition = e.Text(prefix + "Condition");
  h.apply_font = e.Bool(prefix + "ApplyFont", true);
  h.apply_fill = e.Bool(prefix + "ApplyFill", true);
  h.apply_frame = e.Bool(prefix + "ApplyFrame", false);
  h.visible = e.Bool(prefix + "Visible", true);
  h.font = ReadFont(e, prefix, view.style.font);
  h.fill = ReadFill(e, prefix);
  // Old single highlights write the fill colour as Highlight.Color.
  h.frame = ReadFrame(e, prefix + "Frame.", view.frame);
  return h;
}

}  // namespace report::reader
