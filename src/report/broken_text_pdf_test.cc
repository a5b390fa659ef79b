// Texts that are not valid UTF-8 on their way to the PDF: a character
// beyond U+FFFF written by an RTF writer as a pair of \uN halves, half of
// such a pair alone, bytes of another code page in a memo's data. Each bad
// piece prints as U+FFFD and the document is still produced.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "report/export/export_test_support.h"
#include "report/report.h"
#include "report/testing/memory_dataset.h"

namespace report {
namespace {

using testing::CommandOutput;
using ::testing::HasSubstr;

const char kReplacement[] = "\xEF\xBF\xBD";
const char kGrinningFace[] = "\xF0\x9F\x98\x80";  // U+1F600

// A rich text object holding `rtf` in its property data, as the designer stores it.
std::string RichView(const std::string& name, double top, const std::string& rtf) {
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
  return "<TfrxRichView Name=\"" + name + "\" Left=\"10\" Top=\"" + std::to_string(top) +
         "\" Width=\"500\" Height=\"20\" PropData=\"" + hex + "\"/>";
}

std::string Rtf(const std::string& body) {
  return "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 DejaVu Sans;}}\\uc1\\pard " + body +
         "\\par}";
}

class BrokenTextPdfTest : public testing::ScratchFolderTest {
 protected:
  // The PDF's text; the test fails when no document is written.
  std::string PdfText(const std::string& objects) {
    const std::string xml =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport><TfrxReportPage Name=\"Page1\">"
        "<TfrxMasterData Name=\"M\" Top=\"0\" Height=\"140\" Width=\"700\" DataSetName=\"D\">" +
        objects + "</TfrxMasterData></TfrxReportPage></TfrxReport>";
    Report report;
    report.LoadFromBytes(xml);
    report.DataSets().Add(&data_, "D");
    report.PrepareReport();
    PdfExportFilter pdf;
    pdf.FileName = (dir_ / "texts.pdf").string();
    report.Export(pdf);
    EXPECT_TRUE(std::filesystem::exists(pdf.FileName));
    return CommandOutput("pdftotext '" + pdf.FileName + "' -");
  }

  MemoryDataSet data_;
};

TEST_F(BrokenTextPdfTest, PairsOfRtfHalvesPrintTheirCharacterAndLoneHalvesTheReplacement) {
  data_.SetFields({"N"});
  data_.AddRow({Value(int64_t{1})});
  const std::string text = PdfText(RichView("Pair", 0, Rtf("smile \\u-10179?\\u-8704? end")) +
                                   RichView("High", 40, Rtf("high \\u-10179? alone")) +
                                   RichView("Low", 80, Rtf("low \\u-8704? alone")));
  EXPECT_THAT(text, HasSubstr(std::string("smile ") + kGrinningFace + " end"));
  EXPECT_THAT(text, HasSubstr(std::string("high ") + kReplacement + " alone"));
  EXPECT_THAT(text, HasSubstr(std::string("low ") + kReplacement + " alone"));
}

TEST_F(BrokenTextPdfTest, InvalidBytesInDataPrintTheReplacementInMemosAndRichTexts) {
  data_.SetFields({"Nombre"});
  data_.AddRow({Value(std::string("caf\xE9 \xED\xA0\x80 fin"))});  // a Latin-1 byte, an encoded surrogate
  const std::string text =
      PdfText("<TfrxMemoView Name=\"Memo\" Left=\"10\" Top=\"0\" Width=\"500\" Height=\"20\" "
              "Text=\"memo [D.&#34;Nombre&#34;]\"/>" +
              RichView("Rich", 40, Rtf("rich [D.\"Nombre\"]")));
  const std::string repaired = std::string("caf") + kReplacement + " " + kReplacement + kReplacement +
                               kReplacement + " fin";
  EXPECT_THAT(text, HasSubstr("memo " + repaired));
  EXPECT_THAT(text, HasSubstr("rich " + repaired));
}

}  // namespace
}  // namespace report
