/*
 * Reads a profile file into UTF-8 lines, answers lookups by scanning those lines, edits single
 * lines in place and writes them back. Load opens and size-checks the file, and Parse detects the
 * encoding, the line-end style and whether the file ends with a break. It stores these next to the
 * lines. Read, Keys and Write each find their section again through FindSection on every call, so
 * edits show up in later lookups at once. Save rebuilds the text from the lines with the stored
 * line end and re-encodes it in the stored encoding, so an unchanged file is written back in the
 * same form.
 */
#include "platform/ini_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "platform/codepage.h"
#include "platform/text_case.h"

namespace platform {
namespace {

// Counted in UTF-16 units, so a character outside the BMP (four UTF-8 bytes) costs two units, and
// any other character costs one, whatever its UTF-8 length.
constexpr size_t kMaxValueUnits = 2047;  // the profile reader's buffer, UTF-16 units

// Every byte up to 32 counts as blank: spaces, tabs, CR and other control bytes. Bytes 0x80 and
// above are never trimmed, so multi-byte UTF-8 characters stay whole.
std::string_view Trim(std::string_view text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) <= 32) ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 32) --end;
  return text.substr(begin, end - begin);
}

// A trimmed line's section name, when the line is a section header.
std::optional<std::string_view> SectionName(std::string_view line) {
  // The name runs from after '[' to the first ']', trimmed, so "[ Otra ]" gives "Otra". Without a
  // ']', find returns npos and the rest of the line becomes the name.
  const std::string_view trimmed = Trim(line);
  if (trimmed.empty() || trimmed.front() != '[') return std::nullopt;
  const std::string_view inner = trimmed.substr(1);
  return Trim(inner.substr(0, inner.find(']')));
}

// Both views point into the line they came from, so a KeyLine is valid only while that line string
// lives.
struct KeyLine {
  std::string_view key;
  std::string_view raw_value;
};

std::optional<KeyLine> ParseKeyLine(std::string_view line) {
  const std::string_view trimmed = Trim(line);
  // A line starting with '[' is never a key, even when it holds '='.
  if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '[') return std::nullopt;
  const size_t equals = trimmed.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  // The split is at the first '=', so "equals=a=b" gives key "equals" and value "a=b". The value
  // is left untrimmed here; ValueOf trims it.
  return KeyLine{Trim(trimmed.substr(0, equals)), trimmed.substr(equals + 1)};
}

// Cuts a UTF-8 text after `max_units` UTF-16 units, never inside a character.
std::string LimitUtf16Units(std::string_view utf8, size_t max_units) {
  // The lead byte gives the sequence length. A 4-byte sequence counts two units, and the loop
  // stops before any character that would pass max_units, so a character is never split.
  size_t units = 0;
  size_t pos = 0;
  while (pos < utf8.size()) {
    const auto lead = static_cast<uint8_t>(utf8[pos]);
    const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    const size_t width = length == 4 ? 2 : 1;
    if (units + width > max_units) break;
    units += width;
    pos += length;
  }
  // pos can pass the end when the last sequence is cut short, so min keeps substr in range.
  return std::string(utf8.substr(0, std::min(pos, utf8.size())));
}

std::string ValueOf(std::string_view raw_value) {
  // Quotes are removed only when the first and last characters are the same quote and at least two
  // characters remain. So "\"open" keeps its quote, and the blanks inside the quotes survive the
  // trim.
  std::string_view value = Trim(raw_value);
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  // Truncation happens after unquoting. For example, 2100 'ñ' (two bytes and one unit each) keep
  // 2047 characters, which is 4094 bytes.
  return LimitUtf16Units(value, kMaxValueUnits);
}

// UTF-16LE bytes (after the byte-order mark) to UTF-8; unpaired surrogates
// and an odd last byte become U+FFFD.
std::string Utf16LeToUtf8(std::string_view bytes) {
  std::string out;
  // Only whole units are read here; an odd last byte is handled after the loop.
  const size_t units = bytes.size() / 2;
  auto unit = [&](size_t i) {
    return static_cast<char16_t>(static_cast<uint8_t>(bytes[2 * i]) |
                                 (static_cast<uint8_t>(bytes[2 * i + 1]) << 8));
  };
  for (size_t i = 0; i < units; ++i) {
    const char16_t u = unit(i);
    // A high surrogate followed by a low one forms one code point. D83D DE00 gives 0x10000 + (0x3D
    // << 10) + 0x200 = 0x1F600.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units && unit(i + 1) >= 0xDC00 && unit(i + 1) <= 0xDFFF) {
      AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (unit(i + 1) - 0xDC00));
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      AppendUtf8(out, 0xFFFD);
    } else {
      AppendUtf8(out, u);
    }
  }
  if (bytes.size() % 2 != 0) AppendUtf8(out, 0xFFFD);
  return out;
}

