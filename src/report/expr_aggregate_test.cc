// Aggregates through the whole engine: a master/detail report grouped by
// zone, whose first group crosses a page break. Group, order, page and
// report totals must each add their own rows.

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "report/expr/expr_value.h"
#include "report/expr/format_number.h"
#include "report/testing/memory_dataset.h"
#include "report/report.h"
#include "report/testing/fixed_width_measurer.h"

namespace report {
namespace {

using ::testing::ElementsAre;

// Writes the four characters that would break an XML attribute value as numeric references; memo
// texts carry quotes, '<' and '>' around field names.
std::string Escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '<') out += "&#60;";
    else if (c == '>') out += "&#62;";
    else if (c == '"') out += "&#34;";
    else if (c == '&') out += "&#38;";
    else out += c;
  }
  return out;
}

// Every band is 20 px high and holds one memo; memo_attributes lets the page footer's memo carry a
// DisplayFormat.
std::string Band(const std::string& kind, const std::string& name, int top, const std::string& attributes,
                 const std::string& memo_name, const std::string& text, const std::string& memo_attributes = "") {
  std::ostringstream s;
  s << "<Tfrx" << kind << " Name=\"" << name << "\" Top=\"" << top << "\" Height=\"20\" Width=\"377\" "
    << attributes << "><TfrxMemoView Name=\"" << memo_name
    << "\" Width=\"370\" Height=\"20\" GapX=\"0\" GapY=\"0\" " << memo_attributes << " Text=\"" << Escape(text)
    << "\"/></Tfrx" << kind << ">";
  return s.str();
}

// Every total in the template uses this same call text; the band that prints it decides which rows
// it adds, as the expectations below show.
const char* const kSum = "SUM(<Lin.\"IMPORTE\">, Lineas)";

std::string Template() {
  const std::string sum = kSum;
  // 400 px pages without margins: nineteen 20 px bands above the page footer.
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport>"
         "<TfrxReportPage Name=\"Page1\" PaperWidth=\"100\" PaperHeight=\"105,83333333\" LeftMargin=\"0\" "
         "RightMargin=\"0\" TopMargin=\"0\" BottomMargin=\"0\">" +
         Band("GroupHeader", "GZ", 0, "Condition=\"Cab.&#34;ZONA&#34;\"", "GZM",
              "Zona [Cab.\"ZONA\"]: [" + sum + "]") +
         Band("MasterData", "Pedidos", 30, "DataSetName=\"Cab\"", "PM", "Pedido [Cab.\"NUM\"]") +
         Band("DetailData", "Lineas", 60, "DataSetName=\"Lin\"", "LI", "[Lin.\"IMPORTE\"]") +
         Band("Footer", "LF", 90, "", "LFM", "Total pedido [" + sum + "]") +
         Band("GroupFooter", "GF", 120, "", "GFM", "Total zona [" + sum + "] en [COUNT(Pedidos)] pedidos") +
         Band("ReportSummary", "RS", 160, "", "RSM",
              "Total [" + sum + "] media [AVG(<Lin.\"IMPORTE\">, Lineas)] máx [MAX(<Lin.\"IMPORTE\">, Lineas)] "
              "mín [MIN(<Lin.\"IMPORTE\">, Lineas)]") +
         Band("PageFooter", "PF", 200, "", "PFM", "[" + sum + "]",
              "DisplayFormat.Kind=\"fkNumeric\" DisplayFormat.FormatStr=\"%2.2n\"") +
         "</TfrxReportPage></TfrxReport>";
}

