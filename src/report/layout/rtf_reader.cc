/*
 * Turns RTF into rich paragraphs: runs of text with their fonts, paragraph properties, and table
 * rows written as paragraphs that hold cells. Input that is not RTF becomes one plain paragraph
 * per line. RtfReader scans the text once. Braces save and restore a State and a destination, and
 * control words go to ControlWord, which changes the state or ends a paragraph, cell or row. Plain
 * bytes collect in bytes_ and are decoded in the current font's code page at the next brace or
 * control. The font and color tables fill fonts_ and colors_, which CurrentFont then reads.
 * RtfOfRichView gets the RTF out of a hex property stream, or falls back to the given text.
 */
#include "report/layout/rtf_reader.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
#include <optional>

#include "platform/codepage.h"
#include "platform/text_converter.h"

namespace report::layout {
namespace {

// Used as twips / 15 = px, so \li1440 gives 96 px and \fi-300 gives -20 px.
constexpr double kTwipsPerPixel = 15;  // 1440 twips per inch, 96 px per inch
// The state stack never holds more than this many saved States.
constexpr size_t kMaxDepth = 1000;     // deeper groups are read as flat text
constexpr char32_t kReplacement = 0xFFFD;

// The Windows code page of a font's \fcharset.
int CodePageOfCharset(int charset) {
  // Callers test the result for zero and then use code_page_ instead.
  switch (charset) {
    case 0: return 1252;
    case 128: return 932;
    case 129: return 949;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    default: return 0;  // the document's \ansicpg
  }
}

// Bytes in a Windows code page as UTF-8; a byte the code page does not
// hold becomes U+FFFD, and a code page the C library does not know reads as
// Windows-1252.
std::string DecodeCodePage(const std::string& bytes, int code_page) {
  // A zero or negative code page (\ansicpg0, say) also takes the built-in Windows-1252 path, with
  // no converter opened.
  if (code_page == 1252 || code_page <= 0) return platform::Cp1252ToUtf8(bytes);
  // Opens a converter from "CP" plus the number, e.g. 1251 gives "CP1251", to UTF-8.
  auto converter = platform::TextConverter::Open("UTF-8", "CP" + std::to_string(code_page));
  if (!converter) return platform::Cp1252ToUtf8(bytes);
  return converter->Convert(bytes, "\xEF\xBF\xBD");
}

// charset stays -1 until \fcharset is read; CodePageOfCharset(-1) is 0, so such a font uses the
// document code page.
struct FontEntry {
  std::string name;
  int charset = -1;
};

// Character and paragraph properties; groups save and restore them.
struct State {
  int font = -1;
  double size = 12;  // points
  int style = 0;
  int color = 0;
  int uc = 1;  // characters that stand in for a \u character
  bool skip = false;  // inside a destination that prints nothing
  // Set by \intbl and cleared by \pard; while set, \par adds to the current cell instead of to the
  // document.
  bool in_table = false;
  RichParagraph paragraph;  // properties only (no runs)
};

// The top of Read's destination stack decides where plain text goes: kText makes runs, kFontTable
// makes a font's name, kColorTable only counts ';', and kSkip drops it.
enum class Destination { kText, kFontTable, kColorTable, kSkip };

class RtfReader {
 public:
  // rtf_ is a view of the caller's text, which must stay alive until Read returns.
  RtfReader(std::string_view rtf, const Font& base_font) : rtf_(rtf), base_font_(base_font) {
    state_.size = 12;
  }

