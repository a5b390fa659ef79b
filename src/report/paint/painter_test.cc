/*
 * Tests PagePainter by painting a page into a cairo RGB24 image and reading pixels, or the box
 * around every non-white pixel, instead of comparing whole images, so anti-aliasing differences do
 * not break them. Page, TextBox and PictureBox build a 300 x 200 page holding one item. Canvas
 * paints it with a fresh PangoText and PagePainter, so each case starts with an empty picture
 * cache, and NotesOf does the same but returns the notes the painter left. The same file also
 * checks the HTML-to-pango markup conversion, the font substitutions reported through fontconfig,
 * and the text measurer against what the painter draws.
 */
#include "report/paint/painter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "report/paint/pango_markup.h"
#include "report/paint/pango_text_measurer.h"

namespace report {
namespace {

using ::testing::ElementsAre;

// The painter lays white paper first, so any pixel left equal to this was touched by no item;
// Pixel masks its result to 24 bits so that comparisons with this value ignore the unused top byte
// of RGB24.
constexpr uint32_t kWhite = 0xFFFFFF;

// A page painted into an RGB image at 96 dpi, one pixel per layout pixel.
class Canvas {
 public:
  // All painting happens in the constructor: the surface takes the page size truncated to whole
  // pixels, and the PagePainter is a temporary that is destroyed at the end of its statement,
  // before the local PangoText, which the painter must not outlive.
  explicit Canvas(const DocumentPage& page, PaintOptions options = {})
      : surface_(cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(page.width),
                                            static_cast<int>(page.height))) {
    CairoPtr cr(cairo_create(surface_.get()));
    PangoText text;
    PagePainter(std::move(options), text).Paint(cr.get(), page);
    // cairo errors are sticky, so a single check after Paint catches a failure at any step of the
    // page.
    EXPECT_EQ(cairo_status(cr.get()), CAIRO_STATUS_SUCCESS);
    // Flushing is needed before the raw pixel data is read directly, so that every drawing
    // operation cairo still holds has reached memory.
    cairo_surface_flush(surface_.get());
  }

  // RGB24 stores each pixel as one native 32-bit word with red in bits 16 to 23, so pure blue
  // reads 0x0000FF and pure red 0xFF0000. There is no bounds check: callers keep x and y inside
  // the surface.
  uint32_t Pixel(int x, int y) const {
    const unsigned char* data = cairo_image_surface_get_data(surface_.get());
    const int stride = cairo_image_surface_get_stride(surface_.get());
    return *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4) & 0xFFFFFF;
  }

  // The smallest box holding every pixel that is not white.
  struct Ink {
    // The start values let the first inked pixel replace every bound; right stays -1 only when
    // nothing was inked. Bounds are inclusive, so a single inked pixel gives a width and height of
    // 1.
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    bool empty() const { return right < 0; }
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
  };
  // Scans the half-open rectangle [x0, x1) x [y0, y1). Any pixel that is not pure white counts,
  // including the grey edges that anti-aliasing leaves.
  Ink InkIn(int x0, int y0, int x1, int y1) const {
    Ink ink;
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        if (Pixel(x, y) == kWhite) continue;
        ink.left = std::min(ink.left, x), ink.right = std::max(ink.right, x);
        ink.top = std::min(ink.top, y), ink.bottom = std::max(ink.bottom, y);
      }
    }
    return ink;
  }
  // The whole surface; the surface size matches the page, so this covers every item.
  Ink AllInk() const {
    return InkIn(0, 0, cairo_image_surface_get_width(surface_.get()),
                 cairo_image_surface_get_height(surface_.get()));
  }

 private:
  CairoSurfacePtr surface_;
};

// A single-item page the size of every Canvas in these tests.
DocumentPage Page(Item item) {
  DocumentPage page;
  page.width = 300;
  page.height = 200;
  page.items.push_back(std::move(item));
  return page;
}

Item TextBox(Box box, std::string text, TextStyle style = {}) {
  Item item;
  item.box = box;
  item.content = TextItem{std::move(text), style, true};
  return item;
}

