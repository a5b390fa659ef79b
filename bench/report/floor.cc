/*
 * Draws the delivery note straight to a PDF with cairo and pango. LinesPerPage first splits the
 * lines into per-page counts from fixed band heights. DrawDeliveryNote then walks those counts
 * through a single PageWriter, which owns the PDF surface, its drawing context and three fonts. On
 * each page it draws the title band (first page only), the column header, the rows, the total
 * (last page only) and the page number, then calls EndPage. Finish must come last so the file is
 * written out and any cairo error is thrown.
 */
#include "floor.h"

#include <cairo-pdf.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

namespace report_bench {
namespace {

// Wraps a C release function as a unique_ptr deleter, so each handle type below is freed with its
// own function when it goes out of scope.
template <auto Free>
struct Deleter {
  template <typename T>
  void operator()(T* p) const {
    if (p != nullptr) Free(p);
  }
};
using CairoPtr = std::unique_ptr<cairo_t, Deleter<&cairo_destroy>>;
using CairoSurfacePtr = std::unique_ptr<cairo_surface_t, Deleter<&cairo_surface_destroy>>;
using PangoLayoutPtr = std::unique_ptr<PangoLayout, Deleter<&g_object_unref>>;
using PangoFontDescriptionPtr =
    std::unique_ptr<PangoFontDescription, Deleter<&pango_font_description_free>>;

// The template's geometry, in px at 96 dpi.
constexpr double kPageWidth = 793.7, kPageHeight = 1122.5, kMargin = 37.8;
constexpr double kRowHeight = 22.7, kCellHeight = 18.9, kPageHeaderHeight = 56.7,
                 kPageFooterHeight = 26.5;
constexpr double kTitleHeight = 120, kSummaryHeight = 37.8;
// Here 37.8 + 56.7 = 94.5: where rows begin on a page without the title band.
constexpr double kBodyTop = kMargin + kPageHeaderHeight;
// Here 1122.5 − 37.8 − 26.5 = 1058.2: no row may end below this.
constexpr double kBodyBottom = kPageHeight - kMargin - kPageFooterHeight;
// Offsets from the left margin; each left plus its width gives the next left, and the last column
// ends at 718.1, the width between the margins (793.7 − 2 × 37.8).
constexpr double kColumnLeft[6] = {0, 94.5, 378, 453.5, 548, 604.7};
constexpr double kColumnWidth[6] = {94.5, 283.5, 75.5, 94.5, 56.7, 113.4};
constexpr double kHeadingGrey = 228 / 255.0;  // Fill.BackColor 15000804

// How many lines each page holds: the title band on the first page, then
// as many lines as fit, the summary after the last line or on a page of
// its own when it does not fit.
std::vector<int> LinesPerPage(size_t lines) {
  std::vector<int> pages;
  double y = kBodyTop + kTitleHeight;
  int on_page = 0;
  for (size_t i = 0; i < lines; ++i) {
    // The first page starts at 214.5, so 37 rows fit there, ending at 1054.4; a 38th would end at
    // 1077.1. Later pages start at 94.5 and hold 42.
    if (y + kRowHeight > kBodyBottom) {
      pages.push_back(on_page);
      y = kBodyTop, on_page = 0;
    }
    y += kRowHeight, ++on_page;
  }
  // The last page is always pushed, so zero lines still give one page.
  pages.push_back(on_page);
  // For example, 37 lines leave y at 1054.4, and the 37.8 summary does not fit, so the result is
  // {37, 0}.
  if (y + kSummaryHeight > kBodyBottom) pages.push_back(0);
  return pages;
}

// "%2.2n" in Spanish: "1.234,50".
std::string Amount(double value) {
  // 1234.5 prints as "1234.50" with the point at 4; the digit at i = 1 has three digits before the
  // point, so a dot goes before it, giving "1.234,50".
  char digits[32];
  std::snprintf(digits, sizeof digits, "%.2f",
                std::round(value * 100) / 100);  // halves away from zero
  const std::string plain = digits;
  const size_t point = plain.find('.');
  const size_t sign = plain[0] == '-' ? 1 : 0;
  std::string text = plain.substr(0, sign);
  for (size_t i = sign; i < point; ++i) {
    // The i > sign test keeps a dot from landing before the first digit, e.g. "-123456.00" becomes
    // "-123.456,00".
    if (i > sign && (point - i) % 3 == 0) text += '.';
    text += plain[i];
  }
  return text + ',' + plain.substr(point + 1);
}

enum class Align { kLeft, kRight, kCenter };

class PageWriter {
 public:
  // 0.75 converts px at 96 dpi to 72-point PDF units (A4, 595.3 × 841.9); the cairo_scale below
  // lets all drawing use px. surface_ is declared before cr_, which is created from it, so the
  // context is also destroyed first.
  explicit PageWriter(const std::string& file)
      : surface_(cairo_pdf_surface_create(file.c_str(), kPageWidth * 0.75, kPageHeight * 0.75)),
        cr_(cairo_create(surface_.get())),
        regular_(pango_font_description_from_string("Liberation Sans 10")),
        bold_(pango_font_description_from_string("Liberation Sans Bold 10")),
        title_(pango_font_description_from_string("Liberation Sans Bold 12")) {
    // A fixed creation date keeps that field the same from run to run.
    cairo_pdf_surface_set_metadata(surface_.get(), CAIRO_PDF_METADATA_CREATE_DATE,
                                   "2024-01-31T10:20:30+01:00");
    cairo_scale(cr_.get(), 0.75, 0.75);
    cairo_set_line_width(cr_.get(), 1);
  }

