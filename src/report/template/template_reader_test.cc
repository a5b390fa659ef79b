/*
 * Tests ReadTemplate end to end on templates built as strings. Template and MemoTemplate wrap
 * attributes in a minimal report, Gzip and GzipBomb produce compressed input, and PictureProperty
 * with Hex builds the hex-encoded binary data a picture view carries. Each test either reads the
 * bytes and checks the resulting ReportModel, or checks that a TemplateError is thrown whose
 * message starts with, contains or equals an expected text. The last test loads every .fr3 file in
 * a samples folder when that folder exists, and is skipped otherwise.
 */
#include "report/template/template_reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

namespace report {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// Wraps page content in a report root holding one page named Page1. root_attributes is pasted
// right after the Version attribute, so a non-empty value must begin with a space.
std::string Template(const std::string& page_content, const std::string& root_attributes = "") {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TfrxReport Version=\"6.4.1\"" +
         root_attributes + ">\n<TfrxReportPage Name=\"Page1\">\n" + page_content +
         "\n</TfrxReportPage>\n</TfrxReport>\n";
}

// Places one memo named Memo1 inside a master data band, so that each attribute test reads the
// same object back through Memo.
std::string MemoTemplate(const std::string& memo_attributes) {
  return Template("<TfrxMasterData Name=\"MasterData1\" Top=\"10\" Height=\"20\">"
                  "<TfrxMemoView Name=\"Memo1\" " + memo_attributes + "/></TfrxMasterData>");
}

// Throws instead of returning null, so a test whose template lost the memo fails with a message
// rather than dereferencing null.
const View& Memo(const ReportModel& model) {
  const View* view = model.FindView("Memo1");
  if (!view) throw std::runtime_error("Memo1 missing");
  return *view;
}

// A windowBits of 16 + MAX_WBITS makes zlib write a gzip header and trailer, which gives the 0x1F
// 0x8B start the reader looks for. The buffer is sized from deflateBound plus a margin so that one
// Z_FINISH call completes the stream; it is then cut to total_out.
std::string Gzip(const std::string& data) {
  z_stream s{};
  deflateInit2(&s, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&s, data.size()) + 32, '\0');
  s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  s.avail_in = data.size();
  s.next_out = reinterpret_cast<Bytef*>(out.data());
  s.avail_out = out.size();
  deflate(&s, Z_FINISH);
  out.resize(s.total_out);
  deflateEnd(&s);
  return out;
}

