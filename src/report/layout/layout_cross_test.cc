// Cross-tabs: rows of a dataset summed by row and column values into a grid
// with totals, styled by the object's own memos, split across pages.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <sstream>

#include "report/layout/layout.h"
#include "report/script/script.h"
#include "report/template/template_reader.h"
#include "report/testing/fixed_width_measurer.h"
#include "report/testing/memory_dataset.h"

namespace report {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;
using Row = std::vector<std::string>;

// The property data of a cross-tab holding `sections` of its memo document.
std::string CrossPropData(const std::string& sections) {
  // The memo document is an XML declaration followed by a single cross root element that holds the
  // given sections in order.
  const std::string xml =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?><cross>" + sections + "</cross>";
  // The stream is a fixed prefix, then the XML's byte length, then the XML itself.
  std::string stream = std::string("\x05Memos") + '\x0A';
  const uint32_t length = static_cast<uint32_t>(xml.size());
  // The length is written as four bytes, least significant first, so a 300-byte XML gives the
  // bytes 2C 01 00 00.
  for (int i = 0; i < 4; ++i) stream += static_cast<char>((length >> (8 * i)) & 0xFF);
  stream += xml;
  static const char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  // Each byte becomes two uppercase hex digits, high nibble first, so the result is twice as long
  // as the stream and cutting it by an even count removes whole bytes.
  for (unsigned char c : stream) {
    hex += kDigits[c >> 4];
    hex += kDigits[c & 15];
  }
  return hex;
}

// A memo without gaps, so that sizes are the fixed-width measurer's.
std::string Memo(const std::string& text, const std::string& extra = "") {
  // The memo sits at the origin with a 10 by 10 size and zero gaps, so BuildCross adds no gap_x or
  // gap_y to measured sizes. The expectations below take six letters as 48 px wide and a text line
  // as 16 px high. Text and extra go into attributes unescaped, so callers pass XML-ready text
  // such as &gt;.
  return "<TfrxMemoView Left=\"0\" Top=\"0\" Width=\"10\" Height=\"10\" GapX=\"0\" GapY=\"0\" "
         "Text=\"" +
         text + "\" " + extra + "/>";
}
// The memos all read "0", for sections whose texts are replaced or never seen, such as cell memos.
std::string Memos(size_t count) {
  std::string out;
  for (size_t i = 0; i < count; ++i) out += Memo("0");
  return out;
}
// The section's name must be one of the element names the cross-tab reader looks for, such as
// cellmemos or rowsort.
std::string Section(const std::string& name, const std::string& content) {
  return "<" + name + ">" + content + "</" + name + ">";
}
std::string Items(std::initializer_list<int> values) {
  std::string out;
  // Items({0, 0}) gives two item elements carrying 0 each.
  for (int v : values) out += "<item " + std::to_string(v) + "/>";
  return out;
}

// Pages of 400 px high and `width_mm` wide (378 px by default), without margins.
std::string ReportXml(const std::string& cross, double width_mm = 100) {
  // A single master band holding the cross-tab, then a footer whose memo "end" shows where the
  // stretched band ended. PaperHeight is written with a decimal comma.
  std::ostringstream s;
  s << "<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport>"
    << "<TfrxReportPage Name=\"Page1\" PaperWidth=\"" << width_mm
    << "\" PaperHeight=\"105,83333333\" "
    << "LeftMargin=\"0\" RightMargin=\"0\" TopMargin=\"0\" BottomMargin=\"0\">"
    << "<TfrxMasterData Name=\"M\" Top=\"0\" Height=\"30\" Width=\"377\" RowCount=\"1\" "
       "Stretched=\"True\">"
    << cross << "</TfrxMasterData>"
    << "<TfrxFooter Name=\"F\" Top=\"100\" Height=\"16\" Width=\"377\">"
    << "<TfrxMemoView Name=\"After\" Width=\"80\" Height=\"16\" Text=\"end\"/></TfrxFooter>"
    << "</TfrxReportPage></TfrxReport>";
  return s.str();
}

std::string CrossXml(const std::string& attributes, const std::string& sections) {
  // The cross-tab sits 10 px from the band's left and 5 px from its top, reads the Sales dataset,
  // and takes the extra attributes before its PropData.
  return "<TfrxDBCrossView Name=\"X\" Left=\"10\" Top=\"5\" Width=\"200\" Height=\"20\" "
         "DataSetName=\"Sales\" " +
         attributes + " PropData=\"" + CrossPropData(sections) + "\"/>";
}

class CrossTabTest : public ::testing::Test {
 protected:
  Document Lay(const std::string& xml) {
    model_ = ReadTemplate(xml);
    LayoutOptions options;
    // A fixed current time keeps the layout the same from run to run.
    options.now = DateTime{46000.5};
    options.script = Script::Compile(model_);
    return LayOut(model_, datasets_, measurer_, options);
  }
  // The cross-tab's texts line by line (by top, then left), empty ones left out.
  static std::vector<Row> Grid(const DocumentPage& page) {
    // Keyed by top and then left, so lines come out top to bottom and texts left to right. A
    // header spanning several rows shows only on its first line: "North" joins the Bergen line,
    // and the Oslo line starts with "Oslo".
    std::map<double, std::map<double, std::string>> lines;
    for (const Item& item : page.items) {
      const auto* text = std::get_if<TextItem>(&item.content);
      // BuildCross names every item after its view, so X picks out the cross-tab's memos and
      // leaves the footer's "end" out.
      if (item.name != "X" || !text || text->text.empty()) continue;
      lines[item.box.y][item.box.x] = text->text;
    }
    std::vector<Row> out;
    for (const auto& [y, line] : lines) {
      Row row;
      for (const auto& [x, text] : line) row.push_back(text);
      out.push_back(row);
    }
    return out;
  }
  // Returns the first item on the page whose text matches exactly, wherever it lies, and throws
  // when there is none.
  static const Item& Find(const DocumentPage& page, const std::string& text) {
    for (const Item& item : page.items) {
      const auto* t = std::get_if<TextItem>(&item.content);
      if (t && t->text == text) return item;
    }
    throw std::runtime_error("no item " + text);
  }