  std::vector<RichParagraph> Read() {
    // Saved States, pushed and popped together with destinations, which keeps one extra base entry
    // for the outermost text.
    std::vector<State> stack;
    std::vector<Destination> destinations{Destination::kText};
    size_t skip_chars = 0;  // fallback characters after \uN still to drop
    while (pos_ < rtf_.size()) {
      const char c = rtf_[pos_];
      if (c == '{') {
        // Flushing before the state changes decodes the bytes read so far in the font and code
        // page they were written in.
        FlushBytes();
        ++pos_;
        if (stack.size() < kMaxDepth) {
          stack.push_back(state_);
          destinations.push_back(destinations.back());
        }
        skip_chars = 0;
        // {\*\destination}: a destination this reader does not know.
        if (rtf_.compare(pos_, 2, "\\*") == 0) {
          destinations.back() = Destination::kSkip;
          pos_ += 2;
        }
      } else if (c == '}') {
        FlushBytes();
        ++pos_;
        // A font entry ends at its group's closing brace as well as at the next \f, as in
        // {\f0\fcharset0 Arial;}.
        if (destinations.back() == Destination::kFontTable) EndFontEntry();
        // A '}' with nothing saved leaves the state and destination as they are.
        if (!stack.empty()) {
          state_ = stack.back();
          stack.pop_back();
          destinations.pop_back();
        }
        skip_chars = 0;
      } else if (c == '\\') {
        ++pos_;
        if (pos_ >= rtf_.size()) break;
        const char next = rtf_[pos_];
        // Up to two hex digits are read: \'e9 gives the byte 0xE9. The byte is kept raw and
        // decoded later by FlushBytes, so a multi-byte character split over several \' escapes is
        // joined before decoding.
        if (next == '\'') {
          // \'hh: a byte in the current code page.
          ++pos_;
          int value = 0;
          for (int i = 0; i < 2 && pos_ < rtf_.size() && std::isxdigit(static_cast<unsigned char>(rtf_[pos_])); ++i) {
            value = value * 16 + HexValue(rtf_[pos_++]);
          }
          if (skip_chars > 0) {
            --skip_chars;
            continue;
          }
          if (destinations.back() == Destination::kText) bytes_ += static_cast<char>(value);
          else if (destinations.back() == Destination::kFontTable) font_name_bytes_ += static_cast<char>(value);
        } else if (!std::isalpha(static_cast<unsigned char>(next))) {
          ++pos_;
          FlushBytes();
          if (skip_chars > 0) {
            --skip_chars;
            continue;
          }
          switch (next) {
            case '\\': case '{': case '}':
              Text(destinations.back(), std::string(1, next));
              break;
            case '~':
              Text(destinations.back(), "\xC2\xA0");
              break;
            case '_':
              Text(destinations.back(), "\xE2\x80\x91");
              break;
            // A backslash followed by a line break ends a paragraph just as \par does.
            case '\r': case '\n':
              if (destinations.back() == Destination::kText) EndParagraph(false);
              break;
            default:
              break;  // \- optional hyphen, \: index entries, \| formulas
          }
        } else {
          // A control word is letters, then an optional signed number, then one optional space
          // that ends it.
          std::string word;
          while (pos_ < rtf_.size() && std::isalpha(static_cast<unsigned char>(rtf_[pos_]))) word += rtf_[pos_++];
          std::optional<int> parameter;
          bool negative = false;
          if (pos_ < rtf_.size() && rtf_[pos_] == '-') {
            negative = true;
            ++pos_;
          }
          int64_t value = 0;
          bool digits = false;
          while (pos_ < rtf_.size() && std::isdigit(static_cast<unsigned char>(rtf_[pos_]))) {
            // Accumulation stops once the value reaches 100000000, so the largest value is
            // 999999999 and still fits an int.
            if (value < 100000000) value = value * 10 + (rtf_[pos_] - '0');
            digits = true;
            ++pos_;
          }
          if (digits) parameter = static_cast<int>(negative ? -value : value);
          // That one space ends the control word and is not text.
          if (pos_ < rtf_.size() && rtf_[pos_] == ' ') ++pos_;
          FlushBytes();
          if (skip_chars > 0) {
            --skip_chars;
            continue;
          }
          ControlWord(word, parameter, destinations.back(), skip_chars);
        }
      } else if (c == '\r' || c == '\n') {
        // Bare line breaks in RTF are layout only and add no text.
        ++pos_;
      } else {
        // Plain text runs up to the next backslash, brace or line break.
        size_t end = pos_;
        while (end < rtf_.size() && rtf_[end] != '\\' && rtf_[end] != '{' && rtf_[end] != '}' &&
               rtf_[end] != '\r' && rtf_[end] != '\n') {
          ++end;
        }
        std::string_view chunk = rtf_.substr(pos_, end - pos_);
        pos_ = end;
        if (skip_chars > 0) {
          const size_t dropped = std::min(skip_chars, chunk.size());
          chunk.remove_prefix(dropped);
          skip_chars -= dropped;
        }
        if (destinations.back() == Destination::kText) {
          bytes_.append(chunk);
        } else if (destinations.back() == Destination::kFontTable) {
          font_name_bytes_.append(chunk);
        } else if (destinations.back() == Destination::kColorTable) {
          // In the color table each ';' ends one entry, whose components were set earlier by \red,
          // \green and \blue.
          for (char ch : chunk) {
            if (ch == ';') EndColor();
          }
        }
      }
    }
    // Trailing text with no final \par still becomes a paragraph, and an open table row is closed.
    FlushBytes();
    EndParagraph(true);
    return std::move(paragraphs_);
  }

