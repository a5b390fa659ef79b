// The cross-tab's grid as a calculation: rows in, the memo texts of each
// grid row out (a memo spanning columns shows "<" in the columns it covers,
// one spanning rows "^" in the rows below its first), without a page, a
// measurer or a dataset.

#include "report/layout/cross_grid.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/regional.h"
#include "report/expr/expression.h"

namespace report::layout {
namespace {

using Rows = std::vector<std::string>;

// One dataset row: one key value per row and per column level, and one value per cell level.
struct Input {
  std::vector<Value> row_key, column_key, cells;
};

// Always a scripted cross-tab, so the level counts come from RowLevels, ColumnLevels and
// CellLevels. The cellfunctions list is added only when functions are given, so without them every
// level sums.
View CrossView(std::vector<std::pair<std::string, std::string>> attributes, std::vector<int> functions = {}) {
  View view;
  view.class_name = "TfrxCrossView";
  view.attributes = std::move(attributes);
  if (!functions.empty()) {
    View list;
    list.class_name = "cellfunctions";
    for (int f : functions) {
      View item;
      item.text = std::to_string(f);
      list.children.push_back(item);
    }
    view.children.push_back(list);
  }
  return view;
}

// Cells whose `shown` is false leave their places empty.
Rows Render(const CrossGrid& grid) {
  std::vector<std::vector<std::string>> table(grid.row_count, std::vector<std::string>(grid.column_count, ""));
  for (const GridCell& cell : grid.cells) {
    if (!cell.shown) continue;
    for (size_t r = cell.row0; r < cell.row1; ++r) {
      for (size_t c = cell.col0; c < cell.col1; ++c) {
        // The first grid row of a span shows its text in the first column and "<" in the rest, and
        // every later row of the span shows "^".
        table[r][c] = r > cell.row0 ? "^" : c > cell.col0 ? "<" : cell.text;
      }
    }
  }
  Rows out;
  for (const auto& row : table) {
    std::string line;
    // Columns are joined with "|", so an empty corner gives a line that starts with "|".
    for (size_t c = 0; c < row.size(); ++c) line += (c ? "|" : "") + row[c];
    out.push_back(line);
  }
  return out;
}

TEST(CrossGridTest, RowsBecomeGroupsTotalsAndCells) {
  const platform::RegionalFormats regional = platform::RegionalFormatsFor("es_ES");
  auto V = [](const char* s) { return Value(std::string(s)); };
  auto I = [](int64_t i) { return Value(i); };
  const std::vector<Input> sales = {{{V("Norte")}, {V("ene")}, {I(10)}},
                                    {{V("Sur")}, {V("feb")}, {I(5)}},
                                    {{V("Norte")}, {V("feb")}, {I(7)}},
                                    {{V("Norte")}, {V("ene")}, {I(1)}}};
  const std::vector<Input> by_two_levels = {{{V("A"), V("x")}, {V("c")}, {I(1)}},
                                            {{V("A"), V("y")}, {V("c")}, {I(2)}},
                                            {{V("B"), V("x")}, {V("c")}, {I(4)}}};
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::vector<int> functions;
    std::vector<Input> rows;
    Rows grid;
  };
  // Case 1: Norte/ene adds 10 and 1 to make 11, Norte/feb is 7, so Norte totals 18. Sur has only
  // feb at 5, and the grand totals are 11, 12 and 23. In the last case, level 1 counts one row for
  // r/c, because the null second value is not counted.
  const std::vector<Case> cases = {
      {"sums with totals; groups sorted ascending; a crossing without rows is empty",
       {{"RowLevels", "1"}, {"ColumnLevels", "1"}},
       {},
       sales,
       {"||<|<", "|ene|feb|Grand Total", "Norte|11|7|18", "Sur||5|5", "Grand Total|11|12|23"}},
      {"counts: 0 where no row fell",
       {{"RowLevels", "1"}, {"ColumnLevels", "1"}, {"ShowTitle", "False"}},
       {5},
       sales,
       {"|ene|feb|Grand Total", "Norte|2|1|3", "Sur|0|1|1", "Grand Total|2|2|4"}},
      {"minimum and maximum, grand totals hidden",
       {{"RowLevels", "1"}, {"ColumnLevels", "1"}, {"ShowTitle", "False"}, {"ShowRowTotal", "False"},
        {"ShowColumnTotal", "False"}},
       {3},
       sales,
       {"|ene|feb", "Norte|10|7", "Sur||5"}},
      {"two row levels: a group's value spans its lines, its total the levels below",
       {{"RowLevels", "2"}, {"ColumnLevels", "1"}, {"ShowTitle", "False"}, {"ShowColumnTotal", "False"}},
       {},
       by_two_levels,
       {"||c", "A|x|1", "^|y|2", "^|Total|3", "B|x|4", "^|Total|4", "Grand Total|<|7"}},
      {"two cell levels one below the other, with the cell header column",
       {{"RowLevels", "1"}, {"ColumnLevels", "1"}, {"CellLevels", "2"}, {"ShowTitle", "False"},
        {"ShowRowTotal", "False"}, {"ShowColumnTotal", "False"}},
       {1, 5},
       {{{V("r")}, {V("c")}, {I(3), I(3)}}, {{V("r")}, {V("c")}, {I(4), Value()}}},
       {"||c", "r||7", "^||1"}},
  };
  // The same order as in a real layout: settings, memos, the totals filled row by row, the sort,
  // then the grid.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const View view = CrossView(c.attributes, c.functions);
    const CrossSettings settings = ReadCrossSettings(view);
    const CrossMemos memos(view, settings);
    CrossTotals totals(settings.row_levels, settings.column_levels, settings.cell_levels);
    for (const Input& row : c.rows) ASSERT_TRUE(totals.Add(row.row_key, row.column_key, row.cells, regional));
    totals.Sort(settings.row_sort, settings.column_sort, regional);
    // The format ignores the memo and writes the value with the regional formats, and the
    // highlight does nothing, so the expected texts depend on the totals alone.
    const CrossGrid grid = LayOutCrossGrid(
        settings, memos, totals, [&](const Value& v, const View&) { return ValueToText(v, regional); },
        [](const Value&, GridCell&) {});
    EXPECT_EQ(Render(grid), c.grid);
  }
}

