// Cross-tabs through the whole engine: laid out with the pango measurer,
// painted into a PDF, read back with pdftotext.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "report/export/export_test_support.h"
#include "report/report.h"
#include "report/testing/memory_dataset.h"

namespace report {
namespace {

using testing::CommandOutput;
using ::testing::HasSubstr;
using testing::ReadFileBytes;

// Spells each byte as two uppercase hexadecimal digits, high nibble first, so the byte 0x0A
// becomes "0A" and the result is twice the input's length.
std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  for (unsigned char c : bytes) {
    hex += kDigits[c >> 4];
    hex += kDigits[c & 15];
  }
  return hex;
}

// The property data of a cross-tab holding `sections` of its memo document.
std::string CrossPropData(const std::string& sections) {
  const std::string xml =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?><cross>" + sections + "</cross>";
  // The stream is a fixed prefix, then the XML's byte length in four bytes, then the XML itself;
  // the whole is hex-encoded because it goes into the PropData attribute.
  std::string stream = std::string("\x05Memos") + '\x0A';
  const uint32_t length = static_cast<uint32_t>(xml.size());
  // The length goes least significant byte first: a 300-byte XML gives the bytes 0x2C, 0x01, 0x00,
  // 0x00.
  for (int i = 0; i < 4; ++i) stream += static_cast<char>((length >> (8 * i)) & 0xFF);
  return Hex(stream + xml);
}

// Every memo gets the same geometry, frame and gaps; the memos differ only in their text.
std::string Memo(const std::string& text) {
  return "<TfrxMemoView Left=\"0\" Top=\"0\" Width=\"10\" Height=\"10\" Frame.Typ=\"15\" "
         "GapX=\"3\" GapY=\"3\" "
         "Text=\"" +
         text + "\"/>";
}
// Wraps content in an element of the given name, so Section("rowmemos", m) gives
// <rowmemos>m</rowmemos>.
std::string Section(const std::string& name, const std::string& content) {
  return "<" + name + ">" + content + "</" + name + ">";
}

// The words of each line pdftotext finds, blank lines left out.
std::vector<std::vector<std::string>> Lines(const std::string& text) {
  std::vector<std::vector<std::string>> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::vector<std::string> row;
    for (std::string word; words >> word;) row.push_back(word);
    // Comparing words rather than raw lines keeps the checks independent of the column spacing
    // that -layout puts between cells.
    if (!row.empty()) out.push_back(row);
  }
  return out;
}

// Each test writes its PDF into the scratch folder dir_ that ScratchFolderTest supplies.
class CrossTabPdfTest : public testing::ScratchFolderTest {
 protected:
  std::string PdfText(Report& report) {
    // PrepareReport has to run before Export, which paints the prepared result into the file named
    // here.
    report.PrepareReport();
    PdfExportFilter pdf;
    pdf.FileName = (dir_ / "cross.pdf").string();
    report.Export(pdf);
    // With "-" as its output, pdftotext writes the text to standard output, which CommandOutput
    // returns; -layout keeps each grid row on one line.
    return CommandOutput("pdftotext -layout '" + pdf.FileName + "' -");
  }
};