// Encodes UTF-8 text as little-endian UTF-16 units, without a byte-order mark; Save adds the mark.
std::string Utf8ToUtf16Le(std::string_view utf8) {
  std::string out;
  auto put = [&](char16_t u) {
    out.push_back(static_cast<char>(u & 0xFF));
    out.push_back(static_cast<char>(u >> 8));
  };
  size_t pos = 0;
  while (pos < utf8.size()) {
    const auto lead = static_cast<uint8_t>(utf8[pos]);
    const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // The mask keeps the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three and
    // 0x07 for four.
    char32_t cp = length == 1 ? lead : lead & (0xFF >> (length + 1));
    // The loop stops at the end of the input, so a cut-short last sequence reads only the bytes
    // that exist.
    for (size_t i = 1; i < length && pos + i < utf8.size(); ++i) {
      cp = (cp << 6) | (static_cast<uint8_t>(utf8[pos + i]) & 0x3F);
    }
    pos += length;
    // Code points at 0x10000 and above are split back into surrogates, so 0x1F600 becomes D83D
    // DE00.
    if (cp >= 0x10000) {
      put(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      put(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    } else {
      put(static_cast<char16_t>(cp));
    }
  }
  return out;
}

}  // namespace

IniFile IniFile::Empty() { return IniFile(); }

std::optional<IniFile> IniFile::Load(const std::string& path) {
  // O_NONBLOCK: opening a pipe without a writer would wait for one.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  // Only a missing file or a missing folder on the path means "no file". Any other open failure,
  // such as no permission, gives an empty profile instead.
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
    return Empty();
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    ::close(fd);
    return Empty();
  }
  // Opening a folder read-only succeeds, so it is caught here and read as empty.
  if (S_ISDIR(info.st_mode)) {  // a folder: nothing readable
    ::close(fd);
    return Empty();
  }
  // fstat looks at the object actually opened, after symbolic links are followed. So a link to a
  // regular file is read, while devices, pipes and sockets are refused.
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    throw IniFileRefused("El archivo de configuración " + path + " no es un archivo regular");
  }
  // The lambda closes the descriptor before it builds the exception, so both throws below give up
  // the file.
  const auto too_large = [&] {
    ::close(fd);
    return IniFileRefused("El archivo de configuración " + path + " supera el tamaño máximo de " +
                          std::to_string(kMaxFileSize / 1024) + " KiB");
  };
  // A file of exactly kMaxFileSize bytes passes; one byte more is refused.
  if (static_cast<uint64_t>(info.st_size) > kMaxFileSize) throw too_large();
  std::string bytes;
  char buffer[65536];
  while (true) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {  // an I/O error: nothing readable
      ::close(fd);
      return Empty();
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
    // The size is checked again while reading, because the content can be larger than the size
    // fstat reported.
    if (bytes.size() > kMaxFileSize) throw too_large();  // it grew while read
  }
  ::close(fd);
  // The descriptor is closed before parsing, so a throw from Parse cannot leave it open.
  return Parse(bytes);
}

IniFile IniFile::Parse(const std::string& bytes) {
  IniFile ini;
  std::string text;
  // Detection order: a UTF-8 mark, then a UTF-16LE mark, then valid UTF-8 without a mark, and
  // Windows-1252 for anything else. The choice is kept in encoding_ for Save.
  if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    ini.encoding_ = Encoding::kUtf8Bom;
    text = Utf8OrCp1252(std::string_view(bytes).substr(3));
  } else if (bytes.size() >= 2 && bytes.compare(0, 2, "\xFF\xFE") == 0) {
    ini.encoding_ = Encoding::kUtf16Le;
    text = Utf16LeToUtf8(std::string_view(bytes).substr(2));
  } else {
    ini.encoding_ = IsValidUtf8(bytes) ? Encoding::kUtf8 : Encoding::kCp1252;
    text = ini.encoding_ == Encoding::kUtf8 ? bytes : Cp1252ToUtf8(bytes);
  }
  // CRLF is chosen when any CRLF appears, or when there is no '\n' at all (an empty or one-line
  // file, and new files). Only a file with '\n' breaks and no CRLF keeps LF.
  ini.line_end_ = text.find("\r\n") != std::string::npos || text.find('\n') == std::string::npos ? "\r\n" : "\n";
  // Records whether the last line had a break, so Save can leave it off again. An empty text
  // counts as ending with a break.
  ini.final_line_end_ = text.empty() || text.back() == '\n';
  size_t start = 0;
  // A trailing '\n' adds no empty last line, because the loop ends at the end of the text. Blank
  // lines in between are kept as empty strings.
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    // Removing the CR makes CRLF and LF lines compare the same. The style is restored from
    // line_end_ on Save.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    ini.lines_.push_back(std::move(line));
    start = end + 1;
  }
  return ini;
}

std::optional<std::pair<size_t, size_t>> IniFile::FindSection(const std::string& section) const {
  // Both sides are folded, so "General" matches "[GENERAL]". Only the first matching header
  // counts, and a later header with the same name is never searched.
  const std::string wanted = FoldCase(section);
  for (size_t i = 0; i < lines_.size(); ++i) {
    const std::optional<std::string_view> name = SectionName(lines_[i]);
    if (!name || FoldCase(*name) != wanted) continue;
    size_t end = i + 1;
    while (end < lines_.size() && !SectionName(lines_[end])) ++end;
    return std::make_pair(i + 1, end);
  }
  return std::nullopt;
}

