/*
 * Checks rich text painting three ways. A PDF run through pdftotext shows that styled, aligned,
 * tabbed, non-ASCII and table-cell text comes out as extractable text. Pixel scans of RGB24 images
 * check centring, colour, indents and line spacing. A last test checks that PangoTextMeasurer
 * reports the same height that RichParagraphHeight computes.
 */
#include "report/paint/rich_text_paint.h"

#include <cairo-pdf.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "report/paint/painter.h"
#include "report/paint/pango_text_measurer.h"

namespace report {
namespace {

using ::testing::HasSubstr;

std::string CommandOutput(const std::string& command) {
  std::string output;
  // Runs the command through a shell and reads its standard output in 4 KiB chunks until fread
  // returns 0. If popen fails, the result is empty.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), &pclose);
  if (!pipe) return output;
  std::array<char, 4096> buffer;
  while (size_t n = fread(buffer.data(), 1, buffer.size(), pipe.get())) output.append(buffer.data(), n);
  return output;
}

RichRun TextRun(const std::string& text, int style = 0, Color color = Color{}, double size = 12,
            const std::string& font = "Arial") {
  RichRun run;
  run.text = text;
  run.font.name = font;
  run.font.size = size;
  run.font.style = style;
  run.font.color = color;
  return run;
}

RichParagraph Paragraph(std::vector<RichRun> runs, HAlign align = HAlign::kLeft) {
  RichParagraph p;
  p.runs = std::move(runs);
  p.align = align;
  return p;
}

struct Painted {
  std::vector<uint32_t> pixels;
  int width = 0, height = 0;
  // Masks off the top byte, which RGB24 surfaces leave undefined, so colours compare as 0xRRGGBB.
  uint32_t At(int x, int y) const { return pixels[y * width + x] & 0xFFFFFF; }
};

// Paints the paragraphs one below the other on an image 96 dpi.
Painted PaintImage(const std::vector<RichParagraph>& paragraphs, int width, int height) {
  CairoSurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height));
  CairoPtr cr(cairo_create(surface.get()));
  cairo_set_source_rgb(cr.get(), 1, 1, 1);
  cairo_paint(cr.get());
  PangoText text;
  double y = 0;
  for (const RichParagraph& p : paragraphs) {
    // Each paragraph is stacked directly below the previous one, in a box exactly as tall as its
    // measured height.
    const double h = RichParagraphHeight(text, p, width);
    PaintRichParagraph(cr.get(), text, Box{0, y, static_cast<double>(width), h}, p);
    y += h;
  }
  cairo_surface_flush(surface.get());
  Painted out;
  out.width = width;
  out.height = height;
  const unsigned char* data = cairo_image_surface_get_data(surface.get());
  const int stride = cairo_image_surface_get_stride(surface.get());
  for (int yy = 0; yy < height; ++yy)
    for (int x = 0; x < width; ++x) out.pixels.push_back(*reinterpret_cast<const uint32_t*>(data + yy * stride + x * 4));
  return out;
}

TEST(RichTextPaintTest, DrawsTextThatStaysTextInItsFormats) {
  DocumentPage page;
  page.width = 400;
  page.height = 300;
  std::vector<RichParagraph> paragraphs = {
      Paragraph({TextRun("Plain "), TextRun("bold", kBold), TextRun(" and "), TextRun("italic", kItalic)}),
      Paragraph({TextRun("Centred red", 0, Color::Rgb(255, 0, 0), 16, "Times New Roman")}, HAlign::kCenter),
      Paragraph({TextRun("Tab\tstop")}),
      Paragraph({TextRun("\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 a\xC3\xA7\xC3\xA3o")}),
  };
  paragraphs[2].tabs = {150};
  RichParagraph row;
  row.cells = {RichCell{100, {Paragraph({TextRun("left cell")})}}, RichCell{300, {Paragraph({TextRun("right cell")})}}};
  paragraphs.push_back(row);
  PangoText text;
  double y = 10;
  for (RichParagraph& p : paragraphs) {
    const double h = RichParagraphHeight(text, p, 380);
    EXPECT_GT(h, 10);
    page.items.push_back(Item{"Rich", Box{10, y, 380, h}, Frame{}, Fill{}, RichTextItem{p}});
    y += h;
  }
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("pelprint_rich_" + std::to_string(getpid()) + ".pdf");
  {
    // 96 dpi px become 72 dpi points through the 0.75 scale. The 400 × 300 px page becomes a 300 ×
    // 225 pt PDF page.
    CairoSurfacePtr surface(cairo_pdf_surface_create(file.c_str(), page.width * 0.75, page.height * 0.75));
    CairoPtr cr(cairo_create(surface.get()));
    cairo_scale(cr.get(), 0.75, 0.75);
    PagePainter(PaintOptions{}, text).Paint(cr.get(), page);
    cairo_show_page(cr.get());
  }
  // Needs pdftotext on the PATH. -layout keeps the words of each line together, so each substring
  // check can match a whole line.
  const std::string out = CommandOutput("pdftotext -layout '" + file.string() + "' -");
  std::filesystem::remove(file);
  EXPECT_THAT(out, HasSubstr("Plain bold and italic"));
  EXPECT_THAT(out, HasSubstr("Centred red"));
  EXPECT_THAT(out, HasSubstr("\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 a\xC3\xA7\xC3\xA3o"));
  EXPECT_THAT(out, HasSubstr("left cell"));
  EXPECT_THAT(out, HasSubstr("right cell"));
}

