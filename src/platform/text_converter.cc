#include "platform/text_converter.h"

#include <iconv.h>

#include <cerrno>

namespace platform {
namespace {

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);
const size_t kFailed = static_cast<size_t>(-1);

}  // namespace

void TextConverter::Close::operator()(void* handle) const { iconv_close(static_cast<iconv_t>(handle)); }

std::optional<TextConverter> TextConverter::Open(const std::string& to, const std::string& from) {
  const iconv_t handle = iconv_open(to.c_str(), from.c_str());
  if (handle == kNoConverter) return std::nullopt;
  return TextConverter(handle);
}

std::string TextConverter::Convert(std::string_view text, std::string_view replacement) {
  std::string out;
  Run(text, &replacement, out);
  return out;
}

std::optional<std::string> TextConverter::ConvertExactly(std::string_view text) {
  std::string out;
  if (!Run(text, nullptr, out)) return std::nullopt;
  return out;
}

bool TextConverter::Run(std::string_view text, const std::string_view* replacement, std::string& out) {
  const iconv_t cd = static_cast<iconv_t>(handle_.get());
  iconv(cd, nullptr, nullptr, nullptr, nullptr);  // the initial shift state
  char buffer[256];
  // iconv's input is not const, though it never writes through it.
  char* in = const_cast<char*>(text.data());
  size_t in_left = text.size();
  while (in_left > 0) {
    char* o = buffer;
    size_t o_left = sizeof buffer;
    const size_t done = iconv(cd, &in, &in_left, &o, &o_left);
    out.append(buffer, o - buffer);
    if (done == kFailed && errno != E2BIG) {
      // An invalid or incomplete sequence, or a character the target lacks.
      if (replacement == nullptr) return false;
      out.append(*replacement);
      ++in;
      --in_left;
    }
  }
  // Back to the initial shift state, for targets that have more than one.
  char* o = buffer;
  size_t o_left = sizeof buffer;
  if (iconv(cd, nullptr, nullptr, &o, &o_left) == kFailed && replacement == nullptr) return false;
  out.append(buffer, o - buffer);
  return true;
}

}  // namespace platform
