/*
 * Wraps each case's attributes and content in a minimal template with one page named Page1, reads
 * it with ReadTemplate and compares the full result of NotDrawnProperties with the expected lines.
 * The cases cover nothing set, values written at the setting the engine already follows, and
 * reported properties on a page, on bands and on objects at page, band and table-cell level.
 */
#include "report/template/not_drawn.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "report/template/template_reader.h"

namespace report {
namespace {

using ::testing::ElementsAreArray;

// page_attributes is spliced into the page's opening tag as given, so an empty string still yields
// a well-formed element.
std::string Template(const std::string& page_attributes, const std::string& page_content) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport><TfrxReportPage Name=\"Page1\" " +
         page_attributes + ">" + page_content + "</TfrxReportPage></TfrxReport>";
}

TEST(NotDrawnTest, NamesEachPageBandAndObjectThatSetsAPropertyTheEngineDoesNotHonour) {
  struct Case {
    const char* what;
    std::string page_attributes, page_content;
    std::vector<std::string> lines;
  };
  // In the second case, the barcode's attribute is in no rule table, so it is never named. In the
  // bands case, G's Top of 20 puts it after Overlay1 once bands are sorted by top, which fixes the
  // expected order. In the objects case, Memo1 writes Duplicates before Visibility, but its line
  // lists Visibility first, following the rule table.
  const Case cases[] = {
      {"nothing set", "", "<TfrxMasterData Name=\"M\"><TfrxMemoView Name=\"Memo1\"/></TfrxMasterData>", {}},
      {"values that print as the engine prints",
       "MirrorMargins=\"False\" EndlessWidth=\"False\"",
       "<TfrxOverlay Name=\"O\" PrintOnTop=\"False\"/><TfrxGroupHeader Name=\"G\" KeepWithData=\"False\"/>"
       "<TfrxMemoView Name=\"Memo1\" Visibility=\"[vsPreview, vsExport, vsPrint]\" Duplicates=\"dmShow\"/>"
       "<TfrxBarcode2DView Name=\"QR\" BarProperties.Encoding=\"qrUTF8BOM\"/>",
       {}},
      {"page", "MirrorMargins=\"True\" EndlessWidth=\"1\"", "",
       {"la página \"Page1\" tiene propiedades que no se dibujan: MirrorMargins, EndlessWidth"}},
      {"bands", "",
       "<TfrxOverlay Name=\"Overlay1\" PrintOnTop=\"True\"/><TfrxGroupHeader Name=\"G\" Top=\"20\" "
       "KeepWithData=\"True\"/>",
       {"la banda \"Overlay1\" tiene propiedades que no se dibujan: PrintOnTop",
        "la banda \"G\" tiene propiedades que no se dibujan: KeepWithData"}},
      {"objects on the page, in bands and in tables", "",
       "<TfrxMemoView Name=\"OnPage\" Visibility=\"[vsPreview]\"/>"
       "<TfrxMasterData Name=\"M\"><TfrxMemoView Name=\"Memo1\" Duplicates=\"dmClear\" "
       "Visibility=\"vsPreview,vsPrint\"/><TfrxTableObject Name=\"T\"><TfrxTableRow Name=\"R\">"
       "<TfrxTableCell Name=\"Cell\" Duplicates=\"dmMerge\"/></TfrxTableRow></TfrxTableObject></TfrxMasterData>",
       {"el objeto \"OnPage\" tiene propiedades que no se dibujan: Visibility",
        "el objeto \"Memo1\" tiene propiedades que no se dibujan: Visibility, Duplicates",
        "el objeto \"Cell\" tiene propiedades que no se dibujan: Duplicates"}},
  };
  // Each case is read from its own template, so no case depends on another.
  for (const Case& c : cases) {
    // A failing expectation reports the case's `what` text, so the failing case can be told apart.
    SCOPED_TRACE(c.what);
    // ElementsAreArray checks both the number of lines and their order, so an extra line or a
    // swapped one fails.
    EXPECT_THAT(NotDrawnProperties(ReadTemplate(Template(c.page_attributes, c.page_content))),
                ElementsAreArray(c.lines));
  }
}

}  // namespace
}  // namespace report
