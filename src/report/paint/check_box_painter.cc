/*
 * Draws the mark of a check box's current state with cairo, as strokes inside its object box. The
 * checked or unchecked mark is taken from the style, and a square is fitted and centred in the
 * box. The mark's path is stroked in the check colour, clipped to the box.
 */
#include "report/paint/check_box_painter.h"

#include <algorithm>

#include "report/paint/painter.h"

namespace report {

void PaintCheckBox(cairo_t* cr, const Box& box, const CheckBoxItem& check_box) {
  const CheckMark mark = check_box.checked ? check_box.style.check_mark : check_box.style.uncheck_mark;
  const double side = std::min(box.width, box.height);
  // Nothing is drawn for a kNone mark, a box with no area or an invisible check colour; side is
  // the shorter edge, so a 30×18 box gives 18.
  if (mark == CheckMark::kNone || side <= 0 || check_box.style.check_color.none) return;
  // The mark's square, a sixth of the side inside the box's; coordinates
  // below are fractions of it.
  const double inset = side / 6, s = side - 2 * inset;
  // Example: side 18 gives inset 3 and s 12; a 30×18 box at (0,0) puts the mark square at x = 6 +
  // 3 = 9, y = 0 + 3 = 3.
  const double x = box.x + (box.width - side) / 2 + inset, y = box.y + (box.height - side) / 2 + inset;
  // Starts a new subpath when first is true, so both strokes of a cross share the single
  // cairo_stroke below.
  const auto at = [&](double fx, double fy, bool first) {
    (first ? cairo_move_to : cairo_line_to)(cr, x + fx * s, y + fy * s);
  };
  // Save and restore keep the clip, colour, caps and width from reaching the caller's context.
  cairo_save(cr);
  cairo_rectangle(cr, box.x, box.y, box.width, box.height);
  cairo_clip(cr);
  SetSourceColor(cr, check_box.style.check_color);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_width(cr, std::max(1.0, s / 7));
  switch (mark) {
    case CheckMark::kNone:
      break;
    case CheckMark::kCheck:
      at(0.05, 0.55, true), at(0.38, 0.88, false), at(0.95, 0.12, false);
      break;
    case CheckMark::kCross:
      at(0, 0, true), at(1, 1, false), at(0, 1, true), at(1, 0, false);
      break;
    case CheckMark::kLineCross:
      // Thin lines from corner to corner of the whole box.
      cairo_set_line_width(cr, std::max(1.0, s / 16));
      cairo_move_to(cr, box.x, box.y), cairo_line_to(cr, box.Right(), box.Bottom());
      cairo_move_to(cr, box.x, box.Bottom()), cairo_line_to(cr, box.Right(), box.y);
      break;
    case CheckMark::kPlus:
      at(0.5, 0, true), at(0.5, 1, false), at(0, 0.5, true), at(1, 0.5, false);
      break;
    case CheckMark::kMinus:
      at(0, 0.5, true), at(1, 0.5, false);
      break;
  }
  cairo_stroke(cr);
  cairo_restore(cr);
}

}  // namespace report
