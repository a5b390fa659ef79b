#pragma once

// Decodes the pictures templates and dataset blobs carry (PNG, JPEG, BMP)
// into cairo image surfaces for the painter. The format is found from the
// bytes. A JPEG surface keeps its original bytes attached as MIME data, so
// the PDF embeds the JPEG as it is instead of re-compressing its pixels.

#include <string_view>

#include "report/paint/pango_handles.h"

namespace report {

// The picture as an ARGB32 (or RGB24) surface, or null when the bytes are
// not an image we can decode (GIF, EMF, damaged data). Never throws.
CairoSurfacePtr DecodePicture(std::string_view bytes);

}  // namespace report