// The box is compared by the centre of its ink. For x, with box x 50 and width 200: a start case
// needs a centre below 100, a centred case 150 give or take 3 px, and an end case above 200. Every
// case here uses rotation 0.
TEST(PagePainterTest, TextFollowsAlignmentInsideItsBox) {
  const Box box{50, 50, 200, 100};
  struct Case {
    const char* name;
    HAlign h;
    VAlign v;
    bool wrap;
    int rotation;
    // Where the ink must sit inside the box: -1 near the start, 0 centred, 1 near the end.
    int where_x, where_y;
  };
  const Case cases[] = {
      {"left top", HAlign::kLeft, VAlign::kTop, true, 0, -1, -1},
      {"right bottom", HAlign::kRight, VAlign::kBottom, true, 0, 1, 1},
      {"centre centre", HAlign::kCenter, VAlign::kCenter, true, 0, 0, 0},
      {"right, unwrapped", HAlign::kRight, VAlign::kTop, false, 0, 1, -1},
      {"centre, unwrapped", HAlign::kCenter, VAlign::kCenter, false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextStyle style;
    style.halign = c.h;
    style.valign = c.v;
    style.word_wrap = c.wrap;
    style.rotation = c.rotation;
    const Canvas canvas(Page(TextBox(box, "Albarán", style)));
    const Canvas::Ink ink = canvas.AllInk();
    ASSERT_FALSE(ink.empty());
    const double ink_cx = (ink.left + ink.right) / 2.0, ink_cy = (ink.top + ink.bottom) / 2.0;
    // Thresholds at a quarter and three quarters of the box leave room for the text's own width;
    // only a centred case is held to a 3 px tolerance.
    const auto check = [](int where, double ink_centre, double start, double size) {
      if (where < 0) {
        EXPECT_LT(ink_centre, start + size / 4);
      } else if (where == 0) {
        EXPECT_NEAR(ink_centre, start + size / 2, 3);
      } else {
        EXPECT_GT(ink_centre, start + size * 3 / 4);
      }
    };
    check(c.where_x, ink_cx, box.x, box.width);
    check(c.where_y, ink_cy, box.y, box.height);
  }
}

// The flat ink must be more than three times as wide as it is tall. Rotated by 90 the ratio must
// flip, and the rotated height must match the flat width within 3 px, so rotation does not rescale
// the text.
TEST(PagePainterTest, RotatedTextRunsUpOrDownTheBox) {
  TextStyle style;
  style.word_wrap = false;
  const Canvas flat(Page(TextBox({50, 20, 200, 170}, "Número de pedido", style)));
  style.rotation = 90;
  const Canvas up(Page(TextBox({50, 20, 200, 170}, "Número de pedido", style)));
  const Canvas::Ink flat_ink = flat.AllInk(), up_ink = up.AllInk();
  EXPECT_GT(flat_ink.width(), 3 * flat_ink.height());
  EXPECT_GT(up_ink.height(), 3 * up_ink.width());
  EXPECT_NEAR(up_ink.height(), flat_ink.width(), 3);
  // Read bottom to top: the first line of text hugs the box's left edge, and
  // the text starts at the bottom.
  EXPECT_LT(up_ink.left, 50 + 25);
  // 20 + 170 - 10 = 180: the rotated text must reach the last 10 px of the box, where a
  // bottom-to-top run begins.
  EXPECT_GT(up_ink.bottom, 20 + 170 - 10);
}

// A 20 px font in a box only 15 px high, with wrapping off, overflows both ways unless the painter
// clips it.
TEST(PagePainterTest, TextIsClippedToItsBox) {
  TextStyle style;
  style.word_wrap = false;
  style.font.size = 20;
  const Canvas canvas(Page(TextBox({50, 50, 60, 15}, "Una línea mucho más larga que su caja", style)));
  const Canvas::Ink ink = canvas.AllInk();
  ASSERT_FALSE(ink.empty());
  EXPECT_GE(ink.left, 50);
  // Box 50 + 60 = 110: column 110 is one past the box's last column, allowed as slack for edge
  // pixels.
  EXPECT_LE(ink.right, 110);
  EXPECT_GE(ink.top, 50);
  EXPECT_LE(ink.bottom, 65);
}

// typ holds only the left and top bits, so the right and bottom lines stay undrawn even though
// their FrameLine values are defaults.
TEST(PagePainterTest, FrameDrawsOnlyItsSidesInItsColour) {
  Item item;
  item.box = {50, 50, 100, 60};
  item.frame.typ = kFrameLeft | kFrameTop;
  item.frame.left = item.frame.top = FrameLine{Color::Rgb(0, 0, 255), 2, LineStyle::kSolid};
  const Canvas canvas(Page(item));
  // Each sample lies at the middle of a side: x 50 and y 80 (halfway down 50..110) for the left, y
  // 50 and x 100 for the top, x 150 for the right and y 110 for the bottom.
  EXPECT_EQ(canvas.Pixel(50, 80), 0x0000FFu);   // left
  EXPECT_EQ(canvas.Pixel(100, 50), 0x0000FFu);  // top
  EXPECT_EQ(canvas.Pixel(150, 80), kWhite);     // right
  EXPECT_EQ(canvas.Pixel(100, 110), kWhite);    // bottom
}

// A 1 px line centred on y 100.5 covers exactly pixel row 100, so a solid line leaves no white
// pixels in that row. Of the 180 pixels from x 30 to 209, more than 10 white ones mean the pattern
// has gaps.
TEST(PagePainterTest, LineStylesLeaveGapsAndDoubleLinesTwoStrokes) {
  struct Case {
    LineStyle style;
    bool gaps;
  };
  const Case cases[] = {{LineStyle::kSolid, false}, {LineStyle::kDash, true}, {LineStyle::kDot, true},
                        {LineStyle::kDashDot, true}, {LineStyle::kDashDotDot, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.style));
    Item item;
    item.box = {20, 100, 200, 0};
    item.content = LineItem{20, 100.5, 220, 100.5, FrameLine{Color::Rgb(0, 0, 0), 1, c.style}};
    const Canvas canvas(Page(item));
    int white = 0;
    // A bool added to an int counts 1 for each white pixel.
    for (int x = 30; x < 210; ++x) white += canvas.Pixel(x, 100) == kWhite;
    EXPECT_EQ(white > 10, c.gaps) << white;
  }
  // A 2 px double line centred on row 100 must show two strokes, at rows 98 and 102, with white
  // between them at row 100.
  Item item;
  item.box = {20, 100, 200, 0};
  item.content = LineItem{20, 100, 220, 100, FrameLine{Color::Rgb(0, 0, 0), 2, LineStyle::kDouble}};
  const Canvas canvas(Page(item));
  EXPECT_NE(canvas.Pixel(100, 98), kWhite);
  EXPECT_EQ(canvas.Pixel(100, 100), kWhite);
  EXPECT_NE(canvas.Pixel(100, 102), kWhite);
}

