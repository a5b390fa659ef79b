/*
 * Gives the default plain text and height of rich paragraphs. PlainText flattens runs and table
 * cells into one string, and RichHeight measures that string with the virtual Height, recursing
 * into cells for table rows.
 */
#include "report/base/rich_text.h"

#include <algorithm>

#include "report/base/text_measurer.h"

namespace report {

std::string PlainText(const RichParagraph& paragraph) {
  std::string text;
  for (const RichRun& run : paragraph.runs) text += run.text;
  // Cells are joined by tabs and a cell's paragraphs by line feeds, with nested rows flattened
  // recursively.
  for (size_t i = 0; i < paragraph.cells.size(); ++i) {
    if (i > 0) text += '\t';
    for (size_t p = 0; p < paragraph.cells[i].paragraphs.size(); ++p) {
      if (p > 0) text += '\n';
      text += PlainText(paragraph.cells[i].paragraphs[p]);
    }
  }
  return text;
}

double TextMeasurer::RichHeight(const RichParagraph& paragraph, double width) {
  double height = 0;
  if (!paragraph.cells.empty()) {
    double left = 0;
    // Cells lie side by side, so each one gets the width from the previous cell's right edge to
    // its own, at least 1 px. For example, right edges of 100 and 250 give widths of 100 and 150.
    // The row is as tall as its tallest cell.
    for (const RichCell& cell : paragraph.cells) {
      double cell_height = 0;
      for (const RichParagraph& p : cell.paragraphs) {
        cell_height += RichHeight(p, std::max(1.0, cell.right - left));
      }
      height = std::max(height, cell_height);
      left = cell.right;
    }
  } else {
    TextStyle style;
    if (!paragraph.runs.empty()) style.font = paragraph.runs.front().font;
    // Zero spacing, since a default TextStyle would add 2 px between lines.
    style.line_spacing = 0;
    const double column = std::max(1.0, width - paragraph.left_indent - paragraph.right_indent);
    std::string text = PlainText(paragraph);
    // An empty paragraph is measured as one space, so it still takes a line's height.
    height = Height(text.empty() ? " " : text, style, column);
  }
  return height + paragraph.space_before + paragraph.space_after;
}

}  // namespace report