 private:
  static int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    // Called only after an isxdigit check, and |0x20 lowercases, so both 'A'..'F' and 'a'..'f' map
    // to 10..15.
    return (c | 0x20) - 'a' + 10;
  }

  // A known \fcharset of the current font wins over the document's \ansicpg.
  int CurrentCodePage() const {
    if (auto it = fonts_.find(state_.font); it != fonts_.end()) {
      if (int cp = CodePageOfCharset(it->second.charset)) return cp;
    }
    return code_page_;
  }

  // Bytes read as text since the last control word, in the current code page.
  void FlushBytes() {
    if (bytes_.empty()) return;
    std::string bytes = std::move(bytes_);
    bytes_.clear();
    // Only pure ASCII passes through unchanged: any byte of 0x80 or above is decoded through the
    // code page, even when it forms valid UTF-8.
    if (!state_.skip) AppendText(platform::IsValidUtf8(bytes) && !HasHighBytes(bytes) ? bytes
                                                                 : DecodeCodePage(bytes, CurrentCodePage()));
  }

  static bool HasHighBytes(const std::string& s) {
    return std::any_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
  }

  // Carries text from control symbols, which is already UTF-8; other destinations drop it.
  void Text(Destination d, const std::string& utf8) {
    if (d == Destination::kText) AppendText(utf8);
    else if (d == Destination::kFontTable) font_name_bytes_ += utf8;
  }

  // Starts from the base font and takes the name from the font table when one is known. Color
  // index 0, or an index past the table (such as \cf5 with three entries), keeps the base color.
  Font CurrentFont() const {
    Font font = base_font_;
    if (auto it = fonts_.find(state_.font); it != fonts_.end() && !it->second.name.empty()) {
      font.name = it->second.name;
    }
    font.size = state_.size;
    font.style = state_.style;
    if (state_.color > 0 && static_cast<size_t>(state_.color) < colors_.size()) {
      font.color = colors_[state_.color];
    } else {
      font.color = base_font_.color;
    }
    return font;
  }

  // A pending high surrogate is first written as U+FFFD. Text in a font equal to the last run's
  // font joins that run, so a long span in one style stays one run.
  void AppendText(const std::string& utf8) {
    EndSurrogatePair();
    if (utf8.empty() || state_.skip) return;
    const Font font = CurrentFont();
    if (!runs_.empty() && runs_.back().font == font) {
      runs_.back().text += utf8;
    } else {
      runs_.push_back(RichRun{utf8, font});
    }
  }