// The fill must cover the box interior; the shadow, 4 px wide, must show to the right of and below
// the box, which spans x 50 to 150 and y 50 to 110.
TEST(PagePainterTest, FillShadowAndShapes) {
  Item filled;
  filled.box = {50, 50, 100, 60};
  filled.fill.back = Color::Rgb(0, 255, 0);
  filled.frame.drop_shadow = true;
  filled.frame.shadow_width = 4;
  filled.frame.shadow_color = Color::Rgb(0, 0, 0);
  const Canvas canvas(Page(filled));
  EXPECT_EQ(canvas.Pixel(100, 80), 0x00FF00u);
  EXPECT_EQ(canvas.Pixel(152, 80), 0x000000u);  // shadow on the right
  EXPECT_EQ(canvas.Pixel(100, 112), 0x000000u);  // and below
  // Just below the box's left end the pixel stays white, because the shadow is shifted right by
  // its width and does not start under the box's left edge.
  EXPECT_EQ(canvas.Pixel(52, 112), kWhite);      // offset by its width

  Item ellipse;
  ellipse.box = {50, 50, 100, 100};
  ellipse.fill.back = Color::Rgb(255, 0, 0);
  ellipse.content = ShapeItem{ShapeKind::kEllipse, 0, FrameLine{Color::Rgb(0, 0, 0), 1, LineStyle::kSolid}};
  const Canvas round(Page(ellipse));
  EXPECT_EQ(round.Pixel(100, 100), 0xFF0000u);  // centre
  EXPECT_EQ(round.Pixel(53, 53), kWhite);       // corner outside the ellipse

  // Same box and fill as the ellipse. The triangle must cover a point near the middle of its base
  // and leave the top left of the box white.
  Item triangle = ellipse;
  triangle.content = ShapeItem{ShapeKind::kTriangle, 0, FrameLine{Color::Rgb(0, 0, 0), 1, LineStyle::kSolid}};
  const Canvas tri(Page(triangle));
  EXPECT_EQ(tri.Pixel(100, 140), 0xFF0000u);
  EXPECT_EQ(tri.Pixel(55, 60), kWhite);
}

// The expected corner is 5 px per unit of Curve, capped at half the shorter side: Curve 2 gives 10
// px for every box size, Curve 5 gives 25 px, but in a box 16 px high it is capped at 16 / 2 = 8.
// Frame colour None, so only the fill is measured.
TEST(PagePainterTest, RoundedCornersFollowCurveWhateverTheBoxSize) {
  struct Case {
    Box box;
    double curve;
    int corner;  // px from the box's left where its top edge starts
  };
  const Case cases[] = {
      {{10, 10, 40, 30}, 2, 10},
      {{20, 20, 100, 60}, 2, 10},
      {{5, 5, 280, 180}, 2, 10},
      {{10, 10, 200, 100}, 5, 25},
      {{10, 10, 60, 16}, 5, 8},  // no more than half the shorter side
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.box.width << " x " << c.box.height << ", Curve " << c.curve);
    Item item;
    item.box = c.box;
    item.fill.back = Color::Rgb(255, 0, 0);
    item.content = ShapeItem{ShapeKind::kRoundRectangle, c.curve, FrameLine{Color::None(), 1, LineStyle::kSolid}};
    const Canvas canvas(Page(item));
    // The first pixel of the box's top row that the fill covers whole.
    const int x0 = static_cast<int>(c.box.x), y0 = static_cast<int>(c.box.y);
    // Walks the box's top row from its left edge to the first pixel of pure fill red; partly
    // covered corner pixels are blended and do not match.
    int first = x0;
    while (first < x0 + c.box.width && canvas.Pixel(first, y0) != 0xFF0000u) ++first;
    EXPECT_EQ(first - x0, c.corner);
  }
}

// A 2 x 2 24-bit BMP, bottom-up: red, green / blue, white (top row first).
std::string TinyBmp() {
  // Each header value and pixel byte is spelt out directly, so the decoder is tested against exact
  // bytes rather than against output from another encoder.
  const unsigned char bytes[] = {
      'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,  // file header
      40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 16, 0, 0, 0,
      0x13, 0x0B, 0, 0, 0x13, 0x0B, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
      // bottom row: blue, white; padded to 8 bytes
      0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0,
      // top row: red, green
      0, 0, 0xFF, 0, 0xFF, 0, 0, 0};
  // Built with an explicit length because the bytes contain zeros, which would end a string read
  // as a C string.
  return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// A 2 x 2 PNG made by cairo itself: the left column red and the right column blue, one pixel each.
std::string TinyPng() {
  CairoSurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, 2, 2));
  CairoPtr cr(cairo_create(surface.get()));
  cairo_set_source_rgb(cr.get(), 1, 0, 0);
  cairo_rectangle(cr.get(), 0, 0, 1, 2);
  cairo_fill(cr.get());
  cairo_set_source_rgb(cr.get(), 0, 0, 1);
  cairo_rectangle(cr.get(), 1, 0, 1, 2);
  cairo_fill(cr.get());
  std::string png;
  // A captureless lambda converts to cairo's write function pointer; every chunk is appended to
  // the string passed as the closure, and returning success lets cairo go on writing.
  cairo_surface_write_to_png_stream(
      surface.get(),
      [](void* out, const unsigned char* data, unsigned int length) {
        static_cast<std::string*>(out)->append(reinterpret_cast<const char*>(data), length);
        return CAIRO_STATUS_SUCCESS;
      },
      &png);
  return png;
}

// True when every channel is within a few levels (scaling filters round).
bool Near(uint32_t pixel, uint32_t expected) {
  // Checks the blue, green and red bytes in turn; the top byte is ignored, as in Pixel. A
  // tolerance of 8 levels absorbs the rounding of the scaling filter.
  for (int shift : {0, 8, 16}) {
    const int a = (pixel >> shift) & 0xFF, b = (expected >> shift) & 0xFF;
    if (std::abs(a - b) > 8) return false;
  }
  return true;
}