  const PangoFontDescription* regular() const { return regular_.get(); }
  const PangoFontDescription* bold() const { return bold_.get(); }
  const PangoFontDescription* title() const { return title_.get(); }

  // Text in the cell (x, y, width), 2 px in from its left and right edges.
  // Left-aligned text does not wrap: it runs past the cell.
  void Text(const PangoFontDescription* font, double x, double y, double width,
            const std::string& text, Align align = Align::kLeft) {
    // A fresh layout on each call, released when the call returns.
    PangoLayoutPtr layout(pango_cairo_create_layout(cr_.get()));
    pango_layout_set_font_description(layout.get(), font);
    pango_layout_set_text(layout.get(), text.data(), static_cast<int>(text.size()));
    if (align != Align::kLeft) {
      // Subtracting 4 leaves the 2 px inset on both sides; with no width set, left-aligned text is
      // laid out on unbounded lines and so never wraps.
      pango_layout_set_width(layout.get(), static_cast<int>((width - 4) * PANGO_SCALE));
      pango_layout_set_alignment(layout.get(),
                                 align == Align::kRight ? PANGO_ALIGN_RIGHT : PANGO_ALIGN_CENTER);
    }
    cairo_set_source_rgb(cr_.get(), 0, 0, 0);
    cairo_move_to(cr_.get(), x + 2, y + 1);
    pango_cairo_show_layout(cr_.get(), layout.get());
  }

  // Left-aligned text cut at the cell's edges, as the template's
  // description (WordWrap="False") is.
  void ClippedText(const PangoFontDescription* font, double x, double y, double width,
                   double height, const std::string& text) {
    // save/restore keeps the clip from reaching later drawing.
    cairo_save(cr_.get());
    cairo_rectangle(cr_.get(), x, y, width, height);
    cairo_clip(cr_.get());
    Text(font, x, y, width, text);
    cairo_restore(cr_.get());
  }

  // A framed box, filled with `grey` unless it is negative.
  void Box(double x, double y, double width, double height, double grey = -1) {
    cairo_rectangle(cr_.get(), x, y, width, height);
    if (grey >= 0) {
      cairo_set_source_rgb(cr_.get(), grey, grey, grey);
      // fill_preserve keeps the path, so the stroke frames the same rectangle.
      cairo_fill_preserve(cr_.get());
    }
    cairo_set_source_rgb(cr_.get(), 0, 0, 0);
    cairo_stroke(cr_.get());
  }

  void EndPage() {
    cairo_show_page(cr_.get());
    // Turns a failed cairo status into an exception after each page.
    Check();
  }

  void Finish() {
    // The context goes first; finishing the surface writes the file, and a write failure shows
    // only in the surface's status.
    cr_.reset();
    cairo_surface_finish(surface_.get());
    if (cairo_surface_status(surface_.get()) != CAIRO_STATUS_SUCCESS) {
      throw std::runtime_error(std::string("cairo: ") +
                               cairo_status_to_string(cairo_surface_status(surface_.get())));
    }
  }