  // The paragraph read since the last one ended, with the properties in
  // force now. An empty paragraph keeps its height: no text in its font.
  RichParagraph TakeParagraph() {
    // Copies the current paragraph properties; cells belong only to row paragraphs made by EndRow.
    RichParagraph p = state_.paragraph;
    p.cells.clear();
    p.runs = std::move(runs_);
    runs_.clear();
    if (p.runs.empty()) p.runs.push_back(RichRun{"", CurrentFont()});
    return p;
  }

  // \par, or the end of the text, where a paragraph with no text is
  // dropped (the last \par ended the last paragraph).
  void EndParagraph(bool at_end) {
    EndSurrogatePair();
    // Mid-text, \par always ends a paragraph, even an empty one; at the end only pending runs do.
    if (!at_end || !runs_.empty()) {
      if (state_.in_table) cell_paragraphs_.push_back(TakeParagraph());
      else paragraphs_.push_back(TakeParagraph());
    }
    // At the end of the text, a row that has not seen \row is still closed.
    if (at_end && (!cell_paragraphs_.empty() || !cells_.empty())) EndRow();
  }

  // A cell always gets at least one paragraph: \cell straight after \cell gives an empty one.
  void EndCell() {
    EndSurrogatePair();
    if (!runs_.empty() || cell_paragraphs_.empty()) cell_paragraphs_.push_back(TakeParagraph());
    RichCell cell;
    cell.paragraphs = std::move(cell_paragraphs_);
    cell_paragraphs_.clear();
    cells_.push_back(std::move(cell));
  }

  // Right edges come from \cellx in order. A cell with no edge sits 100 px past the one before,
  // and an edge not past the one before is moved 1 px past it. With edges {50} and three cells:
  // 50, 150, 250; with {50, 40}: 50, 51.
  void EndRow() {
    EndSurrogatePair();
    if (!runs_.empty() || !cell_paragraphs_.empty()) EndCell();
    if (cells_.empty()) return;
    RichParagraph row;
    double previous = 0;
    for (size_t i = 0; i < cells_.size(); ++i) {
      double right = i < cell_edges_.size() ? cell_edges_[i] : previous + 100;
      if (right <= previous) right = previous + 1;
      cells_[i].right = right;
      previous = right;
    }
    row.cells = std::move(cells_);
    cells_.clear();
    // The row is stored as one paragraph holding the cells, indented by \trleft.
    row.left_indent = row_left_;
    paragraphs_.push_back(std::move(row));
  }

  // Does nothing when no entry is open. Otherwise it decodes the name in the entry's charset code
  // page, cuts it at ';' and trims spaces (" Arial;" gives "Arial"), then stores it under the last
  // \f number, where a later entry with the same number replaces it.
  void EndFontEntry() {
    if (!font_entry_) return;
    std::string name = DecodeCodePage(font_name_bytes_, CodePageOfCharset(font_entry_->charset)
                                                            ? CodePageOfCharset(font_entry_->charset)
                                                            : code_page_);
    if (size_t semicolon = name.find(';'); semicolon != std::string::npos) name.resize(semicolon);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    while (!name.empty() && name.front() == ' ') name.erase(0, 1);
    font_entry_->name = name;
    fonts_[font_index_] = *font_entry_;
    font_entry_.reset();
    font_name_bytes_.clear();
  }

  void EndColor() {
    // An entry with no components, such as the bare ';' that often opens the table, takes the base
    // font's color. The components then reset for the next entry.
    colors_.push_back(color_set_ ? Color::Rgb(red_, green_, blue_) : base_font_.color);
    red_ = green_ = blue_ = 0;
    color_set_ = false;
  }