TEST_F(CrossTabPdfTest, PrintsTheGridInOrderWithTotalsOfTheData) {
  struct Sale {
    const char* shop;
    const char* product;
    int64_t amount;
  };
  // Shop and product pairs repeat, so some cells must sum more than one row: Centro/Pan is 12 + 9
  // = 21 and Puerto/Leche is 30 + 11 = 41.
  const Sale sales[] = {{"Centro", "Pan", 12}, {"Puerto", "Leche", 30}, {"Centro", "Leche", 7},
                        {"Puerto", "Pan", 4},  {"Centro", "Pan", 9},    {"Puerto", "Leche", 11}};
  MemoryDataSet data;
  data.SetFields({"Tienda", "Producto", "Importe"});
  // The expected figures are summed from the same rows as the data: row totals Centro 28 and
  // Puerto 45, column totals Leche 48 and Pan 25, grand total 73.
  std::map<std::string, std::map<std::string, int64_t>> sums;  // shop -> product -> sum
  std::map<std::string, int64_t> by_product, by_shop;
  int64_t grand = 0;
  for (const Sale& s : sales) {
    data.AddRow({Value(std::string(s.shop)), Value(std::string(s.product)), Value(s.amount)});
    sums[s.shop][s.product] += s.amount;
    by_product[s.product] += s.amount;
    by_shop[s.shop] += s.amount;
    grand += s.amount;
  }
  // There are four cell memos and one memo for each header and total section; the corner memos
  // carry the titles that print as the first two lines.
  const std::string sections =
      Section("cellmemos", Memo("0") + Memo("0") + Memo("0") + Memo("0")) +
      Section("columnmemos", Memo("")) + Section("columntotalmemos", Memo("Suma")) +
      Section("cornermemos", Memo("") + Memo("Ventas") + Memo("") + Memo("Tienda")) +
      Section("rowmemos", Memo("")) + Section("rowtotalmemos", Memo("Total")) +
      Section("cellfunctions", "<item 1/>");
  // A single-band template: one master data row holds the cross-tab, which reads dataset Ventas
  // with Tienda down, Producto across and Importe in the cells.
  const std::string xml =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport><TfrxReportPage Name=\"Page1\">"
      "<TfrxMasterData Name=\"M\" Top=\"0\" Height=\"30\" Width=\"700\" RowCount=\"1\" "
      "Stretched=\"True\">"
      "<TfrxDBCrossView Name=\"X\" Left=\"0\" Top=\"0\" Width=\"200\" Height=\"20\" "
      "DataSetName=\"Ventas\" "
      "RowFields.Text=\"Tienda\" ColumnFields.Text=\"Producto\" CellFields.Text=\"Importe\" "
      "PropData=\"" +
      CrossPropData(sections) + "\"/></TfrxMasterData></TfrxReportPage></TfrxReport>";
  Report report;
  report.LoadFromBytes(xml);
  // The dataset is registered under the name that the template's DataSetName refers to, after
  // loading and before PdfText prepares the report.
  report.DataSets().Add(&data, "Ventas");
  const auto lines = Lines(PdfText(report));
  using Words = std::vector<std::string>;
  // Gives the expected words of one grid row. An empty shop gives the total row from the column
  // sums and the grand total; otherwise it gives the shop's cells and its row sum, e.g. Centro
  // gives 7, 21, 28.
  auto row = [&](const std::string& caption, const std::string& shop) {
    if (shop.empty()) {
      return Words{caption, std::to_string(by_product["Leche"]), std::to_string(by_product["Pan"]),
                   std::to_string(grand)};
    }
    return Words{caption, std::to_string(sums[shop]["Leche"]), std::to_string(sums[shop]["Pan"]),
                 std::to_string(by_shop[shop])};
  };
  // Leche comes before Pan in the expected header although Pan appears first in the data, so the
  // columns must come out sorted; the Suma column and the Total row close the grid.
  EXPECT_THAT(lines, ::testing::ElementsAre(
                         Words{"Ventas"}, Words{"Tienda", "Leche", "Pan", "Suma"},
                         row("Centro", "Centro"), row("Puerto", "Puerto"), row("Total", "")));
}

std::filesystem::path SamplesFolder() {
  // When the environment variable is set, it overrides the samples folder beside the source tree.
  if (const char* env = std::getenv("PELPRINT_FR3_SAMPLES")) return env;
  return std::filesystem::path(PELPRINT_SOURCE_DIR) / ".." / "shared" / "fr3-samples";
}

