// Table objects: columns, rows and cells laid out as memos in a grid, with
// merged cells and rows that grow to their cells' text.

#include <algorithm>

#include "report/layout/layout_engine.h"
#include "report/layout/layout_entry.h"

namespace report::layout {
namespace {

// Spans beyond the grid are cut to it; this bounds a hostile template.
constexpr int kMaxTableCells = 100000;

int Span(const View& cell, const char* name, size_t room) {
  int span = 1;
  if (const std::string* value = cell.Attribute(name)) {
    try {
      span = std::stoi(*value);
    } catch (const std::exception&) {
      span = 1;
    }
  }
  return static_cast<int>(std::clamp<size_t>(span < 1 ? 1 : static_cast<size_t>(span), 1, room));
}

bool IsTrue(const std::string* value) {
  return value && (*value == "1" || (value->size() == 4 && (((*value)[0] | 0x20) == 't')));
}

}  // namespace

// A table prints as its cells: each cell is a memo at the place of its
// column and row, spanning ColSpan columns and RowSpan rows; the cells a
// merged cell covers print nothing. A row grows to the text of its cells
// when it sizes itself (AutoSize) or its band stretches; the band then
// grows with the table, as with a subreport.
bool Engine::BuildTable(const Band& band, const View& table, Entry& e) {
  std::vector<double> widths;
  std::vector<const View*> rows;
  for (const View& child : table.children) {
    if (child.class_name == "TfrxTableColumn") widths.push_back(std::max(0.0, child.width));
    else if (child.class_name == "TfrxTableRow") rows.push_back(&child);
  }
  size_t columns = widths.size();
  for (const View* row : rows) columns = std::max(columns, row->children.size());
  if (rows.empty() || columns == 0 || rows.size() * columns > static_cast<size_t>(kMaxTableCells)) {
    e.emit = true;
    e.item.content = RectItem{};
    return true;
  }
  // Columns the template does not write share what is left of the width.
  if (widths.size() < columns) {
    double used = 0;
    for (double w : widths) used += w;
    const double rest = std::max(0.0, table.width - used) / static_cast<double>(columns - widths.size());
    widths.resize(columns, rest);
  }
  std::vector<double> heights;
  for (const View* row : rows) heights.push_back(std::max(0.0, row->height));

  struct Cell {
    const View* view;
    size_t row, column, row_span, column_span;
    Item item;
    double needed = 0;
    bool shown = true;
  };
  std::vector<Cell> cells;
  std::vector<char> covered(rows.size() * columns, 0);
  for (size_t r = 0; r < rows.size(); ++r) {
    const std::vector<View>& row_cells = rows[r]->children;
    for (size_t c = 0; c < row_cells.size() && c < columns; ++c) {
      if (covered[r * columns + c]) continue;
      const View& view = row_cells[c];
      Cell cell{&view, r, c, static_cast<size_t>(Span(view, "RowSpan", rows.size() - r)),
                static_cast<size_t>(Span(view, "ColSpan", columns - c)), {}};
      for (size_t rr = r; rr < r + cell.row_span; ++rr)
        for (size_t cc = c; cc < c + cell.column_span; ++cc) covered[rr * columns + cc] = 1;
      if (!view.visible || !view.printable) continue;
      Entry memo;
      memo.view = &view;
      memo.item.name = view.name;
      memo.item.frame = view.frame;
      memo.item.fill = view.fill;
      cell.shown = BuildMemo(band, view, memo);
      cell.item = std::move(memo.item);
      if (const auto* text = std::get_if<TextItem>(&cell.item.content); text && !text->text.empty()) {
        double width = 0;
        for (size_t cc = c; cc < c + cell.column_span; ++cc) width += widths[cc];
        const bool rotated = text->style.rotation == 90 || text->style.rotation == 270;
        if (!rotated) {
          width = std::max(1.0, width - 2 * text->style.gap_x);
          cell.needed = measurer_.Height(text->text, text->style, width) + 2 * text->style.gap_y;
        }
      }
      cells.push_back(std::move(cell));
    }
  }

  // Rows grow to their own cells first, then the last row a merged cell
  // spans takes what the cell still lacks.
  auto grows = [&](size_t r) { return band.stretched || IsTrue(rows[r]->Attribute("AutoSize")); };
  for (const Cell& cell : cells) {
    if (cell.row_span == 1 && cell.shown && grows(cell.row)) {
      heights[cell.row] = std::max(heights[cell.row], cell.needed);
    }
  }
  for (const Cell& cell : cells) {
    const size_t last = cell.row + cell.row_span - 1;
    if (cell.row_span == 1 || !cell.shown || !grows(last)) continue;
    double spanned = 0;
    for (size_t r = cell.row; r <= last; ++r) spanned += heights[r];
    if (cell.needed > spanned) heights[last] += cell.needed - spanned;
  }

  std::vector<double> xs(columns + 1, 0), ys(rows.size() + 1, 0);
  for (size_t c = 0; c < columns; ++c) xs[c + 1] = xs[c] + widths[c];
  for (size_t r = 0; r < rows.size(); ++r) ys[r + 1] = ys[r] + heights[r];

  if (table.frame.typ != 0 || !table.fill.back.none || table.fill.kind != FillKind::kBrush) {
    e.sub_items.push_back(Item{table.name, Box{0, 0, xs[columns], ys[rows.size()]}, table.frame,
                               table.fill, RectItem{}});
  }
  for (Cell& cell : cells) {
    if (!cell.shown) continue;
    cell.item.box = Box{xs[cell.column], ys[cell.row], xs[cell.column + cell.column_span] - xs[cell.column],
                        ys[cell.row + cell.row_span] - ys[cell.row]};
    e.sub_items.push_back(std::move(cell.item));
  }
  e.height = ys[rows.size()];
  e.emit = false;
  return true;
}

}  // namespace report::layout
