/*
 * Turns laid-out pages into bytes for a dot-matrix printer by placing each page on a grid of
 * character cells. WritePage places the memos' text and the DMP command objects first, and the
 * lines afterwards in the cells the memos leave free. It then writes the grid row by row, with
 * ESC/P style switches, CR LF line ends and a form feed after each page. Characters beyond ASCII
 * go through a cached converter to the printer's code page, and an unknown code page makes
 * construction throw. Begin must come first; pages are flushed to the file as they finish, or kept
 * until End appends them to the caller's string, and End commits the file.
 */
#include "report/export/dot_matrix_exporter.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/codepage.h"
#include "platform/text_converter.h"
#include "report/export/export_file.h"

namespace report {
namespace {

constexpr char kEsc = '\x1b';

// Rounds a pixel coordinate to the nearest cell and clamps negatives to 0, so an x of 2.6 cell
// widths lands in column 3 and a negative x in column 0.
int Column(double x) { return std::max(0, static_cast<int>(std::lround(x / kDotMatrixCellWidth))); }
int Row(double y) { return std::max(0, static_cast<int>(std::lround(y / kDotMatrixCellHeight))); }

// Decodes UTF-8 into code points; a malformed byte stands for itself.
std::u32string CodePoints(const std::string& text) {
  std::u32string out;
  for (size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    // The lead byte decides the sequence length: 0xxxxxxx has no continuation bytes, 110xxxxx one,
    // 1110xxxx two and 11110xxx three; any other lead byte counts as malformed.
    int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
    // A lead byte whose continuation bytes would run past the end of the string is kept as a code
    // point of its own value.
    if (extra < 0 || i + extra >= text.size() + (extra == 0 ? 1 : 0)) {
      out.push_back(b);
      ++i;
      continue;
    }
    // Keeps the lead byte's payload bits, then shifts in six bits per continuation byte: C3 A9
    // gives (0x03 << 6) | 0x29 = 0xE9.
    char32_t cp = extra == 0 ? b : b & (0x3F >> extra);
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      const auto c = static_cast<unsigned char>(text[i + k]);
      if ((c & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (c & 0x3F);
    }
    // If any continuation byte lacks the 10xxxxxx form, only the lead byte is emitted and decoding
    // restarts at the next byte.
    if (!ok) {
      out.push_back(b);
      ++i;
      continue;
    }
    out.push_back(cp);
    i += extra + 1;
  }
  return out;
}

// Characters to the printer's code page, one at a time, remembered.
class CodePageEncoder {
 public:
  explicit CodePageEncoder(const std::string& code_page) : converter_(Open(code_page)) {}

  // Each code point is converted only once and later lookups return the cached bytes; a character
  // the code page cannot hold becomes "?".
  const std::string& Encode(char32_t cp) {
    auto it = cache_.find(cp);
    if (it != cache_.end()) return it->second;
    std::string in;
    platform::AppendUtf8(in, cp);
    std::string bytes = converter_.ConvertExactly(in).value_or("?");
    // References into an unordered_map stay valid when it rehashes, so the returned reference
    // survives later insertions.
    return cache_.emplace(cp, std::move(bytes)).first->second;
  }

  std::string EncodeText(const std::string& utf8) {
    std::string out;
    // ASCII passes through unchanged; only code points from 0x80 up reach the converter.
    for (char32_t cp : CodePoints(utf8)) out += cp < 0x80 ? std::string(1, static_cast<char>(cp)) : Encode(cp);
    return out;
  }

 private:
  static platform::TextConverter Open(const std::string& code_page) {
    auto converter = platform::TextConverter::Open(code_page, "UTF-8");
    if (!converter) throw ExportError("Página de códigos de impresora desconocida: " + code_page);
    return std::move(*converter);
  }

  platform::TextConverter converter_;
  std::unordered_map<char32_t, std::string> cache_;
};

struct Cell {
  char32_t ch = U' ';
  int style = 0;
  bool text = false;  // a memo's character: lines never draw over it
};

struct GridRow {
  std::vector<Cell> cells;
  std::multimap<int, std::string> commands;  // column -> printer bytes, in item order

  Cell& At(int column) {
    // Growing the row pads it with default cells, blank and unstyled, so any column up to the new
    // size can be read.
    if (static_cast<size_t>(column) >= cells.size()) cells.resize(column + 1);
    return cells[column];
  }

  // The range is half-open, from up to but not including to; columns beyond the row's cells count
  // as free.
  bool HasTextIn(int from, int to) const {
    for (int c = from; c < to && static_cast<size_t>(c) < cells.size(); ++c) {
      if (cells[c].text) return true;
    }
    return false;
  }

  // A line's character where no memo's character stands.
  void DrawLine(int column, char32_t ch) {
    Cell& cell = At(column);
    if (!cell.text) cell.ch = ch;
  }
};

// ESC/P codes that switch a style on or off.
std::string StyleCodes(int bit, bool on) {
  switch (bit) {
    case kDmpBold: return on ? "\x1b" "E" : "\x1b" "F";
    case kDmpItalic: return on ? "\x1b" "4" : "\x1b" "5";
    case kDmpUnderline: return on ? std::string("\x1b-\x01", 3) : std::string("\x1b-\x00", 3);
    case kDmpSuperscript: return on ? std::string("\x1bS\x00", 3) : "\x1b" "T";
    case kDmpSubscript: return on ? std::string("\x1bS\x01", 3) : "\x1b" "T";
    case kDmpCondensed: return on ? "\x0f" : "\x12";
    case kDmpWide: return on ? std::string("\x1bW\x01", 3) : std::string("\x1bW\x00", 3);
    case kDmp12Cpi: return on ? "\x1b" "M" : "\x1b" "P";
    case kDmp15Cpi: return on ? "\x1b" "g" : "\x1b" "P";
    default: return {};
  }
}

// Every style switched off is sent before any switched on, which matters where two styles share an
// off code. Going from 15 cpi to 12 cpi sends the 15 cpi off code and then the 12 cpi on code; the
// other order would let the shared off code cancel the new pitch.
std::string StyleChange(int from, int to) {
  std::string out;
  for (int bit = 1; bit <= kDmp15Cpi; bit <<= 1) {
    if ((from & bit) && !(to & bit)) out += StyleCodes(bit, false);
  }
  for (int bit = 1; bit <= kDmp15Cpi; bit <<= 1) {
    if (!(from & bit) && (to & bit)) out += StyleCodes(bit, true);
  }
  return out;
}

// The dot-matrix style of a memo: its FontStyle set, plus bold, italic and
// underline of its font.
int MemoStyle(const TextStyle& style) {
  int bits = style.dot_matrix_style;
  if (style.font.style & kBold) bits |= kDmpBold;
  if (style.font.style & kItalic) bits |= kDmpItalic;
  if (style.font.style & kUnderline) bits |= kDmpUnderline;
  return bits;
}

class DotMatrixExporter : public Exporter {
 public:
  explicit DotMatrixExporter(const DotMatrixOptions& options)
      : options_(options), encoder_(options.code_page) {}

  // Drops the buffer and file of any earlier document. A file is opened only when no output string
  // is given and a file name is; with neither, pages are dropped as they are written.
  void Begin(const DocumentInfo& info) override {
    bytes_.clear();
    file_.reset();
    if (options_.output == nullptr && !options_.file_name.empty()) file_.emplace(options_.file_name);
    bytes_ += kEsc;
    bytes_ += '@';
    bytes_ += encoder_.EncodeText(info.init_string);
  }

  void End() override {
    // With an output string the whole document is appended at once; with a file, the rest of the
    // buffer is written and the file is committed.
    if (options_.output != nullptr) {
      *options_.output += bytes_;
    } else if (file_) {
      Flush();
      file_->Commit();
      file_.reset();
    }
    bytes_.clear();
  }

 protected:
  void WritePage(const DocumentPage& page) override {
    // The rows sit in a map sorted by row number, so they are written top to bottom, and only rows
    // that hold something exist.
    std::map<int, GridRow> rows;
    // Lines last: they take the cells the memos leave free.
    for (const Item& item : page.items) {
      if (!std::holds_alternative<LineItem>(item.content)) Place(item, rows);
    }
    for (const Item& item : page.items) {
      if (const auto* line = std::get_if<LineItem>(&item.content)) PlaceLine(*line, rows);
    }
    int row_number = 0;
    for (auto& [number, row] : rows) {
      // Missing rows become empty line ends: rows 0 and 3 give row 0, three CR LF, then row 3 and
      // its CR LF.
      for (; row_number < number; ++row_number) bytes_ += "\r\n";
      WriteRow(row);
      bytes_ += "\r\n";
      ++row_number;
    }
    bytes_ += '\f';
    if (file_) Flush();
    // With neither an output string nor a file, the buffer is emptied after each page so it does
    // not grow.
    if (options_.output == nullptr && !file_) bytes_.clear();
  }

 private:
  // Apart from lines, which are placed later, only memos and DMP command objects are placed; every
  // other item kind prints nothing.
  void Place(const Item& item, std::map<int, GridRow>& rows) {
    if (const auto* text = std::get_if<TextItem>(&item.content)) {
      PlaceText(item, *text, rows);
    } else if (const auto* custom = std::get_if<CustomItem>(&item.content)) {
      if (custom->class_name != "TfrxDMPCommand") return;
      for (const auto& [name, value] : custom->properties) {
        if (name == "Command") {
          // A command's bytes go at the cell of the object's top left corner and are sent just
          // before that column's character.
          rows[Row(item.box.y)].commands.emplace(Column(item.box.x), DotMatrixCommandBytes(value));
        }
      }
    }
  }

  static void PlaceText(const Item& item, const TextItem& text, std::map<int, GridRow>& rows) {
    // The text starts at the box corner moved in by the gaps, while the width and height come from
    // the whole box; a box shorter than a cell still holds one line.
    const int left = Column(item.box.x + text.style.gap_x);
    const int top = Row(item.box.y + text.style.gap_y);
    const int width = std::max(0, static_cast<int>(std::lround(item.box.width / kDotMatrixCellWidth)));
    const int height = std::max(1, static_cast<int>(std::lround(item.box.height / kDotMatrixCellHeight)));
    const int style = MemoStyle(text.style);
    size_t start = 0;
    // The condition start <= size lets a text that ends in a newline produce a final empty line;
    // the break at the bottom of the loop stops after the last line.
    for (int line_index = 0; start <= text.text.size(); ++line_index) {
      size_t end = text.text.find('\n', start);
      if (end == std::string::npos) end = text.text.size();
      std::string line_text = text.text.substr(start, end - start);
      // A CR before the newline is dropped, so CR LF text prints the same as LF text.
      if (!line_text.empty() && line_text.back() == '\r') line_text.pop_back();
      start = end + 1;
      // Clipped memos keep only as many lines as the box is tall and cut each line at the box
      // width; unclipped text runs on past the box.
      if (text.clipped && line_index >= height) break;
      std::u32string line = CodePoints(line_text);
      if (text.clipped && static_cast<int>(line.size()) > width) line.resize(width);
      int column = left;
      const int spare = width - static_cast<int>(line.size());
      if (spare > 0 && text.style.halign == HAlign::kRight) column += spare;
      // Centring shifts the line by half the spare cells, rounded down: in a width of 10, a
      // 3-character line starts 3 columns in.
      if (spare > 0 && text.style.halign == HAlign::kCenter) column += spare / 2;
      GridRow& row = rows[top + line_index];
      for (char32_t ch : line) {
        // A later memo overwrites the cells an earlier one filled, and takes over their style too.
        Cell& cell = row.At(column++);
        cell.ch = ch;
        cell.style = style;
        cell.text = true;
      }
      if (end == text.text.size()) break;
    }
  }

  static void PlaceLine(const LineItem& line, std::map<int, GridRow>& rows) {
    // A line is horizontal when its ends differ by less than half a cell height; any steeper line
    // is drawn as a vertical line at x1.
    if (std::abs(line.y2 - line.y1) < kDotMatrixCellHeight / 2) {
      const int from = Column(std::min(line.x1, line.x2));
      // At least one cell is drawn, so a zero-length horizontal line still prints a dash.
      const int to = std::max(Column(std::max(line.x1, line.x2)), from + 1);
      // A line between two rows goes to the nearer one, unless memos print
      // there and the other row is free: on paper it runs between the rows.
      const double at = line.y1 / kDotMatrixCellHeight;
      int row_number = Row(line.y1);
      // The other row is the neighbour on the side where the line really lies: a y of 2.4 rows
      // rounds to row 2, with row 3 as the other; a line exactly on a row has no other row.
      const int other = at < row_number ? row_number - 1 : at > row_number ? row_number + 1 : row_number;
      const auto has_text = [&](int r) {
        auto it = rows.find(r);
        return it != rows.end() && it->second.HasTextIn(from, to);
      };
      if (other != row_number && other >= 0 && has_text(row_number) && !has_text(other)) row_number = other;
      GridRow& row = rows[row_number];
      for (int c = from; c < to; ++c) row.DrawLine(c, U'-');
    } else {
      const int column = Column(line.x1);
      const int from = Row(std::min(line.y1, line.y2));
      const int to = Row(std::max(line.y1, line.y2));
      // The rows run from the top end up to but not including the bottom end, always at least one
      // row.
      for (int r = from; r < std::max(to, from + 1); ++r) rows[r].DrawLine(column, U'|');
    }
  }

  void WriteRow(const GridRow& row) {
    // The row ends at its last printing character or command.
    int end = static_cast<int>(row.cells.size());
    while (end > 0 && row.cells[end - 1].ch == U' ' && row.cells[end - 1].style == 0) --end;
    // A command placed past the last character extends the row so that the command is still sent.
    if (!row.commands.empty()) end = std::max(end, row.commands.rbegin()->first);
    int style = 0;
    auto command = row.commands.begin();
    for (int column = 0; column <= end; ++column) {
      // A column's commands go out before its character, and the commands at the end column are
      // sent before the loop stops.
      for (; command != row.commands.end() && command->first == column; ++command) bytes_ += command->second;
      if (column == end) break;
      const Cell cell = static_cast<size_t>(column) < row.cells.size() ? row.cells[column] : Cell{};
      if (cell.style != style) {
        bytes_ += StyleChange(style, cell.style);
        style = cell.style;
      }
      bytes_ += cell.ch < 0x80 ? std::string(1, static_cast<char>(cell.ch)) : encoder_.Encode(cell.ch);
    }
    // The row always ends in plain style, so the printer's state matches the style of 0 that the
    // next row starts from.
    bytes_ += StyleChange(style, 0);
  }

  void Flush() {
    // Writing empties the buffer, so in file mode memory holds at most one page of bytes at a
    // time.
    file_->Write(bytes_.data(), bytes_.size());
    bytes_.clear();
  }

  DotMatrixOptions options_;
  CodePageEncoder encoder_;
  std::string bytes_;
  std::optional<ExportFile> file_;
};

}  // namespace

std::unique_ptr<Exporter> MakeDotMatrixExporter(const DotMatrixOptions& options) {
  return std::make_unique<DotMatrixExporter>(options);
}

// Turns a command text into bytes. #n gives the byte n, text in single quotes is copied without
// the quotes, and any other character is copied as it is; "#65'BC'd" gives A, B, C, d.
std::string DotMatrixCommandBytes(const std::string& command) {
  std::string out;
  for (size_t i = 0; i < command.size();) {
    if (command[i] == '#' && i + 1 < command.size() && std::isdigit(static_cast<unsigned char>(command[i + 1]))) {
      int code = 0;
      size_t j = i + 1;
      // Digits stop being read once the value reaches 256, and the byte keeps the low eight bits:
      // "#2599" reads 259, sends 259 & 0xFF = 3 and leaves "9" as a plain character.
      while (j < command.size() && std::isdigit(static_cast<unsigned char>(command[j])) && code < 256) {
        code = code * 10 + (command[j] - '0');
        ++j;
      }
      out += static_cast<char>(code & 0xFF);
      i = j;
    } else if (command[i] == '\'') {
      const size_t close = command.find('\'', i + 1);
      // An unclosed quote copies everything up to the end of the command.
      const size_t stop = close == std::string::npos ? command.size() : close;
      out.append(command, i + 1, stop - i - 1);
      i = stop + 1;
    } else {
      out += command[i++];
    }
  }
  return out;
}

}  // namespace report
