#pragma once

// Check boxes: the mark of the checked or unchecked state, drawn in a
// square centred in the object's box (whose frame and fill the page painter
// draws).

#include <cairo.h>

#include "report/document/document.h"

namespace report {

void PaintCheckBox(cairo_t* cr, const Box& box, const CheckBoxItem& check_box);

}  // namespace report
