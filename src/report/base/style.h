#pragma once

// How things look, shared by the template model and the laid-out pages:
// colours, fonts, frames, fills, text styles, pictures. Units: px at 96 dpi,
// font sizes in points, frame and line widths in px.

#include <cstdint>
#include <memory>
#include <string>

namespace report {

constexpr double kPixelsPerMm = 96.0 / 25.4;
constexpr double kPointsPerPixel = 72.0 / 96.0;

// An RGB colour; `none` is the transparent colour (clNone).
struct Color {
  uint8_t r = 0, g = 0, b = 0;
  bool none = false;

  static Color None() { return Color{0, 0, 0, true}; }
  static Color Rgb(uint8_t r, uint8_t g, uint8_t b) { return Color{r, g, b, false}; }
  bool operator==(const Color&) const = default;
};

enum FontStyleBits : int { kBold = 1, kItalic = 2, kUnderline = 4, kStrikeOut = 8 };

struct Font {
  std::string name = "Arial";
  double size = 10;  // points (Font.Height -13 px = 10 pt)
  int style = 0;     // FontStyleBits
  Color color;       // black
  int charset = 1;   // Font.Charset: 204 marks Cyrillic (Windows-1251) attributes
  bool operator==(const Font&) const = default;
};

enum class LineStyle { kSolid, kDash, kDot, kDashDot, kDashDotDot, kDouble };

// One side of a frame, already resolved from Frame.* and Frame.<Side>Line.*.
struct FrameLine {
  Color color;
  double width = 1;  // px
  LineStyle style = LineStyle::kSolid;
  bool operator==(const FrameLine&) const = default;
};

enum FrameSideBits : int { kFrameLeft = 1, kFrameRight = 2, kFrameTop = 4, kFrameBottom = 8 };

struct Frame {
  int typ = 0;  // FrameSideBits: which sides are drawn
  FrameLine left, top, right, bottom;
  bool drop_shadow = false;
  double shadow_width = 4;  // px
  Color shadow_color;
  bool operator==(const Frame&) const = default;
};

enum class FillKind { kBrush, kGradient, kGlass };

struct Fill {
  FillKind kind = FillKind::kBrush;
  Color back = Color::None();  // Color or Fill.BackColor
  Color fore;                  // Fill.ForeColor (hatch brushes)
  int brush_style = 0;         // Fill.Style: 0 solid, others are hatches
  Color gradient_start = Color::Rgb(255, 255, 255);
  Color gradient_end;
  int gradient_style = 0;      // Fill.GradientStyle: 0 horizontal, 1 vertical...
  Color glass_color;
  double glass_blend = 0.25;
  bool glass_hatch = false;
  bool operator==(const Fill&) const = default;
};

enum class HAlign { kLeft, kRight, kCenter, kBlock };
enum class VAlign { kTop, kBottom, kCenter };

// How a memo paints its text; shared by the model and the laid-out pages.
struct TextStyle {
  Font font;
  HAlign halign = HAlign::kLeft;
  VAlign valign = VAlign::kTop;
  bool word_wrap = true;
  double gap_x = 2, gap_y = 1;  // px between frame and text
  double line_spacing = 2;      // px between lines
  double char_spacing = 0;      // px between characters
  double paragraph_gap = 0;     // px before the first line of each paragraph
  int rotation = 0;             // degrees: 0, 90, 180, 270
  bool html = false;            // AllowHTMLTags
  bool underlines = false;      // Underlines: a rule under every line
  int dot_matrix_style = 0;     // a dot-matrix memo's FontStyle (DotMatrixStyleBits)
  bool operator==(const TextStyle&) const = default;
};

enum class ImageFormat { kUnknown, kPng, kJpeg, kBmp, kGif, kEmf };

struct Picture {
  std::shared_ptr<const std::string> bytes;  // null or empty: no picture
  ImageFormat format = ImageFormat::kUnknown;
  bool empty() const { return !bytes || bytes->empty(); }
};

// How a barcode or a 2D code is drawn. `type` is the template's BarType
// ("bcCodeEAN13", "bcCodeQR"); the painter knows which it can draw.
struct BarcodeStyle {
  std::string type;
  bool two_d = false;         // a 2D code: square modules, scaled alike
  bool calc_checksum = false; // add the symbology's optional check character
  bool show_text = true;      // the human-readable text under the bars (1D)
  Font font;                  // of that text
  int rotation = 0;           // degrees counter-clockwise: 0, 90, 180, 270
  double zoom = 1;            // module width in px (1D) or module multiplier (2D)
  double wide_bar_ratio = 2;  // codes with two bar widths (Code 39, 2 of 5)
  bool auto_size = true;      // draw at its natural size; false: fill the box
  HAlign halign = HAlign::kLeft;
  int error_level = 0;        // QR: 0 L, 1 M, 2 Q, 3 H
  double pixel_size = 0;      // 2D: px per module, 0 the symbology's default
  int quiet_zone = -1;        // 2D: modules of white around the code, -1 default
  Color color;                // bars
  bool operator==(const BarcodeStyle&) const = default;
};

enum class CheckMark { kNone, kCross, kCheck, kLineCross, kPlus, kMinus };

struct CheckBoxStyle {
  bool checked = true;  // Checked: when there is no expression or field
  CheckMark check_mark = CheckMark::kCheck;
  CheckMark uncheck_mark = CheckMark::kNone;
  Color check_color;    // CheckColor, black
  bool operator==(const CheckBoxStyle&) const = default;
};

enum class ShapeKind { kRectangle, kRoundRectangle, kEllipse, kTriangle, kDiamond, kDiagonal1, kDiagonal2 };

enum class Orientation { kPortrait, kLandscape };

}  // namespace report
