/*
 * Tests the report layout end to end. Small templates are built as XML strings by ReportXml,
 * BandXml, Memo and F, then read into a model and laid out with in-memory datasets and a measurer
 * that gives every character and line a fixed size. The tests then check page counts, the order of
 * texts and the positions of named items. The LayoutTest fixture holds the model, the dataset list
 * and the measurer that each Lay call shares. Near the end, one test streams pages to a sink while
 * a counting dataset records how far the data has been read. The last test lays out every real
 * template in a samples folder with synthetic rows.
 */
#include "report/layout/layout.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <strings.h>

#include "report/testing/memory_dataset.h"
#include "report/template/template_reader.h"
#include "report/testing/fixed_width_measurer.h"

namespace report {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Test pages: 400 px high (105.83 mm), 100 mm wide, no margins, so that
// bands of 20 px fill whole numbers of rows. The fixed-width measurer makes
// every character 8 px wide and every line 16 px high (plus the default
// 2 px of line spacing between lines).
std::string ReportXml(const std::string& bands, const std::string& page_attributes = "",
                   const std::string& more_pages = "") {
  // The page attributes go inside the first page's opening tag and more_pages after its closing
  // tag, still inside the report root. The height uses a decimal comma, and the tests that expect
  // 400 px pages rely on the reader taking it that way.
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport>"
         "<TfrxReportPage Name=\"Page1\" PaperWidth=\"100\" PaperHeight=\"105,83333333\" "
         "LeftMargin=\"0\" RightMargin=\"0\" TopMargin=\"0\" BottomMargin=\"0\" " +
         page_attributes + ">" + bands + "</TfrxReportPage>" + more_pages + "</TfrxReport>";
}

// GapX and GapY are zero so the text fills the whole box, which keeps the heights the tests expect
// at whole multiples of the measurer's 16 px lines plus 2 px spacing. extra is pasted raw before
// Text, so a caller can add any attribute. text is not escaped, so callers write entities such as
// &#34; themselves.
std::string Memo(const std::string& name, const std::string& text, double top = 0,
                 double height = 20, const std::string& extra = "", double left = 0,
                 double width = 200) {
  // Numbers go through the stream's default formatting of six significant digits, which keeps
  // values such as 39.995, 79.985 and 80.005 exact in the XML; a value with more significant
  // digits would be rounded here.
  std::ostringstream s;
  s << "<TfrxMemoView Name=\"" << name << "\" Left=\"" << left << "\" Top=\"" << top
    << "\" Width=\"" << width << "\" Height=\"" << height << "\" GapX=\"0\" GapY=\"0\" " << extra
    << " Text=\"" << text << "\"/>";
  return s.str();
}

// Every band is 377 wide. The closing tag repeats kind, so kind must be a bare class suffix such
// as "MasterData" or "PageFooter".
std::string BandXml(const std::string& kind, const std::string& name, double top, double height,
                 const std::string& attributes, const std::string& content = "") {
  std::ostringstream s;
  // attributes are pasted raw before the '>', so a caller can pass several attributes in one
  // string or none at all.
  s << "<Tfrx" << kind << " Name=\"" << name << "\" Top=\"" << top << "\" Height=\"" << height
    << "\" Width=\"377\" " << attributes << ">" << content << "</Tfrx" << kind << ">";
  return s.str();
}

// The XML character reference for a double quote. Field names in expressions are quoted, and the
// quote cannot appear unescaped inside an attribute value.
const std::string kQuote = "&#34;";
// Builds a bracketed field reference such as [L."N"] in escaped form. F("Lineas", "N") gives
// [Lineas.&#34;N&#34;].
std::string F(const std::string& dataset, const std::string& field) {
  return "[" + dataset + "." + kQuote + field + kQuote + "]";
}

// The caller keeps the unique_ptr and hands only the raw pointer to datasets_, so each test keeps
// the returned pointer in scope for as long as it lays out.
std::unique_ptr<MemoryDataSet> Rows(std::vector<std::string> fields, std::vector<std::vector<Value>> rows) {
  return std::make_unique<MemoryDataSet>(std::move(fields), std::move(rows));
}

// One int64 column holding 1 to count in order. A count of zero gives no rows.
std::vector<std::vector<Value>> Numbered(int count) {
  std::vector<std::vector<Value>> rows;
  for (int i = 1; i <= count; ++i) rows.push_back({Value(int64_t{i})});
  return rows;
}

class LayoutTest : public ::testing::Test {
 protected:
  // The model is kept in the fixture rather than in a local, so it outlives the call. Each Lay
  // replaces the previous model, while datasets_ keeps whatever the test has added.
  Document Lay(const std::string& xml) {
    model_ = ReadTemplate(xml);
    LayoutOptions options;
    // A fixed time, so any text that depends on the current date or time comes out the same on
    // every run.
    options.now = DateTime{46000.5};
    return LayOut(model_, datasets_, measurer_, options);
  }

  // Keeps only text items, in the page's item order. Rectangles and other content are skipped, so
  // the lists the tests compare hold the printed words alone.
  static std::vector<std::string> Texts(const DocumentPage& page) {
    std::vector<std::string> out;
    for (const Item& item : page.items) {
      if (const auto* text = std::get_if<TextItem>(&item.content)) out.push_back(text->text);
    }
    return out;
  }
  // Joins the texts of all pages in page order, losing the page boundaries. Tests that care about
  // pages use the per-page overload instead.
  static std::vector<std::string> Texts(const Document& doc) {
    std::vector<std::string> out;
    for (const DocumentPage& page : doc.pages) {
      for (std::string& t : Texts(page)) out.push_back(std::move(t));
    }
    return out;
  }
  // Matches names exactly and keeps the page's item order. The tests rely on that order, for
  // example to read rows top to bottom or cells across columns.
  static std::vector<const Item*> Named(const DocumentPage& page, const std::string& name) {
    std::vector<const Item*> out;
    for (const Item& item : page.items) {
      if (item.name == name) out.push_back(&item);
    }
    return out;
  }
  // Throws instead of asserting, so it can be used inside an expression. Googletest reports the
  // uncaught exception as a failure of the running test, with the object's name in the message.
  static const Item& One(const DocumentPage& page, const std::string& name) {
    auto items = Named(page, name);
    if (items.size() != 1) throw std::runtime_error("expected one " + name);
    return *items[0];
  }
  // std::get throws std::bad_variant_access when the item is not a text, which fails the test.
  static std::string TextOf(const Item& item) { return std::get<TextItem>(item.content).text; }