 private:
  void Check() {
    if (cairo_status(cr_.get()) != CAIRO_STATUS_SUCCESS) {
      throw std::runtime_error(std::string("cairo: ") +
                               cairo_status_to_string(cairo_status(cr_.get())));
    }
  }

  CairoSurfacePtr surface_;
  CairoPtr cr_;
  PangoFontDescriptionPtr regular_, bold_, title_;
};

}  // namespace

int DrawDeliveryNote(const DeliveryNote& note, const std::string& pdf_file) {
  const DeliveryHeader& h = note.header;
  // These counts add up to note.lines.size(), which keeps next inside the lines below.
  const std::vector<int> lines_per_page = LinesPerPage(note.lines.size());
  const int pages = static_cast<int>(lines_per_page.size());
  const std::string heading = "Albarán de entrega nº " + std::to_string(h.number);
  const char* titles[6] = {"Código", "Descripción", "Cantidad", "Precio", "Dto.", "Importe"};
  char date[16];
  // Day/month/year order.
  std::snprintf(date, sizeof date, "%02d/%02d/%04d", h.day, h.month, h.year);
  double total = 0;
  for (const DeliveryLine& l : note.lines) total += l.amount;

  PageWriter out(pdf_file);
  size_t next = 0;
  for (int page = 1; page <= pages; ++page) {
    double y = kMargin;
    if (page == 1) {  // the title band comes before the first page header
      out.Box(kMargin, y + 8, 360, 100);
      out.Text(out.regular(), kMargin, y + 8, 360,
               h.customer + "\n" + h.address + "\n" + h.town + "\nNIF: " + h.tax_id);
      out.Text(out.regular(), kMargin + 400, y + 8, 318, std::string("Fecha: ") + date);
      out.Text(out.regular(), kMargin + 400, y + 34, 318, "Su pedido: " + h.order);
      y += kTitleHeight;
    }
    out.Text(out.title(), kMargin, y, 500, heading);
    for (int c = 0; c < 6; ++c) {
      const double x = kMargin + kColumnLeft[c];
      // A grey 22 px header cell under the heading text; columns 2 to 5 hold numbers and are
      // right-aligned.
      out.Box(x, y + 34, kColumnWidth[c], 22, kHeadingGrey);
      out.Text(out.bold(), x, y + 34, kColumnWidth[c], titles[c],
               c >= 2 ? Align::kRight : Align::kLeft);
    }
    // Rows now start at 214.5 on the first page and 94.5 on the others, matching LinesPerPage.
    y += kPageHeaderHeight;
    for (int r = 0; r < lines_per_page[page - 1]; ++r, ++next) {
      const DeliveryLine& l = note.lines[next];
      const std::string cells[6] = {l.code,          l.description,      Amount(l.quantity),
                                    Amount(l.price), Amount(l.discount), Amount(l.amount)};
      for (int c = 0; c < 6; ++c) {
        const double x = kMargin + kColumnLeft[c];
        if (c == 1) {
          // Only the description is cut to its 18.9 px cell.
          out.ClippedText(out.regular(), x, y, kColumnWidth[c], kCellHeight, cells[c]);
        } else {
          out.Text(out.regular(), x, y, kColumnWidth[c], cells[c],
                   c >= 2 ? Align::kRight : Align::kLeft);
        }
      }
      y += kRowHeight;
    }
    // The total goes on the last page, even when that page holds no rows.
    if (page == pages) {
      // 453.5 is the price column's left edge; the box is 264.6 wide, so it ends at 718.1, the
      // table's right edge.
      out.Box(kMargin + 453.5, y + 8, 264.6, 22);
      out.Text(out.bold(), kMargin + 453.5, y + 8, 264.6, "Total: " + Amount(total), Align::kRight);
    }
    // Sits 4 px below the body and is centred across the full 718.1 width.
    out.Text(out.regular(), kMargin, kBodyBottom + 4, 718.1,
             "Página " + std::to_string(page) + " de " + std::to_string(pages), Align::kCenter);
    out.EndPage();
  }
  out.Finish();
  return pages;
}

}  // namespace report_bench
