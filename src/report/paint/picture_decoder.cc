/*
 * Turns picture bytes into cairo image surfaces. DecodePicture picks PNG, JPEG or BMP from the
 * leading signature bytes and returns null for anything unrecognised, oversized or failing. PNG
 * goes through cairo's stream reader over the in-memory bytes, JPEG through libjpeg with a longjmp
 * error handler, and BMP is parsed by hand into RGB24 or premultiplied ARGB32. Each decoder checks
 * the claimed dimensions with SizeAcceptable before allocating a surface. A JPEG the decoder marks
 * clean also keeps its source bytes as cairo MIME data.
 */
#include "report/paint/picture_decoder.h"

#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include <jpeglib.h>
#include <cstring>
#include <string>
#include <vector>

namespace report {
namespace {

// Pictures larger than this are refused rather than allocated: a template
// or a blob must not be able to ask for gigabytes.
constexpr int64_t kMaxSide = 30000;
constexpr int64_t kMaxPixels = 64LL * 1024 * 1024;

// 30000 × 30000 is refused although each side passes, because the product exceeds 64 Mi pixels.
// int64_t keeps that product from overflowing.
bool SizeAcceptable(int64_t width, int64_t height) {
  return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide &&
         width * height <= kMaxPixels;
}

// Callers must ensure four bytes exist from `at`. Each byte passes through uint8_t so a negative
// char does not sign-extend into the high bits.
uint32_t ReadU32Be(std::string_view b, size_t at) {
  return (uint32_t(uint8_t(b[at])) << 24) | (uint32_t(uint8_t(b[at + 1])) << 16) |
         (uint32_t(uint8_t(b[at + 2])) << 8) | uint32_t(uint8_t(b[at + 3]));
}
uint32_t ReadU32Le(std::string_view b, size_t at) {
  return uint32_t(uint8_t(b[at])) | (uint32_t(uint8_t(b[at + 1])) << 8) |
         (uint32_t(uint8_t(b[at + 2])) << 16) | (uint32_t(uint8_t(b[at + 3])) << 24);
}
uint16_t ReadU16Le(std::string_view b, size_t at) {
  return static_cast<uint16_t>(uint8_t(b[at]) | (uint8_t(b[at + 1]) << 8));
}

// This always takes ownership, so a surface cairo returns in an error state is destroyed here and
// the caller sees only null.
CairoSurfacePtr CheckedSurface(cairo_surface_t* surface) {
  CairoSurfacePtr result(surface);
  if (cairo_surface_status(result.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  return result;
}

// ---- PNG -------------------------------------------------------------------

struct PngReader {
  std::string_view bytes;
  size_t offset = 0;
};

// When fewer than `length` bytes remain, it reports a read error rather than a short read, which
// makes cairo fail the decode.
cairo_status_t ReadPngChunk(void* closure, unsigned char* data, unsigned int length) {
  auto* reader = static_cast<PngReader*>(closure);
  if (reader->bytes.size() - reader->offset < length) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(data, reader->bytes.data() + reader->offset, length);
  reader->offset += length;
  return CAIRO_STATUS_SUCCESS;
}

CairoSurfacePtr DecodePng(std::string_view bytes) {
  // The IHDR chunk follows the signature: width and height at 16 and 20.
  if (bytes.size() < 24 || !SizeAcceptable(ReadU32Be(bytes, 16), ReadU32Be(bytes, 20))) return nullptr;
  // cairo reads the whole stream within the create call, so a reader on this stack frame lives
  // long enough.
  PngReader reader{bytes};
  return CheckedSurface(cairo_image_surface_create_from_png_stream(&ReadPngChunk, &reader));
}

// ---- JPEG ------------------------------------------------------------------

struct JpegErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
};

// error_exit must not return. Jumping back to the setjmp in DecodeJpegPixels abandons the decode.
// The cast is valid because `base` is the first member.
void JpegErrorExit(j_common_ptr info) {
  std::longjmp(reinterpret_cast<JpegErrorManager*>(info->err)->jump, 1);
}
// This discards every message libjpeg would emit.
void JpegSilence(j_common_ptr, int) {}

// Decodes into a new RGB24 `surface`. Kept free of objects with
// destructors: libjpeg reports errors by longjmp.
bool DecodeJpegPixels(std::string_view bytes, cairo_surface_t*& surface, bool& clean) {
  // `surface` must be null on entry, because the error branch destroys whatever it holds.
  jpeg_decompress_struct info;
  JpegErrorManager error;
  info.err = jpeg_std_error(&error.base);
  error.base.error_exit = &JpegErrorExit;
  error.base.emit_message = &JpegSilence;
  // Any libjpeg error, and the failed allocation below, resumes here. The decompressor is
  // destroyed along with its JPOOL_IMAGE row buffer, and a half-filled surface is freed, so the
  // caller gets false and nothing to release.
  if (setjmp(error.jump) != 0) {
    jpeg_destroy_decompress(&info);
    if (surface != nullptr) {
      cairo_surface_destroy(surface);
      surface = nullptr;
    }
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()),
               static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&info, TRUE);
  // The size is checked before jpeg_start_decompress and before any surface exists, so an
  // oversized image allocates nothing.
  if (!SizeAcceptable(info.image_width, info.image_height)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  // libjpeg delivers YCCK as CMYK, and the loop below folds both to RGB by hand.
  const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  const bool inverted = cmyk && info.saw_Adobe_marker;
  if (cmyk) {
    info.out_color_space = JCS_CMYK;
  } else {
    // cairo's RGB24 is a native-endian 0x00RRGGBB word.
    const uint16_t probe = 1;
    const bool little_endian = *reinterpret_cast<const uint8_t*>(&probe) == 1;
    // BGRX writes bytes B, G, R, X, which a little-endian machine reads as the word 0xXXRRGGBB.
    // Big-endian needs X, R, G, B for the same word, so the rows decode straight into the surface.
    info.out_color_space = little_endian ? JCS_EXT_BGRX : JCS_EXT_XRGB;
  }
  jpeg_start_decompress(&info);
  surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(info.output_width),
                                       static_cast<int>(info.output_height));
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) longjmp(error.jump, 1);
  unsigned char* pixels = cairo_image_surface_get_data(surface);
  // cairo rows can be padded, so each row starts at scanline × stride.
  const int stride = cairo_image_surface_get_stride(surface);
  // Freed with the decompressor, on every path.
  JSAMPARRAY cmyk_row = cmyk ? (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info),
                                                         JPOOL_IMAGE, info.output_width * 4, 1)
                             : nullptr;
  while (info.output_scanline < info.output_height) {
    unsigned char* row = pixels + static_cast<size_t>(info.output_scanline) * stride;
    if (!cmyk) {
      jpeg_read_scanlines(&info, &row, 1);
      continue;
    }
    unsigned char* source = cmyk_row[0];
    jpeg_read_scanlines(&info, &source, 1);
    auto* out = reinterpret_cast<uint32_t*>(row);
    // Each channel is (255 − ink) × (255 − black) / 255. A non-Adobe pixel with C=0, M=255, Y=255,
    // K=0 inverts to 255, 0, 0, 255, giving red 255, green 0 and blue 0.
    for (JDIMENSION x = 0; x < info.output_width; ++x) {
      unsigned c = source[4 * x], m = source[4 * x + 1], y = source[4 * x + 2], k = source[4 * x + 3];
      if (!inverted) {
        c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
      }
      // Adobe stores inverted CMYK: 255 is no ink.
      out[x] = ((c * k / 255) << 16) | ((m * k / 255) << 8) | (y * k / 255);
    }
  }
  clean = error.base.num_warnings == 0;
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  // The pixels were written through the raw data pointer, so cairo must be told they changed.
  cairo_surface_mark_dirty(surface);
  return true;
}