  ReportModel model_;
  DataSetList datasets_;
  FixedWidthMeasurer measurer_{8, 16};
};

// Page numbers come from both the hash variables in the page header and the plain ones in the
// footer. Each page must show its own number over a total of 3.
TEST_F(LayoutTest, BreaksPagesBetweenHeaderAndFooterWithTotalPagesOnEveryPage) {
  auto rows = Rows({"N"}, Numbered(40));
  datasets_.Add(rows.get(), "Lineas");
  Document doc = Lay(ReportXml(
      BandXml("ReportTitle", "Title", 0, 30, "", Memo("TitleMemo", "Listado")) +
      BandXml("PageHeader", "Header", 40, 40, "",
           Memo("PageNo", "P&#225;gina [Page#] de [TotalPages#]")) +
      BandXml("MasterData", "Row", 100, 20, "DataSetName=\"lineas\"", Memo("N", F("Lineas", "N"))) +
      BandXml("PageFooter", "Footer", 200, 40, "", Memo("FootNo", "[Page] / [TotalPages]"))));
  // Body: 400 - 40 (footer) = 360; page 1 takes the title (30) and header
  // (40): 290 px = 14 rows; next pages 320 px = 16 rows: 14 + 16 + 10.
  ASSERT_EQ(doc.pages.size(), 3u);
  // The row counts per page that the body arithmetic in the comment above gives.
  const int expected_rows[] = {14, 16, 10};
  // Counts across pages, so the texts must run 1 to 40 without any row lost or repeated at a page
  // break.
  int n = 1;
  for (size_t p = 0; p < 3; ++p) {
    SCOPED_TRACE(p);
    const DocumentPage& page = doc.pages[p];
    EXPECT_NEAR(page.height, 400, 0.01);
    // &#225; in the template must come out as the accented letter in the printed text.
    EXPECT_EQ(TextOf(One(page, "PageNo")), "Página " + std::to_string(p + 1) + " de 3");
    EXPECT_EQ(TextOf(One(page, "FootNo")), std::to_string(p + 1) + " / 3");
    // The 40 px footer sits at the page bottom: 400 - 40 = 360.
    EXPECT_NEAR(One(page, "FootNo").box.y, 360, 0.01);
    auto lines = Named(page, "N");
    ASSERT_EQ(lines.size(), static_cast<size_t>(expected_rows[p]));
    // On page 1 the rows start under the title (30) and the header (40), at 70. Later pages have
    // no title, so rows start under the header alone, at 40.
    const double first_y = p == 0 ? 70 : 40;
    for (size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(TextOf(*lines[i]), std::to_string(n++));
      EXPECT_NEAR(lines[i]->box.y, first_y + 20 * i, 0.01);
    }
  }
  EXPECT_EQ(Named(doc.pages[0], "TitleMemo").size(), 1u);
  EXPECT_NEAR(One(doc.pages[0], "TitleMemo").box.y, 0, 0.01);
  EXPECT_NEAR(One(doc.pages[0], "PageNo").box.y, 30, 0.01);
  // The report title prints only on the first page.
  EXPECT_TRUE(Named(doc.pages[1], "TitleMemo").empty());
}

// With EndlessHeight the page does not break. It grows to hold every row, and the footer follows
// the body.
TEST_F(LayoutTest, EndlessPageGrowsWithItsContent) {
  auto rows = Rows({"N"}, Numbered(40));
  datasets_.Add(rows.get(), "L");
  Document doc = Lay(ReportXml(BandXml("MasterData", "Row", 0, 20, "DataSetName=\"L\"", Memo("N", F("L", "N"))) +
                                   BandXml("PageFooter", "PF", 100, 30, "", Memo("PFM", "fin")),
                               "EndlessHeight=\"True\""));
  ASSERT_EQ(doc.pages.size(), 1u);
  // 40 rows of 20 px = 800, plus the 30 px footer = 830. The footer starts at 800, right under the
  // last row.
  EXPECT_NEAR(doc.pages[0].height, 830, 0.01);
  EXPECT_NEAR(One(doc.pages[0], "PFM").box.y, 800, 0.01);
}

// With TitleBeforeHeader false the header comes first and pushes the title down to its own bottom,
// 40.
TEST_F(LayoutTest, TitleAfterHeaderAndPageHeaderNotOnFirstPage) {
  Document doc = Lay(ReportXml(BandXml("ReportTitle", "Title", 0, 30, "", Memo("T", "title")) +
                            BandXml("PageHeader", "Header", 40, 40, "", Memo("H", "header")),
                            "TitleBeforeHeader=\"False\""));
  EXPECT_THAT(Texts(doc), ElementsAre("header", "title"));
  EXPECT_NEAR(One(doc.pages[0], "T").box.y, 40, 0.01);

  // PrintOnFirstPage false hides the header on page 1. The report has only one page, so the header
  // never prints.
  doc = Lay(ReportXml(BandXml("ReportTitle", "Title", 0, 30, "", Memo("T", "title")) +
                   BandXml("PageHeader", "Header", 40, 40, "PrintOnFirstPage=\"False\"",
                        Memo("H", "header"))));
  EXPECT_THAT(Texts(doc), ElementsAre("title"));
}

// SetMaster ties each order's CUST to its customer's ID. Luis (ID 2) has no orders, which is the
// case the two layouts below compare.
TEST_F(LayoutTest, PrintsMasterDetailWithHeadersFootersAndDetailTotals) {
  auto customers = Rows({"ID", "NAME"}, {{int64_t{1}, std::string("Ana")},
                                          {int64_t{2}, std::string("Luis")},
                                          {int64_t{3}, std::string("Eva")}});
  auto orders = Rows({"CUST", "AMOUNT"}, {{int64_t{1}, int64_t{10}},
                                           {int64_t{1}, int64_t{5}},
                                           {int64_t{3}, int64_t{7}}});
  // Maps the master's ID field to the detail's CUST field.
  orders->SetMaster(customers.get(), {{"ID", "CUST"}});
  datasets_.Add(customers.get(), "Clientes");
  datasets_.Add(orders.get(), "Pedidos");
  // The order footer sums AMOUNT over the Ord band within one customer: Ana 10 + 5 = 15, Eva 7.
  // The customer footer counts the Cust rows that printed.
  const std::string bands =
      BandXml("Header", "CustHeader", 10, 20, "", Memo("CH", "Clientes")) +
      BandXml("MasterData", "Cust", 40, 20, "DataSetName=\"Clientes\"", Memo("C", F("Clientes", "NAME"))) +
      BandXml("DetailData", "Ord", 70, 20, "DataSetName=\"Pedidos\"", Memo("O", F("Pedidos", "AMOUNT"))) +
      BandXml("Footer", "OrdFooter", 100, 20, "",
           Memo("OF", "Total [SUM(&#60;Pedidos." + kQuote + "AMOUNT" + kQuote + "&#62;, Ord)]")) +
      BandXml("Footer", "CustFooter", 130, 20, "", Memo("CF", "[COUNT(Cust)] clientes"));
  // A customer without orders is left out unless PrintIfDetailEmpty.
  EXPECT_THAT(Texts(Lay(ReportXml(bands))),
              ElementsAre("Clientes", "Ana", "10", "5", "Total 15", "Eva", "7", "Total 7", "2 clientes"));
  // Adds PrintIfDetailEmpty to the customer band only. Luis then prints with no orders and no
  // order footer, and the count rises to 3.
  std::string with_empty = bands;
  // 22 is the length of DataSetName="Clientes": 11 letters, the equals sign, two quotes and 8
  // letters.
  with_empty.replace(with_empty.find("DataSetName=\"Clientes\""), 22,
                     "DataSetName=\"Clientes\" PrintIfDetailEmpty=\"True\"");
  EXPECT_THAT(Texts(Lay(ReportXml(with_empty))),
              ElementsAre("Clientes", "Ana", "10", "5", "Total 15", "Luis", "Eva", "7", "Total 7",
                          "3 clientes"));
}

// With no rows, the header and footer of the data band print only when the band asks for it. The
// band itself adds no text either way.
TEST_F(LayoutTest, EmptyDatasetPrintsNeitherBandNorHeaderNorFooter) {
  auto rows = Rows({"N"}, {});
  datasets_.Add(rows.get(), "L");
  const std::string header = BandXml("Header", "H", 0, 20, "", Memo("HM", "header"));
  const std::string footer = BandXml("Footer", "F", 60, 20, "", Memo("FM", "footer"));
  EXPECT_TRUE(Texts(Lay(ReportXml(header + BandXml("MasterData", "M", 30, 20, "DataSetName=\"L\"",
                                             Memo("N", F("L", "N"))) + footer)))
                  .empty());
  EXPECT_THAT(Texts(Lay(ReportXml(header +
                               BandXml("MasterData", "M", 30, 20,
                                    "DataSetName=\"L\" PrintIfDetailEmpty=\"True\"",
                                    Memo("N", F("L", "N"))) +
                               footer))),
              ElementsAre("header", "footer"));
}

// The group breaks when CAT changes. The sum in the group header is already known when the header
// prints: A = 1 + 2 = 3, B = 3, C = 4 + 5 = 9. [Line] restarts in each group, giving 1:1, 2:2,
// then 1:3. COUNT(Rows) in the footer counts the group's rows, and the summary sums all five: 15.
TEST_F(LayoutTest, GroupsOpenAndCloseOnConditionChangesWithTotalsKnownInTheirHeaders) {
  auto rows = Rows({"CAT", "QTY"}, {{std::string("A"), int64_t{1}},
                                     {std::string("A"), int64_t{2}},
                                     {std::string("B"), int64_t{3}},
                                     {std::string("C"), int64_t{4}},
                                     {std::string("C"), int64_t{5}}});
  datasets_.Add(rows.get(), "V");
  const std::string sum = "SUM(&#60;V." + kQuote + "QTY" + kQuote + "&#62;, Rows)";
  Document doc = Lay(ReportXml(
      BandXml("GroupHeader", "GH", 10, 20, "Condition=\"V." + kQuote + "CAT" + kQuote + "\"",
           Memo("GHM", F("V", "CAT") + " ([" + sum + "])")) +
      BandXml("MasterData", "Rows", 40, 20, "DataSetName=\"V\"",
           Memo("R", "[Line]:" + F("V", "QTY"))) +
      BandXml("GroupFooter", "GF", 70, 20, "",
           Memo("GFM", "fin " + F("V", "CAT") + " [COUNT(Rows)]")) +
      BandXml("ReportSummary", "S", 100, 20, "", Memo("SM", "total [" + sum + "]"))));
  EXPECT_THAT(Texts(doc), ElementsAre("A (3)", "1:1", "2:2", "fin A 2", "B (3)", "1:3", "fin B 1",
                                      "C (9)", "1:4", "2:5", "fin C 2", "total 15"));
}

// Row 3 keeps B = "2" from row 2 but changes A. The inner group still closes ("2>>") before the
// outer one ("x>") and opens again under "<y", so an outer break also breaks every inner group.
TEST_F(LayoutTest, NestedGroupsCloseInnerFootersFirst) {
  auto rows = Rows({"A", "B"}, {{std::string("x"), std::string("1")},
                                 {std::string("x"), std::string("2")},
                                 {std::string("y"), std::string("2")}});
  datasets_.Add(rows.get(), "D");
  Document doc = Lay(ReportXml(
      BandXml("GroupHeader", "G1", 0, 20, "Condition=\"D." + kQuote + "A" + kQuote + "\"",
           Memo("G1H", "<" + F("D", "A"))) +
      BandXml("GroupHeader", "G2", 20, 20, "Condition=\"D." + kQuote + "B" + kQuote + "\"",
           Memo("G2H", "<<" + F("D", "B"))) +
      BandXml("MasterData", "M", 40, 20, "DataSetName=\"D\"", Memo("R", "row")) +
      BandXml("GroupFooter", "F2", 60, 20, "", Memo("F2M", F("D", "B") + ">>")) +
      BandXml("GroupFooter", "F1", 80, 20, "", Memo("F1M", F("D", "A") + ">"))));
  EXPECT_THAT(Texts(doc), ElementsAre("<x", "<<1", "row", "1>>", "<<2", "row", "2>>", "x>", "<y",
                                      "<<2", "row", "2>>", "y>"));
}

TEST_F(LayoutTest, StretchesMemosAndShiftsWhatLiesBelow) {
  // 15 characters per line in 120 px: 40 characters take 3 lines = 3*16 + 2*2 = 52 px.
  const std::string long_text(40, 'x');
  // Below sits under Grow and moves with it. Fixed does not shift. Side shifts only when
  // overlapped and lies to the right of Grow. Tall stretches to the band's full height.
  Document doc = Lay(ReportXml(BandXml(
      "MasterData", "M", 0, 40, "RowCount=\"1\" Stretched=\"True\"",
      Memo("Grow", long_text, 0, 20, "StretchMode=\"smActualHeight\"", 0, 120) +
          Memo("Below", "b", 30, 10, "", 0, 120) +
          Memo("Fixed", "f", 30, 10, "ShiftMode=\"smDontShift\"", 130, 50) +
          Memo("Side", "s", 30, 10, "ShiftMode=\"smWhenOverlapped\"", 130, 50) +
          Memo("Tall", "t", 0, 20, "StretchMode=\"smMaxHeight\"", 200, 50))));
  const DocumentPage& page = doc.pages[0];
  // 40 characters at 15 per line need 3 lines: 3*16 + 2*2 = 52 px, 32 more than the 20 designed.
  EXPECT_NEAR(One(page, "Grow").box.height, 52, 0.01);
  EXPECT_NEAR(One(page, "Below").box.y, 62, 0.01);  // 30 + 32 of growth
  EXPECT_NEAR(One(page, "Fixed").box.y, 30, 0.01);
  // Side spans x 130 to 180 and Grow spans 0 to 120, so nothing above it across its width grew.
  EXPECT_NEAR(One(page, "Side").box.y, 30, 0.01);    // not under the grown memo
  // The band grows with its lowest object (62 + 10), and so does Tall.
  EXPECT_NEAR(One(page, "Tall").box.height, 72, 0.01);

  // Without Stretched the band and its memos keep their design size.
  doc = Lay(ReportXml(BandXml("MasterData", "M", 0, 40, "RowCount=\"1\"",
                        Memo("Grow", long_text, 0, 20, "StretchMode=\"smActualHeight\"", 0, 120))));
  // Without Stretched on the band, the memo keeps its design height even with smActualHeight.
  EXPECT_NEAR(One(doc.pages[0], "Grow").box.height, 20, 0.01);
}

// An object moves down by the largest growth of those above it, a grown
// object's growth counting its own shift: shifts pass down a chain. "Above"
// means a design bottom at most 0.01 px below the object's top; objects that
// shift only when overlapped count only the objects across their width; one
// that does not shift still pushes those below it.
TEST_F(LayoutTest, ShiftsPassDownThroughObjectsBelowGrownOnes) {
  // The objects below form chains in which growth and shifts add up. The case table gives each
  // expected top and its reason.
  const std::string stretch = "StretchMode=\"smActualHeight\"";
  const std::string overlapped = "ShiftMode=\"smWhenOverlapped\"";
  const std::string long_text(40, 'x');  // 3 lines in 120 px: 52 px, 32 of growth
  // Fixed is 50 px wide, 6 characters at 8 px. "abcdef ghijkl" breaks at its space into two lines:
  // 2*16 + 2 = 34 px, growth 14. Last and TooHigh lie 0.005 and 0.015 from Grow2's design bottom
  // of 80, one on each side of the 0.01 tolerance.
  Document doc = Lay(ReportXml(BandXml(
      "MasterData", "M", 0, 100, "RowCount=\"1\" Stretched=\"True\"",
      Memo("Grow", long_text, 0, 20, stretch, 0, 120) +
          Memo("Fixed", "abcdef ghijkl", 0, 20, stretch + " ShiftMode=\"smDontShift\"", 300, 50) +
          Memo("Under", "u", 30, 10, "", 0, 120) + Memo("Beside", "b", 30, 10, overlapped, 130, 50) +
          Memo("UnderFixed", "f", 25, 10, overlapped, 310, 20) +
          Memo("Clear", "c", 40, 10, overlapped, 130, 50) + Memo("Across", "a", 40, 10, overlapped, 100, 50) +
          Memo("Near", "n", 39.995, 10, "", 0, 10) + Memo("Grow2", long_text, 60, 20, stretch, 0, 120) +
          Memo("Last", "l", 80.005, 10, "", 0, 10) + Memo("TooHigh", "t", 79.985, 10, "", 0, 10))));
  // An object's name and the top it must get.
  struct Case {
    const char* name;
    double y;
  };
  // TooHigh, worked: its top 79.985 takes in objects whose design bottom is at most 79.995. Those
  // are Grow (20) and Under (40), both moved 32, but not Grow2 (80), so 79.985 + 32 = 111.985.
  const Case cases[] = {
      {"Grow", 0},
      {"Fixed", 0},          // does not shift; grows by 14 (2 lines)
      {"Under", 62},         // 30 + 32
      {"Beside", 30},        // not across Grow, above Under's bottom
      {"UnderFixed", 39},    // 25 + 14: across Fixed only
      {"Clear", 40},         // across neither Grow nor Under
      {"Across", 72},        // across Under, shifted 32
      {"Near", 71.995},      // Under's bottom 40 is within 0.01 of 39.995
      {"Grow2", 92},         // 60 + 32; its growth is 32 + 32 = 64
      {"Last", 144.005},     // Grow2's bottom 80 is within 0.01 of 80.005
      {"TooHigh", 111.985},  // Grow2's bottom 80 is not: 32 from the others
  };
  // The tolerance is tighter than the 0.005 offsets, so an object that fell on the wrong side of
  // the 0.01 rule would fail.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(One(doc.pages[0], c.name).box.y, c.y, 0.0001);
  }
  // Fixed grows even though it does not shift: 34 = 2 lines of 16 + 2.
  EXPECT_NEAR(One(doc.pages[0], "Fixed").box.height, 34, 0.0001);
}