// `head` followed by `megabytes` MB of blanks, compressed without holding them.
std::string GzipBomb(const std::string& head, int megabytes) {
  // Best compression at memory level 9 shrinks each megabyte of blanks to very little output,
  // which keeps the bomb small on disk and in memory.
  z_stream s{};
  deflateInit2(&s, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
  std::string out;
  std::string chunk(1 << 20, ' ');
  char buffer[1 << 16];
  // Drains deflate into the 64 KB buffer and repeats while a call fills the buffer completely,
  // since a full buffer means zlib may still have output pending for this input.
  auto feed = [&](const std::string& in, int flush) {
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    s.avail_in = in.size();
    do {
      s.next_out = reinterpret_cast<Bytef*>(buffer);
      s.avail_out = sizeof buffer;
      deflate(&s, flush);
      out.append(buffer, sizeof buffer - s.avail_out);
    } while (s.avail_out == 0);
  };
  feed(head, Z_NO_FLUSH);
  // Only the last chunk is fed with Z_FINISH, so callers pass at least one megabyte. With 300 the
  // inflated size passes the reader's 256 MB limit.
  for (int i = 0; i < megabytes; ++i) feed(chunk, i + 1 == megabytes ? Z_FINISH : Z_NO_FLUSH);
  deflateEnd(&s);
  return out;
}

// Uppercase hex with the high nibble first, so a byte 0x4A becomes "4A". Two characters per byte
// is what the picture data parser expects.
std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// A Delphi picture property: "Data", binary, length, class name, image.
std::string PictureProperty(const std::string& class_name, const std::string& image,
                            bool size_prefix) {
  // The payload is a one-byte length of the class name, then the name, then optionally a 4-byte
  // image size, then the image. A name longer than 255 bytes would not fit in the length byte.
  std::string payload;
  payload += static_cast<char>(class_name.size());
  payload += class_name;
  if (size_prefix) {
    uint32_t n = image.size();
    // The size is written in the host's byte order.
    payload.append(reinterpret_cast<const char*>(&n), 4);
  }
  payload += image;
  // The literal is split so that the escape \x04 does not take the following "Da" as more hex
  // digits. The explicit length 6 covers the length byte, the four letters and the type byte.
  std::string data = std::string("\x04" "Data" "\x0A", 6);
  uint32_t n = payload.size();
  // The payload length follows the type byte, again in host byte order, and the payload itself
  // comes after it.
  data.append(reinterpret_cast<const char*>(&n), 4);
  return Hex(data + payload);
}

// The PNG signature followed by the start of the IHDR chunk. The length is given explicitly
// because the bytes contain nulls.
const std::string kPngBytes("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);

// The same XML must give the same model whether it is passed plain or gzip-compressed.
TEST(TemplateReaderTest, ReadsPlainAndGzipTemplates) {
  const std::string xml = MemoTemplate("Text=\"Hola\"");
  for (const std::string& bytes : {xml, Gzip(xml)}) {
    ReportModel model = ReadTemplate(bytes);
    ASSERT_EQ(model.pages.size(), 1u);
    EXPECT_EQ(Memo(model).text, "Hola");
  }
}

TEST(TemplateReaderTest, RepairsWhatRealFilesGetWrong) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string text;
  };
  // Each case feeds in a defect found in real files and names the text the memo must end with. In
  // the first case a raw ampersand is kept as written, while &amp; and the numeric references are
  // decoded.
  const Case cases[] = {
      {"raw ampersand", MemoTemplate("Text=\"Pérez & Hijos &amp; Cía &#13;&#10;fin\""),
       "Pérez & Hijos & Cía \r\nfin"},
      {"content after the root", MemoTemplate("Text=\"x\"") + "<Designer Zoom=\"1\"/>junk", "x"},
      {"Windows-1252 under a UTF-8 declaration", MemoTemplate("Text=\"Cami\xF3n 3\x80\""),
       "Camión 3€"},
      {"Windows-1251 where the charset says so",
       MemoTemplate("Font.Charset=\"204\" Text=\"\xCF\xF0\xE0\xE9\xF1\""), "Прайс"},
      {"valid UTF-8 stays", MemoTemplate("Font.Charset=\"204\" Text=\"Cañón Прайс\""),
       "Cañón Прайс"},
      {"character references", MemoTemplate("Text=\"&#60;b&#62;&#x41;&quot;&#34;\""), "<b>A\"\""},
      {"byte order mark", "\xEF\xBB\xBF" + MemoTemplate("Text=\"bom\""), "bom"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ReportModel model = ReadTemplate(c.bytes);
    EXPECT_EQ(Memo(model).text, c.text);
  }
}

TEST(TemplateReaderTest, ReadsUndeclaredBytesAsCyrillicInCyrillicFiles) {
  // The root has no charset; another object's Cyrillic UTF-8 text marks the file.
  std::string xml = Template(
      "<TfrxMemoView Name=\"Memo1\" Text=\"Цена товара за единицу\"/>",
      " PrintOptions.Printer=\"\xCF\xEE \xF3\xEC\xEE\xEB\xF7\xE0\xED\xE8\xFE\"");
  // The root's printer bytes are not valid UTF-8 and declare no charset. The expected value shows
  // them decoded as Cyrillic, where in the cases above bytes without a charset are read as
  // Windows-1252.
  EXPECT_EQ(ReadTemplate(xml).print_options.printer, "По умолчанию");
}

TEST(TemplateReaderTest, AcceptsDecimalCommaAndPoint) {
  // Mixes comma and point decimals, an exponent written with a comma, and a negative value. The
  // root's CreateDate also uses a comma and must not stop the load.
  ReportModel model = ReadTemplate(Template(
      "<TfrxMemoView Name=\"Memo1\" Left=\"0,5\" Top=\"1.25\" Width=\"-3,68E-6\" Height=\"18,89765\""
      " Frame.Width=\"0.5\"/>",
      " ReportOptions.CreateDate=\"43645,79\""));
  const View& memo = Memo(model);
  EXPECT_DOUBLE_EQ(memo.left, 0.5);
  EXPECT_DOUBLE_EQ(memo.top, 1.25);
  EXPECT_DOUBLE_EQ(memo.width, -3.68e-6);
  EXPECT_DOUBLE_EQ(memo.height, 18.89765);
  // A single Frame.Width is expected to reach the frame's line widths, checked here on the left
  // line.
  EXPECT_DOUBLE_EQ(memo.frame.left.width, 0.5);
}

TEST(TemplateReaderTest, KnowsTheDefaultsOfOmittedAttributes) {
  // With an empty attribute list, every value checked below comes from the reader's defaults,
  // among them a 210 mm paper width and a 10 mm left margin.
  ReportModel model = ReadTemplate(MemoTemplate(""));
  const View& memo = Memo(model);
  EXPECT_TRUE(memo.style.word_wrap);
  EXPECT_EQ(memo.style.gap_x, 2);
  EXPECT_EQ(memo.style.gap_y, 1);
  EXPECT_EQ(memo.frame.typ, 0);
  EXPECT_EQ(memo.frame.top.width, 1);
  EXPECT_EQ(memo.style.halign, HAlign::kLeft);
  EXPECT_EQ(memo.style.valign, VAlign::kTop);
  EXPECT_TRUE(memo.visible);
  EXPECT_EQ(memo.style.font.name, "Arial");
  EXPECT_DOUBLE_EQ(memo.style.font.size, 10);
  EXPECT_TRUE(memo.fill.back.none);
  const Page& page = model.pages[0];
  EXPECT_EQ(page.paper_width, 210);
  EXPECT_EQ(page.left_margin, 10);
  EXPECT_TRUE(page.title_before_header);
  EXPECT_FALSE(model.dot_matrix_report);
}

TEST(TemplateReaderTest, ReadsMemoProperties) {
  ReportModel model = ReadTemplate(MemoTemplate(
      "Font.Name=\"Times New Roman\" Font.Height=\"-16\" Font.Style=\"5\" Font.Color=\"255\""
      " HAlign=\"haBlock\" VAlign=\"vaCenter\" WordWrap=\"false\" GapX=\"4\" Rotation=\"90\""
      " AllowHTMLTags=\"True\" StretchMode=\"smMaxHeight\" ShiftMode=\"smWhenOverlapped\""
      " Frame.Typ=\"9\" Frame.Style=\"fsDot\" Frame.BottomLine.Width=\"2\" Frame.Color=\"16711680\""
      " DisplayFormat.Kind=\"fkNumeric\" DisplayFormat.FormatStr=\"%2.2n\" HideZeros=\"True\""
      " Highlight.Condition=\"&#60;Line&#62; mod 2 = 1\" Highlight.Font.Color=\"255\""));
  const View& memo = Memo(model);
  EXPECT_EQ(memo.style.font.name, "Times New Roman");
  // A Font.Height of -16 gives 12 points, which matches 16 pixels at 96 per inch expressed at 72
  // points per inch.
  EXPECT_DOUBLE_EQ(memo.style.font.size, 12);
  // A style of 5 has bits 0 and 2 set and is expected as bold plus underline.
  EXPECT_EQ(memo.style.font.style, kBold | kUnderline);
  // Colours are stored with red in the low byte. So 255 is pure red and 16711680 (0xFF0000) is
  // pure blue, as the Frame.Color check below shows.
  EXPECT_EQ(memo.style.font.color, Color::Rgb(255, 0, 0));
  EXPECT_EQ(memo.style.halign, HAlign::kBlock);
  EXPECT_EQ(memo.style.valign, VAlign::kCenter);
  EXPECT_FALSE(memo.style.word_wrap);
  EXPECT_EQ(memo.style.gap_x, 4);
  EXPECT_EQ(memo.style.rotation, 90);
  EXPECT_TRUE(memo.style.html);
  EXPECT_EQ(memo.stretch_mode, StretchMode::kMaxHeight);
  EXPECT_EQ(memo.shift_mode, ShiftMode::kWhenOverlapped);
  // A Frame.Typ of 9 is 1 + 8, which is expected as the left and bottom lines.
  EXPECT_EQ(memo.frame.typ, kFrameLeft | kFrameBottom);
  EXPECT_EQ(memo.frame.left.style, LineStyle::kDot);
  EXPECT_EQ(memo.frame.left.color, Color::Rgb(0, 0, 255));
  EXPECT_EQ(memo.frame.bottom.width, 2);
  // BottomLine.Width changes only the bottom line; the left line keeps the default width of 1.
  EXPECT_EQ(memo.frame.left.width, 1);
  EXPECT_EQ(memo.display_format.kind, DisplayFormat::Kind::kNumeric);
  EXPECT_EQ(memo.display_format.format, "%2.2n");
  EXPECT_TRUE(memo.hide_zeros);
  ASSERT_EQ(memo.highlights.size(), 1u);
  // The entity references in the condition are decoded, so it reads <Line> rather than
  // &#60;Line&#62;.
  EXPECT_EQ(memo.highlights[0].condition, "<Line> mod 2 = 1");
  EXPECT_EQ(memo.highlights[0].font.color, Color::Rgb(255, 0, 0));
}

TEST(TemplateReaderTest, ReadsBarcodesCheckBoxesGradientsAndPictureTransparency) {
  const ReportModel model = ReadTemplate(Template(
      "<TfrxMasterData Name=\"MasterData1\" Top=\"10\" Height=\"200\">"
      "<TfrxBarCodeView Name=\"Ean\" BarType=\"bcCodeEAN13\" CalcCheckSum=\"True\" ShowText=\"False\""
      " Rotation=\"90\" Zoom=\"0,8\" WideBarRatio=\"3\" HAlign=\"haCenter\" AutoSize=\"False\""
      " Expression=\"&#60;DS.&#34;EAN&#34;&#62;\" Text=\"12345678\" Font.Name=\"Courier New\"/>"
      "<TfrxBarCodeView Name=\"Plain\" Text=\"12345678\"/>"
      "<TfrxBarcode2DView Name=\"Qr\" BarType=\"bcCodeQR\" BarProperties.ErrorLevels=\"ecQ\""
      " BarProperties.PixelSize=\"4\" BarProperties.QuietZone=\"0\" HexData=\"31003200F1002000AC20\"/>"
      "<TfrxQRcode Name=\"OldQr\" Text=\"http://example.com\" CodeParams.PixelSize=\"2\" CodeParams.Margin=\"1\"/>"
      "<TfrxCheckBoxView Name=\"Check\" Checked=\"False\" CheckStyle=\"csCross\" UncheckStyle=\"usMinus\""
      " CheckColor=\"255\"/>"
      "<TfrxCheckBoxView Name=\"DefaultCheck\"/>"
      "<TfrxGradientView Name=\"Old\" EndColor=\"12683294\" Style=\"gsVertical\" Color=\"14730383\"/>"
      "<TfrxGradientView Name=\"New\" BeginColor=\"12632256\" EndColor=\"16777215\" Style=\"gsHorizCenter\"/>"
      "<TfrxPictureView Name=\"Logo\" Transparent=\"True\" TransparentColor=\"16777215\"/>"
      "</TfrxMasterData>"));
  const View& ean = *model.FindView("Ean");
  EXPECT_EQ(ean.barcode.type, "bcCodeEAN13");
  EXPECT_FALSE(ean.barcode.two_d);
  EXPECT_TRUE(ean.barcode.calc_checksum);
  EXPECT_FALSE(ean.barcode.show_text);
  EXPECT_EQ(ean.barcode.rotation, 90);
  EXPECT_DOUBLE_EQ(ean.barcode.zoom, 0.8);
  EXPECT_DOUBLE_EQ(ean.barcode.wide_bar_ratio, 3);
  EXPECT_EQ(ean.barcode.halign, HAlign::kCenter);
  EXPECT_FALSE(ean.barcode.auto_size);
  EXPECT_EQ(ean.barcode.font.name, "Courier New");

  const View& plain = *model.FindView("Plain");
  // With no attributes set, a barcode defaults to bcCode39 with its text shown and auto size on,
  // and its Text becomes the view's text.
  EXPECT_EQ(plain.barcode.type, "bcCode39");
  EXPECT_TRUE(plain.barcode.show_text);
  EXPECT_TRUE(plain.barcode.auto_size);
  EXPECT_EQ(plain.text, "12345678");

  const View& qr = *model.FindView("Qr");
  EXPECT_TRUE(qr.barcode.two_d);
  // An error level of ecQ is expected as level 2.
  EXPECT_EQ(qr.barcode.error_level, 2);
  EXPECT_DOUBLE_EQ(qr.barcode.pixel_size, 4);
  EXPECT_EQ(qr.barcode.quiet_zone, 0);
  EXPECT_FALSE(qr.barcode.show_text);
  EXPECT_EQ(qr.text, "12\xC3\xB1 \xE2\x82\xAC");  // the designed text, from UTF-16
  const View& old_qr = *model.FindView("OldQr");
  // The older TfrxQRcode class is read as a bcCodeQR barcode, with CodeParams.Margin taken as the
  // quiet zone.
  EXPECT_EQ(old_qr.barcode.type, "bcCodeQR");
  EXPECT_DOUBLE_EQ(old_qr.barcode.pixel_size, 2);
  EXPECT_EQ(old_qr.barcode.quiet_zone, 1);
  EXPECT_EQ(old_qr.text, "http://example.com");

  const View& check = *model.FindView("Check");
  EXPECT_FALSE(check.check_box.checked);
  EXPECT_EQ(check.check_box.check_mark, CheckMark::kCross);
  EXPECT_EQ(check.check_box.uncheck_mark, CheckMark::kMinus);
  EXPECT_EQ(check.check_box.check_color, Color::Rgb(255, 0, 0));
  // A check box with no attributes is expected to equal a default-constructed CheckBoxStyle.
  EXPECT_EQ(model.FindView("DefaultCheck")->check_box, CheckBoxStyle{});

  const View& old_gradient = *model.FindView("Old");
  EXPECT_EQ(old_gradient.fill.kind, FillKind::kGradient);
  // An old-style gradient has only Color and EndColor, and Color becomes the start colour.
  // 14730383 is 0xE0C48F, which with red in the low byte gives RGB 0x8F, 0xC4, 0xE0.
  EXPECT_EQ(old_gradient.fill.gradient_start, Color::Rgb(0x8F, 0xC4, 0xE0));  // Color
  EXPECT_EQ(old_gradient.fill.gradient_end, Color::Rgb(0x1E, 0x88, 0xC1));
  // gsVertical is expected as style 1, and gsHorizCenter below as style 5.
  EXPECT_EQ(old_gradient.fill.gradient_style, 1);
  const View& new_gradient = *model.FindView("New");
  EXPECT_EQ(new_gradient.fill.gradient_start, Color::Rgb(192, 192, 192));  // BeginColor
  EXPECT_EQ(new_gradient.fill.gradient_end, Color::Rgb(255, 255, 255));
  EXPECT_EQ(new_gradient.fill.gradient_style, 5);

  const View& logo = *model.FindView("Logo");
  EXPECT_TRUE(logo.transparent);
  EXPECT_EQ(logo.transparent_color, Color::Rgb(255, 255, 255));
}

TEST(TemplateReaderTest, ReadsColours) {
  struct Case {
    const char* value;
    Color color;
  };
  // Non-negative values are read with red in the low byte. The negative ones are system colours
  // resolved to fixed RGB values. -16777208 (0xFF000008) and -2147483640 (0x80000008) share the
  // low byte 8 and give the same colour.
  const Case cases[] = {
      {"0", Color::Rgb(0, 0, 0)},
      {"255", Color::Rgb(255, 0, 0)},
      {"16711680", Color::Rgb(0, 0, 255)},
      {"13434879", Color::Rgb(0xFF, 0xFF, 0xCC)},
      {"536870911", Color::None()},
      {"-16777208", Color::Rgb(0, 0, 0)},           // clWindowText
      {"-16777201", Color::Rgb(0xF0, 0xF0, 0xF0)},  // clBtnFace
      {"-16777211", Color::Rgb(255, 255, 255)},     // clWindow
      {"-2147483640", Color::Rgb(0, 0, 0)},         // clWindowText, older form
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    ReportModel model = ReadTemplate(MemoTemplate(std::string("Color=\"") + c.value + "\""));
    EXPECT_EQ(Memo(model).fill.back, c.color);
  }
}

TEST(TemplateReaderTest, FindsPictureFormatFromTheImageBytes) {
  std::string bmp("BM\x36\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0\x01\0\0\0\x01\0\0\0\x01\0\x18\0", 30);
  std::string jpeg("\xFF\xD8\xFF\xE0\0\x10JFIF", 10);
  struct Case {
    const char* what;
    std::string prop_data;
    ImageFormat format;
    std::string bytes;
  };
  // Each case builds picture data from a class name and image bytes. The expected format comes
  // from the image's leading bytes even when the class name says otherwise, and the size prefix
  // that some cases write is skipped.
  const Case cases[] = {
      {"png named after a third-party class", PictureProperty("TdxPNGImage", kPngBytes, false),
       ImageFormat::kPng, kPngBytes},
      {"bitmap with its size first", PictureProperty("TBitmap", bmp, true), ImageFormat::kBmp, bmp},
      {"jpeg with its size first", PictureProperty("TJPEGImage", jpeg, true), ImageFormat::kJpeg, jpeg},
      {"png under a jpeg class name", PictureProperty("TJPEGImage", kPngBytes, false),
       ImageFormat::kPng, kPngBytes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ReportModel model = ReadTemplate(
        Template("<TfrxPictureView Name=\"Picture1\" Picture.PropData=\"" + c.prop_data + "\"/>"));
    // Looks up "picture1" in lower case while the template says "Picture1", so the test relies on
    // FindView matching names without regard to case.
    const View* picture = model.FindView("picture1");
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->picture.format, c.format);
    ASSERT_FALSE(picture->picture.empty());
    // The stored bytes are the image alone, without the class name or the size prefix.
    EXPECT_EQ(*picture->picture.bytes, c.bytes);
  }
}

TEST(TemplateReaderTest, KeepsDialogPagesApartAndIgnoresDatabaseComponents) {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport>"
      "<Datasets><item DataSet=\"x\" DataSetName=\"Cabecera\"/></Datasets>"
      "<Variables><item Name=\" Grupo\"/><item Name=\"Empresa\" Value=\"'ACME'\"/></Variables>"
      "<TfrxDataPage Name=\"Data\"><TfrxFIBQuery Name=\"Q\" SQL.Text=\"select 1\"/></TfrxDataPage>"
      "<TfrxDialogPage Name=\"Dialog1\" Caption=\"Fechas\"><TfrxButtonControl Name=\"B\"/>"
      "<TfrxPanelControl Name=\"P\"><TfrxDateEditControl Name=\"Desde\" Date=\"45000\"/></TfrxPanelControl>"
      "<TfrxPelQuery Name=\"DQ\" SQL.Text=\"select 2\"/></TfrxDialogPage>"
      "<TfrxReportPage Name=\"Page1\"><TfrxMasterData Name=\"MD\" Top=\"5\" Height=\"10\">"
      "<TfrxSubreport Name=\"Sub1\" Page=\"Page2\"/></TfrxMasterData></TfrxReportPage>"
      "<TfrxReportPage Name=\"Page2\"/></TfrxReport>";
  ReportModel model = ReadTemplate(xml);
  // Page2 is reached only through Sub1's Page attribute, so it is flagged as a subreport page
  // while Page1 is not. The data page and the dialog page add no report page.
  ASSERT_EQ(model.pages.size(), 2u);
  EXPECT_EQ(model.pages[0].name, "Page1");
  EXPECT_FALSE(model.pages[0].is_subreport_page);
  EXPECT_TRUE(model.pages[1].is_subreport_page);
  EXPECT_THAT(model.designed_datasets, ::testing::ElementsAre("Cabecera"));
  ASSERT_EQ(model.variables.size(), 2u);
  // A variable name that starts with a space, " Grupo", is expected to be read as a category.
  EXPECT_TRUE(model.variables[0].category);
  EXPECT_EQ(model.variables[1].value, "'ACME'");
  // Controls on a dialog page never become views that FindView can return.
  EXPECT_EQ(model.FindView("B"), nullptr);
  ASSERT_EQ(model.dialogs.size(), 1u);
  const DialogPage& dialog = model.dialogs[0];
  EXPECT_EQ(dialog.name, "Dialog1");
  EXPECT_THAT(dialog.attributes, ::testing::Contains(std::pair<std::string, std::string>("Caption", "Fechas")));
  ASSERT_EQ(dialog.controls.size(), 3u);  // the query on the page is no control
  EXPECT_EQ(dialog.controls[0].name, "B");
  // Controls are listed flat in document order, so the panel comes before the date edit it
  // contains.
  EXPECT_EQ(dialog.controls[1].class_name, "TfrxPanelControl");
  EXPECT_EQ(dialog.controls[2].name, "Desde");
  EXPECT_THAT(dialog.controls[2].attributes, ::testing::Contains(std::pair<std::string, std::string>("Date", "45000")));
}

TEST(TemplateReaderTest, OrdersBandsByTheirDesignPosition) {
  // The bands are written as footer, master data, title, and must come back sorted by Top: 10,
  // 100, 300.
  ReportModel model = ReadTemplate(Template(
      "<TfrxPageFooter Name=\"F\" Top=\"300\" Height=\"10\"/>"
      "<TfrxMasterData Name=\"M\" Top=\"100\" Height=\"10\"/>"
      "<TfrxReportTitle Name=\"T\" Top=\"10\" Height=\"10\"/>"));
  std::vector<std::string> names;
  for (const Band& band : model.pages[0].bands) names.push_back(band.name);
  EXPECT_THAT(names, ::testing::ElementsAre("T", "M", "F"));
}

TEST(TemplateReaderTest, RefusesWhatItCannotRead) {
  // Halving the plain XML cuts it inside an element. Halving the gzip stream makes inflate run out
  // of input before the end of the stream.
  std::string truncated = MemoTemplate("Text=\"x\"");
  truncated.resize(truncated.size() / 2);
  std::string gzip_truncated = Gzip(MemoTemplate("Text=\"x\""));
  gzip_truncated.resize(gzip_truncated.size() / 2);
  struct Case {
    const char* what;
    std::string bytes;
    std::string message;
  };
  // Messages are matched by prefix, so cases whose tail depends on the parser or the image decoder
  // give only the stable part. 1E300 parses but is out of range, while 1E999 overflows a double
  // and is reported as not a number.
  const Case cases[] = {
      {"empty", "", "Plantilla no válida: el contenido está vacío"},
      {"binary", std::string("\x00\x01\x02\xFF\xFE garbage", 14),
       "Plantilla no válida: no es un documento XML (no contiene ningún elemento)"},
      {"other root", "<?xml version=\"1.0\"?><html><body/></html>",
       "Plantilla no válida: el elemento raíz es <html>, no <TfrxReport>"},
      {"inherited",
       "<?xml version=\"1.0\"?><inherited ParentReport=\"RelBase.fr3\"><Datasets/></inherited>",
       "Plantilla no válida: la plantilla hereda de \"RelBase.fr3\", una plantilla base que no está "
       "disponible; guárdela completa desde el diseñador"},
      {"bad number", MemoTemplate("Left=\"12px\""),
       "Plantilla no válida: objeto \"Memo1\" (TfrxMemoView), atributo \"Left\": \"12px\" no es un "
       "número"},
      {"huge number", MemoTemplate("Height=\"1E300\""),
       "Plantilla no válida: objeto \"Memo1\" (TfrxMemoView), atributo \"Height\": \"1E300\" está "
       "fuera de rango"},
      {"overflowing number", MemoTemplate("Top=\"1E999\""),
       "Plantilla no válida: objeto \"Memo1\" (TfrxMemoView), atributo \"Top\": \"1E999\" no es un "
       "número"},
      {"bad boolean", MemoTemplate("WordWrap=\"Yes\""),
       "Plantilla no válida: objeto \"Memo1\" (TfrxMemoView), atributo \"WordWrap\": \"Yes\" no es "
       "True ni False"},
      {"bad colour", MemoTemplate("Font.Color=\"red\""),
       "Plantilla no válida: objeto \"Memo1\" (TfrxMemoView), atributo \"Font.Color\": \"red\" no es "
       "un color"},
      {"huge row count",
       Template("<TfrxMasterData Name=\"MasterData1\" RowCount=\"2000000000\"/>"),
       "Plantilla no válida: objeto \"MasterData1\" (TfrxMasterData), atributo \"RowCount\": "
       "\"2000000000\" está fuera de rango"},
      {"picture that is not an image",
       Template("<TfrxPictureView Name=\"Picture1\" Picture.PropData=\"" +
                PictureProperty("TPngImage", "not an image at all", false) + "\"/>"),
       "Plantilla no válida: objeto \"Picture1\" (TfrxPictureView), atributo \"Picture.PropData\":"},
      {"picture data that is not hex",
       Template("<TfrxPictureView Name=\"Picture1\" Picture.PropData=\"04ZZ\"/>"),
       "Plantilla no válida: objeto \"Picture1\" (TfrxPictureView), atributo \"Picture.PropData\": "
       "\"04ZZ\" no son datos hexadecimales válidos"},
      {"truncated", truncated, "Plantilla no válida: XML mal formado en la posición"},
      {"mismatched tags", "<TfrxReport><TfrxReportPage Name=\"P\"></TfrxReport>",
       "Plantilla no válida: XML mal formado en la posición 39 (la etiqueta de cierre no corresponde a la "
       "de apertura)"},
      {"truncated gzip", gzip_truncated,
       "Plantilla no válida: los datos comprimidos (gzip) están truncados"},
  };
  // In the mismatched-tags case, offset 39 is where the name inside </TfrxReport> begins: the two
  // opening tags take bytes 0 to 36, and "</" takes bytes 37 and 38.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_THAT([&] { ReadTemplate(c.bytes); },
                ::testing::ThrowsMessage<TemplateError>(StartsWith(c.message)));
  }
}

