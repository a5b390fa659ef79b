// Objects that lay out their own content: tables, rich text and text boxes
// that widen to their text.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "report/layout/layout.h"
#include "report/template/template_reader.h"
#include "report/testing/fixed_width_measurer.h"
#include "report/testing/memory_dataset.h"

namespace report {
namespace {

using ::testing::ElementsAre;

// Pages of 400 x 378 px without margins; the fixed-width measurer makes
// every character 8 px wide and every line 16 px high.
std::string ReportXml(const std::string& bands) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport>"
         "<TfrxReportPage Name=\"Page1\" PaperWidth=\"100\" PaperHeight=\"105,83333333\" "
         "LeftMargin=\"0\" RightMargin=\"0\" TopMargin=\"0\" BottomMargin=\"0\">" +
         bands + "</TfrxReportPage></TfrxReport>";
}

std::string BandXml(const std::string& kind, const std::string& name, double top, double height,
                    const std::string& attributes, const std::string& content) {
  std::ostringstream s;
  s << "<Tfrx" << kind << " Name=\"" << name << "\" Top=\"" << top << "\" Height=\"" << height
    << "\" Width=\"377\" " << attributes << ">" << content << "</Tfrx" << kind << ">";
  return s.str();
}

const std::string kQuote = "&#34;";
std::string F(const std::string& dataset, const std::string& field) {
  return "[" + dataset + "." + kQuote + field + kQuote + "]";
}

class LayoutObjectsTest : public ::testing::Test {
 protected:
  Document Lay(const std::string& xml) {
    model_ = ReadTemplate(xml);
    LayoutOptions options;
    options.now = DateTime{46000.5};
    return LayOut(model_, datasets_, measurer_, options);
  }
  static std::vector<std::string> Texts(const DocumentPage& page) {
    std::vector<std::string> out;
    for (const Item& item : page.items) {
      if (const auto* text = std::get_if<TextItem>(&item.content)) out.push_back(text->text);
    }
    return out;
  }
  static const Item& One(const DocumentPage& page, const std::string& name) {
    const Item* found = nullptr;
    for (const Item& item : page.items) {
      if (item.name != name) continue;
      if (found) throw std::runtime_error("more than one " + name);
      found = &item;
    }
    if (!found) throw std::runtime_error("no " + name);
    return *found;
  }
  static bool Has(const DocumentPage& page, const std::string& name) {
    for (const Item& item : page.items) {
      if (item.name == name) return true;
    }
    return false;
  }

