/*
 * Builds pango layouts for rich text paragraphs, used both to measure a paragraph's height and to
 * paint it, so the two always agree. ParagraphLayout joins a paragraph's runs into one UTF-8
 * string and sets font, weight, style, underline, strike-out and colour as byte-range attributes,
 * then applies indents, alignment, tab stops and line spacing. A paragraph with cells is a table
 * row: each cell's paragraphs are stacked recursively, and the row is as tall as its tallest cell.
 */
#include "report/paint/rich_text_paint.h"

#include <algorithm>
#include <cmath>

namespace report {
namespace {

// Word processors put a tab stop every half inch unless told otherwise.
constexpr double kDefaultTab = 48;  // px

// kBlock maps to left here; justification is switched on separately with pango_layout_set_justify.
PangoAlignment AlignmentOf(HAlign align) {
  switch (align) {
    case HAlign::kRight: return PANGO_ALIGN_RIGHT;
    case HAlign::kCenter: return PANGO_ALIGN_CENTER;
    default: return PANGO_ALIGN_LEFT;
  }
}

// Pango attribute indices are byte offsets into the joined UTF-8 text, not character counts.
void Insert(PangoAttrList* list, PangoAttribute* attr, size_t start, size_t end) {
  attr->start_index = static_cast<guint>(start);
  attr->end_index = static_cast<guint>(end);
  pango_attr_list_insert(list, attr);
}

// Where the paragraph's first line starts, its hanging indent and its
// width inside a column `width` px wide.
struct Indents {
  double x = 0, indent = 0, width = 0;
};

Indents IndentsOf(const RichParagraph& p, double width) {
  Indents i;
  if (p.first_indent < 0) {
    i.x = std::max(0.0, p.left_indent + p.first_indent);
    i.indent = p.first_indent;
  } else {
    i.x = std::max(0.0, p.left_indent);
    i.indent = p.first_indent;
  }
  i.width = std::max(1.0, width - i.x - std::max(0.0, p.right_indent));
  return i;
}

// A paragraph that is not a table row, laid out `width` px wide.
PangoLayoutPtr ParagraphLayout(PangoText& text, const RichParagraph& p, double width) {
  TextStyle style;
  if (!p.runs.empty()) style.font = p.runs.front().font;
  style.line_spacing = 0;
  style.halign = p.align;
  const Indents indents = IndentsOf(p, width);
  PangoLayoutPtr layout = text.Layout("", style, indents.width);

  std::string joined;
  PangoAttrListPtr attributes(pango_attr_list_new());
  // Turns off hyphen insertion for the whole text, so wrapped words break without an added hyphen.
  Insert(attributes.get(), pango_attr_insert_hyphens_new(FALSE), 0, PANGO_ATTR_INDEX_TO_TEXT_END);
  double largest = 0;
  for (const RichRun& run : p.runs) {
    const size_t start = joined.size();
    joined += ValidUtf8(run.text);
    const size_t end = joined.size();
    // A run with no positive size counts as 10. Empty runs still count toward the largest size,
    // which line spacing uses, but they add no attributes.
    const double size = run.font.size > 0 ? run.font.size : 10;
    largest = std::max(largest, size);
    if (start == end) continue;
    const FontChoice& font = text.fonts().Resolve(run.font.name);
    Insert(attributes.get(), pango_attr_family_new(font.family.c_str()), start, end);
    Insert(attributes.get(), pango_attr_size_new_absolute(static_cast<int>(FontPixels(size) * PANGO_SCALE)),
           start, end);
    Insert(attributes.get(),
           pango_attr_weight_new((run.font.style & kBold) ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL), start, end);
    Insert(attributes.get(),
           pango_attr_style_new((run.font.style & kItalic) ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL), start, end);
    if (run.font.style & kUnderline) {
      Insert(attributes.get(), pango_attr_underline_new(PANGO_UNDERLINE_SINGLE), start, end);
    }
    if (run.font.style & kStrikeOut) Insert(attributes.get(), pango_attr_strikethrough_new(TRUE), start, end);
    const Color c = run.font.color.none ? Color{} : run.font.color;
    // Scales 0–255 channels to pango's 16-bit range: 255 * 257 = 65535.
    Insert(attributes.get(), pango_attr_foreground_new(c.r * 257, c.g * 257, c.b * 257), start, end);
  }
  // An empty paragraph is as high as a line of its font.
  if (joined.empty()) {
    joined.push_back(' ');
    const double size = p.runs.empty() || p.runs.front().font.size <= 0 ? 10 : p.runs.front().font.size;
    Insert(attributes.get(), pango_attr_size_new_absolute(static_cast<int>(FontPixels(size) * PANGO_SCALE)), 0, 1);
  }
  // Lines end only where the paragraph says so.
  pango_layout_set_text(layout.get(), joined.data(), static_cast<int>(joined.size()));
  pango_layout_set_attributes(layout.get(), attributes.get());
  pango_layout_set_alignment(layout.get(), AlignmentOf(p.align));
  pango_layout_set_justify(layout.get(), p.align == HAlign::kBlock);
  pango_layout_set_indent(layout.get(), static_cast<int>(indents.indent * PANGO_SCALE));

  // Tab stops from the paragraph's left edge, then the default ones.
  PangoTabArray* tabs = pango_tab_array_new(0, FALSE);
  int count = 0;
  double last = 0;
  for (double stop : p.tabs) {
    const double at = stop - indents.x;
    // Stops are made relative to the paragraph's first-line x. Stops at or before the previous one
    // are dropped, so the stops always increase.
    if (at <= last) continue;
    pango_tab_array_resize(tabs, count + 1);
    pango_tab_array_set_tab(tabs, count++, PANGO_TAB_LEFT, static_cast<int>(at * PANGO_SCALE));
    last = at;
  }
  // After the explicit stops, default stops follow on the next 48 px multiple until there are 64
  // in all. For example, a single stop at 150 is followed by 192, 240 and so on.
  for (double at = (std::floor(last / kDefaultTab) + 1) * kDefaultTab; count < 64; at += kDefaultTab) {
    pango_tab_array_resize(tabs, count + 1);
    pango_tab_array_set_tab(tabs, count++, PANGO_TAB_LEFT, static_cast<int>(at * PANGO_SCALE));
  }
  pango_layout_set_tabs(layout.get(), tabs);
  pango_tab_array_free(tabs);

  // Line spacing: a multiple of single spacing, or a height in px (at
  // least that much, or exactly that much) against the font's own.
  if (p.line_multiple < 0 && p.line_spacing > 0) {
    // Here line_spacing is a multiple in sixteenths of a px per single spacing. For example, 32
    // gives 32 / 16 = 2.0, which is double spacing.
    pango_layout_set_line_spacing(layout.get(), static_cast<float>(p.line_spacing / 16.0));
  } else if (p.line_spacing != 0 && largest > 0) {
    const double natural = FontPixels(largest) * 1.15;
    const double wanted = std::abs(p.line_spacing);
    // A negative spacing sets the height exactly, and can shrink the lines. A positive one only
    // ever enlarges them. For example, with a natural height of 15 and a spacing of 20, the factor
    // is 20 / 15 ≈ 1.33.
    if (p.line_spacing < 0 || wanted > natural) {
      pango_layout_set_line_spacing(layout.get(), static_cast<float>(wanted / natural));
    }
  }
  return layout;
}

double TextHeight(PangoLayout* layout) {
  PangoRectangle logical;
  pango_layout_get_extents(layout, nullptr, &logical);
  // The logical extent, not the ink extent, so an empty or space-only layout still has a line's
  // height.
  return static_cast<double>(logical.height) / PANGO_SCALE;
}

}  // namespace

double RichParagraphHeight(PangoText& text, const RichParagraph& paragraph, double width) {
  double height = 0;
  if (!paragraph.cells.empty()) {
    double left = 0;
    for (const RichCell& cell : paragraph.cells) {
      double cell_height = 0;
      for (const RichParagraph& p : cell.paragraphs) {
        // Cell right edges are offsets from the row's start, so each cell's width is its right
        // edge minus the previous cell's. For example, edges 100 and 300 give widths 100 and 200.
        cell_height += RichParagraphHeight(text, p, std::max(1.0, cell.right - left));
      }
      height = std::max(height, cell_height);
      left = cell.right;
    }
  } else {
    PangoLayoutPtr layout = ParagraphLayout(text, paragraph, width);
    height = TextHeight(layout.get());
  }
  return height + paragraph.space_before + paragraph.space_after;
}

void PaintRichParagraph(cairo_t* cr, PangoText& text, const Box& box, const RichParagraph& paragraph) {
  cairo_save(cr);
  cairo_rectangle(cr, box.x, box.y, box.width, box.height);
  // The save/restore pair around the clip keeps the clip from leaking into later drawing on `cr`.
  cairo_clip(cr);
  const double top = box.y + paragraph.space_before;
  if (!paragraph.cells.empty()) {
    double left = 0;
    for (const RichCell& cell : paragraph.cells) {
      const double cell_width = std::max(1.0, cell.right - left);
      double y = top;
      for (const RichParagraph& p : cell.paragraphs) {
        // The height includes the nested paragraph's own space before and after, matching the box
        // the recursive call paints into.
        const double h = RichParagraphHeight(text, p, cell_width);
        PaintRichParagraph(cr, text, Box{box.x + paragraph.left_indent + left, y, cell_width, h}, p);
        y += h;
      }
      left = cell.right;
    }
  } else {
    PangoLayoutPtr layout = ParagraphLayout(text, paragraph, box.width);
    // Recomputed with the same width as the layout, so the start x matches the width the layout
    // was wrapped to.
    const Indents indents = IndentsOf(paragraph, box.width);
    cairo_move_to(cr, box.x + indents.x, top);
    pango_cairo_show_layout(cr, layout.get());
  }
  cairo_restore(cr);
}

}  // namespace report
