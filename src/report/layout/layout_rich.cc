// Rich text objects: their RTF read into paragraphs, the expressions in
// their text evaluated as in memos, each paragraph (or table row) placed
// below the one before, so that a band that splits across pages splits
// between them.

#include <algorithm>

#include "report/layout/layout_engine.h"
#include "report/layout/layout_entry.h"
#include "report/layout/rtf_reader.h"

namespace report::layout {
namespace {

// Brackets whose expression runs across runs of different formats (a
// designer who formatted half a field name): the runs are joined so that
// each expression lies in one run, in the format it starts in.
void JoinSplitExpressions(std::vector<RichRun>& runs, const std::string& open, const std::string& close) {
  int depth = 0;
  for (size_t i = 0; i < runs.size();) {
    const std::string& text = runs[i].text;
    for (size_t at = 0; at < text.size();) {
      if (text.compare(at, open.size(), open) == 0) {
        ++depth;
        at += open.size();
      } else if (depth > 0 && text.compare(at, close.size(), close) == 0) {
        --depth;
        at += close.size();
      } else {
        ++at;
      }
    }
    if (depth > 0 && i + 1 < runs.size()) {
      runs[i].text += runs[i + 1].text;
      runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(i) + 1);
      // Count the joined run again from its start.
      depth = 0;
      continue;
    }
    depth = 0;
    ++i;
  }
}

}  // namespace

void Engine::ExpandRichParagraph(const View& view, RichParagraph& paragraph) {
  for (RichCell& cell : paragraph.cells) {
    for (RichParagraph& p : cell.paragraphs) ExpandRichParagraph(view, p);
  }
  JoinSplitExpressions(paragraph.runs, view.expression_open, view.expression_close);
  for (RichRun& run : paragraph.runs) {
    if (run.text.find(view.expression_open) == std::string::npos) continue;
    try {
      run.text = TextTemplate::Compile(run.text, view.expression_open, view.expression_close)
                     ->Expand(*this, view.display_format, view.hide_zeros);
    } catch (const ExpressionError& e) {
      throw e.Wrapped(view.name + ": ");
    }
    // Line breaks inside a value break lines, as in a memo.
    std::string text;
    for (size_t i = 0; i < run.text.size(); ++i) {
      if (run.text[i] == '\r') {
        text += '\n';
        if (i + 1 < run.text.size() && run.text[i + 1] == '\n') ++i;
      } else {
        text += run.text[i];
      }
    }
    run.text = std::move(text);
  }
}

// A rich text object: the RTF from its data field or its own, read and
// evaluated; it grows to its paragraphs when its band stretches (as a
// memo does), and otherwise shows what fits in its box.
bool Engine::BuildRich(const Band& band, const View& view, Entry& e) {
  std::string rtf;
  bool from_field = false;
  if (!view.data_field.empty() && !view.dataset_name.empty()) {
    Value value;
    if (Field(view.dataset_name, view.data_field, value)) {
      rtf = ValueToText(value, regional_);
      from_field = true;
    }
  }
  if (!from_field) rtf = RtfOfRichView(view.Attribute("PropData"), view.text.empty() ? nullptr : &view.text);
  std::vector<RichParagraph> paragraphs = ReadRtf(rtf, view.style.font);
  if (view.allow_expressions) {
    for (RichParagraph& p : paragraphs) ExpandRichParagraph(view, p);
  }

  const double gap_x = view.style.gap_x, gap_y = view.style.gap_y;
  const double width = std::max(1.0, view.width - 2 * gap_x);
  std::vector<double> heights;
  double total = 0;
  for (const RichParagraph& p : paragraphs) {
    heights.push_back(measurer_.RichHeight(p, width));
    total += heights.back();
  }
  const bool stretches = band.stretched && view.stretch_mode != StretchMode::kNone;
  if (stretches) {
    const double needed = paragraphs.empty() ? 0 : total + 2 * gap_y;
    e.height = view.can_shrink ? needed : std::max(view.height, needed);
  }

  const bool boxed = view.frame.typ != 0 || view.frame.drop_shadow || !view.fill.back.none ||
                     view.fill.kind != FillKind::kBrush;
  if (boxed) e.sub_items.push_back(Item{view.name, Box{0, 0, view.width, e.height}, view.frame, view.fill, RectItem{}});
  double y = gap_y;
  for (size_t i = 0; i < paragraphs.size(); ++i) {
    double h = heights[i];
    // Without stretching the box clips what does not fit.
    if (!stretches) {
      if (y >= e.height - gap_y) break;
      h = std::min(h, e.height - gap_y - y);
    }
    e.sub_items.push_back(Item{view.name, Box{gap_x, y, width, h}, Frame{}, Fill{},
                               RichTextItem{std::move(paragraphs[i])}});
    y += heights[i];
  }
  e.emit = false;
  return true;
}

}  // namespace report::layout
