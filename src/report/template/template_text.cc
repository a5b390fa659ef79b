/*
 * Turns attribute bytes into UTF-8 text. Decode keeps valid UTF-8 and otherwise converts from the
 * given code page, Windows-1251 by the table here or Windows-1252 by the platform, before Unescape
 * expands the references. GuessFileCodePage picks that code page once for a whole file, and its
 * result is passed to each Decode.
 */
#include "report/template/template_text.h"

#include <charconv>
#include <cstdint>

#include "platform/codepage.h"

namespace report::reader {
namespace {

// A character reference's code point; those that are no character become
// U+FFFD.
void AppendReference(std::string& out, uint32_t cp) {
  if (cp == 0 || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = 0xFFFD;
  platform::AppendUtf8(out, cp);
}

// Windows-1251 (Cyrillic), bytes 0x80 to 0xBF; 0xC0 to 0xFF are U+0410 to U+044F.
constexpr uint16_t kCp1251High[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409,
    0x2039, 0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0,
    0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB,
    0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6,
    0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457};

std::string Cp1251ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char ch : bytes) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x80) out += ch;
    else if (c < 0xC0) platform::AppendUtf8(out, kCp1251High[c - 0x80]);
    else platform::AppendUtf8(out, 0x0410 + (c - 0xC0));
  }
  return out;
}

// Expands character and entity references. A "&" that starts no valid
// reference stays as it is (real files carry raw ampersands).
std::string Unescape(std::string_view raw) {
  if (raw.find('&') == std::string_view::npos) return std::string(raw);
  std::string out;
  out.reserve(raw.size());
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '&') {
      out += raw[i];
      continue;
    }
    size_t semi = raw.find(';', i + 1);
    // Only a semicolon at most 12 characters after the ampersand closes a reference, as in
    // "&#x10FFFF;"; a raw ampersand far from any semicolon stays text.
    if (semi != std::string_view::npos && semi - i <= 12) {
      std::string_view ref = raw.substr(i + 1, semi - i - 1);
      bool done = true;
      if (ref == "amp") out += '&';
      else if (ref == "lt") out += '<';
      else if (ref == "gt") out += '>';
      else if (ref == "quot") out += '"';
      else if (ref == "apos") out += '\'';
      else if (ref.size() >= 2 && ref[0] == '#') {
        bool hex = ref[1] == 'x' || ref[1] == 'X';
        std::string_view digits = ref.substr(hex ? 2 : 1);
        uint32_t cp = 0;
        // from_chars takes no sign and fails on values past 32 bits, so "&#-5;" and
        // "&#99999999999;" are kept as written rather than becoming U+FFFD.
        auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), cp, hex ? 16 : 10);
        if (digits.empty() || ec != std::errc() || ptr != digits.data() + digits.size()) {
          done = false;
        } else {
          AppendReference(out, cp);
        }
      } else {
        done = false;
      }
      if (done) {
        i = semi;
        continue;
      }
    }
    // Reached for an unknown name, bad digits or no near semicolon: only the ampersand is written,
    // and the scan goes on with the character after it.
    out += '&';
  }
  return out;
}

}  // namespace

std::string Decode(std::string_view raw, CodePage code_page) {
  // Pure ASCII is valid UTF-8, so the code page only matters for high bytes that are not UTF-8.
  if (platform::IsValidUtf8(raw)) return Unescape(raw);
  return Unescape(code_page == CodePage::k1251 ? Cp1251ToUtf8(raw) : platform::Cp1252ToUtf8(raw));
}

// Files written by Cyrillic designers carry Windows-1251 bytes even in
// objects whose charset says nothing.
CodePage GuessFileCodePage(const std::string& xml) {
  if (xml.find("Font.Charset=\"204\"") != std::string::npos) return CodePage::k1251;
  size_t cyrillic = 0;
  for (char lead : {'\xD0', '\xD1'}) {
    // Counts pairs of a lead byte D0 or D1 followed by a continuation byte, which is how UTF-8
    // writes Cyrillic letters; eight such pairs anywhere in the file are enough, and the bound
    // keeps a lead at the last byte from reading past the text.
    for (size_t i = xml.find(lead); i != std::string::npos && i + 1 < xml.size(); i = xml.find(lead, i + 1)) {
      unsigned char next = static_cast<unsigned char>(xml[i + 1]);
      if (next >= 0x80 && next <= 0xBF && ++cyrillic >= 8) return CodePage::k1251;
    }
  }
  return CodePage::k1252;
}

}  // namespace report::reader