// Default Item has no fill and no frame, so any ink on these pages comes from the picture alone.
Item PictureBox(Box box, std::string bytes, bool keep_aspect, bool center) {
  Item item;
  item.box = box;
  PictureItem picture;
  // A new shared string for each call: the painter's cache is keyed by this address, so separate
  // items never share a cached decode.
  picture.picture.bytes = std::make_shared<const std::string>(std::move(bytes));
  picture.keep_aspect_ratio = keep_aspect;
  picture.center = center;
  item.content = picture;
  return item;
}

TEST(PagePainterTest, PicturesAreDecodedAndScaledIntoTheirBox) {
  // Stretched over 100 x 100: each source pixel becomes a 50 x 50 block.
  const Canvas bmp(Page(PictureBox({50, 50, 100, 100}, TinyBmp(), false, false)));
  // The four source pixels map to 50 px blocks: (51, 51) and (75, 75) lie in the top left block,
  // (125, 75) in the top right, (75, 125) in the bottom left, and (148, 148) near the far corner
  // of the bottom right.
  EXPECT_PRED2(Near, bmp.Pixel(51, 51), 0xFF0000u);
  EXPECT_PRED2(Near, bmp.Pixel(75, 75), 0xFF0000u);
  EXPECT_PRED2(Near, bmp.Pixel(125, 75), 0x00FF00u);
  EXPECT_PRED2(Near, bmp.Pixel(75, 125), 0x0000FFu);
  EXPECT_PRED2(Near, bmp.Pixel(148, 148), 0xFFFFFFu);

  // Kept square and centred in a wide box: 100 x 100 in the middle of 200 x 100.
  const Canvas png(Page(PictureBox({50, 50, 200, 100}, TinyPng(), true, true)));
  // With the aspect kept, the 100 x 100 picture sits at x 100 to 200 of the box's 50 to 250: red
  // from 100 to 150, blue from 150 to 200, and white at x 60 and x 240.
  EXPECT_EQ(png.Pixel(60, 100), kWhite);
  EXPECT_PRED2(Near, png.Pixel(101, 100), 0xFF0000u);
  EXPECT_PRED2(Near, png.Pixel(125, 100), 0xFF0000u);
  EXPECT_PRED2(Near, png.Pixel(175, 100), 0x0000FFu);
  EXPECT_PRED2(Near, png.Pixel(198, 100), 0x0000FFu);
  EXPECT_EQ(png.Pixel(240, 100), kWhite);
}

