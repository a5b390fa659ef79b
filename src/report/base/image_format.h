#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "report/base/style.h"

namespace report {

// The image format from the first bytes of an image (PNG, JPEG, BMP, GIF, EMF).
ImageFormat DetectImageFormat(std::string_view bytes);

// The little-endian 32-bit number at `at`; the caller checks the size.
uint32_t ReadLe32(std::string_view s, size_t at);

}  // namespace report