// cairo calls this when it releases the MIME data, and it deletes the copy made in DecodeJpeg.
void FreeString(void* data) { delete static_cast<std::string*>(data); }

CairoSurfacePtr DecodeJpeg(std::string_view bytes) {
  cairo_surface_t* raw = nullptr;
  bool clean = false;
  if (!DecodeJpegPixels(bytes, raw, clean)) return nullptr;
  CairoSurfacePtr surface(raw);
  // The surface owns a heap copy, because `bytes` may not outlive it. cairo backends that use JPEG
  // MIME data can then embed these bytes instead of the decoded pixels.
  if (clean) {
    auto* copy = new std::string(bytes);
    cairo_surface_set_mime_data(surface.get(), CAIRO_MIME_TYPE_JPEG,
                                reinterpret_cast<const unsigned char*>(copy->data()),
                                copy->size(), &FreeString, copy);
  }
  return surface;
}

// ---- BMP -------------------------------------------------------------------

// Position and width of the lowest set bit run of a channel mask.
struct Channel {
  int shift = 0;
  uint32_t max = 0;
  // Mask 0x03E0 gives shift 5 and max 31. Scale then maps 31 to 255 and 16 to 16 × 255 / 31 = 131.
  // A zero mask returns early, since the shift loop would never end on it.
  static Channel Of(uint32_t mask) {
    Channel c;
    if (mask == 0) return c;
    while (!(mask & 1)) mask >>= 1, ++c.shift;
    c.max = mask;
    return c;
  }
  uint32_t Scale(uint32_t pixel) const {
    if (max == 0) return 0;
    return ((pixel >> shift) & max) * 255 / max;
  }
};