// TinyBmp() with the 32-bit little-endian value at `offset` replaced.
std::string PatchedBmp(size_t offset, uint32_t value) {
  // Writes the value's four bytes low byte first; callers pass offsets whose four bytes fall
  // inside TinyBmp's bytes.
  std::string bmp = TinyBmp();
  for (int i = 0; i < 4; ++i) bmp[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  return bmp;
}

// Each entry must fail to decode and leave the whole page white, whether the bytes are truncated,
// of another format or of a BMP variant the decoder turns away.
TEST(PagePainterTest, BytesThatAreNoImageDrawNothing) {
  const std::string not_images[] = {
      "", "GIF89a", "BM", "\x89PNG\r\n\x1a\n garbage", "\xFF\xD8\xFF\xE0 truncated",
      std::string(TinyBmp(), 0, 60),  // pixel rows cut short
      PatchedBmp(18, 100000),         // wider than any picture we accept
      PatchedBmp(22, 0x80000000u),    // the most negative height
      PatchedBmp(10, 0xFFFFFFF0u),    // pixels after the end of the data
      PatchedBmp(14, 7),              // unknown header size
      PatchedBmp(30, 1),              // run-length compressed
  };
  for (const std::string& bytes : not_images) {
    // Traced by size, since the bytes themselves are not printable.
    SCOPED_TRACE(bytes.size());
    EXPECT_TRUE(Canvas(Page(PictureBox({50, 50, 100, 100}, bytes, false, false))).AllInk().empty());
  }
}

// A 9 x 1 1-bit BMP whose header claims three colours, one more than its
// depth can index: the two it can reach are read, the third is not written
// past the palette.
TEST(PagePainterTest, BitmapsClaimingMoreColoursThanTheirDepthDrawTheirPixels) {
  // The existing comment above this test gives the palette order and the pixel bits.
  const unsigned char bytes[] = {
      'B', 'M', 78, 0, 0, 0, 0, 0, 0, 0, 66, 0, 0, 0,  // file header
      40, 0, 0, 0, 9, 0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 4, 0, 0, 0,
      0x13, 0x0B, 0, 0, 0x13, 0x0B, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0,
      0, 0, 0xFF, 0, 0xFF, 0, 0, 0, 0, 0xFF, 0, 0,  // red, blue, green (unreachable)
      0xAA, 0x80, 0, 0};                            // 1 0 1 0 1 0 1 0 1
  // Each source pixel becomes a 20 x 20 block.
  const Canvas canvas(Page(PictureBox({50, 50, 180, 20}, std::string(reinterpret_cast<const char*>(bytes), sizeof bytes),
                                      false, false)));
  // 180 px over 9 source pixels gives 20 px each: x 60 lies in the first pixel (50 to 70, bit 1,
  // blue), x 80 in the second (bit 0, red) and x 220 in the ninth (210 to 230, bit 1, blue).
  EXPECT_PRED2(Near, canvas.Pixel(60, 60), 0x0000FFu);
  EXPECT_PRED2(Near, canvas.Pixel(80, 60), 0xFF0000u);
  EXPECT_PRED2(Near, canvas.Pixel(220, 60), 0x0000FFu);
}

// Each case checks the plain text AppendHtmlText appends and the number of pango attributes it
// adds. Tags it does not know, such as p, stay as text; bare < and & stay as written; and entities
// become their characters, numeric ones included.
TEST(HtmlTextTest, TagsBecomeStylingAndTheRestStaysText) {
  struct Case {
    const char* html;
    const char* text;
    int attributes;
  };
  const Case cases[] = {
      {"<b>Total</b>: 12", "Total: 12", 1},
      {"a<br>b<BR/>c", "a\nb\nc", 0},
      {"<i><u>x</i></u>", "x", 2},
      {"H<sub>2</sub>O m<sup>2</sup>", "H2O m2", 4},
      {"<font color=\"#FF0000\">rojo</font> <font color=clBlue>azul</font>", "rojo azul", 2},
      {"1 &lt; 2 &amp;&amp; 3 &gt; 2 &#8364; &nbsp;", "1 < 2 && 3 > 2 € \xC2\xA0", 0},
      {"<p>sin cerrar <b>negrita", "<p>sin cerrar negrita", 1},
      {"a < b & c", "a < b & c", 0},
      {"<s>tachado</s><strike>x</strike>", "tachadox", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.html);
    std::string text;
    PangoAttrListPtr attributes(pango_attr_list_new());
    AppendHtmlText(c.html, 13, text, attributes.get());
    EXPECT_EQ(text, c.text);
    // pango returns a copied list whose attributes the caller owns, so both the list and each
    // attribute are freed.
    GSList* list = pango_attr_list_get_attributes(attributes.get());
    EXPECT_EQ(static_cast<int>(g_slist_length(list)), c.attributes);
    g_slist_free_full(list, reinterpret_cast<GDestroyNotify>(pango_attribute_destroy));
  }
}

// Each requested name maps to the family fontconfig picks, flagged as substituted when that family
// differs from the request and as metric-compatible when widths match; the cases hold for the
// fonts installed on the test machine.
TEST(FontMapperTest, ReportsWhatFontconfigSubstitutes) {
  struct Case {
    const char* requested;
    const char* family;
    bool substituted;
    bool metric_compatible;
  };
  const Case cases[] = {
      {"Arial", "Liberation Sans", true, true},
      {"ARIAL", "Liberation Sans", true, true},
      {"Times New Roman", "Liberation Serif", true, true},
      {"Courier New", "Liberation Mono", true, true},
      {"Liberation Sans", "Liberation Sans", false, false},
      {"Lucida Console", "Liberation Mono", true, false},
      {"Tahoma", "DejaVu Sans", true, false},
      {"Arial Narrow", "Liberation Sans Narrow", true, true},
      {"Times New Roman Cyr", "Liberation Serif", true, true},
      {"Arial CYR", "Liberation Sans", true, true},
      {"Bookman Old Style", "Liberation Serif", true, false},
  };
  // One FontMapper over all cases, so the substitution list collects every case in order.
  FontMapper fonts;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.requested);
    const FontChoice& choice = fonts.Resolve(c.requested);
    EXPECT_EQ(choice.family, c.family);
    EXPECT_EQ(choice.substituted, c.substituted);
    EXPECT_EQ(choice.metric_compatible, c.metric_compatible);
  }
  // Each substitution appears once, in the order first requested: "ARIAL" adds nothing after
  // "Arial", and "Liberation Sans", which needs no substitution, is absent.
  std::vector<std::string> described;
  for (const FontChoice& choice : fonts.Substitutions()) described.push_back(DescribeSubstitution(choice));
  EXPECT_THAT(described, ElementsAre("Fuente \"Arial\" sustituida por \"Liberation Sans\" (métricas compatibles)",
                                     "Fuente \"Times New Roman\" sustituida por \"Liberation Serif\" (métricas compatibles)",
                                     "Fuente \"Courier New\" sustituida por \"Liberation Mono\" (métricas compatibles)",
                                     "Fuente \"Lucida Console\" sustituida por \"Liberation Mono\"",
                                     "Fuente \"Tahoma\" sustituida por \"DejaVu Sans\"",
                                     "Fuente \"Arial Narrow\" sustituida por \"Liberation Sans Narrow\" (métricas compatibles)",
                                     "Fuente \"Times New Roman Cyr\" sustituida por \"Liberation Serif\" (métricas compatibles)",
                                     "Fuente \"Arial CYR\" sustituida por \"Liberation Sans\" (métricas compatibles)",
                                     "Fuente \"Bookman Old Style\" sustituida por \"Liberation Serif\""));
}

