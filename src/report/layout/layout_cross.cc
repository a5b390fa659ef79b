// Cross-tabs: the rows of a dataset summed by the values of their row and
// column fields, laid out as a grid of memos styled as the object's own
// memos say (the headers, totals, cells and corner kept in its property
// data). The grid splits between rows across pages with its header printed
// again, and into parts one below the other, each starting a page, when it
// is wider than the page.

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "report/expr/expr_functions.h"
#include "report/expr/expr_value.h"
#include "report/layout/layout_engine.h"
#include "report/layout/layout_entry.h"

namespace report::layout {
namespace {

// Bounds what a hostile template or a runaway dataset can ask for.
constexpr size_t kMaxLevels = 16;
constexpr size_t kMaxCrossCells = 200000;

// The functions of the cellfunctions list, by their number there.
enum class CellFunction { kNone = 0, kSum = 1, kMin = 2, kMax = 3, kAverage = 4, kCount = 5 };

// The rows that fell in one cell, as much as each function needs.
struct CellTotal {
  int64_t count = 0;
  bool all_integers = true;
  int64_t integer_sum = 0;
  double sum = 0;
  Value min, max;

  void Add(const Value& value, const platform::RegionalFormats& regional) {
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

  // Null where no row fell, but a count, which is 0 there.
  Value Result(CellFunction function) const {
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
};

// The distinct values of one axis's fields (rows or columns) as a tree: the
// root is the grand total, a node at depth d the group of the first d
// fields' values, the leaves (depth = levels) the data rows or columns.
class Axis {
 public:
  struct Node {
    Value value;
    int parent = -1;
    size_t depth = 0;
    std::vector<int> children;
    std::map<std::string, int> index;  // children by their value's key
  };
  // One row (or column) of the grid: a leaf, or the total of a group
  // (depth < levels; the root's is the grand total).
  struct Line {
    int node = 0;
    size_t depth = 0;
  };

  explicit Axis(size_t levels) : levels_(levels) { nodes_.emplace_back(); }

  size_t levels() const { return levels_; }
  const Node& node(int i) const { return nodes_[static_cast<size_t>(i)]; }
  size_t size() const { return nodes_.size(); }

  // The nodes of `key` (one value per level) from the root down, added
  // when new.
  std::vector<int> Path(const std::vector<Value>& key, const platform::RegionalFormats& regional) {
    std::vector<int> path{0};
    int at = 0;
    for (const Value& value : key) {
      const std::string k = std::to_string(value.index()) + ":" + ValueToText(value, regional);
      auto it = nodes_[static_cast<size_t>(at)].index.find(k);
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
    return path;
  }

  // Sorts the groups of each level: 0 ascending, 1 descending, anything
  // else as the rows gave them.
  void Sort(const std::vector<int>& orders, const platform::RegionalFormats& regional) {
    for (Node& n : nodes_) {
      const int order = n.depth < orders.size() ? orders[n.depth] : 0;
      if (order != 0 && order != 1) continue;
      std::stable_sort(n.children.begin(), n.children.end(), [&](int a, int b) {
        const int c = Compare(nodes_[static_cast<size_t>(a)].value,
                              nodes_[static_cast<size_t>(b)].value, regional);
        return order == 0 ? c < 0 : c > 0;
      });
    }
  }

  // The lines in print order: each group's lines, then its total where
  // `total_shown(depth)`.
  template <typename Shown>
  std::vector<Line> Lines(const Shown& total_shown) const {
    std::vector<Line> out;
    Walk(0, out, total_shown);
    return out;
  }

  int Ancestor(int n, size_t depth) const {
    while (n > 0 && node(n).depth > depth) n = node(n).parent;
    return n;
  }

 private:
  template <typename Shown>
  void Walk(int n, std::vector<Line>& out, const Shown& total_shown) const {
    const Node& at = node(n);
    if (at.depth == levels_) {
      out.push_back({n, levels_});
      return;
    }
    for (int child : at.children) Walk(child, out, total_shown);
    if (total_shown(at.depth)) out.push_back({n, at.depth});
  }

  size_t levels_;
  std::vector<Node> nodes_;
};

std::vector<std::string> FieldList(const View& view, const char* name) {
  std::vector<std::string> out;
  const std::string* text = view.Attribute(name);
  if (!text) return out;
  std::string line;
  for (size_t i = 0; i <= text->size(); ++i) {
    const char c = i < text->size() ? (*text)[i] : '\n';
    if (c == '\r' || c == '\n') {
      if (!line.empty()) out.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  if (out.size() > kMaxLevels) out.resize(kMaxLevels);
  return out;
}

bool Flag(const View& view, const char* name, bool fallback) {
  const std::string* v = view.Attribute(name);
  if (!v || v->empty()) return fallback;
  const char c = static_cast<char>((*v)[0] | 0x20);
  return c == 't' || c == '1';
}

double Number(const View& view, const char* name, double fallback) {
  const std::string* v = view.Attribute(name);
  if (!v) return fallback;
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
    return static_cast<size_t>(std::clamp(std::stoi(*v), 0, static_cast<int>(kMaxLevels)));
  } catch (const std::exception&) {
    return 1;
  }
}

// The memos of one part of the cross-tab ("cellmemos"...), in order.
const std::vector<View>* Part(const View& cross, const char* name) {
  for (const View& part : cross.children) {
    if (part.class_name == name) return &part.children;
  }
  return nullptr;
}

// The numbers of a list part ("cellfunctions", "rowsort"...).
std::vector<int> Items(const View& cross, const char* name) {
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

// One memo of the grid, spanning columns [col0, col1) and rows [row0, row1).
struct GridCell {
  size_t col0 = 0, col1 = 0, row0 = 0, row1 = 0;
  const View* memo = nullptr;
  std::string text;
  TextStyle style;
  Fill fill;
  Frame frame;
  bool shown = true;  // false: the place stays empty
};

}  // namespace

// A cross-tab (TfrxDBCrossView over its dataset). Its rows are read whole,
// summed by row and column values, and the grid is laid out: title, corner
// and column headers above, row headers on the left, a cell (or, with more
// than one cell field, a cell per field, side by side with PlainCells, else
// one below the other) at each crossing, totals after each group whose total
// memo is visible. Columns fit their texts (AutoSize) or keep the memos'
// widths; the object grows with the grid, and so does its band.
bool Engine::BuildCross(const Band& band, const View& view, Entry& e) {
  // A cross-tab over a dataset names its fields; one the script fills
  // (TfrxCrossView) says only how many values each axis and cell has.
  const bool scripted = view.class_name == "TfrxCrossView";
  const std::vector<std::string> row_fields = FieldList(view, "RowFields.Text");
  const std::vector<std::string> column_fields = FieldList(view, "ColumnFields.Text");
  std::vector<std::string> cell_fields = FieldList(view, "CellFields.Text");
  const size_t R = scripted ? Levels(view, "RowLevels") : row_fields.size();
  const size_t C = scripted ? Levels(view, "ColumnLevels") : column_fields.size();
  const size_t K = std::max<size_t>(1, scripted ? Levels(view, "CellLevels") : cell_fields.size());
  cell_fields.resize(K);

  // The memos of the parts, with a plain framed memo where one is missing.
  View plain;
  plain.frame.typ = kFrameLeft | kFrameRight | kFrameTop | kFrameBottom;
  plain.style = view.style;
  plain.style.gap_x = plain.style.gap_y = 3;
  plain.allow_expressions = false;
  // Without memos of their own, totals read as the designer names them.
  View grand_total = plain, total = plain;
  grand_total.text = "Grand Total";
  total.text = "Total";
  auto memo = [&](const char* part, size_t i) -> const View* {
    const std::vector<View>* memos = Part(view, part);
    if (memos && i < memos->size()) return &(*memos)[i];
    const std::string_view name = part;
    if (name == "rowtotalmemos" || name == "columntotalmemos")
      return i == 0 ? &grand_total : &total;
    return &plain;
  };
  const size_t row_stride = std::max<size_t>(R, 1) + 1;
  auto cell_memo = [&](size_t row_depth, size_t column_depth, size_t k) {
    return memo("cellmemos", ((C - column_depth) * row_stride + (R - row_depth)) * K + k);
  };
  std::vector<int> functions = Items(view, "cellfunctions");
  functions.resize(K, static_cast<int>(CellFunction::kSum));

  // The rows summed into every group of both axes.
  Axis rows(R), columns(C);
  std::map<std::pair<int, int>, std::vector<CellTotal>> totals;
  std::vector<Value> row_key(R), column_key(C), values(K);
  // Adds the row in row_key, column_key and values; false once the grid is
  // as large as it may grow.
  auto add_row = [&]() {
    const std::vector<int> row_path = rows.Path(row_key, regional_);
    const std::vector<int> column_path = columns.Path(column_key, regional_);
    if (rows.size() * columns.size() > kMaxCrossCells) return false;
    for (int r : row_path) {
      for (int c : column_path) {
        std::vector<CellTotal>& cell = totals[{r, c}];
        cell.resize(K);
        for (size_t k = 0; k < K; ++k) cell[k].Add(values[k], regional_);
      }
    }
    return true;
  };
  if (scripted) {
    // Missing values are null; values beyond the levels are left out.
    auto take = [](const std::vector<Value>& from, std::vector<Value>& to) {
      for (size_t i = 0; i < to.size(); ++i) to[i] = i < from.size() ? from[i] : Value();
    };
    for (const View::CrossValues& added : view.cross_values) {
      take(added.rows, row_key);
      take(added.columns, column_key);
      take(added.cells, values);
      if (!add_row()) break;
    }
  } else if (DataSet* ds =
                 view.dataset_name.empty() ? nullptr : datasets_.Find(view.dataset_name)) {
    for (ds->First(); !ds->Eof(); ds->Next()) {
      for (size_t i = 0; i < R; ++i) row_key[i] = ds->FieldValue(row_fields[i]);
      for (size_t i = 0; i < C; ++i) column_key[i] = ds->FieldValue(column_fields[i]);
      for (size_t k = 0; k < K; ++k)
        values[k] = cell_fields[k].empty() ? Value() : ds->FieldValue(cell_fields[k]);
      if (!add_row()) break;
    }
  }
  rows.Sort(Items(view, "rowsort"), regional_);
  columns.Sort(Items(view, "columnsort"), regional_);

  const bool show_title = Flag(view, "ShowTitle", true);
  const bool show_corner = Flag(view, "ShowCorner", true);
  const bool show_row_header = Flag(view, "ShowRowHeader", true);
  const bool show_column_header = Flag(view, "ShowColumnHeader", true);
  const bool show_row_total = Flag(view, "ShowRowTotal", true);
  const bool show_column_total = Flag(view, "ShowColumnTotal", true);
  const bool plain_cells = Flag(view, "PlainCells", false);
  const bool auto_size = Flag(view, "AutoSize", true);
  const bool repeat_headers = Flag(view, "RepeatHeaders", true);
  const double min_width = std::max(0.0, Number(view, "MinWidth", 0));
  const double max_width = std::max(min_width, Number(view, "MaxWidth", 200));
  const double add_width = std::max(0.0, Number(view, "AddWidth", 0));
  const double add_height = std::max(0.0, Number(view, "AddHeight", 0));

  const std::vector<Axis::Line> row_lines = rows.Lines([&](size_t depth) {
    const View* m = memo("rowtotalmemos", depth);
    return R > 0 && m->visible && (depth > 0 || show_row_total);
  });
  const std::vector<Axis::Line> column_lines = columns.Lines([&](size_t depth) {
    const View* m = memo("columntotalmemos", depth);
    return C > 0 && m->visible && (depth > 0 || show_column_total);
  });

  // The grid's columns: row headers, the cell header column (cells one
  // below the other), then each column line's cells; its rows likewise.
  const size_t row_header_columns = show_row_header ? R : 0;
  const size_t cell_header_columns = !plain_cells && K > 1 ? 1 : 0;
  const size_t lead_columns = row_header_columns + cell_header_columns;
  const size_t per_column_line = plain_cells ? K : 1;
  const size_t per_row_line = plain_cells ? 1 : K;
  const size_t title_rows = show_title ? 1 : 0;
  const size_t column_header_rows = show_column_header ? C : 0;
  const size_t cell_header_rows = plain_cells && K > 1 ? 1 : 0;
  const size_t header_rows = title_rows + column_header_rows + cell_header_rows;
  const size_t column_count = lead_columns + column_lines.size() * per_column_line;
  const size_t row_count = header_rows + row_lines.size() * per_row_line;
  if (column_count * row_count > kMaxCrossCells) {
    e.emit = false;
    return true;
  }

  std::vector<GridCell> cells;
  auto add = [&](size_t col0, size_t col1, size_t row0, size_t row1, const View* m,
                 std::string text, const Value* value = nullptr) {
    if (col0 >= col1 || row0 >= row1) return;
    GridCell cell{col0,     col1,
                  row0,     row1,
                  m,        std::move(text),
                  m->style, m->fill,
                  m->frame, m->visible && m->printable};
    if (value) {
      for (const Highlight& highlight : m->highlights) {
        cross_value_ = value;
        bool applies = false;
        try {
          applies = Condition(highlight.condition, view.name);
        } catch (...) {
          cross_value_ = nullptr;
          throw;
        }
        cross_value_ = nullptr;
        if (!applies) continue;
        if (highlight.apply_font) cell.style.font = highlight.font;
        if (highlight.apply_fill) cell.fill = highlight.fill;
        if (highlight.apply_frame) cell.frame = highlight.frame;
        cell.shown = cell.shown && highlight.visible;
      }
    }
    cells.push_back(std::move(cell));
  };
  auto format = [&](const Value& value, const View* m) {
    if (m->hide_zeros &&
        ((std::holds_alternative<int64_t>(value) && std::get<int64_t>(value) == 0) ||
         (std::holds_alternative<double>(value) && std::get<double>(value) == 0))) {
      return std::string();
    }
    try {
      return FormatValue(value, m->display_format, regional_);
    } catch (const ExpressionError& error) {
      throw error.Wrapped(view.name + ": ");
    }
  };

  // Title and corner.
  if (title_rows) {
    add(0, lead_columns, 0, 1, memo("cornermemos", 0), memo("cornermemos", 0)->text);
    add(lead_columns, column_count, 0, 1, memo("cornermemos", 1), memo("cornermemos", 1)->text);
  }
  if (header_rows > title_rows) {
    for (size_t j = 0; j < row_header_columns; ++j) {
      const View* m = memo("cornermemos", 3 + j);
      add(j, j + 1, title_rows, header_rows, m, show_corner ? m->text : std::string());
    }
    if (cell_header_columns) {
      const View* m = memo("cornermemos", 2);
      add(row_header_columns, lead_columns, title_rows, header_rows, m,
          show_corner ? m->text : std::string());
    }
  }
  // Column headers: a group's value spans its columns, a total spans the
  // header rows of the levels below it.
  auto column_of = [&](size_t line) { return lead_columns + line * per_column_line; };
  if (column_header_rows) {
    for (size_t i = 0; i < column_lines.size(); ++i) {
      const Axis::Line& line = column_lines[i];
      if (line.depth < C) {
        const View* m = memo("columntotalmemos", line.depth);
        add(column_of(i), column_of(i + 1), title_rows + line.depth, title_rows + C, m, m->text);
      }
    }
    for (size_t level = 0; level < C; ++level) {
      for (size_t i = 0; i < column_lines.size();) {
        if (column_lines[i].depth <= level) {
          ++i;
          continue;
        }
        const int group = columns.Ancestor(column_lines[i].node, level + 1);
        size_t end = i + 1;
        while (end < column_lines.size() && column_lines[end].depth > level &&
               columns.Ancestor(column_lines[end].node, level + 1) == group) {
          ++end;
        }
        const View* m = memo("columnmemos", level);
        add(column_of(i), column_of(end), title_rows + level, title_rows + level + 1, m,
            format(columns.node(group).value, m));
        i = end;
      }
    }
  }
  if (cell_header_rows) {
    for (size_t i = 0; i < column_lines.size(); ++i) {
      for (size_t k = 0; k < K; ++k) {
        const View* m = memo("cellheadermemos", (C - column_lines[i].depth) * K + k);
        add(column_of(i) + k, column_of(i) + k + 1, header_rows - 1, header_rows, m, m->text);
      }
    }
  }
  // Row headers, the same way across.
  auto row_of = [&](size_t line) { return header_rows + line * per_row_line; };
  if (row_header_columns) {
    for (size_t i = 0; i < row_lines.size(); ++i) {
      const Axis::Line& line = row_lines[i];
      if (line.depth < R) {
        const View* m = memo("rowtotalmemos", line.depth);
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
        const View* m = memo("rowmemos", level);
        add(level, level + 1, row_of(i), row_of(end), m, format(rows.node(group).value, m));
        i = end;
      }
    }
  }
  if (cell_header_columns) {
    for (size_t i = 0; i < row_lines.size(); ++i) {
      for (size_t k = 0; k < K; ++k) {
        const View* m = memo("cellheadermemos", (R - row_lines[i].depth) * K + k);
        add(row_header_columns, lead_columns, row_of(i) + k, row_of(i) + k + 1, m, m->text);
      }
    }
  }
  // The cells.
  static const std::vector<CellTotal> kNoRows;
  for (size_t ri = 0; ri < row_lines.size(); ++ri) {
    for (size_t ci = 0; ci < column_lines.size(); ++ci) {
      auto found = totals.find({row_lines[ri].node, column_lines[ci].node});
      const std::vector<CellTotal>& cell = found == totals.end() ? kNoRows : found->second;
      for (size_t k = 0; k < K; ++k) {
        const Value value = k < cell.size()
                                ? cell[k].Result(static_cast<CellFunction>(functions[k]))
                                : CellTotal{}.Result(static_cast<CellFunction>(functions[k]));
        const View* m = cell_memo(row_lines[ri].depth, column_lines[ci].depth, k);
        const size_t col = column_of(ci) + (plain_cells ? k : 0);
        const size_t row = row_of(ri) + (plain_cells ? 0 : k);
        add(col, col + 1, row, row + 1, m, format(value, m), &value);
      }
    }
  }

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
  for (size_t i = 0; i < column_lines.size() || parts.empty();) {
    size_t end = i;
    double width = xs[lead_columns];
    while (end < column_lines.size()) {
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
    for (size_t i = 0; i < row_lines.size(); ++i) block.row_ends.push_back(top + ys[row_of(i + 1)]);
    top = block.bottom;
    e.blocks.push_back(std::move(block));
  }
  e.height = top;
  e.emit = false;
  return true;
}

}  // namespace report::layout