  ReportModel model_;
  DataSetList datasets_;
  FixedWidthMeasurer measurer_{8, 16};
};

// Three columns of 40, 60 and 80 px and three rows: the first cell spans two
// columns (B1 is covered), A2 spans two rows (A3 is covered); row 2 sizes
// itself to C2's text (20 characters in 80 px: 2 lines = 34 px).
std::string TableXml(const std::string& row2_attributes) {
  auto cell = [](const std::string& name, const std::string& text, const std::string& extra = "") {
    return "<TfrxTableCell Name=\"" + name + "\" GapX=\"0\" GapY=\"0\" Text=\"" + text + "\" " + extra + "/>";
  };
  return "<TfrxTableObject Name=\"T\" Left=\"10\" Top=\"5\" Width=\"180\" Height=\"60\">"
         "<TfrxTableColumn Name=\"C1\" Width=\"40\"/><TfrxTableColumn Name=\"C2\" Width=\"60\"/>"
         "<TfrxTableColumn Name=\"C3\" Width=\"80\"/>"
         "<TfrxTableRow Name=\"R1\" Height=\"20\">" +
         cell("A1", "wide", "ColSpan=\"2\"") + cell("B1", "hidden") + cell("C1c", "[1+2]") +
         "</TfrxTableRow><TfrxTableRow Name=\"R2\" Height=\"20\" " + row2_attributes + ">" +
         cell("A2", "tall", "RowSpan=\"2\"") + cell("B2", "b2") + cell("C2c", std::string(20, 'x')) +
         "</TfrxTableRow><TfrxTableRow Name=\"R3\" Height=\"20\">" + cell("A3", "covered") +
         cell("B3", F("D", "n")) + cell("C3c", "c3") + "</TfrxTableRow></TfrxTableObject>";
}

TEST_F(LayoutObjectsTest, LaysTableCellsOutInTheirGridWithMergedCellsAndGrowingRows) {
  MemoryDataSet rows({"n"}, {{Value(int64_t{7})}});
  datasets_.Add(&rows, "D");
  struct Case {
    const char* what;
    std::string row2;
    double row2_height;
  };
  const Case cases[] = {{"fixed rows", "", 20}, {"row sized to its text", "AutoSize=\"True\"", 34}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Document doc = Lay(ReportXml(
        BandXml("MasterData", "M", 0, 70, "DataSetName=\"D\"", TableXml(c.row2)) +
        BandXml("Footer", "Foot", 100, 20, "", "<TfrxMemoView Name=\"After\" Width=\"50\" Height=\"20\" Text=\"end\"/>")));
    ASSERT_EQ(doc.pages.size(), 1u);
    const DocumentPage& page = doc.pages[0];
    EXPECT_THAT(Texts(page), ElementsAre("wide", "3", "tall", "b2", std::string(20, 'x'), "7", "c3", "end"));
    EXPECT_FALSE(Has(page, "B1"));
    EXPECT_FALSE(Has(page, "A3"));
    const Box a1 = One(page, "A1").box;
    EXPECT_DOUBLE_EQ(a1.x, 10);
    EXPECT_DOUBLE_EQ(a1.y, 5);
    EXPECT_DOUBLE_EQ(a1.width, 100);
    EXPECT_DOUBLE_EQ(a1.height, 20);
    const Box c1 = One(page, "C1c").box;
    EXPECT_DOUBLE_EQ(c1.x, 110);
    EXPECT_DOUBLE_EQ(c1.width, 80);
    const Box a2 = One(page, "A2").box;
    EXPECT_DOUBLE_EQ(a2.y, 25);
    EXPECT_DOUBLE_EQ(a2.height, c.row2_height + 20);
    EXPECT_DOUBLE_EQ(One(page, "C2c").box.height, c.row2_height);
    EXPECT_DOUBLE_EQ(One(page, "B3").box.y, 25 + c.row2_height);
    // The band grows with the table: 70 + the growth of row 2.
    EXPECT_DOUBLE_EQ(One(page, "After").box.y, 70 + (c.row2_height - 20));
  }
}

// A table is saved without a Height: it takes that of its rows (60 px), so
// a memo beside it at or below its top stays where it was designed and the
// band keeps its height, as when the height is written.
TEST_F(LayoutObjectsTest, TableWithoutAHeightTakesItsRowsHeight) {
  MemoryDataSet rows({"n"}, {{Value(int64_t{7})}});
  datasets_.Add(&rows, "D");
  std::string table = TableXml("");
  const std::string height = " Height=\"60\"";
  table.erase(table.find(height), height.size());
  Document doc = Lay(ReportXml(
      BandXml("MasterData", "M", 0, 70, "DataSetName=\"D\"",
              table + "<TfrxMemoView Name=\"Beside\" Left=\"200\" Top=\"30\" Width=\"100\" Height=\"20\" "
                      "Text=\"beside\"/>") +
      BandXml("Footer", "Foot", 100, 20, "", "<TfrxMemoView Name=\"After\" Width=\"50\" Height=\"20\" Text=\"end\"/>")));
  EXPECT_DOUBLE_EQ(model_.pages[0].bands[0].views[0].height, 60);
  ASSERT_EQ(doc.pages.size(), 1u);
  const DocumentPage& page = doc.pages[0];
  EXPECT_DOUBLE_EQ(One(page, "B3").box.y, 45);
  EXPECT_DOUBLE_EQ(One(page, "Beside").box.y, 30);
  EXPECT_DOUBLE_EQ(One(page, "After").box.y, 70);
}

// A memo that sizes its width to its text (AutoWidth) grows to the widest
// line of its text when the text does not fit, without wrapping it; the
// grown box keeps its alignment anchor: its left edge, its middle or its
// right edge. Characters are 8 px wide and the gaps 2 px: "31 de enero de
// 2024" needs 19 * 8 + 4 = 156 px. A text that fits leaves the box as
// designed. The band stretches: the grown memo stays one line high.
TEST_F(LayoutObjectsTest, AutoWidthMemoWidensToItsTextAroundItsAlignment) {
  struct Case {
    const char* what;
    const char* attributes;
    const char* text;
    double x, width, height;
    bool wraps;
  };
  const Case cases[] = {
      {"left-aligned grows to the right", "AutoWidth=\"True\"", "31 de enero de 2024", 100, 156, 18, false},
      {"right-aligned grows to the left", "AutoWidth=\"True\" HAlign=\"haRight\"", "31 de enero de 2024", 44,
       156, 18, false},
      {"centred grows both ways", "AutoWidth=\"True\" HAlign=\"haCenter\"", "31 de enero de 2024", 72, 156, 18,
       false},
      {"widest line of several", "AutoWidth=\"True\"", "31 de enero de&#13;&#10;2024", 100, 116, 36, false},
      {"text that fits keeps the box", "AutoWidth=\"True\" HAlign=\"haRight\"", "31 de enero", 100, 100, 18,
       true},
      {"no AutoWidth wraps in the box", "", "31 de enero de 2024", 100, 100, 36, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Document doc = Lay(ReportXml(BandXml(
        "ReportTitle", "T", 0, 40, "Stretched=\"True\"",
        std::string("<TfrxMemoView Name=\"Date\" Left=\"100\" Top=\"0\" Width=\"100\" Height=\"18\" GapX=\"2\" "
                    "GapY=\"1\" StretchMode=\"smActualHeight\" ") +
            c.attributes + " Text=\"" + c.text + "\"/>")));
    ASSERT_EQ(doc.pages.size(), 1u);
    const Item& date = One(doc.pages[0], "Date");
    EXPECT_DOUBLE_EQ(date.box.x, c.x);
    EXPECT_DOUBLE_EQ(date.box.width, c.width);
    EXPECT_DOUBLE_EQ(date.box.height, c.height);
    EXPECT_EQ(std::get<TextItem>(date.content).style.word_wrap, c.wraps);
  }
}

// A rich text object's PropData: the RTF in a Delphi property stream, as hex.
std::string RichXml(const std::string& rtf, const std::string& attributes) {
  std::string stream = "\x08RichEdit\x0A";
  const uint32_t length = static_cast<uint32_t>(rtf.size());
  for (int i = 0; i < 4; ++i) stream += static_cast<char>((length >> (8 * i)) & 0xFF);
  stream += rtf;
  std::string hex;
  for (unsigned char c : stream) {
    static const char digits[] = "0123456789ABCDEF";
    hex += digits[c >> 4];
    hex += digits[c & 15];
  }
  return "<TfrxRichView Name=\"Rich1\" Left=\"10\" Top=\"0\" Width=\"300\" Height=\"20\" " + attributes +
         " PropData=\"" + hex + "\"/>";
}

std::vector<std::string> RichTexts(const DocumentPage& page) {
  std::vector<std::string> out;
  for (const Item& item : page.items) {
    if (const auto* rich = std::get_if<RichTextItem>(&item.content)) out.push_back(PlainText(rich->paragraph));
  }
  return out;
}

TEST_F(LayoutObjectsTest, RichTextEvaluatesItsExpressionsAndStretchesWithItsBand) {
  MemoryDataSet rows({"nome"}, {{Value(std::string("Ana"))}, {Value(std::string("Rui"))}});
  datasets_.Add(&rows, "D");
  // The expression starts in bold and ends in plain text.
  const std::string rtf =
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard\\b Cliente: [D.\\b0 \"nome\"]\\par\\pard second\\par}";
  Document doc = Lay(ReportXml(BandXml("MasterData", "M", 0, 30, "DataSetName=\"D\" Stretched=\"True\"",
                                       RichXml(rtf, "StretchMode=\"smActualHeight\" GapY=\"1\"") +
                                           "<TfrxMemoView Name=\"Below\" Top=\"25\" Width=\"50\" Height=\"5\" Text=\"b\"/>")));
  ASSERT_EQ(doc.pages.size(), 1u);
  const DocumentPage& page = doc.pages[0];
  EXPECT_THAT(RichTexts(page), ElementsAre("Cliente: Ana", "second", "Cliente: Rui", "second"));
  // Two lines of 16 px and the gaps: 34 px, so the memo below moves 14 px
  // down and the band is 44 px high.
  std::vector<const Item*> below;
  for (const Item& item : page.items) {
    if (item.name == "Below") below.push_back(&item);
  }
  ASSERT_EQ(below.size(), 2u);
  EXPECT_DOUBLE_EQ(below[0]->box.y, 39);
  EXPECT_DOUBLE_EQ(below[1]->box.y, 44 + 39);
  // The first run keeps its bold; the value takes the format the expression started in.
  for (const Item& item : page.items) {
    if (const auto* rich = std::get_if<RichTextItem>(&item.content)) {
      EXPECT_EQ(rich->paragraph.runs.front().font.style & kBold, kBold);
      break;
    }
  }
}

TEST_F(LayoutObjectsTest, RichTextSplitsBetweenParagraphsAcrossPages) {
  std::string rtf = "{\\rtf1\\ansi ";
  for (int i = 1; i <= 30; ++i) rtf += "\\pard line " + std::to_string(i) + "\\par ";
  rtf += "}";
  Document doc = Lay(ReportXml(BandXml("MasterData", "T", 0, 30, "RowCount=\"1\" Stretched=\"True\" AllowSplit=\"True\"",
                                       RichXml(rtf, "StretchMode=\"smActualHeight\""))));
  ASSERT_GE(doc.pages.size(), 2u);
  std::vector<std::string> all;
  for (const DocumentPage& page : doc.pages) {
    for (std::string& t : RichTexts(page)) all.push_back(std::move(t));
  }
  ASSERT_EQ(all.size(), 30u);
  for (int i = 0; i < 30; ++i) EXPECT_EQ(all[i], "line " + std::to_string(i + 1));
  EXPECT_FALSE(RichTexts(doc.pages[1]).empty());

  // Without stretching the object shows what fits in its box: one line.
  doc = Lay(ReportXml(BandXml("MasterData", "T", 0, 30, "RowCount=\"1\"", RichXml(rtf, ""))));
  ASSERT_EQ(doc.pages.size(), 1u);
  EXPECT_THAT(RichTexts(doc.pages[0]), ElementsAre("line 1", "line 2"));
}

}  // namespace
}  // namespace report