TEST(TemplateReaderTest, SurvivesHostileInput) {
  // Deep nesting: the reader looks only at the levels a template has.
  std::string deep = "<?xml version=\"1.0\"?><TfrxReport><TfrxReportPage Name=\"P\">";
  // Builds 200000 nested memos under the page. The load must neither exhaust the stack nor be
  // refused, although the same shape under an inherited root is refused for depth.
  for (int i = 0; i < 200000; ++i) deep += "<TfrxMemoView>";
  for (int i = 0; i < 200000; ++i) deep += "</TfrxMemoView>";
  deep += "</TfrxReportPage></TfrxReport>";
  EXPECT_NO_THROW(ReadTemplate(deep));

  // A 100 MB attribute that is no text loads; a text of 1 MB too.
  std::string big = MemoTemplate("Hint=\"" + std::string(100 << 20, 'x') + "\"");
  // Attribute returns the raw value. The 1 MB limit applies only to text attributes, so a 100 MB
  // Hint is kept whole.
  EXPECT_EQ(Memo(ReadTemplate(big)).Attribute("Hint")->size(), size_t{100} << 20);
  // A text of exactly kMaxTextBytes is accepted; only a longer text is refused.
  EXPECT_EQ(Memo(ReadTemplate(MemoTemplate("Text=\"" + std::string(1 << 20, 'x') + "\""))).text.size(),
            size_t{1} << 20);

  // A gzip bomb is refused once it inflates past the limit.
  std::string bomb = GzipBomb(MemoTemplate("Text=\""), 300);
  EXPECT_THAT([&] { ReadTemplate(bomb); },
              ::testing::ThrowsMessage<TemplateError>(HasSubstr("supera los 256 MB")));
}