// Custom painters belong to the painter they are given to: two painters in
// one process, one with a painter for a kind and one without.
TEST(PagePainterTest, CheckBoxesDrawTheMarkOfTheirState) {
  // The three sample points are the centre of the 60 x 60 box at (130, 80), a point 9 px below the
  // top edge's middle at (130, 59), and just inside its top left corner at (101, 51). Only pure
  // red counts, so a mark must cover the pixel whole: a tick misses all three, while a cross
  // crosses the centre.
  constexpr uint32_t kRed = 0xFF0000;
  struct Case {
    const char* what;
    bool checked;
    CheckMark check, uncheck;
    bool centre, top_middle, corner;  // inked at the box's centre, top middle, top left corner
  };
  const Case cases[] = {
      {"checked tick", true, CheckMark::kCheck, CheckMark::kNone, false, false, false},
      {"checked cross", true, CheckMark::kCross, CheckMark::kNone, true, false, false},
      {"checked plus", true, CheckMark::kPlus, CheckMark::kNone, true, true, false},
      {"checked line cross", true, CheckMark::kLineCross, CheckMark::kNone, true, false, true},
      {"unchecked and empty", false, CheckMark::kCheck, CheckMark::kNone, false, false, false},
      {"unchecked minus", false, CheckMark::kCheck, CheckMark::kMinus, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Item item;
    item.box = {100, 50, 60, 60};
    CheckBoxItem check_box{c.checked, CheckBoxStyle{}};
    check_box.style.check_mark = c.check;
    check_box.style.uncheck_mark = c.uncheck;
    check_box.style.check_color = Color::Rgb(255, 0, 0);
    item.content = check_box;
    const Canvas canvas(Page(item));
    EXPECT_EQ(canvas.Pixel(130, 80) == kRed, c.centre);
    EXPECT_EQ(canvas.Pixel(130, 59) == kRed, c.top_middle);
    EXPECT_EQ(canvas.Pixel(101, 51) == kRed, c.corner);
    const Canvas::Ink ink = canvas.AllInk();
    // A box that is unchecked and has no uncheck mark must leave the page white; any mark must
    // stay within the box.
    const bool marked = c.checked || c.uncheck != CheckMark::kNone;
    EXPECT_EQ(!ink.empty(), marked);
    if (marked) {  // inside the box
      EXPECT_GE(ink.left, 100);
      EXPECT_LE(ink.right, 160);
      EXPECT_GE(ink.top, 50);
      EXPECT_LE(ink.bottom, 110);
    }
  }
}

// Style 0 puts the start colour on the left, so the left end is almost red and the right end
// almost blue. The corner pixel stays white because the fill follows the ellipse, not the box.
TEST(PagePainterTest, GradientAndGlassFillTheShapesOutline) {
  Item ellipse;
  ellipse.box = {50, 50, 200, 100};
  ellipse.fill.kind = FillKind::kGradient;
  ellipse.fill.gradient_start = Color::Rgb(255, 0, 0);
  ellipse.fill.gradient_end = Color::Rgb(0, 0, 255);
  ellipse.fill.gradient_style = 0;  // start colour on the left
  ellipse.content = ShapeItem{ShapeKind::kEllipse, 0, FrameLine{Color::None(), 1, LineStyle::kSolid}};
  const Canvas gradient(Page(ellipse));
  EXPECT_PRED2(Near, gradient.Pixel(56, 100), 0xF80007u);  // near the left end
  EXPECT_PRED2(Near, gradient.Pixel(244, 100), 0x0700F8u);
  EXPECT_EQ(gradient.Pixel(55, 55), kWhite);  // the box's corner lies outside the ellipse

  // The glass fill keeps the ellipse outline: the lower half takes the glass colour as given,
  // while the upper half is lightened by glass_blend.
  Item glass = ellipse;
  glass.fill.kind = FillKind::kGlass;
  glass.fill.glass_color = Color::Rgb(0, 0, 200);
  glass.fill.glass_blend = 0.5;
  const Canvas glassy(Page(glass));
  EXPECT_PRED2(Near, glassy.Pixel(150, 130), 0x0000C8u);  // lower half: the colour
  EXPECT_PRED2(Near, glassy.Pixel(150, 70), 0x7F7FE3u);   // upper half: lightened by half
  EXPECT_EQ(glassy.Pixel(55, 55), kWhite);
}

// (125, 75) lies in the top right 50 px block, TinyBmp's green pixel.
TEST(PagePainterTest, TransparentPicturesLetTheirTransparentColourThrough) {
  // TinyBmp's top right quarter is green; the box behind it is yellow.
  Item picture = PictureBox({50, 50, 100, 100}, TinyBmp(), false, false);
  picture.fill.back = Color::Rgb(255, 255, 0);
  auto& content = std::get<PictureItem>(picture.content);
  content.transparent_color = Color::Rgb(0, 255, 0);
  const Canvas opaque(Page(picture));  // the colour alone does nothing
  EXPECT_PRED2(Near, opaque.Pixel(125, 75), 0x00FF00u);
  // Only with this flag set does the transparent colour let the yellow fill through; other
  // colours, like the red block at (75, 75), stay.
  content.transparent = true;
  const Canvas clear(Page(picture));
  EXPECT_PRED2(Near, clear.Pixel(125, 75), 0xFFFF00u);
  EXPECT_PRED2(Near, clear.Pixel(75, 75), 0xFF0000u);  // other colours stay
}

TEST(PagePainterTest, UnderlinesRuleEveryLineDownToTheBottomOfTheBox) {
  TextStyle style;
  style.underlines = true;
  Item memo = TextBox({20, 20, 200, 100}, "Una línea", style);
  // The rules are drawn in the bottom frame colour, which is set here even though typ draws no
  // frame side.
  memo.frame.bottom.color = Color::Rgb(0, 0, 255);
  const Canvas canvas(Page(memo));
  // Where a blue rule across the box starts (a rule may tint two rows).
  const auto blue = [&](int x, int y) { return canvas.Pixel(x, y) != kWhite && (canvas.Pixel(x, y) & 0xFF) == 0xFF; };
  // A rule is recorded at its first row that is blue both near the box's right end (x 200) and
  // near its left (x 30), and not blue at x 200 in the row above, so a rule that tints two rows
  // counts once. Blue means a non-white pixel whose blue byte is 255.
  std::vector<int> rules;
  for (int y = 20; y < 120; ++y) {
    if (blue(200, y) && blue(30, y) && !blue(200, y - 1)) rules.push_back(y);
  }
  // At least 5 rules in a 100 px box: the first under the text, within 20 px of the top, then
  // evenly spaced more than 12 px apart, and each gap equal to the first within 1 px.
  ASSERT_GE(rules.size(), 5u);  // one under the text, the rest as ruled paper
  EXPECT_LT(rules.front(), 40);
  const int pitch = rules[1] - rules[0];
  EXPECT_GT(pitch, 12);
  EXPECT_NEAR(rules[2] - rules[1], pitch, 1);
}

// The same two paragraphs drawn with and without paragraph_gap: the first line of each paragraph
// must move right by 30 px, within 1 px.
TEST(PagePainterTest, ParagraphGapIndentsTheFirstLineOfEachParagraph) {
  TextStyle style;
  const Canvas plain(Page(TextBox({20, 20, 260, 100}, "Primera\nSegunda", style)));
  style.paragraph_gap = 30;
  const Canvas indented(Page(TextBox({20, 20, 260, 100}, "Primera\nSegunda", style)));
  // Rows 20 to 35 hold the first line and rows 37 to 53 the second.
  const Canvas::Ink first = plain.InkIn(0, 20, 300, 36), second = plain.InkIn(0, 37, 300, 54);
  EXPECT_NEAR(indented.InkIn(0, 20, 300, 36).left - first.left, 30, 1);
  EXPECT_NEAR(indented.InkIn(0, 37, 300, 54).left - second.left, 30, 1);
}

// With pixel_size 4 the symbol's ink must be square, a whole number of 4 px modules, and inside
// the box horizontally.
TEST(PagePainterTest, DataMatrixDrawsSquareModulesInItsBox) {
  Item item;
  item.name = "Matrix";
  item.box = {50, 50, 120, 120};
  BarcodeItem code;
  code.data = "ALB-000123";
  code.style.type = "bcCodeDataMatrix";
  code.style.two_d = true;
  code.style.pixel_size = 4;
  item.content = code;
  const Canvas canvas(Page(item));
  const Canvas::Ink ink = canvas.AllInk();
  ASSERT_FALSE(ink.empty());
  EXPECT_EQ(ink.width(), ink.height());
  // Black modules read 0 through Pixel. The left column is sampled from the second module down,
  // one pixel inside, and the bottom row one pixel up from its bottom edge.
  EXPECT_EQ(ink.width() % 4, 0);  // whole modules of 4 px
  EXPECT_GE(ink.left, 50);
  EXPECT_LE(ink.right, 170);
  // The finder pattern: a solid left edge and bottom row.
  for (int y = ink.top + 4; y <= ink.bottom; y += 4) EXPECT_EQ(canvas.Pixel(ink.left + 1, y), 0u) << y;
  for (int x = ink.left; x <= ink.right; x += 4) EXPECT_EQ(canvas.Pixel(x + 1, ink.bottom - 1), 0u) << x;
}

// The ink's width depends on Zoom, on the wide bar ratio where the symbology uses one, and on the
// box: ratio 3 widens the 78 px symbol to 99 px, Zoom 2 doubles it to 156 px with no quiet zones,
// and a box narrower than that squeezes the symbol to the box.
TEST(PagePainterTest, BarcodesTakeTheirWidthFromZoomAndWideBarRatio) {
  struct Case {
    const char* bar_type;
    double zoom, ratio;
    double box_width;
    int ink_width;  // px
  };
  const Case cases[] = {
      // 5 pairs of 14 modules, start 4, stop 4: the 78 px box a designer
      // draws for it at Zoom 1, filled without quiet zones.
      {"bcCode_2_5_interleaved", 1, 2, 78, 78},
      {"bcCode_2_5_interleaved", 1, 3, 200, 99},   // zint's own 3:1
      {"bcCode_2_5_interleaved", 2, 2, 200, 156},  // no room for quiet zones at twice the size
      {"bcCode_2_5_interleaved", 2, 2, 78, 78},    // too wide for its box: squeezed into it
      {"bcCode128C", 1, 2, 200, 79},               // one width per module: ratio unused
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.bar_type) + " zoom " + std::to_string(c.zoom) + " ratio " + std::to_string(c.ratio));
    Item item;
    item.box = {10, 10, c.box_width, 60};
    BarcodeItem code;
    // The Code 128C case gets 8 digits, the other cases 10.
    code.data = std::string(c.bar_type) == "bcCode128C" ? "12345678" : "1234567890";
    code.style.type = c.bar_type;
    code.style.zoom = c.zoom;
    code.style.wide_bar_ratio = c.ratio;
    code.style.show_text = false;
    item.content = code;
    const Canvas::Ink ink = Canvas(Page(item)).AllInk();
    EXPECT_EQ(ink.width(), c.ink_width);
    EXPECT_GE(ink.left, 10);
  }
}