  ReportModel model_;
  DataSetList datasets_;
  FixedWidthMeasurer measurer_{8, 16};
};

TEST_F(CrossTabTest, SumsRowsByRowAndColumnValuesWithTotalsInSortOrder) {
  struct Sale {
    const char* region;
    const char* city;
    int64_t year, amount;
  };
  const Sale sales[] = {{"North", "Oslo", 2020, 10}, {"North", "Bergen", 2021, 5},
                        {"South", "Rome", 2020, 7},  {"North", "Oslo", 2021, 3},
                        {"South", "Rome", 2020, 1},  {"South", "Milan", 2021, 4}};
  MemoryDataSet data;
  data.SetFields({"Region", "City", "Year", "Amount"});
  // The expected totals are summed here from the same rows, apart from the layout, so the grid's
  // totals are checked against them.
  std::map<std::string, std::map<int64_t, int64_t>> by_region;  // region -> year -> sum
  std::map<int64_t, int64_t> by_year;
  int64_t grand = 0;
  for (const Sale& s : sales) {
    data.AddRow(
        {Value(std::string(s.region)), Value(std::string(s.city)), Value(s.year), Value(s.amount)});
    by_region[s.region][s.year] += s.amount;
    by_year[s.year] += s.amount;
    grand += s.amount;
  }
  datasets_.Add(&data, "Sales");
  // The years map is taken by value, so operator[] can insert a missing year as 0 without touching
  // the caller's maps.
  auto total_row = [](const std::string& caption, std::map<int64_t, int64_t> years) {
    // Years descending, then the row's total.
    return Row{caption, std::to_string(years[2021]), std::to_string(years[2020]),
               std::to_string(years[2021] + years[2020])};
  };

  // Two zero row sort items and one column sort item of 1. With these, the expected grid has
  // cities ascending (Bergen before Oslo) and years descending (2021 before 2020).
  const std::string sections =
      Section("cellmemos", Memos(6)) + Section("cellheadermemos", Memos(2)) +
      Section("columnmemos", Memo("")) + Section("columntotalmemos", Memo("All")) +
      Section("cornermemos", Memo("") + Memo("Years") + Memo("") + Memo("Region") + Memo("City")) +
      Section("rowmemos", Memo("") + Memo("")) +
      Section("rowtotalmemos", Memo("Grand Total") + Memo("Total")) +
      Section("cellfunctions", Items({1})) + Section("columnsort", Items({1})) +
      Section("rowsort", Items({0, 0}));
  // The &#13;&#10; between the names makes two row fields, Region and City, matching RowLevels 2.
  Document doc =
      Lay(ReportXml(CrossXml("RowLevels=\"2\" RowFields.Text=\"Region&#13;&#10;City\" "
                             "ColumnFields.Text=\"Year\" CellFields.Text=\"Amount\"",
                             sections)));
  ASSERT_EQ(doc.pages.size(), 1u);
  const std::vector<Row> grid = Grid(doc.pages[0]);
  // Nine lines: title, header, two cities and a total for each region, and the grand total.
  ASSERT_EQ(grid.size(), 9u);
  EXPECT_EQ(grid[0], Row{"Years"});
  EXPECT_EQ(grid[1], (Row{"Region", "City", "2021", "2020", "All"}));
  // Bergen has only a 2021 sale, so its empty 2020 cell is left out by Grid, leaving 5 and the row
  // total 5.
  EXPECT_EQ(grid[2], (Row{"North", "Bergen", "5", "5"}));
  EXPECT_EQ(grid[3], (Row{"Oslo", "3", "10", "13"}));
  EXPECT_EQ(grid[4], total_row("Total", by_region["North"]));
  EXPECT_EQ(grid[5], (Row{"South", "Milan", "4", "4"}));
  // Rome's two 2020 sales, 7 and 1, sum to 8, which is both its 2020 cell and its total.
  EXPECT_EQ(grid[6], (Row{"Rome", "8", "8"}));
  EXPECT_EQ(grid[7], total_row("Total", by_region["South"]));
  EXPECT_EQ(grid[8], total_row("Grand Total", by_year));
  EXPECT_EQ(grid[8].back(), std::to_string(grand));

  // Columns fit their widest text: "Region" and "Bergen" are 48 px, the
  // years 32; a group's header spans its rows and totals.
  const DocumentPage& page = doc.pages[0];
  // The first year column starts after the cross-tab's Left of 10 and the 48 px Region and City
  // columns.
  EXPECT_DOUBLE_EQ(Find(page, "2021").box.x, 10 + 48 + 48);
  const Box north = Find(page, "North").box;
  // North starts below the cross-tab's Top of 5 and two 16 px header lines, and spans Bergen, Oslo
  // and North's Total.
  EXPECT_DOUBLE_EQ(north.y, 5 + 2 * 16);
  EXPECT_DOUBLE_EQ(north.height, 3 * 16);
  // The band grew with the grid: the footer follows it.
  EXPECT_DOUBLE_EQ(Find(page, "end").box.y, 5 + 9 * 16 + (30 - 5 - 20));
}

TEST_F(CrossTabTest, AppliesEachCellsFunctionFormatAndHighlight) {
  // North has 10, 5 and 0, and South has 7 and 1, so North's minimum is 0.
  MemoryDataSet data({"Region", "Amount"}, {{Value(std::string("North")), Value(int64_t{10})},
                                            {Value(std::string("South")), Value(int64_t{7})},
                                            {Value(std::string("North")), Value(int64_t{5})},
                                            {Value(std::string("North")), Value(int64_t{0})},
                                            {Value(std::string("South")), Value(int64_t{1})}});
  datasets_.Add(&data, "Sales");
  // Cells side by side; memos 0-4 are the data cells, 5-9 the grand total's.
  const std::string red = "Highlight.Condition=\"Value &gt; 10\" Highlight.Font.Color=\"255\"";
  // Two decimals: South's 8 / 2 prints as "4,00" and the grand total's 23 / 5 as "4,60".
  const std::string average = "DisplayFormat.FormatStr=\"%2.2f\" DisplayFormat.Kind=\"fkNumeric\"";
  // Only the third data memo hides zeros, so North's minimum 0 becomes empty and Grid drops it,
  // leaving North with five texts.
  const std::string data_cells =
      Memo("0", red) + Memo("0") + Memo("0", "HideZeros=\"True\"") + Memo("0") + Memo("0", average);
  // Unlike the data cells, the grand total's third memo does not hide zeros, so the overall
  // minimum 0 prints.
  const std::string total_cells =
      Memo("0", red) + Memo("0") + Memo("0") + Memo("0") + Memo("0", average);
  const std::string sections =
      Section("cellmemos", data_cells + total_cells + Memos(10)) +
      Section("cellheadermemos",
              Memo("Sum") + Memo("Count") + Memo("Min") + Memo("Max") + Memo("Avg")) +
      Section("columnmemos", Memo("")) + Section("columntotalmemos", Memo("")) +
      Section("cornermemos", Memo("") + Memo("") + Memo("") + Memo("Region")) +
      Section("rowmemos", Memo("")) + Section("rowtotalmemos", Memo("All")) +
      Section("cellfunctions", Items({1, 5, 2, 3, 4}));
  // CellLevels 5 reads Amount five times, one field for each function. ColumnLevels 0 gives no
  // column axis, and PlainCells puts the cells side by side.
  Document doc = Lay(ReportXml(CrossXml(
      "CellLevels=\"5\" ColumnLevels=\"0\" PlainCells=\"True\" ShowTitle=\"False\" "
      "RowFields.Text=\"Region\" "
      "CellFields.Text=\"Amount&#13;&#10;Amount&#13;&#10;Amount&#13;&#10;Amount&#13;&#10;Amount\"",
      sections)));
  ASSERT_EQ(doc.pages.size(), 1u);
  const std::vector<Row> grid = Grid(doc.pages[0]);
  // North gives a sum of 15, a count of 3, a max of 10 and an average of 5. South gives 8, 2, 1, 7
  // and 4. All gives 23, 5, 0, 10 and 4.6.
  EXPECT_THAT(grid, ElementsAre(Row{"Region", "Sum", "Count", "Min", "Max", "Avg"},
                                Row{"North", "15", "3", "10", "5,00"},  // min 0 hidden
                                Row{"South", "8", "2", "1", "7", "4,00"},
                                Row{"All", "23", "5", "0", "10", "4,60"}));
  const Color red_colour = Color::Rgb(255, 0, 0);
  // The sums 15 and 23 exceed 10, so the first memos' highlight applies to them. North's max of
  // exactly 10 does not pass the condition.
  EXPECT_EQ(std::get<TextItem>(Find(doc.pages[0], "15").content).style.font.color, red_colour);
  EXPECT_EQ(std::get<TextItem>(Find(doc.pages[0], "23").content).style.font.color, red_colour);
  // The first "8" found is South's sum, which is not above 10 and so keeps the memo's own colour.
  EXPECT_NE(std::get<TextItem>(Find(doc.pages[0], "8").content).style.font.color, red_colour);
}

// Thirty items in two groups: the page's 400 px hold the cross-tab's top
// (5 px), its header (32 px) and 22 rows.
TEST_F(CrossTabTest, RowsContinueOnTheNextPageBelowTheHeaderAgain) {
  MemoryDataSet data;
  data.SetFields({"Grp", "Item", "Year", "Amount"});
  int64_t grand = 0;
  for (int i = 1; i <= 30; ++i) {
    char item[16];
    std::snprintf(item, sizeof item, "Item%02d", i);
    // Items 1 to 20 fall in group A and items 21 to 30 in group B, all in 2020 with amount i, so
    // the grand total is 465.
    data.AddRow({Value(std::string(i <= 20 ? "A" : "B")), Value(std::string(item)),
                 Value(int64_t{2020}), Value(int64_t{i})});
    grand += i;
  }
  datasets_.Add(&data, "Sales");
  // The group Total memo is hidden, so neither group gets a total row. ShowColumnTotal False
  // removes the total column.
  const std::string sections =
      Section("cellmemos", Memos(6)) + Section("columnmemos", Memo("")) +
      Section("columntotalmemos", Memo("")) +
      Section("cornermemos", Memo("") + Memo("Years") + Memo("") + Memo("Grp") + Memo("Item")) +
      Section("rowmemos", Memo("") + Memo("")) +
      Section("rowtotalmemos", Memo("Grand Total") + Memo("Total", "Visible=\"False\"")) +
      Section("cellfunctions", Items({1}));
  Document doc =
      Lay(ReportXml(CrossXml("RowLevels=\"2\" ShowColumnTotal=\"False\" "
                             "RowFields.Text=\"Grp&#13;&#10;Item\" ColumnFields.Text=\"Year\" "
                             "CellFields.Text=\"Amount\"",
                             sections)));
  ASSERT_EQ(doc.pages.size(), 2u);
  const std::vector<Row> first = Grid(doc.pages[0]);
  // The title, header and rows take 5 + 32 + 22 × 16 = 389 px of the 400 px page. A 23rd row would
  // reach 405 px, so it moves to the next page.
  ASSERT_EQ(first.size(), 2u + 22u);
  EXPECT_EQ(first[0], Row{"Years"});
  EXPECT_EQ(first[1], (Row{"Grp", "Item", "2020"}));
  EXPECT_EQ(first.back(), (Row{"Item22", "22"}));
  const std::vector<Row> second = Grid(doc.pages[1]);
  // Title and header again, Item23 to Item30, and the grand total.
  ASSERT_EQ(second.size(), 2u + 8u + 1u);
  EXPECT_EQ(second[0], Row{"Years"});
  EXPECT_EQ(second[1], (Row{"Grp", "Item", "2020"}));
  EXPECT_EQ(second[2], (Row{"B", "Item23", "23"}));  // the group's value again
  EXPECT_EQ(second.back(), (Row{"Grand Total", std::to_string(grand)}));
  // No row is cut: every cell of the first page ends above the page's end.
  for (const Item& item : doc.pages[0].items) EXPECT_LE(item.box.Bottom(), 400 + 0.01) << item.name;
}

// Twelve years of 32 px beside 40 px of row headers: the page's 378 px
// hold ten, and the rest prints on a page of its own with the row headers
// again.
TEST_F(CrossTabTest, ColumnsBeyondThePageWidthPrintOnTheNextPageWithTheRowHeaders) {
  MemoryDataSet data;
  data.SetFields({"Item", "Year", "Amount"});
  // Each of the twelve years gets one Alpha row of 100 and one Beta row of 200.
  for (int64_t year = 2001; year <= 2012; ++year) {
    data.AddRow({Value(std::string("Alpha")), Value(year), Value(int64_t{100})});
    data.AddRow({Value(std::string("Beta")), Value(year), Value(int64_t{200})});
  }
  datasets_.Add(&data, "Sales");
  const std::string sections =
      Section("cellmemos", Memos(4)) + Section("columnmemos", Memo("")) +
      Section("columntotalmemos", Memo("All")) +
      Section("cornermemos", Memo("") + Memo("Years") + Memo("") + Memo("Item")) +
      Section("rowmemos", Memo("")) + Section("rowtotalmemos", Memo("Total")) +
      Section("cellfunctions", Items({1}));
  // Left and Top are 0 here, so the room for the grid is the whole 378 px page width.
  Document doc = Lay(ReportXml(
      "<TfrxDBCrossView Name=\"X\" Left=\"0\" Top=\"0\" Width=\"200\" Height=\"20\" "
      "DataSetName=\"Sales\" "
      "RowFields.Text=\"Item\" ColumnFields.Text=\"Year\" CellFields.Text=\"Amount\" PropData=\"" +
      CrossPropData(sections) + "\"/>"));
  // Forty px of row headers and ten years take 40 + 10 × 32 = 360 px. An eleventh year would need
  // 392 px, so 2011 onward starts the second part.
  ASSERT_EQ(doc.pages.size(), 2u);
  const std::vector<Row> first = Grid(doc.pages[0]);
  ASSERT_EQ(first.size(), 5u);
  EXPECT_EQ(first[1].front(), "Item");
  EXPECT_EQ(first[1][1], "2001");
  // The All column follows the last year, so it moves with 2011 and 2012 into the second part.
  EXPECT_EQ(first[1].back(), "2010");
  EXPECT_EQ(first[2].front(), "Alpha");
  const std::vector<Row> second = Grid(doc.pages[1]);
  // Alpha's total is 12 × 100 = 1200 and Beta's 2400. Each year's column total is 300, and the
  // grand total is 3600.
  EXPECT_THAT(second,
              ElementsAre(Row{"Years"}, Row{"Item", "2011", "2012", "All"},
                          Row{"Alpha", "100", "100", "1200"}, Row{"Beta", "200", "200", "2400"},
                          Row{"Total", "300", "300", "3600"}));
  for (const Item& item : doc.pages[0].items) EXPECT_LE(item.box.Right(), 378) << item.name;
  // The second part repeats only the row headers, not the years already printed.
  EXPECT_THAT(Grid(doc.pages[1]), Not(Contains(Row{"Item", "2001"})));
}

TEST_F(CrossTabTest, PropertyDataCutShortIsRefusedNamingTheObject) {
  std::string hex = CrossPropData(Section("cellmemos", Memos(1)));
  // Cutting 20 hex digits removes the last ten bytes of the XML, so the stream is shorter than its
  // stated length.
  hex.resize(hex.size() - 20);
  EXPECT_THAT(
      [&] { ReadTemplate(ReportXml("<TfrxDBCrossView Name=\"X\" PropData=\"" + hex + "\"/>")); },
      ::testing::ThrowsMessage<TemplateError>(
          ::testing::HasSubstr("objeto \"X\" (TfrxDBCrossView), atributo \"PropData\"")));
}

// A cross-tab the script fills: each AddValue call is one row of values.
TEST_F(CrossTabTest, ScriptFillsACrossViewWithAddValue) {
  // A fifth call adds Null to Q1's 2020 cell, and the expected 20 shows it adds nothing to the
  // sum.
  const std::string script =
      "procedure XOnBeforePrint(Sender: TfrxComponent);&#13;&#10;var i: "
      "Integer;&#13;&#10;begin&#13;&#10;"
      "  for i := 1 to 4 do X.AddValue(['Q' + IntToStr((i + 1) div 2)], [2020 + i mod 2], [i * "
      "10]);&#13;&#10;"
      "  X.AddValue(['Q1'], [2020], [Null]);&#13;&#10;"
      "end;&#13;&#10;begin&#13;&#10;end.";
  // Q1: i = 1 (2021, 10), i = 2 (2020, 20); Q2: i = 3 (2021, 30), i = 4 (2020, 40).
  const int64_t q1 = 10 + 20, q2 = 30 + 40, y2020 = 20 + 40, y2021 = 10 + 30;
  // This view has no DataSetName, so its rows come only from the values the script adds.
  std::string xml = ReportXml(
      "<TfrxCrossView Name=\"X\" Left=\"0\" Top=\"0\" Width=\"200\" Height=\"20\" "
      "OnBeforePrint=\"XOnBeforePrint\" ShowTitle=\"False\" PropData=\"" +
      CrossPropData(Section("cellmemos", Memos(4)) +
                    Section("cornermemos", Memo("") + Memo("") + Memo("") + Memo("Quarter")) +
                    Section("rowtotalmemos", Memo("Sum")) +
                    Section("columntotalmemos", Memo("All"))) +
      "\"/>");
  // The 12 characters of the bare <TfrxReport> tag are replaced by the same tag carrying the
  // script.
  xml.replace(xml.find("<TfrxReport>"), 12, "<TfrxReport ScriptText.Text=\"" + script + "\">");
  Document doc = Lay(xml);
  ASSERT_EQ(doc.pages.size(), 1u);
  // ShowTitle is False, so the header is the first line, with "Quarter" from the corner memo.
  EXPECT_THAT(Grid(doc.pages[0]), ElementsAre(Row{"Quarter", "2020", "2021", "All"},
                                              Row{"Q1", "20", "10", std::to_string(q1)},
                                              Row{"Q2", "40", "30", std::to_string(q2)},
                                              Row{"Sum", std::to_string(y2020),
                                                  std::to_string(y2021), std::to_string(q1 + q2)}));
}

}  // namespace
}  // namespace report
