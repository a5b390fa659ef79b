/*
 * Tests the PDF exporter by exporting into the scratch folder and checking the results with
 * command-line PDF tools run through CommandOutput. Options fixes the metadata and injects
 * FixedClock, so repeated exports can be compared byte for byte. SampleDocument supplies two A4
 * pages with accented and bold text and a red block. The tests check the version header, metadata,
 * embedded subset fonts, extractable text, where items are painted, and how JPEG pictures are
 * embedded. They also check the file-replacement rules: nothing exists at the final name until
 * End, an abandoned export keeps the old file, and no temporary file is left.
 */
#include <cairo.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <memory>
#include <sstream>
#include <string>

#include <unistd.h>

#include "report/document/document.h"
#include "report/export/export_test_support.h"
#include "report/export/exporter.h"

namespace report {
namespace {

namespace fs = std::filesystem;
using ::report::testing::CommandOutput;
using ::report::testing::ReadFileBytes;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// The fields pdfinfo prints ("Title:   x"), keyed by name.
std::map<std::string, std::string> PdfInfo(const fs::path& file) {
  std::map<std::string, std::string> fields;
  std::istringstream lines(CommandOutput("pdfinfo '" + file.string() + "'"));
  std::string line;
  // Splits each line at its first colon, so keys may contain spaces ("PDF version") and values
  // that contain colons stay whole; lines without a colon are skipped, and a repeated key keeps
  // its last value.
  while (std::getline(lines, line)) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    const size_t value = line.find_first_not_of(' ', colon + 1);
    // A key followed only by spaces maps to an empty value.
    fields[line.substr(0, colon)] = value == std::string::npos ? "" : line.substr(value);
  }
  return fields;
}

Item Text(double x, double y, double w, double h, std::string text, int style = 0) {
  Item item;
  item.box = Box{x, y, w, h};
  TextItem content;
  content.text = std::move(text);
  content.style.font.name = "Arial";
  content.style.font.size = 10;
  // `style` is passed as given; 0 is the regular weight and kBold asks for bold.
  content.style.font.style = style;
  item.content = content;
  return item;
}

Item FilledRect(double x, double y, double w, double h, Color color) {
  Item item;
  item.box = Box{x, y, w, h};
  item.fill.back = color;
  return item;
}

DocumentPage A4() {
  DocumentPage page;
  // 793.7 × 1122.5 layout pixels; at the exporter's 0.75 points per pixel this is 595.276 × 841.89
  // points, which pdfinfo reports as A4.
  page.width = 210 * kPixelsPerMm;
  page.height = 297 * kPixelsPerMm;
  return page;
}

// A two-page delivery note fragment: accented text, bold text, a red block.
Document SampleDocument() {
  Document doc;
  // Options sets no title, so the exporter takes this one from the document info.
  doc.info.title = "Orbistal Pelumar móvil";
  DocumentPage first = A4();
  first.items.push_back(Text(40, 40, 600, 20, "Informe de prueba — Año 2024, nº 5, cañón, ¿qué? ¡Sí! 12,50 €"));
  first.items.push_back(Text(40, 70, 600, 20, "Total albarán", kBold));
  first.items.push_back(FilledRect(100, 200, 100, 50, Color::Rgb(255, 0, 0)));
  doc.pages.push_back(first);
  DocumentPage second = A4();
  second.items.push_back(Text(40, 40, 600, 20, "Página 2 de 2"));
  doc.pages.push_back(second);
  return doc;
}

std::chrono::system_clock::time_point FixedClock() {
  return std::chrono::system_clock::from_time_t(1706692830);  // 2024-01-31 09:20:30 UTC
}

PdfOptions Options(const fs::path& file) {
  PdfOptions options;
  options.file_name = file.string();
  options.author = "Orbistal Pelumar";
  options.subject = "Orbistal Pelumar PDF export";
  options.creator = "Orbistal Pelumar";
  // The clock fixes CREATE_DATE; without it the creation date would follow the current time and
  // two exports would differ.
  options.clock = &FixedClock;
  return options;
}

class PdfExporterTest : public report::testing::ScratchFolderTest {
 protected:
  fs::path Export(const Document& doc, const std::string& name = "comprobante.pdf") {
    const fs::path file = dir_ / name;
    MakePdfExporter(Options(file))->Export(doc);
    return file;
  }

};

TEST_F(PdfExporterTest, DeclaresVersion17WithMetadataAndPassesQpdf) {
  const fs::path file = Export(SampleDocument());
  // cairo is restricted to version 1.5, but the exporter's write callback rewrites the minor digit
  // in the header to 7.
  EXPECT_THAT(ReadFileBytes(file), StartsWith("%PDF-1.7\n"));
  std::map<std::string, std::string> info = PdfInfo(file);
  EXPECT_EQ(info["PDF version"], "1.7");
  EXPECT_EQ(info["Title"], "Orbistal Pelumar móvil");
  EXPECT_EQ(info["Author"], "Orbistal Pelumar");
  EXPECT_EQ(info["Subject"], "Orbistal Pelumar PDF export");
  EXPECT_EQ(info["Creator"], "Orbistal Pelumar");
  EXPECT_EQ(info["Encrypted"], "no");
  EXPECT_EQ(info["Pages"], "2");
  EXPECT_EQ(info["Page size"], "595.276 x 841.89 pts (A4)");
  // 2>&1 captures qpdf's diagnostics along with its report.
  EXPECT_THAT(CommandOutput("qpdf --check '" + file.string() + "' 2>&1"),
              HasSubstr("No syntax or stream encoding errors found"));
}

TEST_F(PdfExporterTest, EmbedsSubsetFontsAndKeepsTextSearchable) {
  const fs::path file = Export(SampleDocument());
  const std::string fonts = CommandOutput("pdffonts '" + file.string() + "'");
  // The "+" follows the tag a PDF puts before a subset font's name, so these lines show subsets.
  EXPECT_THAT(fonts, HasSubstr("+LiberationSans "));
  EXPECT_THAT(fonts, HasSubstr("+LiberationSans-Bold "));
  // Every font line (after the two heading lines) says "emb yes sub yes".
  std::istringstream lines(fonts);
  std::string line;
  int font_lines = 0;
  // The first two lines are the column headings; each later line is one font, whose emb and sub
  // columns must both be "yes", and there must be exactly two fonts, regular and bold.
  for (int i = 0; std::getline(lines, line); ++i) {
    if (i < 2) continue;
    ++font_lines;
    EXPECT_THAT(line, HasSubstr(" yes yes ")) << line;
  }
  EXPECT_EQ(font_lines, 2);

  // "-" sends the extracted text to standard output.
  const std::string text = CommandOutput("pdftotext -layout '" + file.string() + "' -");
  EXPECT_THAT(text, HasSubstr("Informe de prueba — Año 2024, nº 5, cañón, ¿qué? ¡Sí! 12,50 €"));
  EXPECT_THAT(text, HasSubstr("Total albarán"));
  EXPECT_THAT(text, HasSubstr("Página 2 de 2"));
}

TEST_F(PdfExporterTest, PaintsItemsWhereTheyBelong) {
  const fs::path file = Export(SampleDocument());
  // At 96 dpi one PDF pixel is one layout pixel.
  CommandOutput("pdftoppm -r 96 -f 1 -l 1 -png '" + file.string() + "' '" + (dir_ / "page").string() + "'");
  std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)> image(
      cairo_image_surface_create_from_png((dir_ / "page-1.png").c_str()), &cairo_surface_destroy);
  ASSERT_EQ(cairo_surface_status(image.get()), CAIRO_STATUS_SUCCESS);
  const auto pixel = [&](int x, int y) {
    cairo_surface_flush(image.get());
    const unsigned char* data = cairo_image_surface_get_data(image.get());
    const int stride = cairo_image_surface_get_stride(image.get());
    // Masking off the alpha byte leaves red, green and blue, so pure red reads 0xFF0000.
    return *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4) & 0xFFFFFF;
  };
  EXPECT_EQ(cairo_image_surface_get_width(image.get()), 794);
  // Exact colours hold because the block's edges at x 100 and y 250 are at least 5 pixels from
  // each probe and PNG is lossless.
  EXPECT_EQ(pixel(150, 225), 0xFF0000u);  // inside the red block
  EXPECT_EQ(pixel(95, 225), 0xFFFFFFu);   // left of it
  EXPECT_EQ(pixel(150, 255), 0xFFFFFFu);  // below it
}

