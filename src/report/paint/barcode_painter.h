#pragma once

// Barcodes and 2D codes through zint. The bars come from zint's vector
// output and are drawn as filled rectangles: vectors in a PDF (sharp at any
// zoom), whole device pixels on an image surface. Quiet zones are kept.

#include <cairo.h>

#include <stdexcept>
#include <string>

#include "report/document/document.h"
#include "report/paint/pango_text.h"

namespace report {

// A barcode that cannot be drawn as the template asks: data its symbology
// cannot encode (letters in an EAN-13, a wrong length) or a BarType with no
// symbology here. The message names the object and the value.
class BarcodeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Paints `barcode` inside item.box, rotated and aligned as its style says.
// Empty data draws nothing. Throws BarcodeError.
void PaintBarcode(cairo_t* cr, const Item& item, const BarcodeItem& barcode, PangoText& text);

// The human-readable text of `data` encoded as `style` says (an EAN-13 with
// its check digit), or throws BarcodeError naming `object`. For checking
// data before a run and for tests.
std::string BarcodeText(const std::string& object, const std::string& data, const BarcodeStyle& style);

}  // namespace report
