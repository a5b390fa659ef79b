#pragma once

// The text measurer the layout uses for real output: it lays text out with
// the same pango set-up the painter draws with, so a memo grows exactly to
// the height its text is painted at.

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "report/base/text_measurer.h"
#include "report/paint/fonts.h"

namespace report {

class PangoText;

class PangoTextMeasurer : public TextMeasurer {
 public:
  // Measures with `text`, the pango set-up the painters are to draw with
  // (a new one when null), which the measurer keeps alive.
  explicit PangoTextMeasurer(std::shared_ptr<PangoText> text = nullptr);

  double Height(const std::string& text, const TextStyle& style, double width) override;
  double Width(const std::string& text, const TextStyle& style) override;
  // For HTML text the lines hold the visible text, without its tags.
  std::vector<std::string> Lines(const std::string& text, const TextStyle& style, double width) override;
  double RichHeight(const RichParagraph& paragraph, double width) override;

  // The fonts chosen so far, with their substitutions.
  FontMapper& fonts();
  const std::shared_ptr<PangoText>& text() const { return owner_; }

 private:
  std::shared_ptr<PangoText> owner_;
  PangoText& text_;
  // Measured sizes by text, style and width: a report measures the same
  // labels and values again and again. Bounded; dropped whole when full.
  std::unordered_map<std::string, double> cache_;
};

}  // namespace report