  void ControlWord(const std::string& word, std::optional<int> parameter, Destination& destination,
                   size_t& skip_chars) {
    // A control word with no number counts as 1, so \b turns bold on and \b0 turns it off; px
    // counts a missing number as 0.
    const int n = parameter.value_or(1);
    const double px = parameter.value_or(0) / kTwipsPerPixel;
    RichParagraph& para = state_.paragraph;
    // Destinations.
    if (word == "fonttbl") {
      // The destination set here belongs to the current group's top entry, so it ends with that
      // group.
      destination = Destination::kFontTable;
      return;
    }
    if (word == "colortbl") {
      destination = Destination::kColorTable;
      // Cleared so that a second color table replaces the first instead of adding to it.
      colors_.clear();
      return;
    }
    static const char* const kSkipped[] = {
        "stylesheet", "info", "pict", "object", "header", "footer", "headerl", "headerr", "headerf",
        "footerl", "footerr", "footerf", "footnote", "field", "fldinst", "themedata",
        "colorschememapping", "latentstyles", "datastore", "xmlnstbl", "listtable",
        "listoverridetable", "rsidtbl", "generator", "filetbl", "revtbl", "bkmkstart", "bkmkend",
        "pn", "nonshppict", "shp", "mmathPr", "private", "userprops", "docvar"};
    for (const char* skipped : kSkipped) {
      if (word == skipped) {
        destination = Destination::kSkip;
        return;
      }
    }
    // Inside the font table only \f, which opens an entry, and \fcharset matter.
    if (destination == Destination::kFontTable) {
      if (word == "f") {
        EndFontEntry();
        font_name_bytes_.clear();
        font_index_ = n;
        font_entry_ = FontEntry{};
      } else if (word == "fcharset" && font_entry_) {
        font_entry_->charset = n;
      }
      return;
    }
    if (destination == Destination::kColorTable) {
      // Components are clamped to 0..255, so \red300 gives 255.
      if (word == "red") red_ = static_cast<uint8_t>(std::clamp(n, 0, 255)), color_set_ = true;
      else if (word == "green") green_ = static_cast<uint8_t>(std::clamp(n, 0, 255)), color_set_ = true;
      else if (word == "blue") blue_ = static_cast<uint8_t>(std::clamp(n, 0, 255)), color_set_ = true;
      return;
    }
    if (destination == Destination::kSkip) return;

    // The document.
    if (word == "ansicpg") code_page_ = n;
    else if (word == "deff") default_font_ = n, state_.font = state_.font < 0 ? n : state_.font;
    // Characters.
    else if (word == "plain") {
      state_.font = default_font_;
      state_.size = 12;
      state_.style = 0;
      state_.color = 0;
    } else if (word == "f") state_.font = n;
    else if (word == "fs") state_.size = std::clamp(n, 1, 3200) / 2.0;
    else if (word == "b") SetStyle(kBold, n != 0);
    else if (word == "i") SetStyle(kItalic, n != 0);
    else if (word == "strike" || word == "striked") SetStyle(kStrikeOut, n != 0);
    else if (word == "ulnone") SetStyle(kUnderline, false);
    else if (word == "ul" || word == "uld" || word == "uldb" || word == "ulth" || word == "ulw" ||
             word == "uldash" || word == "ulwave")
      SetStyle(kUnderline, n != 0);
    else if (word == "cf") state_.color = std::max(0, n);
    else if (word == "uc") state_.uc = std::clamp(n, 0, 10);
    else if (word == "u") {
      // The next state_.uc characters, of any kind, are dropped as the fallback for this one.
      UnicodeCharacter(parameter.value_or(0));
      skip_chars = static_cast<size_t>(state_.uc);
    }
    // Special characters.
    else if (word == "par") EndParagraph(false);
    else if (word == "line") AppendText("\n");
    else if (word == "tab") AppendText("\t");
    else if (word == "emdash") AppendText("\xE2\x80\x94");
    else if (word == "endash") AppendText("\xE2\x80\x93");
    else if (word == "bullet") AppendText("\xE2\x80\xA2");
    else if (word == "lquote") AppendText("\xE2\x80\x98");
    else if (word == "rquote") AppendText("\xE2\x80\x99");
    else if (word == "ldblquote") AppendText("\xE2\x80\x9C");
    else if (word == "rdblquote") AppendText("\xE2\x80\x9D");
    else if (word == "emspace" || word == "enspace") AppendText(" ");
    // Paragraphs.
    else if (word == "pard") {
      // \pard resets every paragraph property and leaves the table.
      para = RichParagraph{};
      state_.in_table = false;
    } else if (word == "ql") para.align = HAlign::kLeft;
    else if (word == "qr") para.align = HAlign::kRight;
    else if (word == "qc") para.align = HAlign::kCenter;
    else if (word == "qj") para.align = HAlign::kBlock;
    else if (word == "li") para.left_indent = px;
    else if (word == "ri") para.right_indent = px;
    else if (word == "fi") para.first_indent = px;
    else if (word == "sb") para.space_before = std::max(0.0, px);
    else if (word == "sa") para.space_after = std::max(0.0, px);
    else if (word == "sl") para.line_spacing = parameter.value_or(0) == 1000 ? 0 : px;
    else if (word == "slmult") para.line_multiple = n == 1 ? -1 : 1;
    else if (word == "tx" || word == "tb") {
      // At most 64 tab stops are kept per paragraph.
      if (para.tabs.size() < 64) para.tabs.push_back(px);
    }
    // Tables.
    else if (word == "intbl") state_.in_table = true;
    else if (word == "trowd") {
      // \trowd starts a new row definition: new edges, no row indent.
      cell_edges_.clear();
      row_left_ = 0;
    } else if (word == "trleft") row_left_ = px;
    else if (word == "cellx") {
      // Edges are kept relative to the row's left, and never below 0: with \trleft150, \cellx1500
      // gives 100 - 10 = 90 px. At most 64 are kept.
      if (cell_edges_.size() < 64) cell_edges_.push_back(std::max(0.0, px - row_left_));
    } else if (word == "cell") EndCell();
    else if (word == "row") EndRow();
  }

