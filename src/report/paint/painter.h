#pragma once

// The one page painter every output shares: draws a laid-out page's items
// (frames, fills, text, lines, shapes, pictures) on a cairo context whose
// user space is the page in pixels at 96 dpi. The PDF exporter scales its
// context by 0.75 (points), the JPEG exporter paints 1:1.

#include <cairo.h>

#include <map>
#include <memory>
#include <string>

#include "report/document/document.h"
#include "report/paint/pango_handles.h"
#include "report/paint/pango_text.h"

namespace report {

// Object kinds painted by later stages (barcodes, check boxes, gradients,
// rich text...) plug in here by their class name ("TfrxBarCodeView"). The
// function draws the item's content inside item.box; the painter has drawn
// the fill before and draws the frame after. Kinds with no painter show
// only their frame and fill.
using CustomItemPaint = void (*)(cairo_t* cr, const Item& item, const CustomItem& content);

struct PaintOptions {
  bool background = false;  // paint the page's background picture
  std::map<std::string, CustomItemPaint> custom_painters;  // by class name
};

class PagePainter {
 public:
  // `text` is the pango set-up the layout measured with; it must outlive
  // the painter.
  PagePainter(PaintOptions options, PangoText& text);

  // Paints `page` on `cr` (white paper first). Leaves cr's state as found.
  // cairo errors are sticky: the caller checks the surface's status.
  void Paint(cairo_t* cr, const DocumentPage& page);

 private:
  void PaintItem(cairo_t* cr, const Item& item);
  void PaintText(cairo_t* cr, const Item& item, const TextItem& text);
  void PaintUnderlines(cairo_t* cr, PangoLayout* layout, const TextStyle& style, const TextArea& area, double top,
                       const FrameLine& pen);
  void NoteMissingGlyphs(const std::string& object, PangoLayout* layout);
  void PaintPicture(cairo_t* cr, const Box& box, const PictureItem& picture, const std::string& name);
  // The picture decoded, with pixels of `clear` made transparent unless it
  // is none.
  CairoSurfacePtr DecodedPicture(const Picture& picture, const Color& clear);

  PaintOptions options_;
  PangoText& text_;
  // Decoded pictures by the address of their shared bytes, which the entry
  // keeps alive: the same logo on every page is decoded once and, in a PDF,
  // embedded once: cairo shares an image between pages by its surface. A
  // page that shows a picture twice gets a second surface over the same
  // pixels, since cairo 1.16 would otherwise list the image twice under one
  // key in the page's resources (an invalid dictionary).
  struct CachedPicture {
    std::shared_ptr<const std::string> bytes;
    CairoSurfacePtr surface;  // null: not decodable
    long last_page = -1;      // the page it was last painted on
  };
  using PictureKey = std::pair<const std::string*, long>;  // bytes, clear colour or -1
  std::map<PictureKey, CachedPicture> pictures_;
  long page_serial_ = 0;
};

// Line patterns and widths shared with later painters.
void SetPen(cairo_t* cr, const FrameLine& pen);
void SetSourceColor(cairo_t* cr, const Color& color);

}  // namespace report
