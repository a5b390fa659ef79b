/*
 * Exports each laid-out page as its own JPEG or PNG file. A page is painted by the shared
 * PagePainter into a cairo RGB24 image scaled to the chosen dpi, then encoded by libjpeg or by
 * cairo's PNG writer, and written and closed under a temporary ExportFile name. Begin must come
 * first: it sets up the painter and clears the page count and the pending files. End commits the
 * files in page order and unlinks the ones already renamed if a later one fails. Pages after the
 * first get their number inserted before the extension.
 */
#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <unistd.h>

#include "report/export/export_file.h"
#include "report/export/exporter.h"
#include "report/paint/painter.h"

namespace report {
namespace {

// base must stay first: JpegErrorExit casts libjpeg's err pointer back to this struct to reach the
// jump buffer.
struct JpegErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
};

// Replaces libjpeg's default error exit. Control goes back to the setjmp in CompressPage, which
// then returns false.
void JpegErrorExit(j_common_ptr info) {
  std::longjmp(reinterpret_cast<JpegErrorManager*>(info->err)->jump, 1);
}

// Compresses an RGB24 surface into `out`, marked `dpi` dots per inch. Kept
// free of objects with destructors: libjpeg reports errors by longjmp.
bool CompressPage(cairo_surface_t* surface, int quality, int dpi, unsigned char** out, unsigned long* out_size) {
  jpeg_compress_struct info;
  JpegErrorManager error;
  info.err = jpeg_std_error(&error.base);
  error.base.error_exit = &JpegErrorExit;
  // A libjpeg error lands here with a nonzero value. Destroying the compressor frees its own
  // memory; bytes already placed in *out are left for the caller to free.
  if (setjmp(error.jump) != 0) {
    jpeg_destroy_compress(&info);
    return false;
  }
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, out, out_size);
  info.image_width = static_cast<JDIMENSION>(cairo_image_surface_get_width(surface));
  info.image_height = static_cast<JDIMENSION>(cairo_image_surface_get_height(surface));
  // cairo's RGB24 is a native-endian 0x00RRGGBB word.
  const uint16_t probe = 1;
  // Checks byte order at run time: a first byte of 1 means little-endian, where the word lies in
  // memory as B, G, R, X.
  const bool little_endian = *reinterpret_cast<const uint8_t*>(&probe) == 1;
  // Four input bytes a pixel in the matching extended colour space, which skips the unused X byte.
  info.input_components = 4;
  info.in_color_space = little_endian ? JCS_EXT_BGRX : JCS_EXT_XRGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  info.write_JFIF_header = TRUE;
  // The JFIF header records the export's resolution, e.g. 300 for a 300 dpi export.
  info.density_unit = 1;  // dots per inch
  info.X_density = static_cast<UINT16>(dpi);
  info.Y_density = static_cast<UINT16>(dpi);
  jpeg_start_compress(&info, TRUE);
  unsigned char* pixels = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  // Rows are fed one at a time, each starting at next_scanline times stride, because cairo's
  // stride can exceed width times 4.
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = pixels + static_cast<size_t>(info.next_scanline) * stride;
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return true;
}

// libjpeg allocates the compressed bytes with malloc.
void FreeJpegBytes(unsigned char* bytes) { std::free(bytes); }

// cairo's PNG stream callback. It gathers the whole PNG in a string, which is then written to the
// file in one Write.
cairo_status_t AppendPngBytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

enum class RasterFormat { kJpeg, kPng };

// One picture file a page: JPEG through libjpeg, PNG through cairo's own
// writer.
class RasterExporter : public Exporter {
 public:
  RasterExporter(JpegOptions options, RasterFormat format) : options_(std::move(options)), format_(format) {}

  // PangoText from the options is shared when given, otherwise a new one is made. Resetting pages_
  // and written_ lets a second Begin start a new document.
  void Begin(const DocumentInfo&) override {
    text_ = options_.text ? options_.text : std::make_shared<PangoText>();
    painter_ = std::make_unique<PagePainter>(PaintOptions{options_.background, options_.custom_painters}, *text_);
    pages_ = 0;
    written_.clear();
  }

  void End() override {
    if (pages_ == 0) {
      // An empty report still gives one blank A4 page.
      DocumentPage blank;
      blank.width = 793.7;
      blank.height = 1122.5;
      WritePage(blank);
    }
    // The painter and text set-up are released before the files are committed.
    painter_.reset();
    text_.reset();
    // All pages or none: a page that cannot be put in place takes back the
    // ones already renamed.
    std::vector<std::unique_ptr<ExportFile>> written = std::move(written_);
    written_.clear();
    for (size_t i = 0; i < written.size(); ++i) {
      try {
        written[i]->Commit();
      } catch (const ExportError&) {
        for (size_t j = 0; j < i; ++j) unlink(written[j]->path().c_str());
        throw;
      }
    }
  }

