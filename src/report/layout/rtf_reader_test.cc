/*
 * Tests ReadRtf and RtfOfRichView against short hand-written RTF documents. Most cases share one
 * header, kHead, which opens the rtf group and declares the fonts and colours; a test supplies
 * only the body that comes after it. Expected measures follow from RTF's own units: twips are
 * divided by 15 and \fs half-points by 2.
 */
#include "report/layout/rtf_reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace report::layout {
namespace {

using ::testing::ElementsAre;

// Font 0 is the \deff0 default (Arial). The colour table starts with an empty entry, so \cf1 is
// red and \cf2 is blue. Font 2 carries charset 204 for the code page tests.
const char kHead[] =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}{\\f1\\froman Times New Roman;}"
    "{\\f2\\fnil\\fcharset204 Courier New CYR;}}"
    "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"
    "{\\*\\generator Msftedit 5.41;}\\viewkind4\\uc1";

std::vector<RichParagraph> Read(const std::string& body) {
  // The added closing brace closes the rtf group that kHead opens.
  return ReadRtf(std::string(kHead) + body + "}", Font{});
}

std::string Texts(const RichParagraph& p) {
  std::string out;
  // Each run is wrapped in angle brackets, so the run boundaries are checked as well as the text.
  for (const RichRun& r : p.runs) out += "<" + r.text + ">";
  return out;
}

TEST(RtfReaderTest, ReadsCharacterFormats) {
  struct Case {
    const char* rtf;
    const char* text;
    std::string font;
    double size;
    int style;
    Color color;
  };
  const Color black{};
  // Each body must give exactly one run: a control word that switches a style off with no text
  // after it, such as \b0 before \par, must not leave an empty second run. With no \fs the
  // expected size is 12.
  const Case cases[] = {
      {"\\pard plain\\par", "plain", "Arial", 12, 0, black},
      {"\\pard\\b bold\\b0\\par", "bold", "Arial", 12, kBold, black},
      {"\\pard\\i italic\\par", "italic", "Arial", 12, kItalic, black},
      {"\\pard\\ul under\\ulnone\\par", "under", "Arial", 12, kUnderline, black},
      {"\\pard\\strike struck\\par", "struck", "Arial", 12, kStrikeOut, black},
      {"\\pard\\f1\\fs32 big roman\\par", "big roman", "Times New Roman", 16, 0, black},
      {"\\pard\\cf1 red\\cf0\\par", "red", "Arial", 12, 0, Color::Rgb(255, 0, 0)},
      {"\\pard{\\b\\i\\cf2 both}\\par", "both", "Arial", 12, kBold | kItalic, Color::Rgb(0, 0, 255)},
      {"\\pard\\unknownword42 \\b skipped{\\*\\unknowndest hidden}\\par", "skipped", "Arial", 12, kBold, black},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rtf);
    const auto paragraphs = Read(c.rtf);
    ASSERT_EQ(paragraphs.size(), 1u);
    ASSERT_EQ(paragraphs[0].runs.size(), 1u);
    const RichRun& run = paragraphs[0].runs[0];
    EXPECT_EQ(run.text, c.text);
    EXPECT_EQ(run.font.name, c.font);
    EXPECT_DOUBLE_EQ(run.font.size, c.size);
    EXPECT_EQ(run.font.style, c.style);
    EXPECT_EQ(run.font.color, c.color);
  }
}

TEST(RtfReaderTest, ReadsParagraphFormats) {
  // \fs32 halves to 16 in the cases above; here \li300 gives 300/15 = 20, \sb90 gives 6, \sl360
  // gives 24 and \tx1500 gives 100. \tab and \line stay inside one run as a tab and a newline. The
  // \pntext group supplies the bullet's text and the \*\pn destination is skipped.
  const auto p = Read(
      "\\pard\\qc centred\\par"
      "\\pard\\qr\\li300\\ri150\\fi-150\\sb90\\sa60 right\\par"
      "\\pard\\qj\\sl360\\slmult1\\tx1500\\tx3000 a\\tab b\\line c\\par"
      "{\\pntext\\f0 \\bullet\\tab}{\\*\\pn\\pnlvlblt{\\pntxtb\\'B7}}\\pard\\li720\\fi-360 item\\par");
  ASSERT_EQ(p.size(), 4u);
  EXPECT_EQ(p[0].align, HAlign::kCenter);
  EXPECT_EQ(p[1].align, HAlign::kRight);
  EXPECT_DOUBLE_EQ(p[1].left_indent, 20);
  EXPECT_DOUBLE_EQ(p[1].right_indent, 10);
  EXPECT_DOUBLE_EQ(p[1].first_indent, -10);
  EXPECT_DOUBLE_EQ(p[1].space_before, 6);
  EXPECT_DOUBLE_EQ(p[1].space_after, 4);
  EXPECT_EQ(p[2].align, HAlign::kBlock);
  EXPECT_DOUBLE_EQ(p[2].line_spacing, 24);
  EXPECT_LT(p[2].line_multiple, 0);
  EXPECT_THAT(p[2].tabs, ElementsAre(100, 200));
  EXPECT_EQ(Texts(p[2]), "<a\tb\nc>");
  // The bullet's text is printed as the list writes it for readers without lists.
  EXPECT_EQ(Texts(p[3]), "<\xE2\x80\xA2\titem>");
  EXPECT_DOUBLE_EQ(p[3].left_indent, 48);
}