TEST_F(PdfExporterTest, EmbedsAJpegPictureOnceAsItIs) {
  // A JPEG to embed: page 1 of a JPEG export.
  JpegOptions jpeg;
  jpeg.file_name = (dir_ / "picture.jpg").string();
  // Exports page 1 to picture.jpg, which supplies real JPEG bytes to embed.
  MakeJpegExporter(jpeg)->Export(SampleDocument());
  const std::string jpeg_bytes = ReadFileBytes(dir_ / "picture.jpg");

  // The logo of every page comes from the same bytes, as a template's does.
  const Picture logo{std::make_shared<const std::string>(jpeg_bytes), ImageFormat::kJpeg};
  Document doc;
  for (int i = 0; i < 3; ++i) {
    DocumentPage page = A4();
    Item picture;
    picture.box = {40, 40, 200, 280};
    picture.content = PictureItem{logo};
    page.items.push_back(picture);
    doc.pages.push_back(page);
  }
  // Twice on one page, as a logo in a data band is.
  Item twice = doc.pages[0].items[0];
  // The copy moves 300 pixels right, from x 40 to x 340, so both showings fit side by side on page
  // 1.
  twice.box.x += 300;
  doc.pages[0].items.push_back(twice);
  const fs::path file = Export(doc);
  // One image object for every page, embedded as the JPEG it was (no second
  // compression), and a second one for the second showing on the same page.
  std::istringstream list(CommandOutput("pdfimages -list '" + file.string() + "'"));
  std::string line;
  std::set<std::string> objects;
  int images = 0, jpegs = 0;
  // Skips the two heading lines; each later line is one showing of an image, and " jpeg " marks
  // one whose encoding is JPEG.
  for (int i = 0; std::getline(list, line); ++i) {
    if (i < 2) continue;
    ++images;
    jpegs += line.find(" jpeg ") != std::string::npos;
    std::istringstream fields(line);
    std::string field;
    // Reads up to 11 whitespace-separated fields, so `field` ends on the eleventh column, the
    // object number, and the set counts distinct objects.
    for (int f = 0; f < 11 && fields >> field; ++f) {
    }
    objects.insert(field);
  }
  // Four showings: one on each of the three pages plus the second one on page 1.
  EXPECT_EQ(images, 4);
  EXPECT_EQ(jpegs, 3);
  EXPECT_EQ(objects.size(), 2u);
  EXPECT_THAT(CommandOutput("qpdf --check '" + file.string() + "' 2>&1"), Not(HasSubstr("WARNING")));
}

