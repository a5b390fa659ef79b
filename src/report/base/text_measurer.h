#pragma once

#include <string>
#include <vector>

#include "report/base/rich_text.h"
#include "report/base/style.h"

namespace report {

// Measures text for the layout, which never calls cairo or pango itself.
// Widths and heights are px at 96 dpi. Implementations may cache metrics.
class TextMeasurer {
 public:
  virtual ~TextMeasurer() = default;
  // The height of `text` laid out with `style` in a column `width` px wide
  // (wrapped when style.word_wrap), line spacing included, gaps excluded.
  virtual double Height(const std::string& text, const TextStyle& style, double width) = 0;
  // The width of the widest line of `text`, unwrapped, gaps excluded.
  virtual double Width(const std::string& text, const TextStyle& style) = 0;
  // `text` broken into the lines it takes in a column `width` px wide; used
  // to split a memo across pages. Joining them with "\n" gives the text back
  // (but for the spaces where words wrapped).
  virtual std::vector<std::string> Lines(const std::string& text, const TextStyle& style,
                                         double width) = 0;
  // The height of a rich text paragraph (or table row) laid out in a column
  // `width` px wide, its spacing before and after included. By default its
  // plain text measured in its first run's font; the painter's measurer
  // lays it out as it is drawn.
  virtual double RichHeight(const RichParagraph& paragraph, double width);
};

}  // namespace report