 protected:
  // Each page is its own file, written when the page arrives under a
  // temporary name; its pixels are freed before the next page. End puts the
  // pages in place; an export that fails or is abandoned before removes
  // them all.
  void WritePage(const DocumentPage& page) override {
    // Clamped on each page. A dpi of 2000 becomes 1200, a scale of 12.5.
    const int quality = std::clamp(options_.quality, 1, 100);
    const int dpi = std::clamp(options_.dpi, kMinRasterDpi, kMaxRasterDpi);
    const double scale = dpi / 96.0;
    const char* const kind = format_ == RasterFormat::kPng ? "PNG" : "JPEG";
    const std::string name = JpegPageFileName(options_.file_name, ++pages_);
    // Pixels are page units times dpi / 96, rounded, at least 1. An A4 width of 793.7 at 300 dpi
    // gives 2480.3, which rounds to 2480.
    const double pixels_wide = std::max(1.0, std::round(page.width * scale));
    const double pixels_high = std::max(1.0, std::round(page.height * scale));
    // The negated <= also rejects a NaN product. The limit is checked in double before the sizes
    // are turned into int.
    if (!(pixels_wide * pixels_high <= static_cast<double>(kMaxJpegPagePixels))) {
      throw ExportError(std::string("No se puede exportar a ") + kind + " \"" + name + "\": la página " +
                        std::to_string(pages_) + " mide " + std::to_string(std::llround(pixels_wide)) + " x " +
                        std::to_string(std::llround(pixels_high)) + " píxeles, más de 64 millones");
    }
    const int width = static_cast<int>(pixels_wide);
    const int height = static_cast<int>(pixels_high);
    CairoSurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height));
    CairoPtr cr(cairo_create(surface.get()));
    // Page units are 96 to the inch, so only other resolutions need a scale.
    if (dpi != 96) cairo_scale(cr.get(), scale, scale);
    painter_->Paint(cr.get(), page);
    // Drawing is finished and flushed before the pixels are read or the status is checked.
    cr.reset();
    cairo_surface_flush(surface.get());
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
      throw ExportError(std::string("No se puede exportar a ") + kind + " \"" + name +
                        "\": " + cairo_status_to_string(cairo_surface_status(surface.get())));
    }
    // The file is created only after painting succeeded, so a page that fails to paint leaves no
    // temporary file.
    auto file = std::make_unique<ExportFile>(name);
    if (format_ == RasterFormat::kPng) {
      std::string bytes;
      const cairo_status_t status = cairo_surface_write_to_png_stream(surface.get(), &AppendPngBytes, &bytes);
      if (status != CAIRO_STATUS_SUCCESS) {
        throw ExportError("No se puede exportar a PNG \"" + name + "\": " + cairo_status_to_string(status));
      }
      file->Write(bytes.data(), bytes.size());
    } else {
      unsigned char* bytes = nullptr;
      unsigned long size = 0;
      const bool compressed = CompressPage(surface.get(), quality, dpi, &bytes, &size);
      // owned takes the bytes before the check, so free releases them on both paths.
      std::unique_ptr<unsigned char, Deleter<&FreeJpegBytes>> owned(bytes);
      if (!compressed) throw ExportError("No se puede exportar a JPEG \"" + name + "\"");
      file->Write(bytes, size);
    }
    // The page stays under its temporary name until End commits it. An exporter destroyed before
    // End removes it through ExportFile's destructor.
    file->Close();
    written_.push_back(std::move(file));
  }

  JpegOptions options_;
  RasterFormat format_;
  std::shared_ptr<PangoText> text_;
  std::unique_ptr<PagePainter> painter_;
  int pages_ = 0;
  std::vector<std::unique_ptr<ExportFile>> written_;  // closed, not yet in place
};

}  // namespace

// Page 1 keeps the name. Later pages insert ".n" before the last dot only when that dot is in the
// last path part and is not its first character. For example, "comprobante.jpg" page 3 gives
// "comprobante.3.jpg", "dir.x/page" gives "dir.x/page.2", and ".jpg" gives ".jpg.2".
std::string JpegPageFileName(const std::string& file_name, int page) {
  if (page <= 1) return file_name;
  const size_t slash = file_name.find_last_of('/');
  const size_t dot = file_name.find_last_of('.');
  const std::string suffix = "." + std::to_string(page);
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot == slash + 1) {
    return file_name + suffix;
  }
  return file_name.substr(0, dot) + suffix + file_name.substr(dot);
}

std::unique_ptr<Exporter> MakeJpegExporter(const JpegOptions& options) {
  return std::make_unique<RasterExporter>(options, RasterFormat::kJpeg);
}

std::unique_ptr<Exporter> MakePngExporter(const JpegOptions& options) {
  return std::make_unique<RasterExporter>(options, RasterFormat::kPng);
}

}  // namespace report