// Painting with a pango set-up the test can read the notes of.
std::vector<std::string> NotesOf(const DocumentPage& page) {
  // Same steps as Canvas, but the PangoText stays in reach so its notes can be read once painting
  // is done.
  CairoSurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, 300, 200));
  CairoPtr cr(cairo_create(surface.get()));
  PangoText text;
  PagePainter(PaintOptions{}, text).Paint(cr.get(), page);
  return text.notes();
}

// No notes are expected for scripts the installed fonts cover. A character no font draws gives one
// note naming the object, the character and its code point.
TEST(PagePainterTest, NotesWhatNoInstalledFontOrDecoderCanDraw) {
  // Cyrillic, Greek and CJK have fonts here.
  EXPECT_THAT(NotesOf(Page(TextBox({10, 10, 280, 40}, "Привет, Γειά σου, 你好, 宋体"))), ::testing::IsEmpty());
  Item hieroglyph = TextBox({10, 10, 280, 40}, "Sello \xF0\x93\x80\x80");
  hieroglyph.name = "Memo7";
  EXPECT_THAT(NotesOf(Page(hieroglyph)),
              ElementsAre("el objeto \"Memo7\" tiene un carácter que ninguna fuente instalada dibuja: "
                          "\"\xF0\x93\x80\x80\" (U+13000)"));
  // The format is set to EMF, so the note reports a metafile that cannot be drawn, whatever the
  // bytes hold.
  Item metafile = PictureBox({10, 10, 100, 100}, std::string(64, '\0'), false, false);
  metafile.name = "Logo";
  std::get<PictureItem>(metafile.content).picture.format = ImageFormat::kEmf;
  EXPECT_THAT(NotesOf(Page(metafile)),
              ElementsAre("el objeto \"Logo\" tiene un metarchivo (WMF o EMF), que no se puede dibujar"));
}