// A page footer that stretches takes its room from the body: no row prints
// under it, whether its text is known when the page starts or only at its end.
TEST_F(LayoutTest, StretchedPageFooterTakesItsRoomFromTheBody) {
  // 40 characters in 120 px: 3 lines, 52 px instead of the 20 designed.
  const std::string long_text(40, 'x');
  // The footer memo is 120 px wide, so 15 characters a line, and 40 characters take 3 lines: 52
  // px.
  const std::string stretch = "StretchMode=\"smActualHeight\"";
  // The page total over band M. It is small on an empty page and exceeds 100 once rows 1 to 14
  // have printed (sum 105).
  const std::string sum = "SUM(&#60;L." + kQuote + "N" + kQuote + "&#62;, M)";
  struct Case {
    const char* name;
    std::string footers;
    size_t first_page_rows;
  };
  // Row counts for page 1 come from the body left above the footer. 348 / 20 = 17.4 gives 17 rows;
  // 328 / 20 = 16.4 gives 16 rows.
  const Case cases[] = {
      // 400 - 52 = 348 px of body: 17 rows.
      {"fixed text", BandXml("PageFooter", "PF", 100, 20, "Stretched=\"True\"",
                             Memo("PFM", long_text, 0, 20, stretch, 0, 120)),
       17},
      // Short while the page is empty, long once its rows add up past 100.
      {"text of the page total",
       BandXml("PageFooter", "PF", 100, 20, "Stretched=\"True\"",
               Memo("PFM", "[IIF(" + sum + " &#62; 100, '" + long_text + "', 'poco')]", 0, 20, stretch, 0, 120)),
       17},
      // The column footer sits on the stretched page footer: 400 - 52 - 20.
      {"with a column footer",
       BandXml("ColumnFooter", "CF", 130, 20, "", Memo("CFM", "columna")) +
           BandXml("PageFooter", "PF", 100, 20, "Stretched=\"True\"",
                   Memo("PFM", long_text, 0, 20, stretch, 0, 120)),
       16},
  };
  auto rows = Rows({"N"}, Numbered(30));
  datasets_.Add(rows.get(), "L");
  // Each case lays out the same 30 rows. The dataset is added once before the loop, so no Clear is
  // needed between cases.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Document doc = Lay(ReportXml(
        BandXml("MasterData", "M", 0, 20, "DataSetName=\"L\"", Memo("N", F("L", "N"))) + c.footers));
    // 17 rows on page 1 and the remaining 13 on page 2.
    ASSERT_EQ(doc.pages.size(), 2u);
    size_t printed = 0;
    for (size_t p = 0; p < doc.pages.size(); ++p) {
      SCOPED_TRACE(p);
      const DocumentPage& page = doc.pages[p];
      double footer_top = One(page, "PFM").box.y;
      // The stretched footer keeps its bottom on the page bottom and grows upward into the body.
      EXPECT_NEAR(One(page, "PFM").box.Bottom(), 400, 0.01);
      if (!Named(page, "CFM").empty()) {
        // The column footer must sit directly on the page footer. Its top then becomes the limit
        // for the rows.
        EXPECT_NEAR(One(page, "CFM").box.Bottom(), footer_top, 0.01);
        footer_top = One(page, "CFM").box.y;
      }
      // No row may end below the top of the lowest band that sits above the page bottom.
      for (const Item* row : Named(page, "N")) EXPECT_LE(row->box.Bottom(), footer_top + 0.01);
      if (p == 0) {
        EXPECT_EQ(Named(page, "N").size(), c.first_page_rows);
      }
      printed += Named(page, "N").size();
    }
    EXPECT_EQ(printed, 30u);
  }
}

// The default memo is 200 px wide, 25 characters a line. Row 20's 60 characters make 3 lines (52
// px) and row 18's 110 make 5 lines (5*16 + 4*2 = 88 px). The footer's height depends on where the
// page breaks, so the layout has to settle on a break where the footer still fits.
TEST_F(LayoutTest, PageFooterThatGrowsMoreOnTheSecondPassKeepsClearOfTheBody) {
  // The footer prints the text of the row after the page's last: 1 line
  // for row 1 (20 px of room), 3 lines for row 20 (52 px: the first pass
  // breaks there), 5 lines for row 18 (88 px: where the room of 52 px breaks).
  std::vector<std::vector<Value>> values;
  for (int i = 1; i <= 20; ++i) {
    // Row 20 gets 60 characters, row 18 gets 110, and every other row gets 1.
    const size_t length = i == 20 ? 60 : i == 18 ? 110 : 1;
    values.push_back({Value(int64_t{i}), Value(std::string(length, 'x'))});
  }
  auto rows = Rows({"N", "T"}, std::move(values));
  datasets_.Add(rows.get(), "L");
  Document doc = Lay(ReportXml(
      BandXml("MasterData", "M", 0, 20, "DataSetName=\"L\"", Memo("N", F("L", "N"))) +
      BandXml("PageFooter", "PF", 100, 20, "Stretched=\"True\"",
              Memo("PFM", F("L", "T"), 0, 20, "StretchMode=\"smActualHeight\""))));
  size_t printed = 0;
  for (size_t p = 0; p < doc.pages.size(); ++p) {
    SCOPED_TRACE(p);
    const auto footer = Named(doc.pages[p], "PFM");  // none for an empty text
    // A page without a footer item is checked against the footer's design top, 400 - 20 = 380.
    const double footer_top = footer.empty() ? 380 : footer[0]->box.y;
    for (const Item* row : Named(doc.pages[p], "N")) EXPECT_LE(row->box.Bottom(), footer_top + 0.01);
    printed += Named(doc.pages[p], "N").size();
  }
  EXPECT_EQ(printed, 20u);
}

