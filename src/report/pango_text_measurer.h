#pragma once

// The text measurer the layout uses for real output: it lays text out with
// the same pango set-up the painter draws with, so a memo grows exactly to
// the height its text is painted at.

#include <string>
#include <unordered_map>
#include <vector>

#include "report/document.h"
#include "report/pango_text.h"

namespace report {

class PangoTextMeasurer : public TextMeasurer {
 public:
  explicit PangoTextMeasurer(PangoText& text = PangoText::Shared()) : text_(text) {}

  double Height(const std::string& text, const TextStyle& style, double width) override;
  double Width(const std::string& text, const TextStyle& style) override;
  // For HTML text the lines hold the visible text, without its tags.
  std::vector<std::string> Lines(const std::string& text, const TextStyle& style, double width) override;

  FontMapper& fonts() { return text_.fonts(); }

 private:
  PangoText& text_;
  // Measured sizes by text, style and width: a report measures the same
  // labels and values again and again. Bounded; dropped whole when full.
  std::unordered_map<std::string, double> cache_;
};

}  // namespace report