TEST(RtfReaderTest, DecodesCodePagesAndUnicode) {
  struct Case {
    std::string rtf;
    const char* text;
  };
  const Case cases[] = {
      {std::string(kHead) + "\\pard a\\'e7\\'e3o\\par}", "a\xC3\xA7\xC3\xA3o"},  // açã in 1252
      // The font's charset (204) rules over the document's code page.
      {std::string(kHead) + "\\pard\\f2 \\'cf\\'f0\\'e8\\par}", "\xD0\x9F\xD1\x80\xD0\xB8"},  // При
      {"{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fnil Arial;}}\\pard \\'c4\\'e0\\par}",
       "\xD0\x94\xD0\xB0"},  // Да
      // \uN with its one fallback character dropped; negative values wrap.
      {std::string(kHead) + "\\pard \\u8364?\\u-3913?x\\par}", "\xE2\x82\xAC\xEF\x82\xB7x"},
      {std::string(kHead) + "\\pard\\uc2 \\u233\\'65\\'65!\\par}", "\xC3\xA9!"},
      // A character beyond U+FFFF comes as two halves, each with its fallback.
      {std::string(kHead) + "\\pard \\u-10179?\\u-8704?!\\par}", "\xF0\x9F\x98\x80!"},
      {std::string(kHead) + "\\pard \\u55357?\\u56832?\\par}", "\xF0\x9F\x98\x80"},
      // A half without its partner, or a number that is no character, is U+FFFD.
      {std::string(kHead) + "\\pard a\\u-10179?b\\par}", "a\xEF\xBF\xBD" "b"},
      {std::string(kHead) + "\\pard a\\u-8704?b\\par}", "a\xEF\xBF\xBD" "b"},
      {std::string(kHead) + "\\pard \\u-10179?\\u-10179?\\u-8704?\\par}", "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
      {std::string(kHead) + "\\pard a\\u-10179?\\par}", "a\xEF\xBF\xBD"},
      {std::string(kHead) + "\\pard \\u1114112?\\u-70000?\\par}", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {std::string(kHead) + "\\pard brace\\{ \\} back\\\\slash\\par}", "brace{ } back\\slash"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rtf);
    const auto p = ReadRtf(c.rtf, Font{});
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(PlainText(p[0]), c.text);
  }
  // A font entry with an alternative name inside it, as word processors write it.
  const auto p = ReadRtf(
      "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fnil\\fcharset204{\\*\\fname Times New Roman;}"
      "Times New Roman CYR;}}\\pard\\f0 \\'cf\\par}",
      Font{});
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].runs.at(0).font.name, "Times New Roman CYR");
  EXPECT_EQ(PlainText(p[0]), "\xD0\x9F");
}

TEST(RtfReaderTest, ReadsTableRowsWithTheirCells) {
  // \trowd starts a row, each \cellx gives a cell's right edge, \cell closes a cell and \row
  // closes the row. A \par inside a cell starts that cell's second paragraph. The whole row comes
  // back as one paragraph that holds its cells, placed between its neighbours.
  const auto p = Read(
      "\\pard before\\par"
      "\\trowd\\trgaph70\\cellx1500\\cellx4500\\pard\\intbl one\\cell\\pard\\intbl two\\par second\\cell\\row"
      "\\pard after\\par");
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(Texts(p[0]), "<before>");
  ASSERT_EQ(p[1].cells.size(), 2u);
  EXPECT_DOUBLE_EQ(p[1].cells[0].right, 100);
  EXPECT_DOUBLE_EQ(p[1].cells[1].right, 300);
  ASSERT_EQ(p[1].cells[1].paragraphs.size(), 2u);
  EXPECT_EQ(Texts(p[1].cells[0].paragraphs[0]), "<one>");
  EXPECT_EQ(Texts(p[1].cells[1].paragraphs[1]), "<second>");
  EXPECT_EQ(Texts(p[2]), "<after>");
}

TEST(RtfReaderTest, ReadsWhatItCanOfBrokenOrPlainText) {
  // Text in groups left open is still returned. Closing braces after the rtf group has ended do
  // not stop reading, so "a}}}b" gives "ab".
  EXPECT_EQ(PlainText(ReadRtf("{\\rtf1 open group {\\b never closed", Font{}).at(0)), "open group never closed");
  EXPECT_EQ(PlainText(ReadRtf("{\\rtf1 a}}}b\\par}", Font{}).at(0)), "ab");
  // The input has no "{\rtf" prefix, so it is split on CRLF into two plain paragraphs.
  const auto plain = ReadRtf("line one\r\nline two", Font{});
  ASSERT_EQ(plain.size(), 2u);
  EXPECT_EQ(PlainText(plain[1]), "line two");
  EXPECT_TRUE(ReadRtf("", Font{}).empty());
}

TEST(RtfReaderTest, FindsTheRtfInAPropertyStream) {
  // "RichEdit", the binary marker, the length, the RTF and a final NUL.
  const std::string rtf = "{\\rtf1 hi\\par}";
  // The bytes are a length-prefixed "RichEdit" and the marker, then a four-byte little-endian
  // length that counts the final NUL. Here 14 + 1 = 15 gives 0F 00 00 00, and only the low byte is
  // written.
  std::string stream = "\x08RichEdit\x0A";
  stream += static_cast<char>(rtf.size() + 1);
  stream += std::string("\0\0\0", 3) + rtf + std::string(1, '\0');
  std::string hex;
  for (unsigned char c : stream) {
    static const char digits[] = "0123456789ABCDEF";
    // Uppercase hex, high nibble first, two digits per byte.
    hex += digits[c >> 4];
    hex += digits[c & 15];
  }
  // The NUL that the length counts is not part of the returned RTF.
  EXPECT_EQ(RtfOfRichView(&hex, nullptr), rtf);
  const std::string text = "{\\rtf1 own}";
  EXPECT_EQ(RtfOfRichView(nullptr, &text), text);
  EXPECT_EQ(RtfOfRichView(nullptr, nullptr), "");
}

}  // namespace
}  // namespace report::layout
