// Feeds arbitrary bytes to the picture decoder (PNG, JPEG and the BMP reader
// of our own) and paints what it decodes on a small surface. A picture it
// cannot read is fine (null); a crash, a leak, an overread or a hang is not.

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "report/base/image_format.h"
#include "report/paint/picture_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  report::DetectImageFormat(bytes);
  report::CairoSurfacePtr picture = report::DecodePicture(bytes);
  if (!picture) return 0;
  // Drawing reads every pixel the decoder wrote.
  cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 16, 16);
  cairo_t* cr = cairo_create(target);
  const int width = cairo_image_surface_get_width(picture.get());
  const int height = cairo_image_surface_get_height(picture.get());
  if (width > 0 && height > 0) {
    cairo_scale(cr, 16.0 / width, 16.0 / height);
    cairo_set_source_surface(cr, picture.get(), 0, 0);
    cairo_paint(cr);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(target);
  return 0;
}
