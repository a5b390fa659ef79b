/*
 * Turns a cross-tab object and its data rows into a grid of memos. ReadCrossSettings reads the
 * attributes and child lists. CrossTotals then takes one Add per row: Axis::Path turns the row and
 * column keys into node indices, and the row's values are summed into the crossing of every
 * ancestor pair. Sort reorders only each node's children, so the node indices stored in totals_
 * and in Axis::Line stay valid. Sort has to run before LayOutCrossGrid, which walks the children
 * in their current order and looks up the cells' memos through CrossMemos.
 */
#include "report/layout/cross_grid.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <string_view>

#include "report/expr/expr_functions.h"
#include "report/expr/expr_value.h"

namespace report::layout {
namespace {

// Splits on CR or LF and drops empty lines, so "a\r\nb" gives "a" and "b". A missing attribute
// gives an empty list, and only the first kMaxCrossLevels names are kept.
std::vector<std::string> FieldList(const View& view, const char* name) {
  std::vector<std::string> out;
  const std::string* text = view.Attribute(name);
  if (!text) return out;
  std::string line;
  // Running one past the end, with a made-up newline, flushes the last line when the text has no
  // trailing break.
  for (size_t i = 0; i <= text->size(); ++i) {
    const char c = i < text->size() ? (*text)[i] : '\n';
    if (c == '\r' || c == '\n') {
      if (!line.empty()) out.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  if (out.size() > kMaxCrossLevels) out.resize(kMaxCrossLevels);
  return out;
}

// OR-ing with 0x20 lowercases a letter, so "True", "true" and "1" are true, while "False", "0" or
// "yes" are false. A missing or empty value gives the fallback.
bool Flag(const View& view, const char* name, bool fallback) {
  const std::string* v = view.Attribute(name);
  if (!v || v->empty()) return fallback;
  const char c = static_cast<char>((*v)[0] | 0x20);
  return c == 't' || c == '1';
}

double Number(const View& view, const char* name, double fallback) {
  const std::string* v = view.Attribute(name);
  if (!v) return fallback;
  // Replacing the comma lets "12,5" read as 12.5. A text that std::stod cannot parse at all gives
  // the fallback.
  std::string t = *v;
  std::replace(t.begin(), t.end(), ',', '.');
  try {
    return std::stod(t);
  } catch (const std::exception&) {
    return fallback;
  }
}

// RowLevels, ColumnLevels, CellLevels: 1 when not written.
size_t Levels(const View& view, const char* name) {
  const std::string* v = view.Attribute(name);
  if (!v) return 1;
  try {
    // Clamped into [0, kMaxCrossLevels]: "-3" gives 0 and "40" gives 16. A non-number, or one too
    // large for int (out_of_range is a std::exception too), gives 1.
    return static_cast<size_t>(std::clamp(std::stoi(*v), 0, static_cast<int>(kMaxCrossLevels)));
  } catch (const std::exception&) {
    return 1;
  }
}

// The memos of one part of the cross-tab ("cellmemos"...), in order.
const std::vector<View>* Part(const View& cross, const char* name) {
  // The first child whose class matches wins. Null when the object has no such part.
  for (const View& part : cross.children) {
    if (part.class_name == name) return &part.children;
  }
  return nullptr;
}

// The numbers of a list part ("cellfunctions", "rowsort"...).
std::vector<int> Items(const View& cross, const char* name) {
  // An unparseable item becomes -1, which keeps later items at their positions. As a sort order,
  // -1 leaves that level unsorted, and as a function it reaches Result's default branch, which
  // gives null.
  std::vector<int> out;
  if (const std::vector<View>* items = Part(cross, name)) {
    for (const View& item : *items) {
      try {
        out.push_back(std::stoi(item.text));
      } catch (const std::exception&) {
        out.push_back(-1);
      }
    }
  }
  return out;
}

}  // namespace

// For a cross-tab that is not scripted, each axis has as many levels as it has field names. Cell
// levels are never fewer than 1, and the field names and functions are padded or cut to that
// count, with missing functions summing. MaxWidth is raised to at least MinWidth.
CrossSettings ReadCrossSettings(const View& view) {
  CrossSettings s;
  s.scripted = view.class_name == "TfrxCrossView";
  s.row_fields = FieldList(view, "RowFields.Text");
  s.column_fields = FieldList(view, "ColumnFields.Text");
  s.cell_fields = FieldList(view, "CellFields.Text");
  s.row_levels = s.scripted ? Levels(view, "RowLevels") : s.row_fields.size();
  s.column_levels = s.scripted ? Levels(view, "ColumnLevels") : s.column_fields.size();
  s.cell_levels = std::max<size_t>(1, s.scripted ? Levels(view, "CellLevels") : s.cell_fields.size());
  s.cell_fields.resize(s.cell_levels);
  s.functions = Items(view, "cellfunctions");
  s.functions.resize(s.cell_levels, static_cast<int>(CellFunction::kSum));
  s.row_sort = Items(view, "rowsort");
  s.column_sort = Items(view, "columnsort");
  s.show_title = Flag(view, "ShowTitle", true);
  s.show_corner = Flag(view, "ShowCorner", true);
  s.show_row_header = Flag(view, "ShowRowHeader", true);
  s.show_column_header = Flag(view, "ShowColumnHeader", true);
  s.show_row_total = Flag(view, "ShowRowTotal", true);
  s.show_column_total = Flag(view, "ShowColumnTotal", true);
  s.plain_cells = Flag(view, "PlainCells", false);
  s.auto_size = Flag(view, "AutoSize", true);
  s.repeat_headers = Flag(view, "RepeatHeaders", true);
  s.min_width = std::max(0.0, Number(view, "MinWidth", 0));
  s.max_width = std::max(s.min_width, Number(view, "MaxWidth", 200));
  s.add_width = std::max(0.0, Number(view, "AddWidth", 0));
  s.add_height = std::max(0.0, Number(view, "AddHeight", 0));
  return s;
}

// A null value is skipped entirely and does not count. Integers are summed exactly in integer_sum
// until the first non-integer, from then on only the double sum is used. A text adds to the sum
// only when it reads as a number under the regional formats, but every non-null value counts and
// takes part in min and max. Adding 3 and 4 gives count 2, integer_sum 7 and a sum of 7 as an
// integer.
void CellTotal::Add(const Value& value, const platform::RegionalFormats& regional) {
  if (IsNull(value)) return;
  ++count;
  if (const auto* i = std::get_if<int64_t>(&value)) {
    integer_sum += *i;
    sum += static_cast<double>(*i);
  } else {
    all_integers = false;
    if (const auto* d = std::get_if<double>(&value)) {
      sum += *d;
    } else if (const auto* t = std::get_if<std::string>(&value)) {
      if (std::optional<double> n = TextToNumber(*t, regional)) sum += *n;
    }
  }
  if (IsNull(min) || Compare(value, min, regional) < 0) min = value;
  if (IsNull(max) || Compare(value, max, regional) > 0) max = value;
}

// Count is checked before the empty case, so a crossing without rows shows 0 rather than null.
// Average divides the double sum, so 10 and 1 give 5.5.
Value CellTotal::Result(CellFunction function) const {
  if (function == CellFunction::kCount) return Value(count);
  if (count == 0) return Value();
  switch (function) {
    case CellFunction::kSum:
      return all_integers ? Value(integer_sum) : Value(sum);
    case CellFunction::kMin:
      return min;
    case CellFunction::kMax:
      return max;
    case CellFunction::kAverage:
      return Value(sum / static_cast<double>(count));
    default:
      return Value();
  }
}

std::vector<int> Axis::Path(const std::vector<Value>& key, const platform::RegionalFormats& regional) {
  std::vector<int> path{0};
  int at = 0;
  for (const Value& value : key) {
    // The key joins the variant's index with the text, so the integer 1 and the string "1" become
    // different children.
    const std::string k = std::to_string(value.index()) + ":" + ValueToText(value, regional);
    auto it = nodes_[static_cast<size_t>(at)].index.find(k);
    // The nodes are reached by index rather than by reference, because push_back may reallocate
    // nodes_.
    int next;
    if (it != nodes_[static_cast<size_t>(at)].index.end()) {
      next = it->second;
    } else {
      next = static_cast<int>(nodes_.size());
      Node child;
      child.value = value;
      child.parent = at;
      child.depth = nodes_[static_cast<size_t>(at)].depth + 1;
      nodes_.push_back(std::move(child));
      nodes_[static_cast<size_t>(at)].index.emplace(k, next);
      nodes_[static_cast<size_t>(at)].children.push_back(next);
    }
    at = next;
    path.push_back(at);
  }
  // Holds the root followed by one node per key value, so its length is key.size() + 1.
  return path;
}

void Axis::Sort(const std::vector<int>& orders, const platform::RegionalFormats& regional) {
  for (Node& n : nodes_) {
    // The order for a node's children is taken at the node's own depth, so orders[0] sorts the
    // first level. A level without an entry sorts ascending, which means an empty list sorts every
    // level ascending.
    const int order = n.depth < orders.size() ? orders[n.depth] : 0;
    if (order != 0 && order != 1) continue;
    // Stable, so values that compare equal keep the order in which the rows brought them.
    std::stable_sort(n.children.begin(), n.children.end(), [&](int a, int b) {
      const int c = Compare(nodes_[static_cast<size_t>(a)].value, nodes_[static_cast<size_t>(b)].value, regional);
      return order == 0 ? c < 0 : c > 0;
    });
  }
}

std::vector<Axis::Line> Axis::Lines(const std::function<bool(size_t)>& total_shown) const {
  std::vector<Line> out;
  Walk(0, out, total_shown);
  return out;
}

// Climbs until the depth is at most `depth`, never above the root. A node already that shallow is
// returned as it is.
int Axis::Ancestor(int n, size_t depth) const {
  while (n > 0 && node(n).depth > depth) n = node(n).parent;
  return n;
}

// Post-order: a node at depth levels_ is a leaf line, and any other node emits its children's
// lines before its own total. With A(x, y) and B(x) on two levels, the lines are A/x, A/y, A's
// total, B/x, B's total and then the grand total. With zero levels the root is the only line.
void Axis::Walk(int n, std::vector<Line>& out, const std::function<bool(size_t)>& total_shown) const {
  const Node& at = node(n);
  if (at.depth == levels_) {
    out.push_back({n, levels_});
    return;
  }
  for (int child : at.children) Walk(child, out, total_shown);
  if (total_shown(at.depth)) out.push_back({n, at.depth});
}

CrossTotals::CrossTotals(size_t row_levels, size_t column_levels, size_t cell_levels)
    : rows_(row_levels), columns_(column_levels), cell_levels_(cell_levels) {}

bool CrossTotals::Add(const std::vector<Value>& row_key, const std::vector<Value>& column_key,
                      const std::vector<Value>& values, const platform::RegionalFormats& regional) {
  // Both paths are built before the bound is checked, so a refused row's nodes stay in the axes
  // and only its values are left out. The bound counts every node of both axes, group nodes
  // included.
  const std::vector<int> row_path = rows_.Path(row_key, regional);
  const std::vector<int> column_path = columns_.Path(column_key, regional);
  if (rows_.size() * columns_.size() > kMaxCrossCells) return false;
  // The values go into every pair of ancestors, so group and grand totals come already summed.
  // With one level per axis that makes 2 × 2 crossings per row, for example Norte/ene receiving 10
  // and 1 sums to 11. `values` must hold at least cell_levels_ entries.
  for (int r : row_path) {
    for (int c : column_path) {
      std::vector<CellTotal>& cell = totals_[{r, c}];
      cell.resize(cell_levels_);
      for (size_t k = 0; k < cell_levels_; ++k) cell[k].Add(values[k], regional);
    }
  }
  return true;
}

void CrossTotals::Sort(const std::vector<int>& row_orders, const std::vector<int>& column_orders,
                       const platform::RegionalFormats& regional) {
  rows_.Sort(row_orders, regional);
  columns_.Sort(column_orders, regional);
}

const std::vector<CellTotal>& CrossTotals::At(int row_node, int column_node) const {
  // A function-local static, so the reference returned for an empty crossing stays valid.
  static const std::vector<CellTotal> kNoRows;
  const auto found = totals_.find({row_node, column_node});
  return found == totals_.end() ? kNoRows : found->second;
}

CrossMemos::CrossMemos(const View& cross, const CrossSettings& settings)
    : cross_(cross),
      row_levels_(settings.row_levels),
      column_levels_(settings.column_levels),
      cell_levels_(settings.cell_levels) {
  plain_.frame.typ = kFrameLeft | kFrameRight | kFrameTop | kFrameBottom;
  plain_.style = cross.style;
  plain_.style.gap_x = plain_.style.gap_y = 3;
  plain_.allow_expressions = false;
  // The total memos are copied only after plain_ is fully set, so they share its frame and style.
  grand_total_ = plain_;
  total_ = plain_;
  grand_total_.text = "Grand Total";
  total_.text = "Total";
}

const View* CrossMemos::Memo(const char* part, size_t i) const {
  const std::vector<View>* memos = Part(cross_, part);
  // A memo of the part is used where the template has one at that index. Past the end of the list,
  // or without the part, a fallback is used: for the total parts, index 0 (the root's depth) is
  // the grand total and deeper indices are "Total". The pointers stay valid only while the
  // object's View and this instance live.
  if (memos && i < memos->size()) return &(*memos)[i];
  const std::string_view name = part;
  if (name == "rowtotalmemos" || name == "columntotalmemos") return i == 0 ? &grand_total_ : &total_;
  return &plain_;
}

// Cell memos are laid out by how far each depth lies above the leaves, columns first, then rows,
// then cell level. With R = C = 1 and K = 2 the stride is 2: a leaf crossing with k = 1 is index
// 1, a row total under a leaf column with k = 0 is index 2, and a column total beside a leaf row
// is index 4.
const View* CrossMemos::CellMemo(size_t row_depth, size_t column_depth, size_t k) const {
  const size_t row_stride = std::max<size_t>(row_levels_, 1) + 1;
  return Memo("cellmemos",
              ((column_levels_ - column_depth) * row_stride + (row_levels_ - row_depth)) * cell_levels_ + k);
}

CrossGrid LayOutCrossGrid(const CrossSettings& s, const CrossMemos& memos, const CrossTotals& totals,
                          const CrossFormat& format, const CrossHighlight& highlight) {
  const size_t R = s.row_levels, C = s.column_levels, K = s.cell_levels;
  const Axis& rows = totals.rows();
  const Axis& columns = totals.columns();
  // A total line appears only when its axis has levels and its memo is visible. The grand total at
  // depth 0 also needs ShowRowTotal (or ShowColumnTotal for columns).
  const std::vector<Axis::Line> row_lines = rows.Lines([&](size_t depth) {
    const View* m = memos.Memo("rowtotalmemos", depth);
    return R > 0 && m->visible && (depth > 0 || s.show_row_total);
  });
  const std::vector<Axis::Line> column_lines = columns.Lines([&](size_t depth) {
    const View* m = memos.Memo("columntotalmemos", depth);
    return C > 0 && m->visible && (depth > 0 || s.show_column_total);
  });

  // The grid's columns: row headers, the cell header column (cells one
  // below the other), then each column line's cells; its rows likewise.
  CrossGrid grid;
  const size_t row_header_columns = s.show_row_header ? R : 0;
  const size_t cell_header_columns = !s.plain_cells && K > 1 ? 1 : 0;
  const size_t lead_columns = row_header_columns + cell_header_columns;
  const size_t per_column_line = s.plain_cells ? K : 1;
  const size_t per_row_line = s.plain_cells ? 1 : K;
  const size_t title_rows = s.show_title ? 1 : 0;
  const size_t column_header_rows = s.show_column_header ? C : 0;
  const size_t cell_header_rows = s.plain_cells && K > 1 ? 1 : 0;
  const size_t header_rows = title_rows + column_header_rows + cell_header_rows;
  grid.lead_columns = lead_columns;
  grid.header_rows = header_rows;
  // With R = C = K = 1 and a title over the lines ene, feb and the grand total, this gives 1 + 3 =
  // 4 columns and 2 + 3 = 5 rows.
  grid.column_count = lead_columns + column_lines.size() * per_column_line;
  grid.row_count = header_rows + row_lines.size() * per_row_line;
  // Too large a grid comes back with its sizes but no cells and no line starts.
  if (grid.column_count * grid.row_count > kMaxCrossCells) {
    grid.too_large = true;
    return grid;
  }
  auto column_of = [&](size_t line) { return lead_columns + line * per_column_line; };
  auto row_of = [&](size_t line) { return header_rows + line * per_row_line; };
  // One start more than there are lines, so the end of the last line can be read like any other.
  for (size_t i = 0; i <= column_lines.size(); ++i) grid.column_line_starts.push_back(column_of(i));
  for (size_t i = 0; i <= row_lines.size(); ++i) grid.row_line_starts.push_back(row_of(i));

  std::vector<GridCell>& cells = grid.cells;
  auto add = [&](size_t col0, size_t col1, size_t row0, size_t row1, const View* m, std::string text,
                 const Value* value = nullptr) {
    // Empty spans are dropped, for instance the corner when there are no lead columns. Style, fill
    // and frame are copied so that highlight can change them for this cell without touching the
    // memo.
    if (col0 >= col1 || row0 >= row1) return;
    GridCell cell{col0, col1, row0, row1, m, std::move(text), m->style, m->fill, m->frame, m->visible && m->printable};
    if (value) highlight(*value, cell);
    cells.push_back(std::move(cell));
  };

  // Title and corner.
  if (title_rows) {
    // In the title row, corner memo 0 covers the lead columns and corner memo 1 covers all the
    // data columns.
    add(0, lead_columns, 0, 1, memos.Memo("cornermemos", 0), memos.Memo("cornermemos", 0)->text);
    add(lead_columns, grid.column_count, 0, 1, memos.Memo("cornermemos", 1), memos.Memo("cornermemos", 1)->text);
  }
  if (header_rows > title_rows) {
    for (size_t j = 0; j < row_header_columns; ++j) {
      // Corner memos 3 and up sit over the row header columns, and memo 2 sits over the cell
      // header column. Each runs down through every header row below the title, and without
      // ShowCorner the memo is kept but shows no text.
      const View* m = memos.Memo("cornermemos", 3 + j);
      add(j, j + 1, title_rows, header_rows, m, s.show_corner ? m->text : std::string());
    }
    if (cell_header_columns) {
      const View* m = memos.Memo("cornermemos", 2);
      add(row_header_columns, lead_columns, title_rows, header_rows, m, s.show_corner ? m->text : std::string());
    }
  }
  // Column headers: a group's value spans its columns, a total spans the
  // header rows of the levels below it.
  if (column_header_rows) {
    for (size_t i = 0; i < column_lines.size(); ++i) {
      const Axis::Line& line = column_lines[i];
      // A total at depth d starts in header row d and runs to the last column header row, so the
      // grand total covers all C rows.
      if (line.depth < C) {
        const View* m = memos.Memo("columntotalmemos", line.depth);
        add(column_of(i), column_of(i + 1), title_rows + line.depth, title_rows + C, m, m->text);
      }
    }
    for (size_t level = 0; level < C; ++level) {
      for (size_t i = 0; i < column_lines.size();) {
        // Lines at this level or above are totals whose header already covers this row, so they
        // end a run and are skipped.
        if (column_lines[i].depth <= level) {
          ++i;
          continue;
        }
        // Consecutive lines that share the ancestor one level down form one group. Its value spans
        // them all, including the group's own total line: in the two-level test, A covers x, y and
        // Total.
        const int group = columns.Ancestor(column_lines[i].node, level + 1);
        size_t end = i + 1;
        while (end < column_lines.size() && column_lines[end].depth > level &&
               columns.Ancestor(column_lines[end].node, level + 1) == group) {
          ++end;
        }
        const View* m = memos.Memo("columnmemos", level);
        add(column_of(i), column_of(end), title_rows + level, title_rows + level + 1, m,
            format(columns.node(group).value, *m));
        i = end;
      }
    }
  }
  if (cell_header_rows) {
    for (size_t i = 0; i < column_lines.size(); ++i) {
      for (size_t k = 0; k < K; ++k) {
        // Leaf lines use cell header memos 0 to K-1, and each level of total moves on by K.
        const View* m = memos.Memo("cellheadermemos", (C - column_lines[i].depth) * K + k);
        add(column_of(i) + k, column_of(i) + k + 1, header_rows - 1, header_rows, m, m->text);
      }
    }
  }
  // Row headers, the same way across.
  if (row_header_columns) {
    for (size_t i = 0; i < row_lines.size(); ++i) {
      const Axis::Line& line = row_lines[i];
      if (line.depth < R) {
        const View* m = memos.Memo("rowtotalmemos", line.depth);
        // A row total spans from its depth to the last row header column, which is why the grand
        // total shows as "Grand Total|<".
        add(line.depth, R, row_of(i), row_of(i + 1), m, m->text);
      }
    }
    for (size_t level = 0; level < R; ++level) {
      for (size_t i = 0; i < row_lines.size();) {
        if (row_lines[i].depth <= level) {
          ++i;
          continue;
        }
        const int group = rows.Ancestor(row_lines[i].node, level + 1);
        size_t end = i + 1;
        while (end < row_lines.size() && row_lines[end].depth > level &&
               rows.Ancestor(row_lines[end].node, level + 1) == group) {
          ++end;
        }
        const View* m = memos.Memo("rowmemos", level);
        add(level, level + 1, row_of(i), row_of(end), m, format(rows.node(group).value, *m));
        i = end;
      }
    }
  }
  if (cell_header_columns) {
    for (size_t i = 0; i < row_lines.size(); ++i) {
      for (size_t k = 0; k < K; ++k) {
        const View* m = memos.Memo("cellheadermemos", (R - row_lines[i].depth) * K + k);
        // One cell header row for each cell level, inside the row line.
        add(row_header_columns, lead_columns, row_of(i) + k, row_of(i) + k + 1, m, m->text);
      }
    }
  }
  // The cells.
  for (size_t ri = 0; ri < row_lines.size(); ++ri) {
    for (size_t ci = 0; ci < column_lines.size(); ++ci) {
      // A crossing without rows reads through a default CellTotal, which gives null or, for a
      // count, 0.
      const std::vector<CellTotal>& cell = totals.At(row_lines[ri].node, column_lines[ci].node);
      for (size_t k = 0; k < K; ++k) {
        const auto function = static_cast<CellFunction>(s.functions[k]);
        const Value value = k < cell.size() ? cell[k].Result(function) : CellTotal{}.Result(function);
        const View* m = memos.CellMemo(row_lines[ri].depth, column_lines[ci].depth, k);
        // With PlainCells the levels go side by side in the column line, otherwise one below the
        // other in the row line. Only these value cells are passed to highlight.
        const size_t col = column_of(ci) + (s.plain_cells ? k : 0);
        const size_t row = row_of(ri) + (s.plain_cells ? 0 : k);
        add(col, col + 1, row, row + 1, m, format(value, *m), &value);
      }
    }
  }
  return grid;
}

}  // namespace report::layout