std::optional<std::string> IniFile::Read(const std::string& section, const std::string& key) const {
  const auto range = FindSection(section);
  if (!range) return std::nullopt;
  const std::string wanted = FoldCase(key);
  for (size_t i = range->first; i < range->second; ++i) {
    const std::optional<KeyLine> line = ParseKeyLine(lines_[i]);
    // The first matching key in the range wins; later duplicates are never seen.
    if (line && FoldCase(line->key) == wanted) return ValueOf(line->raw_value);
  }
  return std::nullopt;
}

std::string IniFile::ReadString(const std::string& section, const std::string& key,
                                const std::string& default_value) const {
  // The default is used only when the key is absent. A present but empty key gives "".
  return Read(section, key).value_or(default_value);
}

std::vector<std::string> IniFile::Sections() const {
  std::vector<std::string> names;
  std::vector<std::string> folded;
  for (const std::string& line : lines_) {
    const std::optional<std::string_view> name = SectionName(line);
    if (!name) continue;
    std::string key = FoldCase(*name);
    bool seen = false;
    // Duplicates are found by a linear scan of the folded names already seen. The first spelling
    // is kept, so "[general]" followed by "[GENERAL]" lists "general".
    for (const std::string& f : folded) seen = seen || f == key;
    if (seen) continue;
    folded.push_back(std::move(key));
    names.emplace_back(*name);
  }
  return names;
}

std::vector<std::string> IniFile::Keys(const std::string& section) const {
  std::vector<std::string> keys;
  std::vector<std::string> folded;
  const auto range = FindSection(section);
  if (!range) return keys;
  for (size_t i = range->first; i < range->second; ++i) {
    const std::optional<KeyLine> line = ParseKeyLine(lines_[i]);
    if (!line) continue;
    std::string key = FoldCase(line->key);
    bool seen = false;
    // Keys follow the same rule: folded for comparison, the first spelling kept, file order kept.
    for (const std::string& f : folded) seen = seen || f == key;
    if (seen) continue;
    folded.push_back(std::move(key));
    keys.emplace_back(line->key);
  }
  return keys;
}

void IniFile::Write(const std::string& section, const std::string& key, const std::string& value) {
  std::string single_line = value;
  // A CR or LF in the value would start a new line that reads back as its own key. Each is
  // replaced by a blank, so "ANA\r\nINJECTED=1" is stored as "ANA  INJECTED=1".
  for (char& c : single_line) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  const std::string new_line = key + "=" + single_line;
  const auto range = FindSection(section);
  if (!range) {
    // A blank line separates the new section from the one before, unless the file is empty or
    // already ends in a blank line.
    if (!lines_.empty() && !Trim(lines_.back()).empty()) lines_.emplace_back();
    lines_.push_back("[" + section + "]");
    lines_.push_back(new_line);
    return;
  }
  const std::string wanted = FoldCase(key);
  size_t insert_at = range->first;
  for (size_t i = range->first; i < range->second; ++i) {
    const std::optional<KeyLine> line = ParseKeyLine(lines_[i]);
    if (line && FoldCase(line->key) == wanted) {
      // The whole line is replaced, so the key takes the caller's spelling: "DBPORT=3050" becomes
      // "dbport=3055".
      lines_[i] = new_line;
      return;
    }
    // insert_at moves past every non-blank line, comments included. So a new key goes after the
    // section's last content line and before any blank lines that come before the next header.
    if (!Trim(lines_[i]).empty()) insert_at = i + 1;
  }
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insert_at), new_line);
}

void IniFile::Save(const std::string& path) const {
  std::string text;
  for (size_t i = 0; i < lines_.size(); ++i) {
    text += lines_[i];
    // Every line gets a line end, except the last one when the file was read without a final
    // break.
    if (i + 1 < lines_.size() || final_line_end_) text += line_end_;
  }
  std::string bytes;
  switch (encoding_) {
    case Encoding::kUtf8:
      bytes = text;
      break;
    case Encoding::kUtf8Bom:
      bytes = "\xEF\xBB\xBF" + text;
      break;
    case Encoding::kUtf16Le:
      bytes = "\xFF\xFE" + Utf8ToUtf16Le(text);
      break;
    case Encoding::kCp1252:
      bytes = Utf8ToCp1252(text);
      break;
  }
  auto fail = [&](int error) {
    throw std::runtime_error("Cannot write the file " + path + ": " + std::strerror(error));
  };
  // The file is truncated and rewritten in place. The 0666 mode is reduced by the process umask
  // when the file is created.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) fail(errno);
  size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // errno is saved before close, because close may overwrite it.
      const int error = errno;
      ::close(fd);
      fail(error);
    }
    written += static_cast<size_t>(n);
  }
  // A failing close is reported too, since it can be the first sign of a failed write.
  if (::close(fd) != 0) fail(errno);
}

}  // namespace platform
