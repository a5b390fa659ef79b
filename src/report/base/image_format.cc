/*
 * Guesses an image's format from its leading bytes by checking each signature in a fixed order,
 * with a size test guarding every read. ReadLe32 supplies the little-endian fields that the BMP
 * and EMF tests need.
 */
#include "report/base/image_format.h"

namespace report {

// Each byte is converted to unsigned char first, so a byte above 0x7F is not sign-extended before
// the shifts.
uint32_t ReadLe32(std::string_view s, size_t at) {
  return static_cast<uint32_t>(static_cast<unsigned char>(s[at])) |
         static_cast<uint32_t>(static_cast<unsigned char>(s[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(s[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(s[at + 3])) << 24;
}

ImageFormat DetectImageFormat(std::string_view b) {
  auto at = [&](size_t i) { return static_cast<unsigned char>(b[i]); };
  if (b.size() >= 8 && b.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8)) return ImageFormat::kPng;
  if (b.size() >= 3 && at(0) == 0xFF && at(1) == 0xD8 && at(2) == 0xFF) return ImageFormat::kJpeg;
  // Twenty-six bytes cover the read at offset 14, and for BMP that value must lie between 12 and
  // 124 inclusive.
  if (b.size() >= 26 && b[0] == 'B' && b[1] == 'M' && ReadLe32(b, 14) >= 12 && ReadLe32(b, 14) <= 124)
    return ImageFormat::kBmp;
  if (b.size() >= 6 && (b.substr(0, 6) == "GIF87a" || b.substr(0, 6) == "GIF89a")) return ImageFormat::kGif;
  // Forty-four bytes cover the first 32-bit field, which must equal 1, and the four bytes at
  // offset 40.
  if (b.size() >= 44 && ReadLe32(b, 0) == 1 && b.substr(40, 4) == " EMF") return ImageFormat::kEmf;
  if (b.size() >= 4 && at(0) == 0xD7 && at(1) == 0xCD && at(2) == 0xC6 && at(3) == 0x9A)
    return ImageFormat::kEmf;  // placeable WMF: drawn by no painter, kept as a metafile
  return ImageFormat::kUnknown;
}

}  // namespace report
