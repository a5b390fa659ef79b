// Barcodes as a reader sees them: each code exported to PDF and to JPEG is
// read back with zbarimg, which must find the intended text.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "report/document/document.h"
#include "report/export/export_test_support.h"
#include "report/export/exporter.h"
#include "report/paint/barcode_painter.h"

namespace report {
namespace {

namespace fs = std::filesystem;
using ::report::testing::CommandOutput;

// One code to draw and the line zbarimg must report for it; rotation, zoom and calc_checksum have
// defaults, so most cases give only the first three fields.
struct Case {
  const char* bar_type;
  const char* data;
  const char* decoded;  // zbarimg's line: symbology and text
  int rotation = 0;
  double zoom = 2;
  bool calc_checksum = false;
};

// One code per page, 4 modules' worth of white around its box.
DocumentPage CodePage(const Case& c) {
  BarcodeItem barcode;
  barcode.data = c.data;
  barcode.style.type = c.bar_type;
  // Only the QR and Data Matrix types count as two-dimensional; they get the square box set below
  // instead of the wide strip.
  barcode.style.two_d = std::string(c.bar_type) == "bcCodeQR" || std::string(c.bar_type) == "bcCodeDataMatrix";
  barcode.style.rotation = c.rotation;
  barcode.style.zoom = c.zoom;
  barcode.style.pixel_size = 4;
  barcode.style.calc_checksum = c.calc_checksum;
  Item item;
  item.name = std::string("Code_") + c.bar_type;
  // A code turned a quarter turn has the strip's width and height swapped, so the bars still run
  // along the long side: 480 by 110 becomes 110 by 480.
  const bool sideways = c.rotation == 90 || c.rotation == 270;
  item.box = sideways ? Box{100, 60, 110, 480} : Box{60, 100, 480, 110};
  if (barcode.style.two_d) item.box = Box{100, 100, 200, 200};
  item.content = barcode;
  DocumentPage page;
  page.width = 640;
  page.height = 640;
  page.items.push_back(std::move(item));
  return page;
}

// The list is built once on the first call; the tests index it by page, so case i prints on page i
// + 1.
const std::vector<Case>& Cases() {
  // Each expected line is the symbology, a colon and the text. For EAN-13 400638133393 the
  // alternating weights 1 and 3 give a sum of 89, hence the check digit 1.
  static const std::vector<Case> cases = {
      {"bcCodeEAN13", "400638133393", "EAN-13:4006381333931"},  // check digit computed
      {"bcCodeEAN8", "9638507", "EAN-8:96385074"},
      {"bcCodeUPC_A", "03600029145", "EAN-13:0036000291452"},  // zbarimg reads UPC-A as EAN-13
      {"bcCode128", "ALB-000123/a", "CODE-128:ALB-000123/a"},
      {"bcCode128A", "12345678ABCXYZTY098", "CODE-128:12345678ABCXYZTY098"},
      {"bcCode128B", "Albaran 12/b", "CODE-128:Albaran 12/b"},
      {"bcCode128C", "53160310793118000178", "CODE-128:53160310793118000178"},
      {"bcCode39", "PEL-2024 X", "CODE-39:PEL-2024 X"},
      {"bcCode93", "PEL93", "CODE-93:PEL93"},
      {"bcCode_2_5_interleaved", "1234567890", "I2/5:1234567890"},
      {"bcCodeCodabar", "A40156B", "Codabar:A40156B"},
      {"bcCodeQR", "https://example.com/f?n=123&c=ñ", "QR-Code:https://example.com/f?n=123&c=ñ"},
      {"bcCodeQR", "Año: cañón, pingüino, €", "QR-Code:Año: cañón, pingüino, €"},
      {"bcCodeEAN13", "400638133393", "EAN-13:4006381333931", 90},
      {"bcCode128", "ROT-180", "CODE-128:ROT-180", 180},
      {"bcCodeQR", "girado 270", "QR-Code:girado 270", 270},
      // Latin-1 letters alone: without saying UTF-8 readers take them for
      // another code page.
      {"bcCodeQR", "Año", "QR-Code:Año"},
      {"bcCodeQR", "0000000000\tPL\tOpłata za zajęcie\t20190621124725\r",
       "QR-Code:0000000000\tPL\tOpłata za zajęcie\t20190621124725\r"},
      // A wrong check digit where the template asks for the check digit.
      {"bcCodeEAN13", "4006381333932", "EAN-13:4006381333931", 0, 2, true},
      {"bcCodeUPC_A", "036000291459", "EAN-13:0036000291452", 0, 2, true},
  };
  return cases;
}

class BarcodeExportTest : public report::testing::ScratchFolderTest {
 protected:
  // What zbarimg reads on `image`, one line per code found.
  static std::string Decode(const fs::path& image) {
    // -q silences zbarimg's summary and stderr goes to /dev/null, so the output holds only the
    // decoded lines and is empty when nothing is found.
    return CommandOutput("zbarimg -q '" + image.string() + "' 2>/dev/null");
  }
};

TEST_F(BarcodeExportTest, EveryKindDecodesFromPdfAndJpeg) {
  Document document;
  // Every case goes into one document, so one PDF export and one JPEG export cover them all, one
  // page per case.
  for (const Case& c : Cases()) document.pages.push_back(CodePage(c));
  PdfOptions pdf;
  pdf.file_name = (dir_ / "codes.pdf").string();
  MakePdfExporter(pdf)->Export(document);
  JpegOptions jpeg;
  jpeg.file_name = (dir_ / "codes.jpg").string();
  MakeJpegExporter(jpeg)->Export(document);
  // At 150 dpi, as a scanned sheet would be.
  CommandOutput("pdftoppm -r 150 -png '" + pdf.file_name + "' '" + (dir_ / "page").string() + "'");

  for (size_t i = 0; i < Cases().size(); ++i) {
    const Case& c = Cases()[i];
    SCOPED_TRACE(std::string(c.bar_type) + " " + c.data + " rotated " + std::to_string(c.rotation));
    char png[32];
    // pdftoppm pads page numbers to the width of the page count, so with more than nine pages the
    // files are named page-01.png onward.
    std::snprintf(png, sizeof png, "page-%02zu.png", i + 1);
    // Exactly one code must be found per page; a second match would add a line and fail the
    // comparison.
    EXPECT_EQ(Decode(dir_ / png), std::string(c.decoded) + "\n") << "PDF";
    // The JPEG exporter writes one file per page, named by JpegPageFileName from the base file
    // name and the page number.
    EXPECT_EQ(Decode(JpegPageFileName(jpeg.file_name, static_cast<int>(i + 1))), std::string(c.decoded) + "\n")
        << "JPEG";
  }
}

TEST_F(BarcodeExportTest, ModuleOfOnePixelDecodesFromJpeg) {
  // Templates print most codes at Zoom 1: one module per pixel at 96 dpi.
  Document document;
  // The fifth field sets zoom 1; a Code 128 C value needs an even number of digits, here 20.
  document.pages.push_back(CodePage({"bcCode128C", "31234567890123456789", "CODE-128:31234567890123456789", 0, 1}));
  JpegOptions jpeg;
  jpeg.file_name = (dir_ / "zoom1.jpg").string();
  MakeJpegExporter(jpeg)->Export(document);
  // With a single page, the JPEG is read from the given file name itself.
  EXPECT_EQ(Decode(jpeg.file_name), "CODE-128:31234567890123456789\n");
}

TEST(BarcodeTextTest, RefusesDataItsSymbologyCannotEncode) {
  struct Bad {
    const char* bar_type;
    const char* data;
    const char* message;
  };
  // Each refusal message names the object, the data, the symbology and the reason; the last case
  // is a type that cannot be drawn at all.
  const Bad cases[] = {
      {"bcCodeEAN13", "84123A567890",
       "El código de barras \"BarCode1\" no puede codificar \"84123A567890\" como EAN-13: solo admite dígitos"},
      {"bcCodeEAN13", "12345",
       "El código de barras \"BarCode1\" no puede codificar \"12345\" como EAN-13: necesita 12 o 13 dígitos"},
      {"bcCodeEAN8", "123456789",
       "El código de barras \"BarCode1\" no puede codificar \"123456789\" como EAN-8: necesita 7 u 8 dígitos"},
      {"bcCode128C", "12345",
       "El código de barras \"BarCode1\" no puede codificar \"12345\" como Code 128 C: necesita un número par de "
       "dígitos"},
      {"bcCode128A", "abc",
       "El código de barras \"BarCode1\" no puede codificar \"abc\" como Code 128 A: no admite minúsculas ni letras "
       "acentuadas"},
      {"bcCode_2_5_interleaved", "12-34",
       "El código de barras \"BarCode1\" no puede codificar \"12-34\" como 2 de 5 intercalado: solo admite dígitos"},
      {"bcCodeRoyalMail", "1234", "El código de barras \"BarCode1\" es de un tipo que no se puede dibujar: "
                                  "\"bcCodeRoyalMail\""},
  };
  for (const Bad& c : cases) {
    SCOPED_TRACE(std::string(c.bar_type) + " " + c.data);
    BarcodeStyle style;
    style.type = c.bar_type;
    // ThrowsMessage checks both the exception type BarcodeError and the whole message text.
    EXPECT_THAT([&] { BarcodeText("BarCode1", c.data, style); },
                ::testing::ThrowsMessage<BarcodeError>(::testing::StrEq(c.message)));
  }
  // A wrong check digit is refused unless the template asks for the check
  // digit, which then replaces it.
  BarcodeStyle ean13;
  ean13.type = "bcCodeEAN13";
  EXPECT_THAT([&] { BarcodeText("BarCode1", "4006381333932", ean13); },
              ::testing::ThrowsMessage<BarcodeError>(::testing::StrEq(
                  "El código de barras \"BarCode1\" no puede codificar \"4006381333932\" como EAN-13: el dígito de "
                  "control es 2 y debería ser 1")));
  // Twelve digits are accepted and the computed check digit 1 is appended; a given thirteenth
  // digit is checked when calc_checksum is false.
  EXPECT_EQ(BarcodeText("BarCode1", "400638133393", ean13), "4006381333931");
  ean13.calc_checksum = true;
  // With calc_checksum, a wrong last digit is replaced by the computed one and a right one is
  // kept, so both give 4006381333931.
  EXPECT_EQ(BarcodeText("BarCode1", "4006381333932", ean13), "4006381333931");
  EXPECT_EQ(BarcodeText("BarCode1", "4006381333931", ean13), "4006381333931");
}

// A code that cannot be drawn does not stop the document: its box shows
// the value, a warning names it, and the other codes print.
TEST_F(BarcodeExportTest, UndrawableCodesPrintTheirValueInAnEmptyBox) {
  // These cases are never decoded, so their expected texts stay empty; pages 1 to 3 are checked
  // through pdftotext instead.
  const Case undrawable[] = {
      {"bcCodeEAN13", "4006381333932", ""},  // wrong check digit, not asked to compute it
      {"bcCodeEAN13", "ABC", ""},
      {"bcCodeRoyalMail", "1234", ""},
  };
  Document document;
  for (const Case& c : undrawable) document.pages.push_back(CodePage(c));
  // A drawable code after the failing ones shows that the export carries on past them.
  document.pages.push_back(CodePage({"bcCode128", "ALB-1", "CODE-128:ALB-1"}));
  PdfOptions pdf;
  pdf.file_name = (dir_ / "bad.pdf").string();
  ::testing::internal::CaptureStderr();
  MakePdfExporter(pdf)->Export(document);
  // The warnings arrive on stderr, one per failed code in page order, each being the BarcodeError
  // message prefixed by "aviso: " and naming the item.
  const std::string warnings = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(warnings,
            "aviso: El código de barras \"Code_bcCodeEAN13\" no puede codificar \"4006381333932\" como EAN-13: el "
            "dígito de control es 2 y debería ser 1\n"
            "aviso: El código de barras \"Code_bcCodeEAN13\" no puede codificar \"ABC\" como EAN-13: solo admite "
            "dígitos\n"
            "aviso: El código de barras \"Code_bcCodeRoyalMail\" es de un tipo que no se puede dibujar: "
            "\"bcCodeRoyalMail\"\n");
  for (int page = 1; page <= 3; ++page) {
    SCOPED_TRACE(page);
    // tr deletes the page's form feed and sed drops blank lines, leaving only the value printed in
    // the box.
    EXPECT_EQ(CommandOutput("pdftotext -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" +
                            pdf.file_name + "' - | tr -d '\\f' | sed '/^$/d'"),
              std::string(undrawable[page - 1].data) + "\n");
  }
  // Only page 4 is rendered, at 300 dpi; with four pages pdftoppm names the file good-4.png
  // without padding.
  CommandOutput("pdftoppm -r 300 -f 4 -l 4 -png '" + pdf.file_name + "' '" + (dir_ / "good").string() + "'");
  EXPECT_EQ(Decode(dir_ / "good-4.png"), "CODE-128:ALB-1\n");
}

// EAN and UPC digits stand under the halves of the bars as printed codes
// show them, the first (and UPC-A's last) outside the bars.
TEST_F(BarcodeExportTest, EanAndUpcDigitsStandUnderTheirHalves) {
  // Each case pairs a code with its digits as printed: EAN-13 in groups of 1, 6 and 6, EAN-8 in 4
  // and 4, UPC-A in 1, 5, 5 and 1.
  const std::pair<Case, const char*> cases[] = {
      {{"bcCodeEAN13", "400638133393", "EAN-13:4006381333931"}, "4 006381 333931"},
      {{"bcCodeEAN8", "9638507", "EAN-8:96385074"}, "9638 5074"},
      {{"bcCodeUPC_A", "03600029145", "EAN-13:0036000291452"}, "0 36000 29145 2"},
  };
  Document document;
  for (const auto& [c, digits] : cases) document.pages.push_back(CodePage(c));
  PdfOptions pdf;
  pdf.file_name = (dir_ / "digits.pdf").string();
  MakePdfExporter(pdf)->Export(document);
  CommandOutput("pdftoppm -r 300 -png '" + pdf.file_name + "' '" + (dir_ / "page").string() + "'");
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& [c, digits] = cases[i];
    SCOPED_TRACE(c.bar_type);
    const std::string page = std::to_string(i + 1);
    // tr squeezes runs of spaces and form feeds into one space, and sed trims the ends and drops
    // blank lines, so the gaps between digit groups read as single spaces.
    EXPECT_EQ(CommandOutput("pdftotext -layout -f " + page + " -l " + page + " '" + pdf.file_name +
                            "' - | tr -s ' \\f' ' ' | sed 's/^ //; s/ $//; /^$/d'"),
              std::string(digits) + "\n");
    char png[32];
    // Three pages need no padding, so pdftoppm's files are page-1.png to page-3.png.
    std::snprintf(png, sizeof png, "page-%zu.png", i + 1);
    // Decoding the same page shows that the digits printed under the bars do not stop the code
    // from being read.
    EXPECT_EQ(Decode(dir_ / png), std::string(c.decoded) + "\n");
  }
}

}  // namespace
}  // namespace report
