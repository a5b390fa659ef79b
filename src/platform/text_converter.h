#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Converts text from one code page to another through the C library's
// converters. Code pages are named as the C library names them: "UTF-8",
// "WINDOWS-1252", "CP1251", "CP866"... Windows-1252 to and from UTF-8 needs
// no converter: codepage.h does it by hand, with the database's rules.
//
// A converter keeps a conversion state between calls: use one per thread.
class TextConverter {
 public:
  // A converter from `from` to `to`; nullopt when the C library does not
  // know one of the names or cannot convert between them. Callers say what
  // an unknown code page means to them (a fallback, or an error naming the
  // setting that holds it).
  static std::optional<TextConverter> Open(const std::string& to, const std::string& from);

  // The whole text. Each byte that does not begin a character the source
  // code page holds, or whose character the target cannot hold, becomes
  // `replacement` and conversion goes on after it.
  std::string Convert(std::string_view text, std::string_view replacement);

  // The whole text, or nullopt when any part of it cannot be converted.
  std::optional<std::string> ConvertExactly(std::string_view text);

 private:
  struct Close {
    void operator()(void* handle) const;
  };

  explicit TextConverter(void* handle) : handle_(handle) {}

  // Converts into `out`; at a byte it cannot convert, appends `replacement`
  // and skips it, or returns false when there is none.
  bool Run(std::string_view text, const std::string_view* replacement, std::string& out);

  std::unique_ptr<void, Close> handle_;  // an iconv_t
};

}  // namespace platform
