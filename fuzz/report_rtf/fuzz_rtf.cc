// Feeds arbitrary bytes to the RTF reader, both as RTF text and as the hex
// property stream a rich text object stores. Malformed RTF gives what could
// be read; a crash, a leak, an overread, a hang or invalid UTF-8 in the
// paragraphs' text is a finding.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "report/base/rich_text.h"
#include "report/layout/rtf_reader.h"

namespace {

bool ValidUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || i + length > s.size()) return false;
    uint32_t code = length == 1 ? c : c & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(s[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

void Check(const std::vector<report::RichParagraph>& paragraphs) {
  for (const report::RichParagraph& paragraph : paragraphs) {
    for (const report::RichRun& run : paragraph.runs) {
      if (!ValidUtf8(run.text)) std::abort();
    }
    for (const report::RichCell& cell : paragraph.cells) Check(cell.paragraphs);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const report::Font font;
  Check(report::layout::ReadRtf(input, font));
  const std::string stored = report::layout::RtfOfRichView(&input, nullptr);
  if (!stored.empty()) Check(report::layout::ReadRtf(stored, font));
  return 0;
}