// The second page has PrintIfEmpty false and its only data band reads an empty dataset. So neither
// the page nor its title prints, and the first page's layout is unchanged whether or not the page
// would print on the previous one.
TEST_F(LayoutTest, AReportPageWithoutRowsPrintsNothingAndTakesNothingAway) {
  auto rows = Rows({"N"}, Numbered(2));
  auto none = Rows({"N"}, {});
  datasets_.Add(rows.get(), "L");
  datasets_.Add(none.get(), "E");
  const std::string second_page =
      "<TfrxReportPage Name=\"Page2\" PaperWidth=\"100\" PaperHeight=\"105,83333333\" LeftMargin=\"0\" "
      "RightMargin=\"0\" TopMargin=\"0\" BottomMargin=\"0\" ";
  struct Case {
    const char* name;
    std::string page_attributes;
    std::vector<std::vector<std::string>> pages;
  };
  // Both cases expect one page holding only rows 1 and 2.
  const Case cases[] = {
      {"on a page of its own", "PrintIfEmpty=\"False\"", {{"1", "2"}}},
      {"on the previous page", "PrintIfEmpty=\"False\" PrintOnPreviousPage=\"True\"", {{"1", "2"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Document doc = Lay(ReportXml(
        BandXml("MasterData", "M", 0, 20, "DataSetName=\"L\"", Memo("N", F("L", "N"))), "",
        second_page + c.page_attributes + ">" + BandXml("ReportTitle", "T2", 0, 20, "", Memo("T2", "t2")) +
            BandXml("MasterData", "M2", 20, 20, "DataSetName=\"E\"", Memo("N2", F("E", "N"))) +
            "</TfrxReportPage>"));
    std::vector<std::vector<std::string>> pages;
    for (const DocumentPage& page : doc.pages) pages.push_back(Texts(page));
    EXPECT_EQ(pages, c.pages);
  }
}

// A header with ReprintOnNewPage prints again at the top of each page. 40 + 18 * 20 = 400 fills
// page 1 exactly, so rows 19 and 20 follow the repeated header on page 2.
TEST_F(LayoutTest, ReprintsHeadersAndStartsNewPages) {
  auto rows = Rows({"N"}, Numbered(20));
  datasets_.Add(rows.get(), "L");
  Document doc = Lay(ReportXml(
      BandXml("Header", "H", 0, 40, "ReprintOnNewPage=\"True\"", Memo("HM", "cabecera")) +
      BandXml("MasterData", "M", 50, 20, "DataSetName=\"L\"", Memo("N", F("L", "N")))));
  // 400 px: header 40 + 18 rows, then header again + 2 rows.
  ASSERT_EQ(doc.pages.size(), 2u);
  EXPECT_EQ(Named(doc.pages[0], "N").size(), 18u);
  ASSERT_EQ(Named(doc.pages[1], "HM").size(), 1u);
  EXPECT_NEAR(One(doc.pages[1], "HM").box.y, 0, 0.01);
  EXPECT_NEAR(Named(doc.pages[1], "N")[0]->box.y, 40, 0.01);

  auto three = Rows({"N"}, Numbered(3));
  // Clear drops the first dataset, so the name L refers only to the three-row dataset.
  datasets_.Clear();
  datasets_.Add(three.get(), "L");
  // StartNewPage gives each row a page. The first row uses the first page, so 3 rows make 3 pages
  // and none is left empty.
  doc = Lay(ReportXml(BandXml("MasterData", "M", 50, 20, "DataSetName=\"L\" StartNewPage=\"True\"",
                        Memo("N", F("L", "N")))));
  ASSERT_EQ(doc.pages.size(), 3u);
  for (size_t p = 0; p < 3; ++p) EXPECT_THAT(Texts(doc.pages[p]), ElementsAre(std::to_string(p + 1)));
}

// A page footer shows the header row its page shows: the page that ends as
// the next row begins (a new page per row or per group, or a row that does
// not fit) keeps the previous row in its footer, and after the last row the
// footers and the summary still read that last row.
TEST_F(LayoutTest, PageFootersPrintTheRowTheirPageShowsAndTheLastRowAfterTheEnd) {
  // N names the row, and G differs on every row, so each row is also a group of its own.
  auto three = Rows({"N", "G"}, {{Value(std::string("a")), Value(int64_t{1})},
                                 {Value(std::string("b")), Value(int64_t{2})},
                                 {Value(std::string("c")), Value(int64_t{3})}});
  datasets_.Add(three.get(), "L");
  const std::string footer = BandXml("PageFooter", "PF", 300, 20, "", Memo("PFM", "pie " + F("L", "N")));
  const std::string summary = BandXml("ReportSummary", "RS", 200, 20, "", Memo("RSM", "fin " + F("L", "N")));
  // A group that breaks on G and starts a new page at each break, so each row lands on its own
  // page.
  const std::string group = "Condition=\"L." + kQuote + "G" + kQuote + "\" StartNewPage=\"True\"";
  struct Case {
    const char* what;
    std::string bands;
    std::vector<std::string> footers;  // page by page
  };
  // In the third case two 160 px rows fill 320 of the 380 px body. Row c does not fit and starts
  // page 2, so page 1's footer must still read b.
  const Case cases[] = {
      {"a new page per row",
       BandXml("MasterData", "M", 50, 20, "DataSetName=\"L\" StartNewPage=\"True\"", Memo("MN", F("L", "N"))) +
           summary + footer,
       {"pie a", "pie b", "pie c"}},
      {"a new page per group, the rows' band without height",
       BandXml("GroupHeader", "GH", 0, 20, group, Memo("GHM", F("L", "N"))) +
           BandXml("MasterData", "M", 30, 0, "DataSetName=\"L\"") + summary + footer,
       {"pie a", "pie b", "pie c"}},
      {"a row that does not fit on the page",
       BandXml("MasterData", "M", 50, 160, "DataSetName=\"L\"", Memo("MN", F("L", "N"))) + summary + footer,
       {"pie b", "pie c"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Document doc = Lay(ReportXml(c.bands));
    std::vector<std::string> footers;
    for (const DocumentPage& page : doc.pages) {
      for (const Item* item : Named(page, "PFM")) footers.push_back(TextOf(*item));
    }
    EXPECT_EQ(footers, c.footers);
    ASSERT_FALSE(doc.pages.empty());
    // The summary follows the last row and must read c, not a value past the end of the data.
    ASSERT_EQ(Named(doc.pages.back(), "RSM").size(), 1u);
    EXPECT_EQ(TextOf(One(doc.pages.back(), "RSM")), "fin c");
  }
}

// First layout: 17 filler rows fill 340 px. B's 20 px header still fits, but its 60 px first row
// does not (420 > 400), so KeepHeader moves the header to page 2 along with the row.
TEST_F(LayoutTest, KeepsHeaderWithFirstRowAndFooterWithLastRow) {
  auto first = Rows({"N"}, Numbered(1));
  auto second = Rows({"N"}, Numbered(2));
  datasets_.Add(first.get(), "A");
  datasets_.Add(second.get(), "B");
  // 17 rows of 20 px fill 340 px; B's header (20) still fits, its first row (60) not.
  auto filler = Rows({"N"}, Numbered(17));
  datasets_.Add(filler.get(), "Fill");
  const std::string fill = BandXml("MasterData", "Filler", 0, 20, "DataSetName=\"Fill\"", Memo("X", "x"));
  // The second dataset has two rows, so page 2 gets the header, row 1 and row 2.
  Document doc = Lay(ReportXml(
      fill + BandXml("Header", "BH", 30, 20, "", Memo("BHM", "header")) +
      BandXml("MasterData", "BM", 60, 60, "DataSetName=\"B\" KeepHeader=\"True\"", Memo("BN", F("B", "N")))));
  ASSERT_EQ(doc.pages.size(), 2u);
  EXPECT_TRUE(Named(doc.pages[0], "BHM").empty());
  EXPECT_NEAR(One(doc.pages[1], "BHM").box.y, 0, 0.01);

  // The footer does not go alone: the last row goes with it.
  doc = Lay(ReportXml(
      BandXml("MasterData", "Filler", 0, 20, "DataSetName=\"Fill\"", Memo("X", "x")) +
      BandXml("MasterData", "BM", 30, 20, "DataSetName=\"B\" KeepFooter=\"True\"", Memo("BN", F("B", "N"))) +
      BandXml("Footer", "BF", 60, 40, "", Memo("BFM", "footer"))));
  // 17 + 2 rows = 380 px: the footer (40) does not fit, row 2 moves with it.
  ASSERT_EQ(doc.pages.size(), 2u);
  // Row 1 of B stays on page 1. Row 2 moves and the footer follows it.
  EXPECT_THAT(Texts(doc.pages[1]), ElementsAre("2", "footer"));
  EXPECT_NEAR(Named(doc.pages[1], "BN")[0]->box.y, 0, 0.01);
}

// A page footer of 20 px leaves a 380 px body. 14 rows of A and 4 rows of B make 18 rows.
TEST_F(LayoutTest, KeepsAGroupTogetherAndRestartsPageNumbersPerGroup) {
  std::vector<std::vector<Value>> data;
  for (int i = 0; i < 18; ++i) data.push_back({Value(std::string(i < 14 ? "A" : "B")), Value(int64_t{i})});
  auto rows = Rows({"G", "N"}, std::move(data));
  datasets_.Add(rows.get(), "L");
  const std::string group = "Condition=\"L." + kQuote + "G" + kQuote + "\"";
  // KeepTogether on the group header moves a whole group when it would break: B needs 20 + 4 * 20
  // + 20 = 120 px, but only 60 are left.
  Document doc = Lay(ReportXml(
      BandXml("GroupHeader", "GH", 0, 20, group + " KeepTogether=\"True\"", Memo("GHM", F("L", "G"))) +
      BandXml("MasterData", "M", 30, 20, "DataSetName=\"L\"", Memo("N", F("L", "N"))) +
      BandXml("GroupFooter", "GF", 60, 20, "", Memo("GFM", "fin")) +
      BandXml("PageFooter", "PF", 90, 20, "", Memo("PFM", "[Page#]/[TotalPages#]"))));
  // A takes 20 + 14*20 + 20 = 320 of the 380 px; B (120 px) moves whole.
  ASSERT_EQ(doc.pages.size(), 2u);
  // Page 2 starts with B's header and holds all of B, then the page footer.
  EXPECT_THAT(Texts(doc.pages[1]), ElementsAre("B", "14", "15", "16", "17", "fin", "2/2"));
  EXPECT_NEAR(One(doc.pages[1], "GHM").box.y, 0, 0.01);

  // ResetPageNumbers: each group starts new numbering for the hash variables, while the plain ones
  // count the whole report.
  doc = Lay(ReportXml(
      BandXml("GroupHeader", "GH", 0, 20, group + " ResetPageNumbers=\"True\"", Memo("GHM", F("L", "G"))) +
      BandXml("MasterData", "M", 30, 20, "DataSetName=\"L\"", Memo("N", F("L", "N"))) +
      BandXml("PageFooter", "PF", 90, 20, "", Memo("PFM", "[Page#]/[TotalPages#] ([Page]/[TotalPages])"))));
  // Group A (300 px) fills one page; B starts a page and a numbering of its own.
  ASSERT_EQ(doc.pages.size(), 2u);
  // Page 1 is the only page of group A (1/1) and the first of two pages overall (1/2).
  EXPECT_EQ(TextOf(One(doc.pages[0], "PFM")), "1/1 (1/2)");
  EXPECT_EQ(TextOf(One(doc.pages[1], "PFM")), "1/1 (2/2)");
}

// Rows that a keep rule (or a band that does not fit) carries to the next
// page count in that page's totals, once, and keep their line numbers.
TEST_F(LayoutTest, PageTotalsCountTheRowsThatMoveWithAKeptBlock) {
  const std::string group = "Condition=\"L." + kQuote + "G" + kQuote + "\"";
  // Line prints [Line#] next to N, so each page can be checked for a moved row that changed its
  // line number.
  const std::string row = Memo("N", F("L", "N")) + Memo("Line", "[Line#]", 0, 20, "", 210, 100);
  const std::string sum = "SUM(&#60;L." + kQuote + "N" + kQuote + "&#62;, M)";
  // PageSum counts and sums the rows of M on its own page. All in the summary does the same for
  // the whole report, so the per-page figures must add up to it.
  const std::string totals =
      BandXml("ReportSummary", "RS", 300, 20, "", Memo("All", "[COUNT(M)] [" + sum + "]")) +
      BandXml("PageFooter", "PF", 330, 40, "", Memo("PageSum", "[COUNT(M)] [" + sum + "]"));
  struct Case {
    const char* name;
    int rows;  // 1..10 in group A, the rest in B
    std::string bands;
    size_t first_page_rows;  // rows whose band prints on page 1
  };
  // Each case gives the row count on page 1 and the reason from the heights. The body is 400 - 40
  // = 360 px above the page footer.
  const Case cases[] = {
      // A: 20 + 10 rows + 20 = 240 px; B's header and 5 rows fill the 360 px
      // of body, its sixth row does not fit: B moves whole.
      {"KeepTogether", 20,
       BandXml("GroupHeader", "GH", 0, 20, group + " KeepTogether=\"True\"", Memo("GHM", F("L", "G"))) +
           BandXml("MasterData", "M", 30, 20, "DataSetName=\"L\"", row) +
           BandXml("GroupFooter", "GF", 60, 20, "", Memo("GFM", "fin")),
       10},
      // 10 px of title, then rows of 20 + 20 px: row 9's child ends at 370.
      {"KeepChild", 12,
       BandXml("ReportTitle", "T", 0, 10, "") +
           BandXml("MasterData", "M", 30, 20, "DataSetName=\"L\" Child=\"C\" KeepChild=\"True\"", row) +
           BandXml("Child", "C", 60, 20, "", Memo("CM", "hijo")),
       8},
      // Without KeepChild row 9 stays on page 1 and only its child moves.
      {"ChildAlone", 12,
       BandXml("ReportTitle", "T", 0, 10, "") +
           BandXml("MasterData", "M", 30, 20, "DataSetName=\"L\" Child=\"C\"", row) +
           BandXml("Child", "C", 60, 20, "", Memo("CM", "hijo")),
       9},
      // 40 px of title and 16 rows fill page 1: the footer takes row 16 along.
      {"KeepFooter", 16,
       BandXml("ReportTitle", "T", 0, 40, "") +
           BandXml("MasterData", "M", 30, 20, "DataSetName=\"L\" KeepFooter=\"True\"", row) +
           BandXml("Footer", "F", 60, 20, "", Memo("FM", "fin")),
       15},
  };
  // Each case builds its own data, with rows 1 to 10 in group A and the rest in B.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::vector<Value>> data;
    for (int i = 1; i <= c.rows; ++i) data.push_back({Value(std::string(i <= 10 ? "A" : "B")), Value(int64_t{i})});
    auto rows = Rows({"G", "N"}, std::move(data));
    // Clears the previous case's dataset, which goes out of scope at the end of that loop
    // iteration.
    datasets_.Clear();
    datasets_.Add(rows.get(), "L");
    Document doc = Lay(ReportXml(c.bands + totals));
    ASSERT_EQ(doc.pages.size(), 2u);
    int64_t count = 0, total = 0;
    for (size_t p = 0; p < doc.pages.size(); ++p) {
      SCOPED_TRACE(p);
      int64_t page_sum = 0;
      auto numbers = Named(doc.pages[p], "N");
      auto lines = Named(doc.pages[p], "Line");
      // Every printed row must carry its line number, so N and Line items come in pairs.
      ASSERT_EQ(lines.size(), numbers.size());
      for (size_t i = 0; i < numbers.size(); ++i) {
        page_sum += std::stoi(TextOf(*numbers[i]));
        // N runs 1 upward, so a Line# equal to N shows that a moved row kept its number and that
        // no row counted twice.
        EXPECT_EQ(TextOf(*lines[i]), TextOf(*numbers[i]));  // Line# follows the row
      }
      if (p == 0) {
        EXPECT_EQ(numbers.size(), c.first_page_rows);
      }
      // The page footer must count exactly the rows that printed on its page, including rows
      // carried over from the page before.
      EXPECT_EQ(TextOf(One(doc.pages[p], "PageSum")),
                std::to_string(numbers.size()) + " " + std::to_string(page_sum));
      count += static_cast<int64_t>(numbers.size());
      total += page_sum;
    }
    // The summary prints after the last row, on page 2, and must match the total of the pages.
    EXPECT_EQ(TextOf(One(doc.pages[1], "All")), std::to_string(count) + " " + std::to_string(total));
  }
}

// A band with AllowSplit breaks between lines of its stretched memo rather than moving whole, and
// no part may overflow a page.
TEST_F(LayoutTest, SplitsATallBandAcrossPagesBetweenLines) {
  // 100 lines of 16 px + 2 px spacing: 1798 px, five pages of 400 px.
  std::string text;
  // Joins the numbers with the entities for a carriage return and a line feed, so the memo holds
  // 100 lines.
  for (int i = 1; i <= 100; ++i) text += (i > 1 ? "&#13;&#10;" : "") + std::to_string(i);
  Document doc = Lay(ReportXml(BandXml("MasterData", "M", 0, 20, "RowCount=\"1\" Stretched=\"True\" AllowSplit=\"True\"",
                                 Memo("Long", text, 0, 20, "StretchMode=\"smActualHeight\""))));
  ASSERT_EQ(doc.pages.size(), 5u);
  std::string joined;
  for (const DocumentPage& page : doc.pages) {
    for (const Item* item : Named(page, "Long")) {
      EXPECT_LE(item->box.Bottom(), 400.01);
      // The pieces are joined with "\n", since the split pieces come back with plain newlines.
      joined += (joined.empty() ? "" : "\n") + TextOf(*item);
    }
  }
  std::string expected;
  for (int i = 1; i <= 100; ++i) expected += (i > 1 ? "\n" : "") + std::to_string(i);
  EXPECT_EQ(joined, expected);
  EXPECT_EQ(TextOf(One(doc.pages[1], "Long")).substr(0, 3), "23\n");  // 22 lines fit in 400 px
}

// Band columns are filled across before down: column width 100 plus gap 10 puts the second column
// at x 110, and each row of cells is 30 px lower.
TEST_F(LayoutTest, PrintsBandColumnsAcrossThenDown) {
  auto rows = Rows({"N"}, Numbered(5));
  datasets_.Add(rows.get(), "L");
  Document doc = Lay(ReportXml(BandXml("MasterData", "M", 0, 30,
                                 "DataSetName=\"L\" Columns=\"2\" ColumnWidth=\"100\" ColumnGap=\"10\"",
                                 Memo("N", F("L", "N"), 0, 30, "", 0, 100))));
  auto labels = Named(doc.pages[0], "N");
  ASSERT_EQ(labels.size(), 5u);
  // The expected x and y of each of the five cells.
  const double expected[5][2] = {{0, 0}, {110, 0}, {0, 30}, {110, 30}, {0, 60}};
  for (size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(TextOf(*labels[i]), std::to_string(i + 1));
    EXPECT_NEAR(labels[i]->box.x, expected[i][0], 0.01);
    EXPECT_NEAR(labels[i]->box.y, expected[i][1], 0.01);
  }
}

// Bands that print once per row, column or page, wherever the page breaks.
TEST_F(LayoutTest, PrintsEachBandOnThePageAndAsOftenAsItBelongsThere) {
  // The page total over band M, printed in the page footer.
  const std::string sum = "[SUM(&#60;L." + kQuote + "N" + kQuote + "&#62;, M)]";
  // A 300 px page header leaves 80 px of body above a 20 px footer: four
  // rows of 20 px.
  const std::string header = BandXml("PageHeader", "PH", 0, 300, "", Memo("H", "h"));
  // The 100 px memo fits a 100 px band column.
  const std::string row = Memo("N", F("L", "N"), 0, 20, "", 0, 100);
  struct Case {
    const char* name;
    std::string bands;
    std::string page_attributes;
    int rows;
    bool same_value;  // every row's N is 7
    std::vector<std::vector<std::string>> pages;
  };
  // The first case, worked: four rows of 20 px in two columns hold 8 cells, 1 + ... + 8 = 36, and
  // page 2 holds 9 + 10 = 19. In the second case the repeated 7 shows once on each page. In the
  // third, six rows fill both page columns and each column gets its footer. In the fourth, each
  // row is followed by the footer.
  const Case cases[] = {
      {"band columns: a cell counts in the page total of the page it prints on",
       header + BandXml("MasterData", "M", 320, 20, "DataSetName=\"L\" Columns=\"2\" ColumnWidth=\"100\"", row) +
           BandXml("PageFooter", "PF", 360, 20, "", Memo("S", sum)),
       "", 10, false,
       {{"h", "1", "2", "3", "4", "5", "6", "7", "8", "36"}, {"h", "9", "10", "19"}}},
      {"repeated values show again on the first row of a page",
       header + BandXml("MasterData", "M", 320, 20, "DataSetName=\"L\"",
                        Memo("N", F("L", "N"), 0, 20, "SuppressRepeated=\"True\"")),
       "", 6, true, {{"h", "7"}, {"h", "7"}}},
      {"a column footer under every column",
       header + BandXml("MasterData", "M", 320, 20, "DataSetName=\"L\"", row) +
           BandXml("ColumnFooter", "CF", 360, 20, "", Memo("C", "cf", 0, 20, "", 0, 100)),
       "Columns=\"2\" ColumnWidth=\"50\"", 6, false, {{"h", "1", "2", "3", "4", "5", "6", "cf", "cf"}}},
      {"a footer after each row",
       BandXml("MasterData", "M", 0, 20, "DataSetName=\"L\" FooterAfterEach=\"True\"", row) +
           BandXml("Footer", "F", 40, 20, "", Memo("F", "f")),
       "", 3, false, {{"1", "f", "2", "f", "3", "f"}}},
  };
  // Each case replaces the dataset L with its own rows.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::vector<Value>> values = Numbered(c.rows);
    // Gives every row the same N = 7, which the suppress-repeated case needs.
    if (c.same_value) {
      for (auto& v : values) v[0] = Value(int64_t{7});
    }
    auto rows = Rows({"N"}, std::move(values));
    datasets_.Clear();
    datasets_.Add(rows.get(), "L");
    Document doc = Lay(ReportXml(c.bands, c.page_attributes));
    std::vector<std::vector<std::string>> pages;
    for (const DocumentPage& page : doc.pages) pages.push_back(Texts(page));
    EXPECT_EQ(pages, c.pages);
  }
}

// Page columns flow down first. 400 px holds 20 rows of 20 px, so row 21 starts the second column
// at the top.
TEST_F(LayoutTest, FlowsPageColumns) {
  auto rows = Rows({"N"}, Numbered(25));
  datasets_.Add(rows.get(), "L");
  Document doc = Lay(ReportXml(BandXml("MasterData", "M", 0, 20, "DataSetName=\"L\"",
                                 Memo("N", F("L", "N"), 0, 20, "", 0, 100)),
                            "Columns=\"2\" ColumnWidth=\"50\""));
  ASSERT_EQ(doc.pages.size(), 1u);
  auto labels = Named(doc.pages[0], "N");
  ASSERT_EQ(labels.size(), 25u);
  EXPECT_NEAR(labels[19]->box.x, 0, 0.01);
  // The column width is given in millimetres, so its pixel offset uses kPixelsPerMm.
  EXPECT_NEAR(labels[20]->box.x, 50 * kPixelsPerMm, 0.01);
  EXPECT_NEAR(labels[20]->box.y, 0, 0.01);
}

// The filter keeps rows 2, 4 and 6, and [Line#] numbers only those, 1 to 3. C1 prints after each
// row. C2 is invisible, so its child C3 does not print either. Counted has no dataset and prints
// twice through RowCount.
TEST_F(LayoutTest, RowCountFilterLineNumbersChildBandsAndVisibility) {
  auto rows = Rows({"N"}, Numbered(6));
  datasets_.Add(rows.get(), "L");
  Document doc = Lay(ReportXml(
      BandXml("MasterData", "M", 0, 20,
              "DataSetName=\"L\" Filter=\"&#60;L." + kQuote + "N" + kQuote + "&#62; mod 2 = 0\" Child=\"C1\"",
              Memo("R", "fila [Line#]: " + F("L", "N"))) +
      BandXml("Child", "C1", 30, 20, "Child=\"C2\"", Memo("C1M", "hijo")) +
      BandXml("Child", "C2", 60, 20, "Visible=\"False\" Child=\"C3\"", Memo("C2M", "oculto")) +
      BandXml("Child", "C3", 90, 20, "", Memo("C3M", "nieto")) +
      BandXml("MasterData", "Counted", 120, 20, "RowCount=\"2\"", Memo("K", "[Line]"))));
  EXPECT_THAT(Texts(doc), ElementsAre("fila 1: 2", "hijo", "fila 2: 4", "hijo", "fila 3: 6", "hijo", "1", "2"));

  // PrintChildIfInvisible lets C3 print although its parent C2 does not.
  doc = Lay(ReportXml(
      BandXml("MasterData", "M", 0, 20, "RowCount=\"1\" Child=\"C2\"", Memo("R", "fila")) +
      BandXml("Child", "C2", 60, 20, "Visible=\"False\" PrintChildIfInvisible=\"True\" Child=\"C3\"",
           Memo("C2M", "oculto")) +
      BandXml("Child", "C3", 90, 20, "", Memo("C3M", "nieto"))));
  EXPECT_THAT(Texts(doc), ElementsAre("fila", "nieto"));
}

// Row 0 is hidden by HideZeros. Row 5 meets the highlight condition N > 1 and takes its font color
// and style.
TEST_F(LayoutTest, AppliesHighlightsAndHidesZeros) {
  auto rows = Rows({"N"}, {{int64_t{0}}, {int64_t{5}}});
  datasets_.Add(rows.get(), "L");
  Document doc = Lay(ReportXml(BandXml(
      "MasterData", "M", 0, 20, "DataSetName=\"L\"",
      Memo("N", F("L", "N"), 0, 20,
           "HideZeros=\"True\" Highlight.Condition=\"&#60;L." + kQuote + "N" + kQuote +
               "&#62; &#62; 1\" Highlight.Font.Color=\"255\" Highlight.Font.Style=\"1\""))));
  auto memos = Named(doc.pages[0], "N");
  // A hidden zero leaves an empty text, and the test expects no item for it.
  ASSERT_EQ(memos.size(), 1u);  // the zero prints as nothing, and nothing draws
  EXPECT_EQ(TextOf(*memos[0]), "5");
  const TextStyle& style = std::get<TextItem>(memos[0]->content).style;
  // The highlight color 255 is expected to come out as pure red.
  EXPECT_EQ(style.font.color, Color::Rgb(255, 0, 0));
  EXPECT_EQ(style.font.style, kBold);
}

// The subreport's rows print inside its rectangle at left 20, top 10. Three rows of 15 px start at
// y 10, 25 and 40.
TEST_F(LayoutTest, LaysSubreportsOutInsideTheirRectangle) {
  auto rows = Rows({"N"}, Numbered(3));
  datasets_.Add(rows.get(), "L");
  const std::string sub_page =
      "<TfrxReportPage Name=\"Page2\">" +
      BandXml("MasterData", "SubRows", 0, 15, "DataSetName=\"L\"", Memo("S", F("L", "N"), 0, 15)) +
      "</TfrxReportPage>";
  Document doc = Lay(ReportXml(
      BandXml("ReportTitle", "T", 0, 50, "",
           "<TfrxSubreport Name=\"Sub\" Left=\"20\" Top=\"10\" Width=\"100\" Height=\"20\" Page=\"Page2\"/>" +
               Memo("After", "after", 30, 10)) +
          BandXml("MasterData", "M", 60, 20, "RowCount=\"1\"", Memo("Next", "next")),
      "", sub_page));
  // Page2 is used only as the subreport's content, so it adds no page of its own.
  ASSERT_EQ(doc.pages.size(), 1u);  // the subreport's page prints only inside it
  auto subs = Named(doc.pages[0], "S");
  ASSERT_EQ(subs.size(), 3u);
  EXPECT_NEAR(subs[0]->box.x, 20, 0.01);
  EXPECT_NEAR(subs[2]->box.y, 40, 0.01);
  // 45 px of rows in a 20 px rectangle: the title grows by 25.
  EXPECT_NEAR(One(doc.pages[0], "After").box.y, 55, 0.01);
  EXPECT_NEAR(One(doc.pages[0], "Next").box.y, 75, 0.01);
}

// Stamp is placed on the page and not in a band. It prints on every page at the same place and can
// read page totals.
TEST_F(LayoutTest, PrintsObjectsPlacedOnThePageOnEveryPageWithPageTotals) {
  auto rows = Rows({"N"}, Numbered(30));
  datasets_.Add(rows.get(), "L");
  Document doc = Lay(ReportXml(
      Memo("Stamp", "[Page#]/[TotalPages#] suma [SUM(&#60;L." + kQuote + "N" + kQuote + "&#62;, M)]",
           380, 20, "", 0, 300) +
      BandXml("MasterData", "M", 0, 20, "DataSetName=\"L\"", Memo("N", F("L", "N"))) +
      BandXml("PageFooter", "PF", 100, 20, "",
           Memo("PageSum", "[SUM(&#60;L." + kQuote + "N" + kQuote + "&#62;, M)]"))));
  // 380 px of body: 19 rows (1..19 = 190), then 11 rows (20..30 = 275).
  ASSERT_EQ(doc.pages.size(), 2u);
  EXPECT_EQ(TextOf(One(doc.pages[0], "PageSum")), "190");
  EXPECT_EQ(TextOf(One(doc.pages[1], "PageSum")), "275");
  EXPECT_EQ(TextOf(One(doc.pages[0], "Stamp")), "1/2 suma 190");
  EXPECT_EQ(TextOf(One(doc.pages[1], "Stamp")), "2/2 suma 275");
  EXPECT_NEAR(One(doc.pages[1], "Stamp").box.y, 380, 0.01);
}

// Empresa's value is an expression joining two strings. [Memo2.Text] reads the evaluated text of
// another memo, "x2".
TEST_F(LayoutTest, VariablesAndSystemVariables) {
  Document doc = Lay(
      "<?xml version=\"1.0\"?><TfrxReport><Variables><item Name=\" Cat\"/>"
      "<item Name=\"Empresa\" Value=\"'ACME' + ' S.A.'\"/></Variables>"
      "<TfrxReportPage Name=\"P\">" +
      BandXml("ReportTitle", "T", 0, 20, "", Memo("Memo2", "x[1+1]", 0, 20, "", 210, 50) + Memo("V", "[Empresa] [Memo2.Text]")) +
      "</TfrxReportPage></TfrxReport>");
  EXPECT_EQ(TextOf(One(doc.pages[0], "V")), "ACME S.A. x2");
}

// Datasets, fields, variables and objects are found whatever the case of
// their letters, Cyrillic and accented ones too (as the settings store's
// names); keywords and system variables keep to A to Z.
TEST_F(LayoutTest, NamesMatchBeyondAsciiLetters) {
  // The field and dataset names include accented and Cyrillic letters. The expressions below refer
  // to them in a different case.
  auto rows = Rows({"Año", "Código"}, {{Value(int64_t{2024}), Value(std::string("x"))}});
  datasets_.Add(rows.get(), "Счёт");
  // Each reference below spells a name in a different case from where it is defined. The keywords
  // and system variables are spelled in ASCII capitals.
  Document doc = Lay(
      "<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport><Variables>"
      "<item Name=\"Ñandú\" Value=\"'ave'\"/></Variables><TfrxReportPage Name=\"P\">" +
      BandXml("MasterData", "M", 0, 20, "DataSetName=\"Счёт\"",
              Memo("Мемо", F("СЧЁТ", "AÑO") + " " + F("счёт", "CÓDIGO")) +
                  Memo("V", "[ÑANDÚ] [мЕМО.Text] [PAGE#] [IIF(TRUE, 'sí', 'no')]", 0, 20, "", 210, 150)) +
      "</TfrxReportPage></TfrxReport>");
  EXPECT_EQ(TextOf(One(doc.pages[0], "Мемо")), "2024 x");
  EXPECT_EQ(TextOf(One(doc.pages[0], "V")), "ave 2024 x 1 sí");
}

// An expression error must name the object whose expression failed: a memo, a band's filter or a
// group's condition.
TEST_F(LayoutTest, NamesTheObjectWhoseExpressionFails) {
  auto rows = Rows({"N"}, Numbered(2));
  datasets_.Add(rows.get(), "L");
  const std::string data = "DataSetName=\"L\"";
  struct Case {
    const char* name;
    std::string bands;
    // A message that ends with ": " is checked only as a prefix, since the rest depends on how the
    // expression failed.
    std::string message;  // the whole message, or how it starts when it ends with ": "
  };
  const Case cases[] = {
      {"memo text", BandXml("ReportTitle", "T", 0, 20, "", Memo("Memo7", "[NoSuchThing(1)]")), "Memo7: "},
      {"aggregate over a band that is not a data band",
       BandXml("ReportTitle", "T", 0, 20, "", Memo("Memo7", "[SUM(&#60;L." + kQuote + "N" + kQuote + "&#62;,Banda)]")),
       "Memo7: SUM(<L.\"N\">,Banda): no hay ninguna banda de datos llamada \"Banda\""},
      {"band filter", BandXml("MasterData", "M", 0, 20, data + " Filter=\"NoSuchThing(1)\"", Memo("N", "n")), "M: "},
      {"group condition",
       BandXml("GroupHeader", "G", 0, 20, "Condition=\"NoSuchThing(1)\"") +
           BandXml("MasterData", "M", 20, 20, data, Memo("N", "n")),
       "G: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Chooses a prefix match or an exact match for the whole message.
    const bool prefix = c.message.ends_with(": ");
    EXPECT_THAT([&] { Lay(ReportXml(c.bands)); },
                ::testing::ThrowsMessage<ExpressionError>(
                    prefix ? ::testing::Matcher<std::string>(::testing::StartsWith(c.message))
                           : ::testing::Matcher<std::string>(::testing::StrEq(c.message))));
  }
}

// A million rows of 400 px need a page each, so the layout must stop with an error at its page
// limit.
TEST_F(LayoutTest, RefusesReportsThatWouldNotEnd) {
  // One row per page for a million rows.
  EXPECT_THAT([&] { Lay(ReportXml(BandXml("MasterData", "M", 0, 400, "RowCount=\"1000000\"", ""))); },
              ::testing::ThrowsMessage<LayoutError>(::testing::StrEq("El informe supera las 100000 páginas")));
}

// Page A holds a subreport of B and page B one of A. Each band prints two rows, so A prints B
// twice and each B prints b twice: four b's. B's subreport of A does not lay A out again inside
// itself.
TEST_F(LayoutTest, SubreportsThatContainEachOtherEnd) {
  const std::string pages =
      "<TfrxReportPage Name=\"A\">" +
      BandXml("MasterData", "MA", 0, 20, "RowCount=\"2\"",
              "<TfrxSubreport Name=\"ToB\" Width=\"100\" Height=\"20\" Page=\"B\"/>") +
      "</TfrxReportPage><TfrxReportPage Name=\"B\">" +
      BandXml("MasterData", "MB", 0, 20, "RowCount=\"2\"",
              Memo("InB", "b") + "<TfrxSubreport Name=\"ToA\" Width=\"100\" Height=\"20\" Page=\"A\"/>") +
      "</TfrxReportPage>";
  Document doc = Lay(ReportXml(BandXml("ReportTitle", "T", 0, 20, "",
                                       "<TfrxSubreport Name=\"ToA\" Width=\"100\" Height=\"20\" Page=\"A\"/>"),
                               "", pages));
  // A prints B twice; B prints its memo twice and does not print A again.
  EXPECT_THAT(Texts(doc), ElementsAre("b", "b", "b", "b"));
}

// chain(count) builds a chain of count nested subreports, with "fin" at the deepest level.
TEST_F(LayoutTest, SubreportsNestDeepOnlySoFar) {
  // Page1 prints S1, which prints page P1, which prints S2 and so on; the
  // last page holds "fin".
  auto chain = [](int count) {
    std::string pages;
    for (int i = 1; i <= count; ++i) {
      const std::string next = i < count ? "<TfrxSubreport Name=\"S" + std::to_string(i + 1) +
                                               "\" Width=\"100\" Height=\"20\" Page=\"P" + std::to_string(i + 1) + "\"/>"
                                         : Memo("Fin", "fin");
      pages += "<TfrxReportPage Name=\"P" + std::to_string(i) + "\">" + BandXml("ReportTitle", "T" + std::to_string(i), 0, 20, "", next) +
               "</TfrxReportPage>";
    }
    return ReportXml(BandXml("ReportTitle", "T", 0, 20, "", "<TfrxSubreport Name=\"S1\" Width=\"100\" Height=\"20\" Page=\"P1\"/>"), "", pages);
  };
  // A depth of 32 still prints.
  EXPECT_THAT(Texts(Lay(chain(32))), ElementsAre("fin"));
  // In a deeper chain the error names the first subreport past the limit, S33.
  EXPECT_THAT([&] { Lay(chain(5000)); },
              ::testing::ThrowsMessage<LayoutError>(
                  ::testing::StrEq("El subinforme \"S33\" está anidado en más de 32 subinformes")));
}

// A second layout of the same model must start the data again and give the same texts. A rising
// open_count shows that the dataset was opened again.
TEST_F(LayoutTest, RepeatedLayoutReopensTheDatasetsAndGivesTheSamePages) {
  auto rows = Rows({"N"}, Numbered(3));
  datasets_.Add(rows.get(), "L");
  const std::string xml = ReportXml(BandXml("MasterData", "M", 0, 20, "DataSetName=\"L\"", Memo("N", F("L", "N"))));
  std::vector<std::string> first = Texts(Lay(xml));
  const int opens = rows->open_count();
  EXPECT_EQ(Texts(Lay(xml)), first);
  EXPECT_GT(rows->open_count(), opens);
  EXPECT_THAT(first, ElementsAre("1", "2", "3"));
}

// Counts the rows the layout has read, so that a sink can tell how far the
// data had got when each page reached it.
class CountingDataSet : public MemoryDataSet {
 public:
  using MemoryDataSet::MemoryDataSet;
  // Resets the count on each Open, so a new layout counts from zero.
  void Open() override {
    MemoryDataSet::Open();
    read_ = 0;
  }
  // Counts a row each time the layout moves past one.
  void Next() override {
    MemoryDataSet::Next();
    ++read_;
  }
  int read() const { return read_; }

 private:
  int read_ = 0;
};

// Records, as each page arrives, how many rows had been read and the text of the page's last item.
// std::get throws if that last item is not a text.
class RowsAtEachPage : public PageSink {
 public:
  explicit RowsAtEachPage(const CountingDataSet& rows) : rows_(rows) {}
  // Only the pages matter here, so Begin and End do nothing.
  void Begin(const DocumentInfo&) override {}
  void Page(DocumentPage page) override {
    rows_read.push_back(rows_.read());
    texts.push_back(page.items.empty() ? "" : std::get<TextItem>(page.items.back().content).text);
  }
  void End() override {}
  std::vector<int> rows_read;
  std::vector<std::string> texts;  // the last text of each page

 private:
  const CountingDataSet& rows_;
};

TEST_F(LayoutTest, HandsEachPageOverWhileTheDataIsStillBeingRead) {
  // 20 rows a page less the footer: 19 rows on each of 6 pages, the last
  // row of each page names its page and the page count.
  CountingDataSet rows({"N"}, Numbered(110));
  datasets_.Add(&rows, "L");
  model_ = ReadTemplate(ReportXml(
      BandXml("MasterData", "M", 0, 20, "DataSetName=\"L\"", Memo("N", F("L", "N"))) +
      BandXml("PageFooter", "PF", 380, 20, "", Memo("P", "[Page]/[TotalPages]"))));
  // The aliasing constructor with an empty shared_ptr<void> points at model_ and measurer_ without
  // owning them, so neither is deleted when PreparedLayout releases its pointers.
  PreparedLayout prepared(std::shared_ptr<const ReportModel>(std::shared_ptr<void>(), &model_), datasets_,
                          std::shared_ptr<TextMeasurer>(std::shared_ptr<void>(), &measurer_));
  // PageCount is known before streaming, which is what lets each footer print a total of 6.
  EXPECT_EQ(prepared.PageCount(), 6);
  RowsAtEachPage sink(rows);
  prepared.Stream(sink);
  EXPECT_THAT(sink.texts, ElementsAre("1/6", "2/6", "3/6", "4/6", "5/6", "6/6"));
  ASSERT_EQ(sink.rows_read.size(), 6u);
  // The last page is not checked, since by then all the data has been read.
  for (size_t page = 0; page + 1 < sink.rows_read.size(); ++page) {
    SCOPED_TRACE(page);
    // The page goes when the row that does not fit on it has been read.
    EXPECT_LE(sink.rows_read[page], static_cast<int>(page + 1) * 19 + 1);
  }
}

// ---- Real templates ---------------------------------------------------------

std::filesystem::path SamplesFolder() {
  // The environment variable, when set, overrides the folder next to the sources.
  if (const char* env = std::getenv("PELPRINT_FR3_SAMPLES")) return env;
  return std::filesystem::path(PELPRINT_SOURCE_DIR) / ".." / "shared" / "fr3-samples";
}

// Every dataset and field the template names, from its texts and bands.
struct IgnoreCase {
  bool operator()(const std::string& a, const std::string& b) const { return strcasecmp(a.c_str(), b.c_str()) < 0; }
};
using FieldMap = std::map<std::string, std::set<std::string, IgnoreCase>, IgnoreCase>;

// Builds a dataset with every field the template uses. It scans the raw XML for the escaped form
// dataset."field", walks back over letters, digits and underscores for the dataset name, and reads
// the field up to the next escaped quote. A match is skipped when no name comes before the dot,
// when the quote never closes, or when it closes more than 80 characters on. Datasets named by
// bands and fields bound to views come from the model.
FieldMap NamedFields(const std::string& xml, const ReportModel& model) {
  FieldMap fields;
  const std::string quote = ".&#34;";
  for (size_t at = xml.find(quote); at != std::string::npos; at = xml.find(quote, at + 1)) {
    size_t start = at;
    while (start > 0 && (std::isalnum(static_cast<unsigned char>(xml[start - 1])) || xml[start - 1] == '_')) --start;
    const size_t end = xml.find("&#34;", at + quote.size());
    if (start == at || end == std::string::npos || end - at > 80) continue;
    fields[xml.substr(start, at - start)].insert(xml.substr(at + quote.size(), end - at - quote.size()));
  }
  for (const Page& page : model.pages) {
    for (const Band& band : page.bands) {
      // operator[] creates an empty field set, so a band's dataset exists even when the template
      // names no field of it.
      if (!band.dataset_name.empty()) fields[band.dataset_name];
      for (const View& view : band.views) {
        if (!view.dataset_name.empty() && !view.data_field.empty())
          fields[view.dataset_name].insert(view.data_field);
      }
    }
  }
  return fields;
}

// The samples the template reader loads and those it refuses (a
// TemplateError), by file name: a reader that starts to refuse a sample, or
// to load one it refused, shows here, and so does a sample added to the
// folder.
const std::set<std::string> kLoadedSamples = {
    "AndreyVoropay__TestMatrixReport__report.fr3",
    "KonstantinViktorovich__ARM_Stacionar__GB4_09_MOD.fr3",
    "KonstantinViktorovich__ARM_Stacionar__ReestrTFOMS.fr3",
    "KonstantinViktorovich__ARM_Stacionar__Struct3.fr3",
    "Kristalsk__OKSMP__report.fr3",
    "MakAvr1015__Nikita__Cennic_20100426.fr3",
    "MakAvr1015__Nikita__Price_1.fr3",
    "MakAvr1015__Nikita__SborList.fr3",
    "MakAvr1015__Nikita__invoice.fr3",
    "MukaDavid__Curso-080920__RelatorioColaboradoresSalario.fr3",
    "SLC-Delphi__AlgunsRelatorios_Delphi__Relatorios_ABC1.0_RelABCVendasProLucratividade1.fr3",
    "SLC-Delphi__AlgunsRelatorios_Delphi__Relatorios_OutrosRelatorios_CATALOGO.fr3",
    "SLC-Delphi__AlgunsRelatorios_Delphi__Relatorios_OutrosRelatorios_ClientesCR_MODELO000NT.fr3",
    "alberteije__T2TiERP-2-Delphi__Retaguarda_Cliente_CT-e_Report_DACTE_PAISAGEM.fr3",
    "alberteije__T2TiERP-2-Delphi__Retaguarda_Cliente_NF-e_DANFeRetrato.fr3",
    "alberteije__T2TiERP-2-Delphi__Retaguarda_Cliente_NF-e_EMBALAGEM.fr3",
    "bogdanpolak__vcl-demo__reports_02-CustomerSales-MasterDetail.fr3",
    "bogdanpolak__vcl-demo__reports_04-WordDocument.fr3",
    "bogdanpolak__vcl-demo__reports_06-WplatomatQRCode.fr3",
    "dim4ikhot__InventoryControl__Reports_IncomeProduct.fr3",
    "fahruraji__Aplikasi-Sistem-Penjualan__Struk.fr3",
    "hsuzo1__docmanger__report.fr3",
    "joemilc__modelosfr3__Duplicata.fr3",
    "joemilc__modelosfr3__Etiqueta3ColunasHorizontal.fr3",
    "kevinlexus__Fins__333.fr3",
    "kevinlexus__Fins__qrep.fr3",
    "kevinlexus__Fins__sch_compound.fr3",
    "kevinlexus__Fins__архспр.fr3",
    "nikolagluhak2206-cmd__GZP-planer__Potvrda o zaprimanju guma na čuvanje.fr3",
    "servisoft-cb__Relatorios__Hidrosul_Proposta1.fr3",
    "servisoft-cb__Relatorios__OS_Ranieri.fr3",
    "servisoft-cb__Relatorios__Orcamento_CentroCusto2_Bellbraz.fr3",
    "servisoft-cb__Relatorios__Pedido_MB.fr3",
    "servisoft-cb__Relatorios__Rel_Mota_Nota.fr3",
    "servisoft-cb__Relatorios__TopMaster_Etiq1.fr3",
};
// Samples whose reading must end in a TemplateError.
const std::set<std::string> kRefusedSamples = {
    "MukaDavid__Curso-080920__RelatorioVendas.fr3",
    "MukaDavid__Relatorios__RelBiolife.fr3",
    "MukaDavid__Relatorios__RelContratoFiltro.fr3",
};

// Each sample is read. Those that load get datasets of three synthetic rows and are laid out. A
// failing expression counts as a fault of the template and does not fail the test.
TEST(LayoutSamplesTest, LaysOutEveryRealTemplateWithSyntheticRows) {
  const std::filesystem::path folder = SamplesFolder();
  // Without the samples folder the test is skipped rather than failed.
  if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << "no samples at " << folder;
  int laid_out = 0, template_faults = 0;
  std::set<std::string> loaded, refused;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() != ".fr3") continue;
    const std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    // Reads the file in binary mode, so its bytes reach the reader unchanged.
    std::ifstream file(entry.path(), std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    ReportModel model;
    try {
      model = ReadTemplate(bytes.str());
    } catch (const TemplateError& e) {
      std::cout << name << ": refused: " << e.what() << "\n";
      refused.insert(name);
      continue;
    }
    loaded.insert(name);
    std::vector<std::unique_ptr<MemoryDataSet>> owned;
    DataSetList datasets;
    for (const auto& [name, fields] : NamedFields(bytes.str(), model)) {
      std::vector<std::string> names(fields.begin(), fields.end());
      auto ds = std::make_unique<MemoryDataSet>();
      ds->SetFields(names);
      // Each field of row r holds r*10 + f as text. Row 1 gives "10", "11" and so on. Values
      // differ from row to row, so groups break and sums have digits to add.
      for (int r = 1; r <= 3; ++r) {
        std::vector<Value> row;
        // Digits as text: they compare as text and add up as numbers.
        for (size_t f = 0; f < names.size(); ++f) row.push_back(Value(std::to_string(r * 10 + f)));
        ds->AddRow(std::move(row));
      }
      datasets.Add(ds.get(), name);
      owned.push_back(std::move(ds));
    }
    // Built with its default sizes, unlike the fixture's 8 by 16.
    FixedWidthMeasurer measurer;
    try {
      Document doc = LayOut(model, datasets, measurer);
      // Every sample that lays out must give at least one page.
      EXPECT_FALSE(doc.pages.empty());
      ++laid_out;
    } catch (const ExpressionError& e) {
      // What the script or a later expression feature must supply.
      std::cout << entry.path().filename().string() << ": " << e.what() << "\n";
      ++template_faults;
    }
  }
  std::cout << "fr3 samples: " << laid_out << " laid out, " << template_faults
            << " stopped by an expression, " << refused.size() << " refused\n";
  // Both sides are std::sets ordered the same way, so the element-by-element match compares the
  // whole list of names.
  EXPECT_THAT(loaded, ElementsAreArray(kLoadedSamples));
  EXPECT_THAT(refused, ElementsAreArray(kRefusedSamples));
  EXPECT_GT(laid_out, 0);
}

}  // namespace
}  // namespace report