// Each picture that cannot be decoded gives exactly one note, naming the object and, where it can,
// the image format and whether the data is damaged or a variant the decoder does not handle.
TEST(PagePainterTest, NotesPicturesItCannotDecode) {
  struct Case {
    const char* what;
    std::string bytes;
    const char* note;
  };
  const Case cases[] = {
      {"truncated PNG", std::string(TinyPng(), 0, 40),
       "el objeto \"Logo\" tiene una imagen PNG dañada o incompleta, que no se puede dibujar"},
      {"garbage PNG", "\x89PNG\r\n\x1a\n garbage",
       "el objeto \"Logo\" tiene una imagen PNG dañada o incompleta, que no se puede dibujar"},
      {"truncated JPEG", "\xFF\xD8\xFF\xE0 truncated",
       "el objeto \"Logo\" tiene una imagen JPEG dañada o incompleta, que no se puede dibujar"},
      {"truncated BMP", std::string(TinyBmp(), 0, 60),
       "el objeto \"Logo\" tiene una imagen BMP dañada o de una variante no admitida, que no se puede dibujar"},
      {"GIF", "GIF89a\x01\x00\x01\x00", "el objeto \"Logo\" tiene una imagen GIF, que no se puede dibujar"},
      {"garbage", "not a picture at all",
       "el objeto \"Logo\" tiene una imagen de formato desconocido, que no se puede dibujar"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Item picture = PictureBox({10, 10, 100, 100}, c.bytes, false, false);
    picture.name = "Logo";
    EXPECT_THAT(NotesOf(Page(picture)), ElementsAre(c.note));
  }
  // A valid PNG decodes and must leave no note.
  EXPECT_THAT(NotesOf(Page(PictureBox({10, 10, 100, 100}, TinyPng(), false, false))), ::testing::IsEmpty());
}

// The painter for a kind is looked up by class name in the options it was given, so a second
// painter built without that entry draws only the fill and frame, and this item has neither.
TEST(PagePainterTest, CustomPaintersComeWithTheOptions) {
  Item item;
  item.name = "Codigo";
  item.box = {10, 10, 40, 20};
  item.content = CustomItem{"TfrxBarCodeView", "123", {}};
  PaintOptions with_painter;
  // A captureless lambda converts to the CustomItemPaint function pointer.
  with_painter.custom_painters["TfrxBarCodeView"] = [](cairo_t* cr, const Item& i, const CustomItem&) {
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_rectangle(cr, i.box.x, i.box.y, i.box.width, i.box.height);
    cairo_fill(cr);
  };
  const Canvas painted(Page(item), with_painter);
  const Canvas plain(Page(item));
  EXPECT_EQ(painted.Pixel(30, 20), 0x000000u);
  EXPECT_EQ(plain.Pixel(30, 20), kWhite);
}

TEST(PangoTextMeasurerTest, MeasuresTextAsThePainterDrawsIt) {
  PangoTextMeasurer measurer;
  TextStyle style;
  // With both gaps zero the measured height is the text alone, so it can be compared with the
  // ink's height.
  style.gap_x = style.gap_y = 0;
  const std::string text = "Tornillo hexagonal galvanizado M8 x 40, caja de 100 unidades";
  const double one_line = measurer.Height("Tornillo", style, 400);
  const double wrapped = measurer.Height(text, style, 120);
  EXPECT_GT(one_line, 10);
  EXPECT_LT(one_line, 20);
  const std::vector<std::string> lines = measurer.Lines(text, style, 120);
  ASSERT_GT(lines.size(), 2u);
  // n lines and n - 1 gaps of line spacing.
  EXPECT_NEAR(wrapped, lines.size() * one_line + (lines.size() - 1) * 0, lines.size() * style.line_spacing + 0.5);
  EXPECT_EQ(lines.front(), "Tornillo hexagonal");
  // Empty text measures zero height; CR LF pairs split lines, and a trailing one adds no empty
  // line.
  EXPECT_EQ(measurer.Height("", style, 120), 0);
  EXPECT_EQ(measurer.Lines("a\r\nb\r\n", style, 120), (std::vector<std::string>{"a", "b"}));

  // The painter's ink stays inside the measured box.
  Item item = TextBox({20, 20, 120, wrapped}, text, style);
  const Canvas canvas(Page(item));
  const Canvas::Ink ink = canvas.AllInk();
  EXPECT_GE(ink.top, 20);
  EXPECT_LE(ink.bottom, 20 + wrapped);
  EXPECT_LE(ink.right, 140);
  // And the measured width of the widest line matches the ink's width.
  TextStyle unwrapped = style;
  unwrapped.word_wrap = false;
  const Canvas single(Page(TextBox({20, 20, 400, 30}, "Tornillo hexagonal", unwrapped)));
  // Measured with wrapping on but over a line that fits, so it must match the unwrapped ink width
  // within 3 px.
  EXPECT_NEAR(measurer.Width("Tornillo hexagonal", style), single.AllInk().width(), 3);
}

}  // namespace
}  // namespace report
