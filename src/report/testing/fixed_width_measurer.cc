/*
 * Measures text as if every character had one width and every line one height, so layout tests can
 * predict positions exactly. Lines strips HTML tags when asked, splits at line feeds and wraps
 * each paragraph into columns; Height counts those lines, while Width takes the widest paragraph
 * without wrapping.
 */
#include "report/testing/fixed_width_measurer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/codepage.h"

namespace report {
namespace {

// The text without HTML tags, for counting characters.
std::string VisibleText(const std::string& text, bool html) {
  if (!html) return text;
  std::string out;
  bool in_tag = false;
  for (char c : text) {
    // A '>' outside a tag stays text; entities are not expanded, so "&amp;" counts five
    // characters.
    if (c == '<') {
      in_tag = true;
    } else if (c == '>' && in_tag) {
      in_tag = false;
    } else if (!in_tag) {
      out += c;
    }
  }
  return out;
}

std::vector<std::string> Paragraphs(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (true) {
    size_t end = text.find('\n', start);
    std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // Drops the carriage return of CR LF endings; a text ending in a line feed gives a last empty
    // paragraph.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(std::move(line));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return out;
}

// Splits a UTF-8 string into code points.
std::vector<std::string> Characters(const std::string& text) {
  std::vector<std::string> out;
  for (size_t i = 0; i < text.size();) {
    // The lead byte gives the sequence length; a stray continuation byte counts as one character,
    // and a cut sequence ends at the text's end.
    size_t n = 1;
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0xF0) n = 4;
    else if (c >= 0xE0) n = 3;
    else if (c >= 0xC0) n = 2;
    n = std::min(n, text.size() - i);
    out.push_back(text.substr(i, n));
    i += n;
  }
  return out;
}

}  // namespace

std::vector<std::string> FixedWidthMeasurer::Lines(const std::string& text, const TextStyle& style,
                                                   double width) {
  std::vector<std::string> lines;
  if (text.empty()) return lines;
  const double advance = char_width_ + style.char_spacing;
  // A non-positive advance means no column limit. Otherwise the epsilon keeps 80 / 8 at 10 columns
  // despite rounding, and a width below one character still gives 1 column; width 100 at advance 8
  // gives 12.
  const size_t columns = advance <= 0 ? size_t{1} << 40
                                      : std::max<size_t>(1, static_cast<size_t>(std::floor(width / advance + 1e-9)));
  for (const std::string& paragraph : Paragraphs(VisibleText(text, style.html))) {
    if (!style.word_wrap) {
      lines.push_back(paragraph);
      continue;
    }
    std::vector<std::string> chars = Characters(paragraph);
    if (chars.empty()) {
      lines.emplace_back();
      continue;
    }
    size_t pos = 0;
    while (pos < chars.size()) {
      size_t end = std::min(chars.size(), pos + columns);
      // chars[end] is the first character that does not fit, so a blank there breaks the line
      // exactly at the limit; trailing blanks are trimmed and the next line's leading blanks
      // skipped.
      if (end < chars.size()) {
        // Break after the last blank that fits; cut the word when none does.
        size_t blank = end;
        while (blank > pos && chars[blank] != " ") --blank;
        if (blank > pos) end = blank;
      }
      std::string line;
      for (size_t i = pos; i < end; ++i) line += chars[i];
      while (!line.empty() && line.back() == ' ') line.pop_back();
      lines.push_back(std::move(line));
      pos = end;
      while (pos < chars.size() && chars[pos] == " ") ++pos;
    }
  }
  return lines;
}

double FixedWidthMeasurer::Height(const std::string& text, const TextStyle& style, double width) {
  const size_t n = Lines(text, style, width).size();
  if (n == 0) return 0;
  // Three lines of 16 px with line_spacing 2 give 3 * 16 + 2 * 2 = 52.
  return n * line_height_ + (n - 1) * style.line_spacing;
}

double FixedWidthMeasurer::Width(const std::string& text, const TextStyle& style) {
  size_t widest = 0;
  for (const std::string& line : Paragraphs(VisibleText(text, style.html))) {
    // Width ignores wrapping: it counts the code points of the longest paragraph.
    widest = std::max(widest, platform::Utf8Length(line));
  }
  return widest * (char_width_ + style.char_spacing);
}

}  // namespace report