  // \uN: a UTF-16 code unit, written as a signed 16-bit number. A
  // character beyond U+FFFF comes as two of them (a surrogate pair); a half
  // without its partner, or a number that is no character, reads as U+FFFD.
  void UnicodeCharacter(int code) {
    if (code < 0) code += 65536;
    if (code >= 0xD800 && code <= 0xDBFF) {
      // A high half that follows another high half turns the earlier one into U+FFFD.
      EndSurrogatePair();
      high_surrogate_ = static_cast<char32_t>(code);
      return;
    }
    char32_t cp = static_cast<char32_t>(code);
    if (code >= 0xDC00 && code <= 0xDFFF) {
      if (high_surrogate_ == 0) cp = kReplacement;
      else cp = 0x10000 + ((high_surrogate_ - 0xD800) << 10) + (cp - 0xDC00);
      // Cleared before AppendText, so AppendText's EndSurrogatePair does not also emit U+FFFD.
      high_surrogate_ = 0;
    } else if (code < 0 || code > 0x10FFFF) {
      cp = kReplacement;
    }
    std::string utf8;
    platform::AppendUtf8(utf8, cp);
    AppendText(utf8);
  }

  // A first half of a pair still waiting when anything else comes.
  void EndSurrogatePair() {
    if (high_surrogate_ == 0) return;
    // Cleared first, so the AppendText below does not come back here.
    high_surrogate_ = 0;
    std::string utf8;
    platform::AppendUtf8(utf8, kReplacement);
    AppendText(utf8);
  }

  void SetStyle(int bit, bool on) { state_.style = on ? (state_.style | bit) : (state_.style & ~bit); }

