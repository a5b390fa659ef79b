#pragma once

// Text layout through pango, shared by the text measurer (during layout)
// and the painter (during export), so that a memo's text is measured
// exactly as it is drawn: one font map, one context with fixed font
// options (no hinting, unrounded glyph positions), independent of the
// surface it is later drawn on. Units are pixels at 96 dpi.
//
// Not thread-safe: the engine renders one report at a time.

#include <pango/pangocairo.h>

#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "report/paint/fonts.h"
#include "report/base/style.h"
#include "report/paint/pango_handles.h"

namespace report {

// The area a memo's text occupies inside its box, in the text's own
// orientation (for a rotation of 90 or 270 degrees, width and height are
// swapped with respect to the box).
struct TextArea {
  double width = 0;
  double height = 0;
};

TextArea TextAreaOf(double box_width, double box_height, const TextStyle& style);

// Every text reaches pango through here: text that is not valid UTF-8 (a
// byte of another code page in a memo's data, half of a UTF-16 pair) has
// each offending byte replaced by U+FFFD, since one invalid byte would make
// the PDF surface refuse the whole document.
std::string ValidUtf8(std::string_view text);

// The font size in pixels for a size in points.
inline double FontPixels(double points) { return points * 96.0 / 72.0; }

class PangoText {
 public:
  PangoText();
  PangoText(const PangoText&) = delete;
  PangoText& operator=(const PangoText&) = delete;

  // `text` laid out as a memo with `style` lays it out in a text area
  // `area_width` px wide: wrapped there when the style wraps, aligned and
  // justified there. Text that is not valid UTF-8 is repaired; one final
  // line break is dropped (a memo's lines end with one).
  PangoLayoutPtr Layout(std::string_view text, const TextStyle& style, double area_width);

  // The laid-out text's size in px: the widest line, and the lines with
  // their spacing. Empty text measures 0 x 0.
  struct Extents {
    double width = 0;
    double height = 0;
  };
  static Extents Measure(PangoLayout* layout);

  FontMapper& fonts() { return fonts_; }

  // What a page could not show as its template asks (a metafile picture,
  // characters no installed font draws), one line naming the object, in the
  // order met. Each distinct line is kept once and written to standard
  // error when first met ("aviso: " + line), and to the log SetLog names,
  // so that no run prints such a gap silently.
  void Note(const std::string& line);
  const std::vector<std::string>& notes() const { return notes_; }
  // Where notes go besides standard error (the run log); none: only there.
  void SetLog(std::function<void(const std::string&)> log) { log_ = std::move(log); }

 private:
  PangoFontMapPtr font_map_;
  PangoContextPtr context_;
  FontMapper fonts_;
  std::vector<std::string> notes_;
  std::set<std::string> noted_;
  std::function<void(const std::string&)> log_;
};

}  // namespace report
