/*
 * Checks the dot-matrix exporter byte for byte. Helpers place memos on the character grid by cell
 * and export into a string, and each table case compares the page bytes that follow the reset ESC
 * @. Further tests cover the init string and form feeds across pages, another code page and an
 * unknown one, the printer command text syntax, and writing to a file in a scratch folder.
 */
#include "report/export/dot_matrix_exporter.h"

#include <gtest/gtest.h>

#include "report/export/export_test_support.h"

namespace report {
namespace {

// Builds a memo from cell coordinates, turned into px by the cell size: col 2 and cols 5 give x
// 19.2 and width 48.
Item Text(double col, double row, double cols, double rows, std::string text, HAlign align = HAlign::kLeft,
          int dmp_style = 0, bool clipped = true) {
  Item item;
  item.box = {col * kDotMatrixCellWidth, row * kDotMatrixCellHeight, cols * kDotMatrixCellWidth,
              rows * kDotMatrixCellHeight};
  TextItem content;
  content.text = std::move(text);
  // With no gaps the text starts at the box's first column and row, so the expected strings count
  // cells directly.
  content.style.gap_x = content.style.gap_y = 0;
  content.style.halign = align;
  content.style.dot_matrix_style = dmp_style;
  content.clipped = clipped;
  item.content = content;
  return item;
}

// Setting output sends the bytes to the local string, so no file is written.
std::string Export(const Document& doc, const std::string& code_page = "WINDOWS-1252") {
  std::string bytes;
  DotMatrixOptions options;
  options.output = &bytes;
  options.code_page = code_page;
  MakeDotMatrixExporter(options)->Export(doc);
  return bytes;
}

// A single page whose init string goes into the document info; the exporter writes it right after
// the reset.
Document OnePage(std::vector<Item> items, std::string init = "") {
  Document doc;
  doc.info.init_string = std::move(init);
  doc.pages.emplace_back();
  doc.pages.back().items = std::move(items);
  return doc;
}

TEST(DotMatrixExporterTest, PagesOnTheCharacterGrid) {
  struct Case {
    const char* what;
    std::vector<Item> items;
    std::string expected_page;
  };
  // A horizontal line four cells long at row 2 with a zero-height box; it prints as "----" after
  // two blank rows.
  Item line;
  line.box = {0, 0, 4 * kDotMatrixCellWidth, 0};
  line.content = LineItem{0, 2 * kDotMatrixCellHeight, 4 * kDotMatrixCellWidth, 2 * kDotMatrixCellHeight, {}};
  // Horizontal lines from column 0 to 8 at a row (in rows, halves allowed).
  const auto rule = [](double row) {
    Item item;
    item.box = {0, row * kDotMatrixCellHeight, 8 * kDotMatrixCellWidth, 0};
    item.content = LineItem{0, row * kDotMatrixCellHeight, 8 * kDotMatrixCellWidth, row * kDotMatrixCellHeight, {}};
    return item;
  };
  // A vertical line at column 3 from row 0 to row 2, with no box set; row 1's memo covers column
  // 3, so only row 0 shows "|".
  Item upright;
  upright.content = LineItem{3 * kDotMatrixCellWidth, 0, 3 * kDotMatrixCellWidth, 2 * kDotMatrixCellHeight, {}};
  Item command;
  command.box = {2 * kDotMatrixCellWidth, 0, kDotMatrixCellWidth, kDotMatrixCellHeight};
  // The command sits at column 2 of row 0: its bytes ESC x 1 go between the memo's "ab" and "cd"
  // without taking a cell.
  command.content = CustomItem{"TfrxDMPCommand", "", {{"Command", "#27#120#49"}}};
  // In the styles case, ESC E and SI switch bold and condensed on before "bc", and ESC F and DC2
  // switch them off after. In the code page case, € and ñ map to single Windows-1252 bytes and the
  // box-drawing character becomes "?".
  const std::vector<Case> cases = {
      {"rows and columns, blank rows kept", {Text(2, 1, 5, 1, "ab")}, "\r\n  ab\r\n\f"},
      {"right and centre", {Text(0, 0, 6, 1, "ab", HAlign::kRight), Text(0, 1, 6, 1, "ab", HAlign::kCenter)},
       "    ab\r\n  ab\r\n\f"},
      {"lines of a memo, cut to its box", {Text(0, 0, 3, 2, "abcdef\nxy\nz")}, "abc\r\nxy\r\n\f"},
      {"unclipped text runs on", {Text(0, 0, 3, 1, "abcdef\nxy", HAlign::kLeft, 0, false)}, "abcdef\r\nxy\r\n\f"},
      {"styles switch on and off", {Text(0, 0, 8, 1, "a"), Text(1, 0, 2, 1, "bc", HAlign::kLeft, kDmpBold | kDmpCondensed)},
       "a\x1b" "E\x0f" "bc\x1b" "F\x12\r\n\f"},
      {"Windows-1252 and what it cannot hold", {Text(0, 0, 9, 1, "€ñ┌")}, "\x80\xf1?\r\n\f"},
      {"a horizontal line", {line}, "\r\n\r\n----\r\n\f"},
      {"a line half a row above a memo's row prints in the row above it", {Text(0, 1, 8, 1, "Total 5"), rule(0.5)},
       "--------\r\nTotal 5\r\n\f"},
      {"a line on a memo's row leaves the memo's characters", {Text(2, 1, 2, 1, "ab"), rule(1)},
       "\r\n--ab----\r\n\f"},
      {"a line between two rows of memos keeps to the nearer",
       {Text(0, 0, 3, 1, "abc"), rule(0.5), Text(0, 1, 3, 1, "def")}, "abc\r\ndef-----\r\n\f"},
      {"a vertical line passes behind a memo", {Text(0, 1, 8, 1, "abcdefgh"), upright}, "   |\r\nabcdefgh\r\n\f"},
      {"a printer command at its place", {Text(0, 0, 8, 1, "abcd"), command}, "ab\x1bx1cd\r\n\f"},
  };
  for (const Case& c : cases) {
    // Every export starts with ESC @, so only what follows differs per case.
    EXPECT_EQ(Export(OnePage(c.items)), std::string("\x1b@") + c.expected_page) << c.what;
  }
}

// The second page copies the first with new text: the init string appears once, and each page ends
// in a form feed.
TEST(DotMatrixExporterTest, ResetAndInitStringFirstAndAFormFeedAfterEachPage) {
  Document doc = OnePage({Text(0, 0, 4, 1, "uno")}, "\x1bP\x1bm");
  doc.pages.push_back(doc.pages.front());
  std::get<TextItem>(doc.pages.back().items[0].content).text = "dos";
  EXPECT_EQ(Export(doc), "\x1b@\x1bP\x1bmuno\r\n\fdos\r\n\f");
}

TEST(DotMatrixExporterTest, OtherCodePages) {
  // CP866 holds the box-drawing characters that Windows-1252 cannot.
  EXPECT_EQ(Export(OnePage({Text(0, 0, 4, 1, "┌─┐")}), "CP866"), "\x1b@\xda\xc4\xbf\r\n\f");
  // The braces fill output, file_name and code_page in declaration order; the unknown code page
  // throws when the exporter is made.
  EXPECT_THROW(MakeDotMatrixExporter({nullptr, "", "NO-SUCH-CODE-PAGE"}), ExportError);
}

// A quoted 'p' stands for itself, a lone "#" with no digits stays "#", and "#300" keeps only its
// low byte, 300 & 0xFF = 44.
TEST(DotMatrixExporterTest, CommandTexts) {
  EXPECT_EQ(DotMatrixCommandBytes("#27#69"), "\x1b" "E");
  EXPECT_EQ(DotMatrixCommandBytes("#27'p'#48"), "\x1bp0");
  EXPECT_EQ(DotMatrixCommandBytes("#"), "#");
  EXPECT_EQ(DotMatrixCommandBytes("#300"), std::string(1, static_cast<char>(300 & 0xFF)));
}

class DotMatrixFileTest : public testing::ScratchFolderTest {};

// With only file_name set the bytes go to the file, which is read back after Export has put it in
// place.
TEST_F(DotMatrixFileTest, WritesAFileOnlyWhenComplete) {
  const std::string file = (dir_ / "ticket.prn").string();
  DotMatrixOptions options;
  options.file_name = file;
  MakeDotMatrixExporter(options)->Export(OnePage({Text(0, 0, 4, 1, "uno")}));
  EXPECT_EQ(testing::ReadFileBytes(file), "\x1b@uno\r\n\f");
}

}  // namespace
}  // namespace report
