#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform {

// A path that names something other than a profile file: a device, a pipe,
// a socket, or a file larger than IniFile::kMaxFileSize. The message names
// the path and says which.
class IniFileRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A profile (INI) file read with the semantics of the original platform's
// profile reader:
// - section and key names ignore letter case (also beyond ASCII);
// - a key line is "key=value" split at the first "="; the key is trimmed but
//   may hold inner blanks ("pe   trace");
// - a value is trimmed, loses one pair of enclosing double or single quotes,
//   and holds at most 2047 characters; there are no inline comments;
// - the first matching section and the first matching key win; lines that
//   start with ";" and lines without "=" are no keys;
// - the file is UTF-8 (with or without a byte-order mark), UTF-16LE with its
//   byte-order mark, or else Windows-1252.
// Texts in and out are UTF-8.
class IniFile {
 public:
  // Far above any real profile file.
  static constexpr size_t kMaxFileSize = 1024 * 1024;

  // Missing file (or folder): nullopt. A file that exists but cannot be read
  // (no permission, a folder) reads as an empty file. Only regular files (or
  // links to them) of at most kMaxFileSize bytes are read: anything else
  // throws IniFileRefused, without waiting on a pipe or reading a device.
  static std::optional<IniFile> Load(const std::string& path);
  static IniFile Empty();

  // nullopt: the key is absent; "": present with an empty value.
  std::optional<std::string> Read(const std::string& section, const std::string& key) const;
  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& default_value) const;
  // Names as the file spells them, first occurrence only, in file order.
  std::vector<std::string> Sections() const;
  std::vector<std::string> Keys(const std::string& section) const;

  // Changes one key in place, keeping every other line, comment and
  // section; adds the key at the end of its section, or a new section at the
  // end of the file, when missing. Line breaks inside `value` are written as
  // blanks, so one call writes one line.
  void Write(const std::string& section, const std::string& key, const std::string& value);
  // Writes the file in the encoding it was read in (new files: UTF-8), with
  // its line ends. Throws std::runtime_error naming the file on failure.
  void Save(const std::string& path) const;

 private:
  enum class Encoding { kUtf8, kUtf8Bom, kUtf16Le, kCp1252 };
  IniFile() = default;
  static IniFile Parse(const std::string& bytes);
  // Index range [begin, end) of the lines of the first section named
  // `section`, the header line excluded; nullopt when there is none.
  std::optional<std::pair<size_t, size_t>> FindSection(const std::string& section) const;

  std::vector<std::string> lines_;  // UTF-8, without line ends
  Encoding encoding_ = Encoding::kUtf8;
  std::string line_end_ = "\r\n";
  bool final_line_end_ = true;
};

}  // namespace platform
