/*
 * Implements TextMeasurer on top of PangoText, so measurements use exactly the layouts the painter
 * draws. Height and Width build a layout, measure it and store the result in a map keyed by the
 * text and every style field they encode. Lines splits a layout into the text of each line, and
 * RichHeight hands off to RichParagraphHeight with the same PangoText.
 */
#include "report/paint/pango_text_measurer.h"

#include <cstring>

#include "report/paint/pango_text.h"
#include "report/paint/rich_text_paint.h"

namespace report {
namespace {

constexpr size_t kMaxCacheEntries = 16384;

// Raw bytes make the key match only identical doubles; 0.0 and -0.0 give different keys.
void AppendNumber(std::string& key, double value) {
  char bytes[sizeof value];
  std::memcpy(bytes, &value, sizeof value);
  key.append(bytes, sizeof bytes);
}

// Everything of the style that changes a measurement, then the text.
std::string CacheKey(char what, const std::string& text, const TextStyle& style, double width) {
  std::string key;
  key.reserve(text.size() + style.font.name.size() + 64);
  // The 'h' or 'w' prefix keeps a height and a width of the same text apart. The NUL ends the
  // variable-length font name before the fixed-size fields.
  key += what;
  key += style.font.name;
  key += '\0';
  AppendNumber(key, style.font.size);
  AppendNumber(key, width);
  AppendNumber(key, style.line_spacing);
  AppendNumber(key, style.char_spacing);
  key += static_cast<char>(style.font.style);
  key += static_cast<char>((style.word_wrap ? 1 : 0) | (style.html ? 2 : 0));
  key += static_cast<char>(style.halign);
  key += text;
  return key;
}

}  // namespace

PangoTextMeasurer::PangoTextMeasurer(std::shared_ptr<PangoText> text)
    : owner_(text ? std::move(text) : std::make_shared<PangoText>()), text_(*owner_) {}

FontMapper& PangoTextMeasurer::fonts() { return text_.fonts(); }

double PangoTextMeasurer::Height(const std::string& text, const TextStyle& style, double width) {
  std::string key = CacheKey('h', text, style, width);
  if (auto it = cache_.find(key); it != cache_.end()) return it->second;
  PangoLayoutPtr layout = text_.Layout(text, style, width);
  const double height = PangoText::Measure(layout.get()).height;
  // At 16384 entries the whole map is emptied, then this result is inserted, leaving one entry.
  if (cache_.size() >= kMaxCacheEntries) cache_.clear();
  cache_.emplace(std::move(key), height);
  return height;
}

double PangoTextMeasurer::Width(const std::string& text, const TextStyle& style) {
  TextStyle unwrapped = style;
  // Width measures the widest unwrapped line. Wrapping and width are pinned so that width-only
  // lookups share keys.
  unwrapped.word_wrap = false;
  std::string key = CacheKey('w', text, unwrapped, 0);
  if (auto it = cache_.find(key); it != cache_.end()) return it->second;
  PangoLayoutPtr layout = text_.Layout(text, unwrapped, 0);
  const double width = PangoText::Measure(layout.get()).width;
  if (cache_.size() >= kMaxCacheEntries) cache_.clear();
  cache_.emplace(std::move(key), width);
  return width;
}

std::vector<std::string> PangoTextMeasurer::Lines(const std::string& text, const TextStyle& style,
                                                  double width) {
  // Lines is not cached.
  PangoLayoutPtr layout = text_.Layout(text, style, width);
  // This is the layout's own text, which for HTML is the tag-free text, so the byte offsets of the
  // lines index into it.
  const char* laid_out = pango_layout_get_text(layout.get());
  std::vector<std::string> lines;
  if (pango_layout_get_character_count(layout.get()) == 0) return lines;
  for (GSList* l = pango_layout_get_lines_readonly(layout.get()); l != nullptr; l = l->next) {
    const auto* line = static_cast<const PangoLayoutLine*>(l->data);
    std::string piece(laid_out + line->start_index, static_cast<size_t>(line->length));
    // A line that wrapped ends with the blanks it broke at.
    const bool wrapped = l->next != nullptr && !static_cast<const PangoLayoutLine*>(l->next->data)->is_paragraph_start;
    while (wrapped && !piece.empty() && piece.back() == ' ') piece.pop_back();
    lines.push_back(std::move(piece));
  }
  return lines;
}

double PangoTextMeasurer::RichHeight(const RichParagraph& paragraph, double width) {
  return RichParagraphHeight(text_, paragraph, width);
}

}  // namespace report
