#pragma once

// Rich text paragraphs through pango: laid out the same way for measuring
// (during layout) and for painting, with the pango set-up memos use.

#include <cairo.h>

#include "report/base/rich_text.h"
#include "report/document/document.h"
#include "report/paint/pango_text.h"

namespace report {

// The height of `paragraph` (or table row) laid out `width` px wide, its
// spacing before and after included.
double RichParagraphHeight(PangoText& text, const RichParagraph& paragraph, double width);

// Paints `paragraph` at the top of `box`, clipped to it.
void PaintRichParagraph(cairo_t* cr, PangoText& text, const Box& box, const RichParagraph& paragraph);

}  // namespace report
