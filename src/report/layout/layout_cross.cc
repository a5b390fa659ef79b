// Cross-tabs: the rows of a dataset summed by the values of their row and
// column fields, laid out as a grid of memos styled as the object's own
// memos say (the headers, totals, cells and corner kept in its property
// data). The grid splits between rows across pages with its header printed
// again, and into parts one below the other, each starting a page, when it
// is wider than the page. The grid itself (which memo where, with which
// text) is cross_grid.cc's; here it is read, sized and placed.

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "report/expr/expr_functions.h"
#include "report/expr/expr_value.h"
#include "report/layout/cross_grid.h"
#include "report/layout/layout_engine.h"
#include "report/layout/layout_entry.h"

namespace report::layout {

// A cross-tab (TfrxDBCrossView over its dataset). Its rows are read whole,
// summed by row and column values, and the grid is laid out: title, corner
// and column headers above, row headers on the left, a cell (or, with more
// than one cell field, a cell per field, side by side with PlainCells, else
// one below the other) at each crossing, totals after each group whose total
// memo is visible. Columns fit their texts (AutoSize) or keep the memos'
// widths; the object grows with the grid, and so does its band.
bool Engine::BuildCross(const Band& band, const View& view, Entry& e) {
  const CrossSettings s = ReadCrossSettings(view);
  const size_t R = s.row_levels, C = s.column_levels, K = s.cell_levels;
  const CrossMemos memos(view, s);

  // The rows summed into every group of both axes.
  CrossTotals totals(R, C, K);
  std::vector<Value> row_key(R), column_key(C), values(K);
  if (s.scripted) {
    // Missing values are null; values beyond the levels are left out.
    auto take = [](const std::vector<Value>& from, std::vector<Value>& to) {
      for (size_t i = 0; i < to.size(); ++i) to[i] = i < from.size() ? from[i] : Value();
    };
    for (const View::CrossValues& added : view.cross_values) {
      take(added.rows, row_key);
      take(added.columns, column_key);
      take(added.cells, values);
      if (!totals.Add(row_key, column_key, values, regional_)) break;
    }
  } else if (DataSet* ds = view.dataset_name.empty() ? nullptr : datasets_.Find(view.dataset_name)) {
    for (ds->First(); !ds->Eof(); ds->Next()) {
      for (size_t i = 0; i < R; ++i) row_key[i] = ds->FieldValue(s.row_fields[i]);
      for (size_t i = 0; i < C; ++i) column_key[i] = ds->FieldValue(s.column_fields[i]);
      for (size_t k = 0; k < K; ++k)
        values[k] = s.cell_fields[k].empty() ? Value() : ds->FieldValue(s.cell_fields[k]);
      if (!totals.Add(row_key, column_key, values, regional_)) break;
    }
  }
  totals.Sort(s.row_sort, s.column_sort, regional_);

  auto format = [&](const Value& value, const View& m) {
    if (m.hide_zeros && ((std::holds_alternative<int64_t>(value) && std::get<int64_t>(value) == 0) ||
                         (std::holds_alternative<double>(value) && std::get<double>(value) == 0))) {
      return std::string();
    }
    try {
      return FormatValue(value, m.display_format, regional_);
    } catch (const ExpressionError& error) {
      throw error.Wrapped(view.name + ": ");
    }
  };
  // A cell memo's highlights see the cell's value as Value.
  auto highlight = [&](const Value& value, GridCell& cell) {
    for (const Highlight& h : cell.memo->highlights) {
      cross_value_ = &value;
      bool applies = false;
      try {
        applies = Condition(h.condition, view.name);
      } catch (...) {
        cross_value_ = nullptr;
        throw;
      }
      cross_value_ = nullptr;
      if (!applies) continue;
      if (h.apply_font) cell.style.font = h.font;
      if (h.apply_fill) cell.fill = h.fill;
      if (h.apply_frame) cell.frame = h.frame;
      cell.shown = cell.shown && h.visible;
    }
  };
  const CrossGrid grid = LayOutCrossGrid(s, memos, totals, format, highlight);
  if (grid.too_large) {
    e.emit = false;
    return true;
  }
  const std::vector<GridCell>& cells = grid.cells;
  const size_t column_count = grid.column_count, row_count = grid.row_count;
  const size_t lead_columns = grid.lead_columns, header_rows = grid.header_rows;
  const size_t column_line_count = grid.column_line_starts.size() - 1;
  const size_t row_line_count = grid.row_line_starts.size() - 1;
  auto column_of = [&](size_t line) { return grid.column_line_starts[line]; };
  auto row_of = [&](size_t line) { return grid.row_line_starts[line]; };
  const bool auto_size = s.auto_size, repeat_headers = s.repeat_headers;
  const double min_width = s.min_width, max_width = s.max_width;
  const double add_width = s.add_width, add_height = s.add_height;

  // Sizes: each column as wide as its widest one-column text, each row as
  // high as its highest text at that width; a spanning memo that needs more
  // widens (heightens) the last column (row) it spans.
  auto natural_width = [&](const GridCell& c) {
    if (!auto_size) return c.memo->width;
    const double text = c.text.empty() ? 0 : measurer_.Width(c.text, c.style);
    return text + 2 * c.style.gap_x + add_width;
  };
  std::vector<double> widths(column_count, 0), heights(row_count, 0);
  for (const GridCell& c : cells) {
    if (c.col1 - c.col0 == 1)
      widths[c.col0] = std::max(widths[c.col0], std::min(max_width, natural_width(c)));
  }
  for (double& w : widths) w = std::max(w, min_width);
  for (const GridCell& c : cells) {
    if (c.col1 - c.col0 < 2) continue;
    double spanned = 0;
    for (size_t i = c.col0; i < c.col1; ++i) spanned += widths[i];
    const double needed = std::min(max_width, natural_width(c));
    if (needed > spanned) widths[c.col1 - 1] += needed - spanned;
  }
  auto natural_height = [&](const GridCell& c, double width) {
    const double text = measurer_.Height(c.text.empty() ? std::string("0") : c.text, c.style,
                                         std::max(1.0, width - 2 * c.style.gap_x));
    const double measured = text + 2 * c.style.gap_y + add_height;
    return auto_size ? measured : std::max(measured, c.memo->height);
  };
  std::vector<double> xs(column_count + 1, 0), ys(row_count + 1, 0);
  for (size_t i = 0; i < column_count; ++i) xs[i + 1] = xs[i] + widths[i];
  for (const GridCell& c : cells) {
    if (c.row1 - c.row0 == 1)
      heights[c.row0] = std::max(heights[c.row0], natural_height(c, xs[c.col1] - xs[c.col0]));
  }
  for (const GridCell& c : cells) {
    if (c.row1 - c.row0 < 2) continue;
    double spanned = 0;
    for (size_t i = c.row0; i < c.row1; ++i) spanned += heights[i];
    const double needed = natural_height(c, xs[c.col1] - xs[c.col0]);
    if (needed > spanned) heights[c.row1 - 1] += needed - spanned;
  }
  for (size_t i = 0; i < row_count; ++i) ys[i + 1] = ys[i] + heights[i];

  // Parts across: as many column lines as fit beside the row headers in
  // the page's width, each part below the one before, on a page of its own.
  const Page& page = *tree_->page;
  const double room = page.WidthPx() - (page.left_margin + page.right_margin) * kPixelsPerMm -
                      band.left - view.left;
  std::vector<std::pair<size_t, size_t>> parts;  // column lines [first, end)
  for (size_t i = 0; i < column_line_count || parts.empty();) {
    size_t end = i;
    double width = xs[lead_columns];
    while (end < column_line_count) {
      const double line_width = xs[column_of(end + 1)] - xs[column_of(end)];
      if (end > i && width + line_width > room + 0.01) break;
      width += line_width;
      ++end;
    }
    parts.emplace_back(i, end);
    if (end == i) break;
    i = end;
  }

  double top = 0;
  for (size_t p = 0; p < parts.size(); ++p) {
    const size_t first = column_of(parts[p].first), end = column_of(parts[p].second);
    auto x_of = [&](size_t col) {
      return col <= lead_columns ? xs[col] : xs[lead_columns] + xs[col] - xs[first];
    };
    RowBlock block;
    block.top = top;
    block.bottom = top + ys[row_count];
    block.header_height = repeat_headers ? ys[header_rows] : 0;
    block.break_after = p + 1 < parts.size();
    for (const GridCell& c : cells) {
      size_t col0 = c.col0, col1 = c.col1;
      if (col0 >= lead_columns) {
        col0 = std::max(col0, first);
        col1 = std::min(col1, end);
        if (col0 >= col1) continue;
      }
      if (!c.shown) continue;
      const double x = x_of(col0);
      Item item{view.name, Box{x, top + ys[c.row0], x_of(col1) - x, ys[c.row1] - ys[c.row0]},
                c.frame, c.fill, TextItem{c.text, c.style, c.memo->clipped}};
      if (repeat_headers && c.row1 <= header_rows) {
        Item header = item;
        header.box.y -= top;
        block.header.push_back(std::move(header));
      }
      e.sub_items.push_back(std::move(item));
    }
    block.right = x_of(end);
    for (size_t i = 0; i < row_line_count; ++i) block.row_ends.push_back(top + ys[row_of(i + 1)]);
    top = block.bottom;
    e.blocks.push_back(std::move(block));
  }
  e.height = top;
  e.emit = false;
  return true;
}

}  // namespace report::layout
