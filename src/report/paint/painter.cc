/*
 * Paints a document page onto a cairo context: a white sheet, an optional background picture, then
 * each item in order. For every item it draws shadow, fill, content and frame in that sequence, so
 * the frame lies on top. Items are dispatched on their content variant to local helpers or to the
 * barcode, chart, check box and rich text painters; all of them share SetPen and SetSourceColor.
 * PagePainter keeps a cache of decoded pictures keyed by data and clear colour, plus a page
 * counter that decides how a cached surface is handed out. It also holds the PangoText used for
 * layout and for notes about pictures and characters it cannot draw.
 */
#include "report/paint/painter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "report/base/image_format.h"
#include "report/paint/barcode_painter.h"
#include "report/paint/chart_painter.h"
#include "report/paint/check_box_painter.h"
#include "report/paint/picture_decoder.h"
#include "report/paint/rich_text_paint.h"

namespace report {
namespace {

// Paint empties the whole picture cache when it holds more than this many entries after a page.
constexpr size_t kMaxCachedPictures = 64;
// Example: Curve 3 gives a corner radius of 3 × 10 / 2 = 15 px, before the cap at half the shorter
// side.
constexpr double kCurveUnit = 10;  // px: the corner ellipse's size per unit of a shape's Curve

bool Visible(const Color& c) { return !c.none; }

void Rectangle(cairo_t* cr, const Box& b) { cairo_rectangle(cr, b.x, b.y, b.width, b.height); }

// A line of the frame, drawn with `pen`, from (x1, y1) to (x2, y2). A double
// line is two strokes of the pen's width on either side of the path.
void StrokeSegment(cairo_t* cr, double x1, double y1, double x2, double y2, const FrameLine& pen) {
  // SetPen sets colour, width, dashes and caps; for a double line the width is replaced below.
  SetPen(cr, pen);
  if (pen.style != LineStyle::kDouble) {
    cairo_move_to(cr, x1, y1);
    cairo_line_to(cr, x2, y2);
    cairo_stroke(cr);
    return;
  }
  const double length = std::hypot(x2 - x1, y2 - y1);
  if (length == 0) return;
  const double w = std::max(pen.width, 0.5);
  // Unit normal times the distance of each stroke from the path.
  const double nx = -(y2 - y1) / length * w, ny = (x2 - x1) / length * w;
  cairo_set_line_width(cr, w * 0.75);
  for (int side : {-1, 1}) {
    cairo_move_to(cr, x1 + side * nx, y1 + side * ny);
    cairo_line_to(cr, x2 + side * nx, y2 + side * ny);
  }
  cairo_stroke(cr);
}

// The shadow is an L of thickness s along the right and bottom edges, starting s in from the top
// and left corners, as a copy of the box moved by (s, s) would show behind it.
void PaintShadow(cairo_t* cr, const Box& b, const Frame& frame) {
  if (!frame.drop_shadow || frame.shadow_width <= 0 || !Visible(frame.shadow_color)) return;
  const double s = frame.shadow_width;
  SetSourceColor(cr, frame.shadow_color);
  cairo_rectangle(cr, b.Right(), b.y + s, s, b.height);
  cairo_rectangle(cr, b.x + s, b.Bottom(), b.width - s, s);
  cairo_fill(cr);
}

void PaintHatch(cairo_t* cr, const Box& b, int style, const Color& color) {
  // Delphi brush styles: 2 horizontal, 3 vertical, 4 forward diagonal,
  // 5 backward diagonal, 6 cross, 7 diagonal cross; lines 8 px apart.
  constexpr double kStep = 8;
  cairo_save(cr);
  Rectangle(cr, b);
  cairo_clip(cr);
  SetSourceColor(cr, color);
  cairo_set_line_width(cr, 1);
  cairo_set_dash(cr, nullptr, 0, 0);
  // The cross styles set both flags of their pair: 6 draws horizontal and vertical lines, 7 both
  // diagonals. Any other style draws no lines but still clips and strokes an empty path.
  const bool horizontal = style == 2 || style == 6, vertical = style == 3 || style == 6;
  const bool forward = style == 4 || style == 7, backward = style == 5 || style == 7;
  if (horizontal) {
    for (double y = b.y; y <= b.Bottom(); y += kStep) cairo_move_to(cr, b.x, y), cairo_line_to(cr, b.Right(), y);
  }
  if (vertical) {
    for (double x = b.x; x <= b.Right(); x += kStep) cairo_move_to(cr, x, b.y), cairo_line_to(cr, x, b.Bottom());
  }
  // Diagonals run at 45°, moving by the box height along x from top to bottom. Their start offsets
  // range beyond the box so that the clip trims them, and no corner is left bare.
  const double span = b.width + b.height;
  if (forward) {
    for (double d = 0; d <= span; d += kStep) {
      cairo_move_to(cr, b.x + d, b.y), cairo_line_to(cr, b.x + d - b.height, b.Bottom());
    }
  }
  if (backward) {
    for (double d = -b.height; d <= b.width; d += kStep) {
      cairo_move_to(cr, b.x + d, b.y), cairo_line_to(cr, b.x + d + b.height, b.Bottom());
    }
  }
  cairo_stroke(cr);
  cairo_restore(cr);
}

void AddColorStop(cairo_pattern_t* pattern, double offset, const Color& c) {
  cairo_pattern_add_color_stop_rgb(pattern, offset, c.r / 255.0, c.g / 255.0, c.b / 255.0);
}

void PaintGradient(cairo_t* cr, const Box& b, const Fill& fill) {
  cairo_pattern_t* pattern = nullptr;
  bool mirrored = false;
  switch (fill.gradient_style) {
    case 0:  // horizontal: start colour on the left
      pattern = cairo_pattern_create_linear(b.x, 0, b.Right(), 0);
      break;
    case 1:  // vertical: start colour at the top
      pattern = cairo_pattern_create_linear(0, b.y, 0, b.Bottom());
      break;
    case 4:  // vertical, the end colour in the middle
      pattern = cairo_pattern_create_linear(0, b.y, 0, b.Bottom());
      mirrored = true;
      break;
    case 5:  // horizontal, the end colour in the middle
      pattern = cairo_pattern_create_linear(b.x, 0, b.Right(), 0);
      mirrored = true;
      break;
    default: {  // elliptic and rectangular: end colour in the centre
      const double cx = b.x + b.width / 2, cy = b.y + b.height / 2;
      // The radius is half the diagonal: for a 30×40 box it is 25, so the start colour is reached
      // exactly at the corners.
      pattern = cairo_pattern_create_radial(cx, cy, 0, cx, cy, std::hypot(b.width, b.height) / 2);
      AddColorStop(pattern, 0, fill.gradient_end);
      AddColorStop(pattern, 1, fill.gradient_start);
      break;
    }
  }
  // Stops are added here for all four linear cases; the radial pattern already has its stops, so
  // the type check skips it.
  if (cairo_pattern_get_type(pattern) == CAIRO_PATTERN_TYPE_LINEAR) {
    AddColorStop(pattern, 0, fill.gradient_start);
    if (mirrored) {
      AddColorStop(pattern, 0.5, fill.gradient_end);
      AddColorStop(pattern, 1, fill.gradient_start);
    } else {
      AddColorStop(pattern, 1, fill.gradient_end);
    }
  }
  cairo_set_source(cr, pattern);
  // cairo_set_source takes its own reference, so releasing ours leaves the source valid until it
  // is replaced.
  cairo_pattern_destroy(pattern);
  Rectangle(cr, b);
  cairo_fill(cr);
}

// For brushes, every style but 1 first paints the back colour; only styles 2 to 7 then add a hatch
// in the fore colour.
void PaintFill(cairo_t* cr, const Box& b, const Fill& fill) {
  if (b.width <= 0 || b.height <= 0) return;
  switch (fill.kind) {
    case FillKind::kBrush:
      if (fill.brush_style == 1) return;  // clear brush
      if (Visible(fill.back)) {
        SetSourceColor(cr, fill.back);
        Rectangle(cr, b);
        cairo_fill(cr);
      }
      if (fill.brush_style >= 2 && fill.brush_style <= 7 && Visible(fill.fore)) {
        PaintHatch(cr, b, fill.brush_style, fill.fore);
      }
      return;
    case FillKind::kGradient:
      PaintGradient(cr, b, fill);
      return;
    case FillKind::kGlass: {
      if (!Visible(fill.glass_color)) return;
      SetSourceColor(cr, fill.glass_color);
      Rectangle(cr, b);
      cairo_fill(cr);
      // The upper half is lightened by the blend factor.
      cairo_set_source_rgba(cr, 1, 1, 1, std::clamp(fill.glass_blend, 0.0, 1.0));
      cairo_rectangle(cr, b.x, b.y, b.width, b.height / 2);
      cairo_fill(cr);
      return;
    }
  }
}

// Each side is drawn only when its bit is set in typ and its own pen is visible. Sides are
// separate paths, so dash patterns restart at each corner.
void PaintFrame(cairo_t* cr, const Box& b, const Frame& frame) {
  if (frame.typ & kFrameTop && Visible(frame.top.color)) {
    StrokeSegment(cr, b.x, b.y, b.Right(), b.y, frame.top);
  }
  if (frame.typ & kFrameBottom && Visible(frame.bottom.color)) {
    StrokeSegment(cr, b.x, b.Bottom(), b.Right(), b.Bottom(), frame.bottom);
  }
  if (frame.typ & kFrameLeft && Visible(frame.left.color)) {
    StrokeSegment(cr, b.x, b.y, b.x, b.Bottom(), frame.left);
  }
  if (frame.typ & kFrameRight && Visible(frame.right.color)) {
    StrokeSegment(cr, b.Right(), b.y, b.Right(), b.Bottom(), frame.right);
  }
}

void PaintArrow(cairo_t* cr, double from_x, double from_y, double tip_x, double tip_y,
                const FrameLine& pen) {
  const double length = std::hypot(tip_x - from_x, tip_y - from_y);
  if (length == 0) return;
  const double ux = (tip_x - from_x) / length, uy = (tip_y - from_y) / length;
  // The head is size long and 2 × half wide; a pen of width 3 or less gives size 12 and half 4.8.
  const double size = std::max(3.0, pen.width) * 4, half = size / 2.5;
  SetSourceColor(cr, pen.color);
  cairo_move_to(cr, tip_x, tip_y);
  // The base corners lie size back from the tip along the line and half to either side along its
  // normal (-uy, ux).
  cairo_line_to(cr, tip_x - ux * size - uy * half, tip_y - uy * size + ux * half);
  cairo_line_to(cr, tip_x - ux * size + uy * half, tip_y - uy * size - ux * half);
  cairo_close_path(cr);
  cairo_fill(cr);
}

void PaintLine(cairo_t* cr, const LineItem& line) {
  if (!Visible(line.pen.color)) return;
  StrokeSegment(cr, line.x1, line.y1, line.x2, line.y2, line.pen);
  // Swapping the ends points this head at (x1, y1).
  if (line.arrow_start) PaintArrow(cr, line.x2, line.y2, line.x1, line.y1, line.pen);
  if (line.arrow_end) PaintArrow(cr, line.x1, line.y1, line.x2, line.y2, line.pen);
}

void ShapePath(cairo_t* cr, const Box& b, const ShapeItem& shape) {
  switch (shape.shape) {
    case ShapeKind::kRectangle:
      Rectangle(cr, b);
      return;
    case ShapeKind::kRoundRectangle: {
      // Each unit of Curve rounds the corner by an ellipse 10 px across, so
      // boxes of any size with the same Curve have the same corners; no
      // corner takes more than half the shorter side. 0 takes a quarter of
      // the shorter side.
      const double shorter = std::min(b.width, b.height);
      // Example: a 40×100 box with Curve 5 gives r = min(20, 25) = 20; with Curve 0 it gives
      // min(20, 10) = 10.
      const double r = std::min(shorter / 2, shape.curve > 0 ? shape.curve * kCurveUnit / 2 : shorter / 4);
      // A new subpath keeps the first arc from being joined by a line to any current point.
      cairo_new_sub_path(cr);
      cairo_arc(cr, b.Right() - r, b.y + r, r, -std::numbers::pi / 2, 0);
      cairo_arc(cr, b.Right() - r, b.Bottom() - r, r, 0, std::numbers::pi / 2);
      cairo_arc(cr, b.x + r, b.Bottom() - r, r, std::numbers::pi / 2, std::numbers::pi);
      cairo_arc(cr, b.x + r, b.y + r, r, std::numbers::pi, 3 * std::numbers::pi / 2);
      cairo_close_path(cr);
      return;
    }
    case ShapeKind::kEllipse:
      if (b.width <= 0 || b.height <= 0) return;
      // The unit circle is added under a scaled matrix that is restored before stroking, so the
      // path is elliptic while the pen width stays uniform.
      cairo_save(cr);
      cairo_translate(cr, b.x + b.width / 2, b.y + b.height / 2);
      cairo_scale(cr, b.width / 2, b.height / 2);
      cairo_new_sub_path(cr);
      cairo_arc(cr, 0, 0, 1, 0, 2 * std::numbers::pi);
      cairo_restore(cr);
      return;
    case ShapeKind::kTriangle:
      cairo_move_to(cr, b.x + b.width / 2, b.y);
      cairo_line_to(cr, b.Right(), b.Bottom());
      cairo_line_to(cr, b.x, b.Bottom());
      cairo_close_path(cr);
      return;
    case ShapeKind::kDiamond:
      cairo_move_to(cr, b.x + b.width / 2, b.y);
      cairo_line_to(cr, b.Right(), b.y + b.height / 2);
      cairo_line_to(cr, b.x + b.width / 2, b.Bottom());
      cairo_line_to(cr, b.x, b.y + b.height / 2);
      cairo_close_path(cr);
      return;
    case ShapeKind::kDiagonal1:
      cairo_move_to(cr, b.x, b.y);
      cairo_line_to(cr, b.Right(), b.Bottom());
      return;
    case ShapeKind::kDiagonal2:
      cairo_move_to(cr, b.x, b.Bottom());
      cairo_line_to(cr, b.Right(), b.y);
      return;
  }
}

// Shapes take their fill here rather than in PaintItem, so the fill follows the outline; diagonals
// are open and get no fill.
void PaintShape(cairo_t* cr, const Item& item, const ShapeItem& shape) {
  const bool closed = shape.shape != ShapeKind::kDiagonal1 && shape.shape != ShapeKind::kDiagonal2;
  const Fill& fill = item.fill;
  // Brush style 0 fills the path directly. Any other fill, the clear brush included, goes through
  // the clip and PaintFill, which returns at once for style 1.
  const bool plain = fill.kind == FillKind::kBrush && fill.brush_style == 0;
  if (closed && plain && Visible(fill.back)) {
    SetSourceColor(cr, fill.back);
    ShapePath(cr, item.box, shape);
    cairo_fill(cr);
  } else if (closed && !plain) {
    // Hatches, gradients and glass fill the shape's outline.
    cairo_save(cr);
    ShapePath(cr, item.box, shape);
    cairo_clip(cr);
    PaintFill(cr, item.box, fill);
    cairo_restore(cr);
  }
  // Unlike frame lines, a shape outline with pen width 0 is not drawn.
  if (Visible(shape.pen.color) && shape.pen.width > 0) {
    SetPen(cr, shape.pen);
    ShapePath(cr, item.box, shape);
    cairo_stroke(cr);
  }
}

// A copy of `image` in which pixels of `clear` are transparent; a JPEG's
// compression moves colours a little, so there near ones count too.
CairoSurfacePtr WithClearColour(cairo_surface_t* image, const Color& clear, bool lossy) {
  const int width = cairo_image_surface_get_width(image), height = cairo_image_surface_get_height(image);
  CairoSurfacePtr out(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
  // A null result reaches DecodedPicture, which caches it and reports the picture as undecodable.
  if (cairo_surface_status(out.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  {
    CairoPtr cr(cairo_create(out.get()));
    cairo_set_source_surface(cr.get(), image, 0, 0);
    // SOURCE copies the pixels with their alpha instead of blending them over the new surface's
    // transparent start.
    cairo_set_operator(cr.get(), CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr.get());
  }
  // Cairo requires a flush before its pixel data is read directly and mark_dirty after the data is
  // written.
  cairo_surface_flush(out.get());
  const int tolerance = lossy ? 12 : 0;
  unsigned char* data = cairo_image_surface_get_data(out.get());
  const int stride = cairo_image_surface_get_stride(out.get());
  for (int y = 0; y < height; ++y) {
    // ARGB32 pixels are native-endian words with alpha in the top byte and premultiplied colour.
    // For opaque pixels, premultiplied and plain colour are equal.
    auto* row = reinterpret_cast<uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
    for (int x = 0; x < width; ++x) {
      const uint32_t p = row[x];
      if ((p >> 24) != 0xFF) continue;  // only opaque pixels can carry the colour exactly
      const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      // Example: with white as the clear colour, a JPEG pixel (244, 250, 255) is also cleared,
      // since each channel is within 12.
      if (std::abs(r - clear.r) <= tolerance && std::abs(g - clear.g) <= tolerance &&
          std::abs(b - clear.b) <= tolerance) {
        row[x] = 0;
      }
    }
  }
  cairo_surface_mark_dirty(out.get());
  return out;
}

// What a picture the decoder gave up on is, for the note that says so:
// damaged data of a format we read, or a format we do not read.
std::string UndecodedPictureText(std::string_view bytes) {
  switch (DetectImageFormat(bytes)) {
    case ImageFormat::kPng: return "una imagen PNG dañada o incompleta";
    case ImageFormat::kJpeg: return "una imagen JPEG dañada o incompleta";
    case ImageFormat::kBmp: return "una imagen BMP dañada o de una variante no admitida";
    case ImageFormat::kGif: return "una imagen GIF";
    default: return "una imagen de formato desconocido";
  }
}

}  // namespace

void SetSourceColor(cairo_t* cr, const Color& color) {
  // Channels of 0 to 255 are scaled to cairo's 0 to 1; the none flag is not looked at here, so
  // callers check visibility first.
  cairo_set_source_rgb(cr, color.r / 255.0, color.g / 255.0, color.b / 255.0);
}

void SetPen(cairo_t* cr, const FrameLine& pen) {
  // A width of 0 is the thinnest line the device draws, as on Windows.
  const double w = pen.width > 0 ? pen.width : 0.5;
  SetSourceColor(cr, pen.color);
  cairo_set_line_width(cr, w);
  // Example: a dashed pen of width 0 draws 0.5 wide with dashes of 6 and gaps of 3, because u
  // never drops below 1.
  const double u = std::max(w, 1.0);
  std::vector<double> dashes;
  switch (pen.style) {
    case LineStyle::kSolid:
    case LineStyle::kDouble: break;
    case LineStyle::kDash: dashes = {6 * u, 3 * u}; break;
    case LineStyle::kDot: dashes = {u, 2 * u}; break;
    case LineStyle::kDashDot: dashes = {6 * u, 2 * u, u, 2 * u}; break;
    case LineStyle::kDashDotDot: dashes = {6 * u, 2 * u, u, 2 * u, u, 2 * u}; break;
  }
  // An empty list turns dashing off, so a solid pen also clears a dash pattern left by an earlier
  // pen.
  cairo_set_dash(cr, dashes.data(), static_cast<int>(dashes.size()), 0);
  // Solid lines cover the corners where two frame sides meet.
  cairo_set_line_cap(cr, dashes.empty() ? CAIRO_LINE_CAP_SQUARE : CAIRO_LINE_CAP_BUTT);
}

PagePainter::PagePainter(PaintOptions options, PangoText& text) : options_(options), text_(text) {}

void PagePainter::Paint(cairo_t* cr, const DocumentPage& page) {
  cairo_save(cr);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_rectangle(cr, 0, 0, page.width, page.height);
  cairo_fill(cr);
  if (options_.background && !page.background.empty()) {
    PictureItem background{page.background, true, false, false, false};
    PaintPicture(cr, Box{0, 0, page.width, page.height}, background, "fondo de página");
  }
  for (const Item& item : page.items) PaintItem(cr, item);
  cairo_restore(cr);
  // The counter lets DecodedPicture tell a picture's first use on this page from a repeat within
  // it; the cache check follows each finished page.
  ++page_serial_;
  if (pictures_.size() > kMaxCachedPictures) pictures_.clear();
}

void PagePainter::PaintItem(cairo_t* cr, const Item& item) {
  // Each item is drawn between save and restore, so clips, pens and transforms set for one item do
  // not reach the next.
  cairo_save(cr);
  PaintShadow(cr, item.box, item.frame);
  // Shapes are left out because PaintShape fills along their outline instead of the box.
  if (!std::holds_alternative<ShapeItem>(item.content)) PaintFill(cr, item.box, item.fill);
  if (const auto* text = std::get_if<TextItem>(&item.content)) {
    PaintText(cr, item, *text);
  } else if (const auto* line = std::get_if<LineItem>(&item.content)) {
    PaintLine(cr, *line);
  } else if (const auto* shape = std::get_if<ShapeItem>(&item.content)) {
    PaintShape(cr, item, *shape);
  } else if (const auto* picture = std::get_if<PictureItem>(&item.content)) {
    PaintPicture(cr, item.box, *picture, item.name);
  } else if (const auto* barcode = std::get_if<BarcodeItem>(&item.content)) {
    PaintBarcode(cr, item, *barcode, text_);
  } else if (const auto* check_box = std::get_if<CheckBoxItem>(&item.content)) {
    PaintCheckBox(cr, item.box, *check_box);
  } else if (const auto* rich = std::get_if<RichTextItem>(&item.content)) {
    PaintRichParagraph(cr, text_, item.box, rich->paragraph);
  } else if (const auto* chart = std::get_if<ChartItem>(&item.content)) {
    PaintChart(cr, item, *chart, text_);
  } else if (const auto* custom = std::get_if<CustomItem>(&item.content)) {
    const auto& painters = options_.custom_painters;
    if (auto it = painters.find(custom->class_name); it != painters.end()) {
      // Custom painters get their own save and restore, so whatever they leave set cannot change
      // the frame drawn after them.
      cairo_save(cr);
      it->second(cr, item, *custom);
      cairo_restore(cr);
    }
  }
  PaintFrame(cr, item.box, item.frame);
  cairo_restore(cr);
}

void PagePainter::PaintText(cairo_t* cr, const Item& item, const TextItem& text) {
  if (text.text.empty() || text.style.font.color.none) return;
  const TextStyle& style = text.style;
  const Box& box = item.box;
  const TextArea area = TextAreaOf(box.width, box.height, style);
  PangoLayoutPtr layout = text_.Layout(text.text, style, area.width);
  const PangoText::Extents extents = PangoText::Measure(layout.get());

  cairo_save(cr);
  if (text.clipped) {
    Rectangle(cr, box);
    cairo_clip(cr);
  }
  // Into the text's own frame: origin at the text box's top left corner in
  // reading direction, x along the lines.
  const int rotation = ((style.rotation % 360) + 360) % 360;
  const bool sideways = rotation == 90 || rotation == 270;
  const double along = sideways ? box.height : box.width;
  const double across = sideways ? box.width : box.height;
  cairo_translate(cr, box.x + box.width / 2, box.y + box.height / 2);
  // On cairo's y-down page a positive angle turns clockwise, so negating it turns the text
  // counter-clockwise.
  if (rotation != 0) cairo_rotate(cr, -rotation * std::numbers::pi / 180);
  // After rotating about the box centre, this moves the origin to the top left corner in reading
  // direction; at 90° or 270° the lines run along the box height.
  cairo_translate(cr, -along / 2, -across / 2);

  double x = style.gap_x, y = style.gap_y;
  // Only unwrapped text is shifted by its measured width: right-aligned text 60 wide in a 100 wide
  // area starts at gap_x + 40.
  if (!style.word_wrap) {
    if (style.halign == HAlign::kRight) x += area.width - extents.width;
    if (style.halign == HAlign::kCenter) x += (area.width - extents.width) / 2;
  }
  if (style.valign == VAlign::kBottom) y += area.height - extents.height;
  if (style.valign == VAlign::kCenter) y += (area.height - extents.height) / 2;
  SetSourceColor(cr, style.font.color);
  cairo_move_to(cr, x, y);
  pango_cairo_show_layout(cr, layout.get());
  if (style.underlines) PaintUnderlines(cr, layout.get(), style, area, y, item.frame.bottom);
  cairo_restore(cr);
  // The check runs after the context is restored, since it only reads the layout.
  if (pango_layout_get_unknown_glyphs_count(layout.get()) > 0) NoteMissingGlyphs(item.name, layout.get());
}

// A rule under every line of the text, continued at the same pitch down to
// the bottom of the text area, as lined paper; drawn with the bottom
// frame line's pen. The context is in the text's own frame.
void PagePainter::PaintUnderlines(cairo_t* cr, PangoLayout* layout, const TextStyle& style, const TextArea& area,
                                  double top, const FrameLine& pen) {
  FrameLine rule = pen;
  // An invisible bottom pen still draws the rules, in a default-constructed Color.
  if (rule.color.none) rule.color = Color{};
  SetPen(cr, rule);
  double y = top, pitch = 0;
  PangoLayoutIter* iter = pango_layout_get_iter(layout);
  // Each rule sits at its line's logical bottom, converted from Pango units. pitch ends as the
  // last line's height plus line spacing and sets the spacing of the continuation.
  do {
    PangoRectangle logical;
    pango_layout_iter_get_line_extents(iter, nullptr, &logical);
    pitch = static_cast<double>(logical.height) / PANGO_SCALE + style.line_spacing;
    y = top + static_cast<double>(logical.y + logical.height) / PANGO_SCALE;
    cairo_move_to(cr, style.gap_x, y);
    cairo_line_to(cr, style.gap_x + area.width, y);
  } while (pango_layout_iter_next_line(iter));
  pango_layout_iter_free(iter);
  // The continuation runs only for a pitch above 0.5, which keeps the loop bounded when height
  // plus spacing is zero or less.
  if (pitch > 0.5) {
    for (y += pitch; y <= style.gap_y + area.height; y += pitch) {
      cairo_move_to(cr, style.gap_x, y);
      cairo_line_to(cr, style.gap_x + area.width, y);
    }
  }
  cairo_stroke(cr);
}

// Names each character of `layout` that no installed font draws (pango
// shows it as a box), once per object and character.
void PagePainter::NoteMissingGlyphs(const std::string& object, PangoLayout* layout) {
  const char* text = pango_layout_get_text(layout);
  // The set drops repeats and orders the notes by the characters' UTF-8 bytes.
  std::set<std::string> missing;
  PangoLayoutIter* iter = pango_layout_get_iter(layout);
  do {
    PangoLayoutRun* run = pango_layout_iter_get_run_readonly(iter);
    // continue in a do-while jumps to the condition, so a position without a run still advances
    // the iterator.
    if (!run) continue;
    const PangoGlyphString* glyphs = run->glyphs;
    for (int i = 0; i < glyphs->num_glyphs; ++i) {
      if (!(glyphs->glyphs[i].glyph & PANGO_GLYPH_UNKNOWN_FLAG)) continue;
      // log_clusters gives each glyph's byte offset within its item, so this points at the first
      // byte of the character that the glyph stands for.
      const char* at = text + run->item->offset + glyphs->log_clusters[i];
      const char* next = g_utf8_next_char(at);
      missing.insert(std::string(at, next));
    }
  } while (pango_layout_iter_next_run(iter));
  pango_layout_iter_free(iter);
  for (const std::string& character : missing) {
    char code[16];
    // Example: é becomes U+00E9; the format pads to four hex digits and grows for code points
    // above U+FFFF.
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(g_utf8_get_char(character.c_str())));
    text_.Note("el objeto \"" + object + "\" tiene un carácter que ninguna fuente instalada dibuja: \"" +
               character + "\" (" + code + ")");
  }
}

CairoSurfacePtr PagePainter::DecodedPicture(const Picture& picture, const Color& clear) {
  // The key pairs the address of the shared picture bytes with the clear colour packed as
  // 0xRRGGBB, or -1 when there is none. A picture used both opaque and with a clear colour
  // therefore gets two entries.
  const long key_colour = clear.none ? -1 : (clear.r << 16 | clear.g << 8 | clear.b);
  const PictureKey key{picture.bytes.get(), key_colour};
  auto it = pictures_.find(key);
  if (it == pictures_.end()) {
    CairoSurfacePtr decoded = DecodePicture(*picture.bytes);
    if (decoded && !clear.none) decoded = WithClearColour(decoded.get(), clear, picture.format == ImageFormat::kJpeg);
    // A failed decode is cached as a null surface, so damaged data is decoded once. Holding
    // picture.bytes in the entry keeps the keyed address in use while the entry lives.
    it = pictures_.emplace(key, CachedPicture{picture.bytes, std::move(decoded)}).first;
  }
  CachedPicture& cached = it->second;
  cairo_surface_t* image = cached.surface.get();
  if (image == nullptr) return nullptr;
  // The first use on a page gets a new reference to the cached surface; later uses on the same
  // page get a twin surface over the same pixels.
  if (cached.last_page != page_serial_) {
    cached.last_page = page_serial_;
    return CairoSurfacePtr(cairo_surface_reference(image));
  }
  // A twin over the same pixels, which keeps the original alive.
  CairoSurfacePtr twin(cairo_image_surface_create_for_data(
      cairo_image_surface_get_data(image), cairo_image_surface_get_format(image),
      cairo_image_surface_get_width(image), cairo_image_surface_get_height(image),
      cairo_image_surface_get_stride(image)));
  // The twin does not own its pixel buffer. It stores a reference to the original as user data,
  // released by the destroy callback, so the pixels last as long as either surface does.
  static cairo_user_data_key_t original_key;
  cairo_surface_set_user_data(twin.get(), &original_key, cairo_surface_reference(image),
                              [](void* original) { cairo_surface_destroy(static_cast<cairo_surface_t*>(original)); });
  return twin;
}

void PagePainter::PaintPicture(cairo_t* cr, const Box& box, const PictureItem& item, const std::string& name) {
  // An empty picture or a box without area draws nothing and makes no note.
  if (item.picture.empty() || box.width <= 0 || box.height <= 0) return;
  if (item.picture.format == ImageFormat::kEmf) {
    text_.Note("el objeto \"" + name + "\" tiene un metarchivo (WMF o EMF), que no se puede dibujar");
    return;
  }
  // Color::None() selects the opaque cache entry when the item does not ask for transparency.
  const CairoSurfacePtr picture = DecodedPicture(item.picture, item.transparent ? item.transparent_color : Color::None());
  if (!picture) {
    text_.Note("el objeto \"" + name + "\" tiene " + UndecodedPictureText(*item.picture.bytes) +
               ", que no se puede dibujar");
    return;
  }
  cairo_surface_t* image = picture.get();
  const double image_w = cairo_image_surface_get_width(image);
  const double image_h = cairo_image_surface_get_height(image);
  double scale_x = 1, scale_y = 1;
  // Unstretched pictures keep their pixel size. Example with keep aspect: a 200×100 picture in a
  // 100×100 box scales by min(0.5, 1) = 0.5 to 100×50, and centring moves it 25 down.
  if (item.stretched) {
    scale_x = box.width / image_w;
    scale_y = box.height / image_h;
    if (item.keep_aspect_ratio) scale_x = scale_y = std::min(scale_x, scale_y);
  }
  const double w = image_w * scale_x, h = image_h * scale_y;
  double x = box.x, y = box.y;
  if (item.center) {
    x += (box.width - w) / 2;
    y += (box.height - h) / 2;
  }
  cairo_save(cr);
  Rectangle(cr, box);
  cairo_clip(cr);
  cairo_translate(cr, x, y);
  cairo_scale(cr, scale_x, scale_y);
  cairo_set_source_surface(cr, image, 0, 0);
  // On pixels, padded so that a scaled picture's edges keep their colour
  // instead of fading into the transparent outside. Not in a PDF: there the
  // viewer scales, and padding would make cairo embed a padded copy instead
  // of the picture (and its JPEG bytes) once.
  if (cairo_surface_get_type(cairo_get_target(cr)) == CAIRO_SURFACE_TYPE_IMAGE) {
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  }
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  // The rectangle is in image pixels because the translation and scale are already applied.
  cairo_rectangle(cr, 0, 0, image_w, image_h);
  cairo_fill(cr);
  cairo_restore(cr);
}

}  // namespace report
