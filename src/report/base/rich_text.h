#pragma once

// Rich text as the layout reads it from RTF and the painter draws it:
// paragraphs of formatted runs, and table rows whose cells hold paragraphs.
// Lengths are px at 96 dpi, font sizes points.

#include <string>
#include <vector>

#include "report/base/style.h"

namespace report {

// A stretch of text in one format. `text` is UTF-8; "\t" moves to the
// next tab stop, "\n" breaks the line inside the paragraph.
struct RichRun {
  std::string text;
  Font font;  // name, size, style bits, colour
  bool operator==(const RichRun&) const = default;
};

struct RichCell;

struct RichParagraph {
  std::vector<RichRun> runs;
  HAlign align = HAlign::kLeft;
  double left_indent = 0, right_indent = 0;
  double first_indent = 0;  // of the first line, relative to left_indent; may be negative
  double space_before = 0, space_after = 0;
  // Line spacing: 0 the font's own; > 0 at least this many px from one
  // baseline to the next; < 0 exactly -line_spacing px.
  double line_spacing = 0;
  double line_multiple = 1;  // a multiple of the font's spacing (\slmult1)
  std::vector<double> tabs;  // tab stops from the paragraph's left edge
  // A table row: the paragraph's own runs are empty and each cell holds
  // its paragraphs; a cell ends at `right` px from the row's left edge.
  std::vector<RichCell> cells;
  bool operator==(const RichParagraph&) const = default;
};

struct RichCell {
  double right = 0;
  std::vector<RichParagraph> paragraphs;
  bool operator==(const RichCell&) const = default;
};

// The plain text of a paragraph (a table row's cells separated by tabs).
std::string PlainText(const RichParagraph& paragraph);

}  // namespace report