TEST(CrossGridTest, SortsEachLevelAsAskedAndStopsGrowingAtItsBound) {
  const platform::RegionalFormats regional = platform::RegionalFormatsFor("es_ES");
  CrossTotals totals(1, 1, 1);
  // Integer keys, so the sort compares them as numbers rather than as texts.
  for (int64_t i : {2, 10, 1}) {
    ASSERT_TRUE(totals.Add({Value(i)}, {Value(std::string("c"))}, {Value(i)}, regional));
  }
  totals.Sort({1}, {}, regional);  // descending, by value (10 after 2 as numbers)
  std::vector<Value> order;
  // The sorted order lives in the root's children, while the node indices themselves do not move.
  for (int child : totals.rows().node(0).children) order.push_back(totals.rows().node(child).value);
  EXPECT_EQ(order, (std::vector<Value>{Value(int64_t{10}), Value(int64_t{2}), Value(int64_t{1})}));

  // Rows and columns beyond kMaxCrossCells crossings are left out.
  CrossTotals wide(1, 1, 1);
  bool added = true;
  int64_t n = 0;
  // Each n adds a new node on both axes, so a call with value n leaves n + 2 nodes on each axis.
  // At n = 446, 448 × 448 exceeds 200000 and the row is refused, leaving n at 447. The cap of 1000
  // only stops the loop if the bound were never reached.
  while (added && n < 1000) {
    added = wide.Add({Value(n)}, {Value(n)}, {Value(n)}, regional);
    ++n;
  }
  EXPECT_FALSE(added);
  // 447 × 447 = 199809, which is within twice the bound.
  EXPECT_LE(static_cast<size_t>(n) * static_cast<size_t>(n), 2 * kMaxCrossCells);
}

}  // namespace
}  // namespace report::layout