class AggregateLayoutTest : public ::testing::Test {
 protected:
  // Order 1 (Norte) sums 10.5+20+30 = 60.5 and order 2 (Norte) sums 14×100.25 = 1403.5, so Norte
  // is 1464. Order 3 (Sur) sums 5+7.5+2.5 = 15 plus a null line, and the report total is 1479.
  AggregateLayoutTest() {
    // The regional formats are read once per process: Spanish for this binary.
    setenv("LC_ALL", "es_ES.UTF-8", 1);
    orders_.AddRow({int64_t{1}, std::string("Norte")});
    orders_.AddRow({int64_t{2}, std::string("Norte")});
    orders_.AddRow({int64_t{3}, std::string("Sur")});
    for (double amount : {10.5, 20.0, 30.0}) lines_.AddRow({int64_t{1}, amount});
    for (int i = 0; i < 14; ++i) lines_.AddRow({int64_t{2}, 100.25});
    lines_.AddRow({int64_t{3}, 5.0});
    lines_.AddRow({int64_t{3}, Value()});  // skipped by every aggregate
    lines_.AddRow({int64_t{3}, 7.5});
    lines_.AddRow({int64_t{3}, 2.5});
    // Links each line to its order through NUM, so the detail band walks only the current order's
    // lines.
    lines_.SetMaster(&orders_, {{"NUM", "NUM"}});
    // A fixed-width measurer keeps text measurement, and so where the page breaks, independent of
    // real fonts.
    report_.SetTextMeasurer(std::make_shared<FixedWidthMeasurer>(8, 16));
    report_.SetClock(DateTime{46369.5});
    report_.LoadFromBytes(Template());
    // Cab and Lin are the user names the template's fields and DataSetName attributes refer to.
    report_.DataSets().Add(&orders_, "Cab");
    report_.DataSets().Add(&lines_, "Lin");
  }

  // One entry per printing of the named memo, in page order; std::get throws if such an item holds
  // no text.
  std::vector<std::string> TextsNamed(const std::string& name) const {
    std::vector<std::string> out;
    for (const DocumentPage& page : report_.PreparedDocument().pages)
      for (const Item& item : page.items)
        if (item.name == name) out.push_back(std::get<TextItem>(item.content).text);
    return out;
  }

  MemoryDataSet orders_{{"NUM", "ZONA"}, {}};
  MemoryDataSet lines_{{"NUM", "IMPORTE"}, {}};
  Report report_;
};

TEST_F(AggregateLayoutTest, GroupOrderPageAndReportTotalsAddTheirOwnRows) {
  report_.PrepareReport();
  const Document& doc = report_.PreparedDocument();
  // The page-footer checks below mean something only if the layout breaks inside the Norte group.
  ASSERT_EQ(doc.pages.size(), 2u);

  // Group totals print in the header, before their rows, and in the footer.
  EXPECT_THAT(TextsNamed("GZM"), ElementsAre("Zona Norte: 1464", "Zona Sur: 15"));
  EXPECT_THAT(TextsNamed("GFM"), ElementsAre("Total zona 1464 en 2 pedidos", "Total zona 15 en 1 pedidos"));
  EXPECT_THAT(TextsNamed("LFM"), ElementsAre("Total pedido 60,5", "Total pedido 1403,5", "Total pedido 15"));
  // 1479 over the 20 non-null lines gives 73.95, so the null line is left out of both the count
  // and the sum.
  EXPECT_THAT(TextsNamed("RSM"), ElementsAre("Total 1479 media 73,95 máx 100,25 mín 2,5"));

  // The first group crosses the page break; each page footer sums the lines
  // printed on its own page.
  const platform::RegionalFormats spanish = platform::RegionalFormatsFor("es_ES");
  double all = 0;
  for (size_t p = 0; p < doc.pages.size(); ++p) {
    SCOPED_TRACE("page " + std::to_string(p + 1));
    // Each footer must equal its page's LI amounts read back with Spanish settings and formatted
    // with %2.2n.
    double page_sum = 0;
    int lines = 0;
    std::string footer;
    for (const Item& item : doc.pages[p].items) {
      const auto* text = std::get_if<TextItem>(&item.content);
      if (!text) continue;
      if (item.name == "LI") {
        ++lines;
        if (auto amount = TextToNumber(text->text, spanish)) page_sum += *amount;
      }
      if (item.name == "PFM") footer = text->text;
    }
    EXPECT_GT(lines, 0);
    EXPECT_EQ(footer, FormatDelphi("%2.2n", {page_sum}, spanish));
    all += page_sum;
  }
  // 1263.5 (60.5 + 12×100.25) plus 215.5 (2×100.25 + 15) gives the report total of 1479.
  EXPECT_DOUBLE_EQ(all, 1479);
  // Page 1 holds the first order and 12 of the second's 14 lines.
  EXPECT_THAT(TextsNamed("PFM"), ElementsAre("1.263,50", "215,50"));
}

}  // namespace
}  // namespace report