CairoSurfacePtr DecodeBmp(std::string_view b) {
  // 26 bytes cover the pixel offset and every core-header field, which are read at offsets 10 to
  // 25.
  if (b.size() < 26) return nullptr;
  const uint32_t pixel_offset = ReadU32Le(b, 10);
  const uint32_t header_size = ReadU32Le(b, 14);
  int64_t width = 0, height = 0;
  int bits = 0;
  uint32_t compression = 0, colors_used = 0;
  size_t palette_entry = 4;
  uint32_t red_mask = 0, green_mask = 0, blue_mask = 0, alpha_mask = 0;
  // 12-byte core headers have 16-bit sizes and 3-byte palette entries. Headers of 40 bytes and
  // more have 32-bit signed sizes and 4-byte entries.
  if (header_size == 12) {
    width = ReadU16Le(b, 18);
    height = static_cast<int16_t>(ReadU16Le(b, 20));
    bits = ReadU16Le(b, 24);
    palette_entry = 3;
  } else if (header_size >= 40 && b.size() >= 14 + size_t{40}) {
    width = static_cast<int32_t>(ReadU32Le(b, 18));
    height = static_cast<int32_t>(ReadU32Le(b, 22));
    bits = ReadU16Le(b, 28);
    compression = ReadU32Le(b, 30);
    colors_used = ReadU32Le(b, 46);
    if (compression == 3 || compression == 6) {
      // Masks follow the 40-byte header (inside it for the longer versions).
      if (b.size() < 14 + size_t{40} + 12) return nullptr;
      red_mask = ReadU32Le(b, 54);
      green_mask = ReadU32Le(b, 58);
      blue_mask = ReadU32Le(b, 62);
      // Alpha comes from a header of at least 56 bytes, or from compression 6, and only when bytes
      // 66 to 69 exist.
      if ((header_size >= 56 || compression == 6) && b.size() >= 70) alpha_mask = ReadU32Le(b, 66);
    }
  } else {
    return nullptr;
  }
  // A negative height means the rows are stored top to bottom. Otherwise the first stored row is
  // the bottom one.
  const bool top_down = height < 0;
  if (top_down) height = -height;
  if (!SizeAcceptable(width, height)) return nullptr;
  if (compression != 0 && compression != 3 && compression != 6) return nullptr;  // RLE, embedded PNG/JPEG
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return nullptr;
  // Without bit fields, 16-bit pixels are 5-5-5 with the top bit unused. 32-bit pixels are 8-8-8
  // with the top byte ignored, since no alpha mask is set.
  if (compression == 0 && bits == 16) red_mask = 0x7C00, green_mask = 0x03E0, blue_mask = 0x001F;
  if (compression == 0 && bits == 32) red_mask = 0xFF0000, green_mask = 0xFF00, blue_mask = 0xFF;

  // The palette follows the header (and the masks, for version-3 headers with bit fields).
  std::vector<uint32_t> palette;
  if (bits <= 8) {
    size_t palette_at = 14 + header_size + ((header_size == 40 && compression == 3) ? 12 : 0);
    // A header may claim more colours than its depth can index: only those
    // the pixels can reach are read.
    const size_t reachable = size_t{1} << bits;
    // At 4 bits with colors_used 20, 16 entries are read.
    const size_t count = colors_used != 0 ? std::min<size_t>(colors_used, reachable) : reachable;
    // Unread entries stay opaque black, so every index from 0 to 2^bits − 1 is in range.
    palette.assign(reachable, 0xFF000000);
    for (size_t i = 0; i < count; ++i) {
      const size_t at = palette_at + i * palette_entry;
      if (at + 3 > b.size()) return nullptr;
      // Entries are stored in blue, green, red order.
      palette[i] = 0xFF000000 | (uint32_t(uint8_t(b[at + 2])) << 16) |
                   (uint32_t(uint8_t(b[at + 1])) << 8) | uint8_t(b[at]);
    }
  }

  // Rows are padded to whole 32-bit words. Width 3 at 24 bits is 72 bits, which is 3 words, so 12
  // bytes.
  const size_t stride = static_cast<size_t>((width * bits + 31) / 32) * 4;
  // The division avoids overflowing stride × height. stride is never zero, because width and bits
  // are both positive.
  if (pixel_offset > b.size() || (b.size() - pixel_offset) / stride < static_cast<size_t>(height)) {
    return nullptr;
  }
  const bool has_alpha = alpha_mask != 0;
  CairoSurfacePtr surface = CheckedSurface(cairo_image_surface_create(
      has_alpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, static_cast<int>(width),
      static_cast<int>(height)));
  if (!surface) return nullptr;
  // The flush before writing through the data pointer pairs with mark_dirty after.
  cairo_surface_flush(surface.get());
  unsigned char* pixels = cairo_image_surface_get_data(surface.get());
  const int out_stride = cairo_image_surface_get_stride(surface.get());
  const Channel red = Channel::Of(red_mask), green = Channel::Of(green_mask),
                blue = Channel::Of(blue_mask), alpha = Channel::Of(alpha_mask);

  for (int64_t y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const uint8_t*>(b.data() + pixel_offset + y * stride);
    // In a bottom-up file, the first stored row goes to the last output row.
    const int64_t out_y = top_down ? y : height - 1 - y;
    auto* out = reinterpret_cast<uint32_t*>(pixels + out_y * out_stride);
    for (int64_t x = 0; x < width; ++x) {
      uint32_t argb = 0;
      if (bits <= 8) {
        const size_t bit = static_cast<size_t>(x) * bits;
        // Packed pixels are read from the most significant bits. At 4 bits, x=0 shifts by 4 to
        // take the high nibble and x=1 shifts by 0 to take the low one.
        const unsigned index = (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
        argb = palette[index];
      } else if (bits == 24) {
        // 24-bit pixels are stored B, G, R with no masks.
        argb = 0xFF000000 | (uint32_t(row[3 * x + 2]) << 16) | (uint32_t(row[3 * x + 1]) << 8) | row[3 * x];
      } else {
        const uint32_t value = bits == 16 ? uint32_t(row[2 * x] | (row[2 * x + 1] << 8))
                                          : uint32_t(row[4 * x] | (row[4 * x + 1] << 8) |
                                                     (row[4 * x + 2] << 16) | (uint32_t(row[4 * x + 3]) << 24));
        const uint32_t r = red.Scale(value), g = green.Scale(value), bl = blue.Scale(value);
        // Without an alpha mask, a is 255 and the channels are unchanged. With a = 128, a red of
        // 255 is stored as 128.
        const uint32_t a = has_alpha ? alpha.Scale(value) : 255;
        // ARGB32 is premultiplied.
        argb = (a << 24) | ((r * a / 255) << 16) | ((g * a / 255) << 8) | (bl * a / 255);
      }
      out[x] = argb;
    }
  }
  cairo_surface_mark_dirty(surface.get());
  return surface;
}

}  // namespace

// The format is chosen from the signature alone. Any other format yields null.
CairoSurfacePtr DecodePicture(std::string_view bytes) {
  if (bytes.size() >= 8 && bytes.substr(0, 8) == "\x89PNG\r\n\x1a\n") return DecodePng(bytes);
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xFF\xD8\xFF") return DecodeJpeg(bytes);
  if (bytes.size() >= 2 && bytes.substr(0, 2) == "BM") return DecodeBmp(bytes);
  return nullptr;
}

}  // namespace report
