#pragma once

#include <string>
#include <vector>

#include "report/base/text_measurer.h"

namespace report {

// A measurer for exact layout arithmetic: every character is `char_width`
// px wide and every line `line_height` px high plus style.line_spacing
// between lines; words wrap at blanks (a word wider than the column is cut).
// HTML tags are not counted when style.html.
class FixedWidthMeasurer : public TextMeasurer {
 public:
  FixedWidthMeasurer(double char_width = 8, double line_height = 16)
      : char_width_(char_width), line_height_(line_height) {}
  double Height(const std::string& text, const TextStyle& style, double width) override;
  double Width(const std::string& text, const TextStyle& style) override;
  std::vector<std::string> Lines(const std::string& text, const TextStyle& style,
                                 double width) override;

 private:
  double char_width_, line_height_;
};

}  // namespace report