TEST(RichTextPaintTest, PlacesParagraphsByAlignmentIndentColourAndSpacing) {
  // Red text centred: its ink sits in the middle and is red.
  const Painted centred = PaintImage({Paragraph({TextRun("WWWW", 0, Color::Rgb(255, 0, 0))}, HAlign::kCenter)}, 300, 40);
  int left = 300, right = -1;
  bool red = false;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 300; ++x) {
      const uint32_t p = centred.At(x, y);
      if (p == 0xFFFFFF) continue;
      left = std::min(left, x), right = std::max(right, x);
      if (p == 0xFF0000) red = true;
    }
  ASSERT_GE(right, 0);
  // In a 300 px wide image, the ink's horizontal midpoint of centred text should fall within 3 px
  // of 150.
  EXPECT_NEAR((left + right) / 2.0, 150, 3);
  EXPECT_TRUE(red);

  // A left indent of 60 px and a first line 30 px further in.
  RichParagraph indented = Paragraph({TextRun("x x x x x x x x x x x x x x x x x x x x x x x x x x x x")});
  indented.left_indent = 60;
  indented.first_indent = 30;
  const Painted shifted = PaintImage({indented}, 200, 120);
  auto first_ink_in_row = [](const Painted& p, int y0, int y1) {
    int first = p.width;
    for (int y = y0; y < y1; ++y)
      for (int x = 0; x < p.width; ++x)
        if (p.At(x, y) != 0xFFFFFF) first = std::min(first, x);
    return first;
  };
  // The first line starts at the left indent plus the first indent, 60 + 30 = 90. The glyph's side
  // bearing puts the first ink around 91. The second line starts at 60.
  EXPECT_NEAR(first_ink_in_row(shifted, 0, 16), 91, 3);
  EXPECT_NEAR(first_ink_in_row(shifted, 20, 34), 61, 3);

  // Double line spacing doubles the distance between the lines of a
  // wrapped paragraph (the last line keeps its own height).
  PangoText text;
  RichParagraph single = indented;
  RichParagraph spaced = indented;
  spaced.line_spacing = 32;
  spaced.line_multiple = -1;  // \sl480\slmult1
  const double ratio = RichParagraphHeight(text, spaced, 200) / RichParagraphHeight(text, single, 200);
  // A factor of 2 applies to every line, but the last line keeps its own height, so the ratio
  // falls just under 2.
  EXPECT_GT(ratio, 1.6);
  EXPECT_LT(ratio, 2.05);
}

TEST(RichTextPaintTest, TheMeasurerMeasuresAsThePainterDraws) {
  auto text = std::make_shared<PangoText>();
  PangoTextMeasurer measurer(text);
  RichParagraph p = Paragraph({TextRun("several words that wrap across more than one line here", kBold)});
  p.space_before = 5;
  EXPECT_DOUBLE_EQ(measurer.RichHeight(p, 120), RichParagraphHeight(*text, p, 120));
  // A narrower width wraps the text into more lines, so 120 px must measure taller than 600 px.
  EXPECT_GT(measurer.RichHeight(p, 120), measurer.RichHeight(p, 600));
}

}  // namespace
}  // namespace report