// A real template with two cross-tabs: charges by period (six row fields,
// the service across, tariff and charge side by side, a total after each
// period) and, in the child band, the penalty and payment summed.
TEST_F(CrossTabPdfTest, RendersTheCrossTabsOfARealTemplate) {
  const std::filesystem::path file = SamplesFolder() / "kevinlexus__Fins__архспр.fr3";
  // Without the sample file the test is skipped rather than failed, so the suite still runs where
  // the samples are absent.
  if (!std::filesystem::exists(file)) GTEST_SKIP() << "no sample at " << file;
  MemoryDataSet accounts;
  accounts.SetFields({"OPL", "Л/С", "FIO", "STREETNAME", "KPR", "нач.период", "Период.", "Долг.",
                      "Пеня тек.", "Оплата", "NM", "Тар.", "Нач.", "Пеня текущ."});
  struct Charge {
    const char* period;
    const char* service;
    double tariff, charge;
  };
  const Charge charges[] = {{"01.2010", "Вода", 10.5, 100.0},
                            {"01.2010", "Газ", 3.2, 50.25},
                            {"02.2010", "Вода", 10.5, 110.0},
                            {"02.2010", "Газ", 3.4, 60.0}};
  std::map<std::string, double> by_period;
  int64_t penalties = 0;
  // Every row shares the account fields and differs only in period, service, tariff and charge;
  // the per-period charge sums are 150.25 for 01.2010 and 170.00 for 02.2010.
  for (const Charge& c : charges) {
    accounts.AddRow({Value(54.3), Value(std::string("1234")), Value(std::string("Иванов")),
                     Value(std::string("Ленина 1")), Value(int64_t{2}),
                     Value(std::string(c.period)), Value(std::string(c.period)), Value(int64_t{0}),
                     Value(int64_t{0}), Value(int64_t{0}), Value(std::string(c.service)),
                     Value(c.tariff), Value(c.charge), Value(int64_t{2})});
    by_period[c.period] += c.charge;
    // Each row's last field holds 2, so the four rows add up to a penalty of 8.
    penalties += 2;
  }
  MemoryDataSet payments_ds;
  payments_ds.SetFields({"MG", "DTEK", "PAY", "DOPL", "SUMMA", "CHRG", "CHNG", "ITOG"});
  Report report;
  report.LoadFromBytes(ReadFileBytes(file));
  report.DataSets().Add(&accounts, "frxDBDataset1");
  report.DataSets().Add(&payments_ds, "frxDBDataset2");
  const std::string text = PdfText(report);
  EXPECT_THAT(text, HasSubstr("Начислено по услугам"));
  const auto lines = Lines(text);
  // Returns the index of the first line at or after from that contains word exactly; lines.size()
  // stands for not found, which the ASSERT_LT checks below rely on.
  auto line_with = [&](const std::string& word, size_t from = 0) {
    for (size_t i = from; i < lines.size(); ++i) {
      for (const std::string& w : lines[i]) {
        if (w == word) return i;
      }
    }
    return lines.size();
  };
  // The service names head the columns, then the periods follow in order,
  // each with its total of the charges.
  const size_t header = line_with("Вода");
  ASSERT_LT(header, lines.size()) << text;
  EXPECT_LT(line_with("Газ"), lines.size());
  const size_t first = line_with("01.2010");
  // Searching from the first period finds the total that follows it, not any earlier Итого:.
  const size_t total = line_with("Итого:", first);
  const size_t second = line_with("02.2010");
  ASSERT_LT(second, lines.size()) << text;
  EXPECT_LT(header, first);
  EXPECT_LT(first, total);
  EXPECT_LT(total, second);
  // Formats with two decimals and swaps the point for a comma, so 150.25 becomes "150,25" and 170
  // becomes "170,00".
  auto money = [](double value) {  // the cells' "%2.2f" with a decimal comma
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", value);
    std::string out = buffer;
    out[out.find('.')] = ',';
    return out;
  };
  EXPECT_THAT(lines[total], ::testing::Contains(money(by_period["01.2010"])));
  EXPECT_THAT(lines[line_with("Итого:", second)], ::testing::Contains(money(by_period["02.2010"])));
  // The second cross-tab: its title, cell headers and sums.
  const size_t penalty = line_with("текущ.", second);
  ASSERT_LT(penalty + 1, lines.size()) << text;
  EXPECT_EQ(lines[penalty - 1], std::vector<std::string>{"Итого"});
  EXPECT_EQ(lines[penalty + 1], (std::vector<std::string>{std::to_string(penalties), "0"}));
}

}  // namespace
}  // namespace report
