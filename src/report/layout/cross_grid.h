#pragma once

// The cross-tab's grid, apart from the page: what the object asks for
// (CrossSettings), the rows summed by the groups of both axes (CrossTotals),
// and the grid of memos that shows them (LayOutCrossGrid): which memo
// stands in which cells with which text. Sizing the grid and cutting it
// into pages is the layout's (layout_cross.cc).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/regional.h"
#include "report/base/style.h"
#include "report/base/value.h"
#include "report/template/model.h"

namespace report::layout {

// Bounds what a hostile template or a runaway dataset can ask for.
constexpr size_t kMaxCrossLevels = 16;
constexpr size_t kMaxCrossCells = 200000;

// The functions of the cellfunctions list, by their number there.
enum class CellFunction { kNone = 0, kSum = 1, kMin = 2, kMax = 3, kAverage = 4, kCount = 5 };

// What a cross-tab object asks for, read from its attributes. A cross-tab
// over a dataset names its fields; one the script fills (TfrxCrossView)
// says only how many values each axis and cell has.
struct CrossSettings {
  bool scripted = false;
  std::vector<std::string> row_fields, column_fields;
  std::vector<std::string> cell_fields;  // one per cell level (empty names when scripted)
  size_t row_levels = 0, column_levels = 0, cell_levels = 1;
  std::vector<int> functions;  // one per cell level; sum where not given
  std::vector<int> row_sort, column_sort;
  bool show_title = true, show_corner = true, show_row_header = true, show_column_header = true;
  bool show_row_total = true, show_column_total = true;
  bool plain_cells = false, auto_size = true, repeat_headers = true;
  double min_width = 0, max_width = 200, add_width = 0, add_height = 0;
};
CrossSettings ReadCrossSettings(const View& view);

// The rows that fell in one cell, as much as each function needs.
struct CellTotal {
  int64_t count = 0;
  bool all_integers = true;
  int64_t integer_sum = 0;
  double sum = 0;
  Value min, max;

  void Add(const Value& value, const platform::RegionalFormats& regional);
  // Null where no row fell, but a count, which is 0 there.
  Value Result(CellFunction function) const;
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
  std::vector<int> Path(const std::vector<Value>& key, const platform::RegionalFormats& regional);
  // Sorts the groups of each level: 0 ascending, 1 descending, anything
  // else as the rows gave them.
  void Sort(const std::vector<int>& orders, const platform::RegionalFormats& regional);
  // The lines in print order: each group's lines, then its total where
  // `total_shown(depth)`.
  std::vector<Line> Lines(const std::function<bool(size_t)>& total_shown) const;
  int Ancestor(int n, size_t depth) const;

 private:
  void Walk(int n, std::vector<Line>& out, const std::function<bool(size_t)>& total_shown) const;

  size_t levels_;
  std::vector<Node> nodes_;
};

// The rows summed into every group of both axes.
class CrossTotals {
 public:
  CrossTotals(size_t row_levels, size_t column_levels, size_t cell_levels);

  // Adds one row: its row and column keys (one value per level) and its
  // cell values (one per cell level). False once the grid is as large as
  // it may grow; the row is then left out.
  bool Add(const std::vector<Value>& row_key, const std::vector<Value>& column_key,
           const std::vector<Value>& values, const platform::RegionalFormats& regional);
  void Sort(const std::vector<int>& row_orders, const std::vector<int>& column_orders,
            const platform::RegionalFormats& regional);

  const Axis& rows() const { return rows_; }
  const Axis& columns() const { return columns_; }
  // The totals of the crossing of two nodes; empty where no row fell.
  const std::vector<CellTotal>& At(int row_node, int column_node) const;

 private:
  Axis rows_, columns_;
  size_t cell_levels_;
  std::map<std::pair<int, int>, std::vector<CellTotal>> totals_;
};

// The memos of a cross-tab's parts ("cellmemos", "rowtotalmemos"...), with
// a plain framed memo where one is missing; totals without memos of their
// own read as the designer names them.
class CrossMemos {
 public:
  CrossMemos(const View& cross, const CrossSettings& settings);
  const View* Memo(const char* part, size_t i) const;
  const View* CellMemo(size_t row_depth, size_t column_depth, size_t k) const;

 private:
  const View& cross_;
  size_t row_levels_, column_levels_, cell_levels_;
  View plain_, grand_total_, total_;
};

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

struct CrossGrid {
  size_t column_count = 0, row_count = 0;
  size_t lead_columns = 0;  // row headers and the cell header column
  size_t header_rows = 0;   // title, column headers and the cell header row
  // The first grid column (row) of each column (row) line, and one past
  // the last line's.
  std::vector<size_t> column_line_starts, row_line_starts;
  std::vector<GridCell> cells;
  bool too_large = false;  // more cells than kMaxCrossCells: nothing to print
};

// How a value shows in a memo (its display format, hidden zeros).
using CrossFormat = std::function<std::string(const Value& value, const View& memo)>;
// Applies a cell memo's highlights for the value it shows.
using CrossHighlight = std::function<void(const Value& value, GridCell& cell)>;

// The grid: title and corner, column headers (a group's value spans its
// columns, a total the header rows of the levels below it), row headers the
// same way across, and a cell (or one per cell level: side by side with
// PlainCells, else one below the other) at each crossing, totals after
// each group whose total memo is visible.
CrossGrid LayOutCrossGrid(const CrossSettings& settings, const CrossMemos& memos,
                          const CrossTotals& totals, const CrossFormat& format,
                          const CrossHighlight& highlight);

}  // namespace report::layout