// `count` objects of `open` each inside the one before, T0 outermost,
// T1, T2... below it.
std::string Nested(int count, const std::string& open, const std::string& close) {
  // All opening tags come first, followed by as many closing tags, so object Ti sits i levels
  // below T0.
  std::string xml;
  for (int i = 0; i < count; ++i) xml += "<" + open + " Name=\"T" + std::to_string(i) + "\">";
  for (int i = 0; i < count; ++i) xml += "</" + close + ">";
  return xml;
}

TEST(TemplateReaderTest, RefusesTemplatesTooDeepOrTooBigToLayOut) {
  const std::string band_open = "<TfrxMasterData Name=\"MasterData1\" Top=\"10\" Height=\"20\">";
  auto in_band = [&](const std::string& content) { return Template(band_open + content + "</TfrxMasterData>"); };
  // Nests 300 memos with no Name under an inherited root, past its limit of 256 levels. Without a
  // Name, the message names the class in angle brackets.
  std::string deep_inherited = "<?xml version=\"1.0\"?><inherited ParentReport=\"Base.fr3\">";
  for (int i = 0; i < 300; ++i) deep_inherited += "<TfrxMemoView>";
  for (int i = 0; i < 300; ++i) deep_inherited += "</TfrxMemoView>";
  deep_inherited += "</inherited>";
  auto page = [](const std::string& size) {
    return "<TfrxReport><TfrxReportPage Name=\"Page1\" PaperWidth=\"" + size + "\"/></TfrxReport>";
  };
  struct Case {
    const char* what;
    std::string bytes;
    std::string message;
  };
  // The messages must match exactly. Tables and charts fail at T32, the 33rd nested object, while
  // rows fail at T31 because the enclosing table Tabla counts as one of the 32 levels. The long
  // text is quoted by its first 40 bytes followed by "...".
  const Case cases[] = {
      {"5000 nested tables, compressed", Gzip(in_band(Nested(5000, "TfrxTableObject", "TfrxTableObject"))),
       "Plantilla no válida: objeto \"T32\" (TfrxTableObject) está anidado en más de 32 niveles"},
      {"nested charts", in_band(Nested(5000, "TfrxChartView", "TfrxChartView")),
       "Plantilla no válida: objeto \"T32\" (TfrxChartView) está anidado en más de 32 niveles"},
      {"nested table rows",
       in_band("<TfrxTableObject Name=\"Tabla\">" + Nested(5000, "TfrxTableRow", "TfrxTableRow") +
               "</TfrxTableObject>"),
       "Plantilla no válida: objeto \"T31\" (TfrxTableRow) está anidado en más de 32 niveles"},
      {"deep template that inherits", deep_inherited,
       "Plantilla no válida: <TfrxMemoView> está anidado en más de 256 niveles"},
      {"2 MB text from a 2 KB gzip", Gzip(MemoTemplate("Memo.UTF8W=\"" + std::string(2 << 20, 'x') + "\"")),
       "Plantilla no válida: objeto \"Memo1\" (TfrxMemoView), atributo \"Memo.UTF8W\": \"" +
           std::string(40, 'x') + "...\" es un texto de más de 1 MB"},
      {"page larger than a PDF page", page("5081"),
       "Plantilla no válida: objeto \"Page1\" (TfrxReportPage), atributo \"PaperWidth\": \"5081\" está "
       "fuera de rango"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_THAT([&] { ReadTemplate(c.bytes); }, ::testing::ThrowsMessage<TemplateError>(::testing::StrEq(c.message)));
  }
  // Up to the limits, the same load.
  EXPECT_NO_THROW(ReadTemplate(in_band(Nested(32, "TfrxTableObject", "TfrxTableObject"))));
  EXPECT_EQ(ReadTemplate(page("5080")).pages.at(0).paper_width, 5080);
}

std::filesystem::path SamplesFolder() {
  // The environment variable, when set, replaces the default folder. PELPRINT_SOURCE_DIR has to be
  // defined at build time for the fallback path.
  if (const char* env = std::getenv("PELPRINT_FR3_SAMPLES")) return env;
  // The repository's sibling "shared".
  return std::filesystem::path(PELPRINT_SOURCE_DIR) / ".." / "shared" / "fr3-samples";
}

TEST(TemplateReaderTest, LoadsOrClearlyRefusesEveryRealTemplate) {
  const std::filesystem::path folder = SamplesFolder();
  // Without a samples folder the test is skipped rather than failed.
  if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << "no samples at " << folder;
  int loaded = 0, refused = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    // Only .fr3 files are read; any other file in the folder is ignored.
    if (entry.path().extension() != ".fr3") continue;
    SCOPED_TRACE(entry.path().filename().string());
    std::ifstream file(entry.path(), std::ios::binary);
    std::stringstream bytes;
    // Reads the whole file in binary mode, so gzip data and non-UTF-8 bytes reach the reader
    // unchanged.
    bytes << file.rdbuf();
    try {
      ReportModel model = ReadTemplate(bytes.str());
      EXPECT_FALSE(model.pages.empty());
      ++loaded;
    } catch (const TemplateError& e) {
      // Only inherited templates are refused; the message names the parent.
      EXPECT_THAT(e.what(), StartsWith("Plantilla no válida: la plantilla hereda de \""));
      ++refused;
    }
  }
  std::cout << "fr3 samples: " << loaded << " loaded, " << refused << " refused\n";
  // At least one sample must load, so a folder that holds only refused templates still fails the
  // test.
  EXPECT_GT(loaded, 0);
}

}  // namespace
}  // namespace report