  std::string_view rtf_;
  Font base_font_;
  size_t pos_ = 0;
  State state_;
  // Stays 1252 unless \ansicpg sets it.
  int code_page_ = 1252;
  int default_font_ = 0;
  // Keyed by the \f number that text uses in state_.font.
  std::map<int, FontEntry> fonts_;
  std::optional<FontEntry> font_entry_;
  int font_index_ = 0;
  std::string font_name_bytes_;
  std::vector<Color> colors_;
  uint8_t red_ = 0, green_ = 0, blue_ = 0;
  bool color_set_ = false;
  std::string bytes_;
  char32_t high_surrogate_ = 0;  // the first half of a pair read by \u
  std::vector<RichRun> runs_;
  std::vector<RichParagraph> paragraphs_;
  std::vector<RichParagraph> cell_paragraphs_;
  std::vector<RichCell> cells_;
  std::vector<double> cell_edges_;
  double row_left_ = 0;
};

// Splits on '\n' and drops a trailing '\r'. A final newline adds no empty paragraph: "a\r\nb\n"
// gives "a" and "b", while "\n" gives one empty paragraph.
std::vector<RichParagraph> PlainParagraphs(std::string_view text, const Font& font) {
  std::vector<RichParagraph> out;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (end == text.size() && line.empty() && !out.empty()) break;
    RichParagraph p;
    p.runs.push_back(RichRun{std::string(line), font});
    out.push_back(std::move(p));
    start = end + 1;
  }
  return out;
}

}  // namespace

// Leading whitespace is skipped before the test for "{\rtf", and the reader starts at the brace.
// Empty input gives no paragraphs; whitespace-only input is read as plain text.
std::vector<RichParagraph> ReadRtf(std::string_view rtf, const Font& base_font) {
  size_t start = 0;
  while (start < rtf.size() && std::isspace(static_cast<unsigned char>(rtf[start]))) ++start;
  if (rtf.compare(start, 5, "{\\rtf") != 0) {
    if (rtf.empty()) return {};
    // Plain text is taken as UTF-8 when valid, otherwise as Windows-1252.
    const std::string text = platform::Utf8OrCp1252(rtf);
    return PlainParagraphs(text, base_font);
  }
  return RtfReader(rtf.substr(start), base_font).Read();
}

std::string RtfOfRichView(const std::string* prop_data, const std::string* text) {
  if (prop_data && !prop_data->empty()) {
    std::string bytes;
    bytes.reserve(prop_data->size() / 2);
    // Hex pairs are decoded until the first pair that is not hex; an odd last digit is ignored.
    for (size_t i = 0; i + 1 < prop_data->size(); i += 2) {
      auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f') return (c | 0x20) - 'a' + 10;
        return -1;
      };
      const int hi = hex((*prop_data)[i]), lo = hex((*prop_data)[i + 1]);
      if (hi < 0 || lo < 0) break;
      bytes += static_cast<char>(hi * 16 + lo);
    }
    // A property stream: "RichEdit" (length-prefixed), the binary marker,
    // a 32-bit length, the RTF. Streams written otherwise are searched.
    if (bytes.size() > 14 && static_cast<unsigned char>(bytes[0]) == 8 &&
        bytes.compare(1, 8, "RichEdit") == 0 && bytes[9] == 0x0A) {
      // The 32-bit length is little-endian, in bytes 10 to 13.
      const uint32_t length = static_cast<uint8_t>(bytes[10]) | static_cast<uint8_t>(bytes[11]) << 8 |
                              static_cast<uint8_t>(bytes[12]) << 16 |
                              static_cast<uint32_t>(static_cast<uint8_t>(bytes[13])) << 24;
      // The length is cut to the bytes present, and trailing NULs are removed.
      std::string rtf = bytes.substr(14, std::min<size_t>(length, bytes.size() - 14));
      while (!rtf.empty() && rtf.back() == '\0') rtf.pop_back();
      return rtf;
    }
    // Otherwise the RTF is taken from the first "{\rtf" anywhere in the bytes.
    if (size_t at = bytes.find("{\\rtf"); at != std::string::npos) {
      std::string rtf = bytes.substr(at);
      while (!rtf.empty() && rtf.back() == '\0') rtf.pop_back();
      return rtf;
    }
  }
  // When no RTF was found, or prop_data is null or empty, the plain text is returned, or an empty
  // string when text is null too.
  return text ? *text : std::string();
}

}  // namespace report::layout