TEST_F(PdfExporterTest, SameDocumentAndClockGiveIdenticalBytes) {
  const std::string first = ReadFileBytes(Export(SampleDocument(), "a.pdf"));
  const std::string second = ReadFileBytes(Export(SampleDocument(), "b.pdf"));
  EXPECT_FALSE(first.empty());
  // Identical bytes require the fixed creation date and no other time- or run-dependent data in
  // the output.
  EXPECT_TRUE(first == second);
  // The date is the clock's, whatever the time zone.
  EXPECT_THAT(PdfInfo(dir_ / "a.pdf")["CreationDate"], HasSubstr("Jan 31"));
}

TEST_F(PdfExporterTest, PagesWrittenOneByOneGiveTheBytesOfTheWholeDocument) {
  const std::string whole = ReadFileBytes(Export(SampleDocument(), "whole.pdf"));
  const Document doc = SampleDocument();
  const fs::path file = dir_ / "streamed.pdf";
  std::unique_ptr<Exporter> exporter = MakePdfExporter(Options(file));
  // Begin, one Page call per page, then End is the same sequence Export runs, so the bytes must
  // match.
  exporter->Begin(doc.info);
  for (const DocumentPage& page : doc.pages) exporter->Page(page);
  // Pages go to a temporary file that End commits to the final name.
  EXPECT_FALSE(fs::exists(file));  // complete only at End
  exporter->End();
  EXPECT_TRUE(ReadFileBytes(file) == whole);
}

TEST_F(PdfExporterTest, AnAbandonedExportLeavesTheExistingFileAsItWas) {
  const fs::path file = dir_ / "comprobante.pdf";
  std::ofstream(file) << "the previous document";
  {
    // Leaving this scope without End destroys the exporter's Output, which removes its temporary
    // file.
    std::unique_ptr<Exporter> exporter = MakePdfExporter(Options(file));
    exporter->Begin(SampleDocument().info);
    exporter->Page(SampleDocument().pages[0]);
  }  // the layout failed: no End
  EXPECT_EQ(ReadFileBytes(file), "the previous document");
  // The one entry is the previous document; no temporary file is left.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(PdfExporterTest, OverwritesAnExistingFileAndLeavesNoTemporaryFile) {
  const fs::path file = dir_ / "comprobante.pdf";
  std::ofstream(file) << "junk that is not a PDF";
  Export(SampleDocument());
  EXPECT_THAT(ReadFileBytes(file), StartsWith("%PDF-1.7"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

// The temporary name is short: a final name of the longest length a folder
// holds (255 bytes) is written like any other.
TEST_F(PdfExporterTest, WritesAFileNameOfTheLongestLength) {
  // 251 + 4 = 255 bytes; the temporary name used while writing must itself fit in a folder entry.
  const fs::path file = Export(SampleDocument(), std::string(251, 'n') + ".pdf");
  EXPECT_EQ(PdfInfo(file)["Pages"], "2");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(PdfExporterTest, EmptyDocumentGivesOneBlankPage) {
  // With no pages, End starts the surface itself at A4 size, so the file still has one page.
  const fs::path file = Export(Document{});
  EXPECT_EQ(PdfInfo(file)["Pages"], "1");
}

TEST_F(PdfExporterTest, FileThatCannotBeWrittenRaisesAnErrorNamingIt) {
  struct Case {
    fs::path file;
    const char* reason;
  };
  // A folder under the target's name makes the export fail with "Is a directory".
  fs::create_directories(dir_ / "a_folder.pdf");
  const Case cases[] = {
      {dir_ / "missing" / "comprobante.pdf", "No such file or directory"},
      {dir_ / "a_folder.pdf", "Is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.string());
    const std::string expected =
        "No se puede escribir el archivo \"" + c.file.string() + "\": " + c.reason;
    EXPECT_THAT([&] { MakePdfExporter(Options(c.file))->Export(SampleDocument()); },
                ::testing::ThrowsMessage<ExportError>(::testing::StrEq(expected)));
  }
  // Nothing is left behind in the folder that could be written.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace report
