/*
 * Tests the JPEG and PNG page exporters by exporting generated A4 documents into the fixture's
 * scratch folder `dir_`. Each result is checked three ways: by its leading bytes, by the `file`
 * command's description, and by decoding it with DecodePicture and reading pixels. Page 1 keeps
 * the requested name, and each later page gets its number before the extension. JpegPageFileName
 * computes these names, so the tests use it to predict which files must exist. Failure tests check
 * the ExportError text and that a failed export leaves none of its pages and no temporary file.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "report/export/export_test_support.h"
#include "report/export/exporter.h"
#include "report/paint/painter.h"
#include "report/paint/picture_decoder.h"

namespace report {
namespace {

namespace fs = std::filesystem;
using ::report::testing::CommandOutput;
using ::report::testing::ReadFileBytes;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// `pages` A4 pages, each with a red block at (100, 200) and its number.
Document Pages(int pages) {
  Document doc;
  for (int i = 1; i <= pages; ++i) {
    DocumentPage page;
    // 210 mm and 297 mm in layout pixels; at 96 dpi the export test expects these to come out as
    // 794 x 1123 pixels.
    page.width = 210 * kPixelsPerMm;
    page.height = 297 * kPixelsPerMm;
    Item block;
    // The box is x, y, width, height, so the block covers x 100 to 200 and y 200 to 250; the pixel
    // probes at (150, 225) land inside it.
    block.box = {100, 200, 100, 50};
    block.fill.back = Color::Rgb(255, 0, 0);
    page.items.push_back(block);
    Item text;
    text.box = {40, 40, 300, 20};
    // The page number makes each page's text differ.
    text.content = TextItem{"Página " + std::to_string(i), TextStyle{}, true};
    page.items.push_back(text);
    doc.pages.push_back(page);
  }
  return doc;
}

using JpegExporterTest = report::testing::ScratchFolderTest;

TEST(JpegPageFileNameTest, PagesAfterTheFirstGetTheirNumberBeforeTheExtension) {
  struct Case {
    const char* file;
    int page;
    const char* expected;
  };
  // Only the last dot of the file's own name counts as an extension: page 3 of "alb.2024.jpg"
  // becomes "alb.2024.3.jpg", and a dot in a folder name ("dir.d") is ignored, so the number is
  // simply appended.
  const Case cases[] = {
      {"out/comprobante.jpg", 1, "out/comprobante.jpg"},
      {"out/comprobante.jpg", 2, "out/comprobante.2.jpg"},
      {"out/comprobante.jpg", 12, "out/comprobante.12.jpg"},
      {"out/alb.2024.jpg", 3, "out/alb.2024.3.jpg"},
      {"out/sin_extension", 2, "out/sin_extension.2"},
      {"dir.d/sin_extension", 2, "dir.d/sin_extension.2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(JpegPageFileName(c.file, c.page), c.expected);
  }
}

TEST_F(JpegExporterTest, WritesOneImagePerPageAt96Dpi) {
  const fs::path first = dir_ / "comprobante.jpg";
  // A stale file under page 1's name checks that the export replaces it rather than failing or
  // keeping it.
  std::ofstream(first) << "an older export";
  JpegOptions options;
  options.file_name = first.string();
  MakeJpegExporter(options)->Export(Pages(3));

  for (const char* name : {"comprobante.jpg", "comprobante.2.jpg", "comprobante.3.jpg"}) {
    SCOPED_TRACE(name);
    EXPECT_THAT(ReadFileBytes(dir_ / name), StartsWith("\xFF\xD8"));
    const std::string description = CommandOutput("file '" + (dir_ / name).string() + "'");
    EXPECT_THAT(description, HasSubstr("JFIF standard"));
    EXPECT_THAT(description, HasSubstr("density 96x96"));
    // 210 / 25.4 × 96 = 793.7, rounded to 794; 297 / 25.4 × 96 = 1122.5, rounded to 1123.
    EXPECT_THAT(description, HasSubstr("794x1123"));
  }
  // Exactly three entries: the stale file was replaced in place and no temporary file remains.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 3);

  // The page reads back with the red block where it was painted.
  const std::string bytes = ReadFileBytes(dir_ / "comprobante.2.jpg");
  CairoSurfacePtr image = DecodePicture(bytes);
  ASSERT_TRUE(image);
  cairo_surface_flush(image.get());
  // Reads one 32-bit pixel, with rows `stride` bytes apart and 4 bytes per pixel; in cairo's
  // native-endian layout red is bits 16–23, green 8–15 and blue 0–7.
  const auto pixel = [&](int x, int y) {
    const unsigned char* data = cairo_image_surface_get_data(image.get());
    return *reinterpret_cast<const uint32_t*>(data + y * cairo_image_surface_get_stride(image.get()) + x * 4);
  };
  // y = 300 is 50 pixels below the block's bottom edge at 250.
  const uint32_t inside = pixel(150, 225), outside = pixel(150, 300);
  // Loose thresholds allow for JPEG's lossy compression around the pure red.
  EXPECT_GT((inside >> 16) & 0xFF, 240u);
  EXPECT_LT((inside >> 8) & 0xFF, 16u);
  // A high blue value rules out the red block, which has almost no blue.
  EXPECT_GT(outside & 0xFF, 240u);
}

// Other resolutions scale the page and what is painted on it; PNG pages
// are named and put in place as JPEG pages are.
TEST_F(JpegExporterTest, WritesPagesAtTheResolutionAsked) {
  struct Case {
    const char* name;
    bool png;
    int dpi;
    const char* header;
    const char* description;
    int block_x, block_y;  // a point inside the red block
  };
  // Probe points scale by dpi / 96: (150, 225) doubles to (300, 450) at 192 and halves to (75,
  // 112) at 48. At the 36 the last case is raised to, the factor is 0.375, giving (56, 84) and a
  // page of 298 x 421.
  const Case cases[] = {
      {"a192.png", true, 192, "\x89PNG", "PNG image data, 1587 x 2245", 300, 450},
      {"a48.jpg", false, 48, "\xFF\xD8", "density 48x48", 75, 112},
      {"a96.png", true, 96, "\x89PNG", "PNG image data, 794 x 1123", 150, 225},
      {"below.png", true, 10, "\x89PNG", "PNG image data, 298 x 421", 56, 84},  // taken as 36
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    JpegOptions options;
    options.file_name = (dir_ / c.name).string();
    options.dpi = c.dpi;
    (c.png ? MakePngExporter(options) : MakeJpegExporter(options))->Export(Pages(2));
    // The name is derived from the bare file name and then joined to `dir_`, which works because
    // only the name's own extension matters.
    const std::string second = JpegPageFileName(c.name, 2);
    ASSERT_TRUE(fs::exists(dir_ / second));
    EXPECT_THAT(CommandOutput("file '" + (dir_ / c.name).string() + "'"), HasSubstr(c.description));
    const std::string bytes = ReadFileBytes(dir_ / c.name);
    EXPECT_THAT(bytes, StartsWith(c.header));
    CairoSurfacePtr image = DecodePicture(bytes);
    ASSERT_TRUE(image);
    cairo_surface_flush(image.get());
    const unsigned char* data = cairo_image_surface_get_data(image.get());
    const uint32_t inside =
        *reinterpret_cast<const uint32_t*>(data + c.block_y * cairo_image_surface_get_stride(image.get()) +
                                           c.block_x * 4);
    EXPECT_GT((inside >> 16) & 0xFF, 240u);
    EXPECT_LT((inside >> 8) & 0xFF, 16u);
  }
}

TEST_F(JpegExporterTest, FolderThatCannotBeWrittenRaisesAnErrorNamingTheFile) {
  const fs::path file = dir_ / "missing" / "comprobante.jpg";
  JpegOptions options;
  options.file_name = file.string();
  // The missing subfolder is never created, so opening fails and the message carries the full path
  // and the system's reason.
  EXPECT_THAT([&] { MakeJpegExporter(options)->Export(Pages(1)); },
              ::testing::ThrowsMessage<ExportError>(::testing::StrEq(
                  "No se puede escribir el archivo \"" + file.string() + "\": No such file or directory")));
}

// A document whose second page cannot be written leaves none of its pages,
// and no temporary file, whether page 2 fails while it is drawn or when it
// is put in place; older files of the same names stay as they were in the
// first case.
TEST_F(JpegExporterTest, ExportFailingOnPage2LeavesNoPageFile) {
  // 251 + 4 = 255 bytes, the longest name a folder entry takes; inserting ".2" for page 2 makes
  // 257, so only page 2's name fails.
  const std::string long_name = std::string(251, 'n') + ".jpg";  // page 2's name gets 257 bytes
  struct Case {
    const char* name;
    std::string file;
    double page_2_width, page_2_height;  // 0: as the other pages
    bool page_2_a_folder;
    std::string message;
  };
  // The first case exceeds what cairo accepts for a surface side, so its status string is
  // reported. The next two exceed the exporter's own 64-million-pixel limit: 8000 × 8001 = 64 008
  // 000, and 30236 × 30236 is far above it, though each side is within cairo's range.
  const Case cases[] = {
      {"page 2 too wide to draw", "c.jpg", 40000, 0, false,
       "No se puede exportar a JPEG \"" + (dir_ / "c.2.jpg").string() +
           "\": invalid value (typically too big) for the size of the input (surface, pattern, etc.)"},
      {"page 2 of more pixels than a page may have", "c.jpg", 8000, 8001, false,
       "No se puede exportar a JPEG \"" + (dir_ / "c.2.jpg").string() +
           "\": la página 2 mide 8000 x 8001 píxeles, más de 64 millones"},
      {"page 2 of an 8 x 8 m page", "c.jpg", 30236, 30236, false,
       "No se puede exportar a JPEG \"" + (dir_ / "c.2.jpg").string() +
           "\": la página 2 mide 30236 x 30236 píxeles, más de 64 millones"},
      {"page 2 named like a folder", "c.jpg", 0, 0, true,
       "No se puede escribir el archivo \"" + (dir_ / "c.2.jpg").string() + "\": Is a directory"},
      {"page 2's name too long", long_name, 0, 0, false,
       "No se puede escribir el archivo \"" + (dir_ / JpegPageFileName(long_name, 2)).string() +
           "\": File name too long"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an empty folder so files from earlier cases cannot hide what this one
    // leaves.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // A folder with page 2's file name makes putting that page in place fail after it was drawn.
    if (c.page_2_a_folder) fs::create_directories(dir_ / "c.2.jpg");
    Document doc = Pages(3);
    if (c.page_2_width > 0) doc.pages[1].width = c.page_2_width;
    if (c.page_2_height > 0) doc.pages[1].height = c.page_2_height;
    JpegOptions options;
    options.file_name = (dir_ / c.file).string();
    EXPECT_THAT([&] { MakeJpegExporter(options)->Export(doc); },
                ::testing::ThrowsMessage<ExportError>(::testing::StrEq(c.message)));
    std::vector<std::string> left;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir_)) left.push_back(entry.path().filename());
    // An empty listing shows that pages 1 and 3 and any temporary files were removed; in the
    // folder case only the folder made above remains.
    EXPECT_EQ(left, c.page_2_a_folder ? std::vector<std::string>{"c.2.jpg"} : std::vector<std::string>{});
  }

  // Failing while drawing, the export keeps the older pages as they were.
  fs::remove_all(dir_);
  fs::create_directories(dir_);
  std::ofstream(dir_ / "c.jpg") << "an older export";
  Document doc = Pages(2);
  // Page 2 fails while it is being drawn, before any page reaches its final name, so the older
  // page 1 file must be untouched.
  doc.pages[1].width = 40000;
  JpegOptions options;
  options.file_name = (dir_ / "c.jpg").string();
  EXPECT_THROW(MakeJpegExporter(options)->Export(doc), ExportError);
  EXPECT_EQ(ReadFileBytes(dir_ / "c.jpg"), "an older export");
  // The single entry is that older file: no temporary file was left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace report
