#include <cairo-pdf.h>

#include <cstring>
#include <ctime>

#include "report/export/export_file.h"
#include "report/export/exporter.h"
#include "report/paint/painter.h"

namespace report {
namespace {

constexpr double kPointsPerPx = 72.0 / 96.0;

// ISO 8601 with the local offset, the form cairo expects for CREATE_DATE.
std::string CreationDate(std::chrono::system_clock::time_point when) {
  const std::time_t t = std::chrono::system_clock::to_time_t(when);
  std::tm local{};
  localtime_r(&t, &local);
  char text[64];
  const int offset = static_cast<int>(local.tm_gmtoff / 60);
  const int hours = (offset < 0 ? -offset : offset) / 60 % 24, minutes = (offset < 0 ? -offset : offset) % 60;
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                offset < 0 ? '-' : '+', hours, minutes);
  return text;
}

// Receives cairo's output. cairo writes PDF 1.5; the document is declared
// 1.7 in the header (its first 8 bytes), which a 1.7 reader accepts as it is
// and which moves no byte offset.
struct PdfStream {
  ExportFile* file;
  size_t written = 0;
  std::string error;  // why a write failed
};

cairo_status_t WritePdf(void* closure, const unsigned char* data, unsigned int length) {
  auto* stream = static_cast<PdfStream*>(closure);
  constexpr size_t kMinorVersionAt = 7;  // "%PDF-1.5"
  try {
    if (stream->written <= kMinorVersionAt && stream->written + length > kMinorVersionAt) {
      std::string chunk(reinterpret_cast<const char*>(data), length);
      chunk[kMinorVersionAt - stream->written] = '7';
      stream->file->Write(chunk.data(), chunk.size());
    } else {
      stream->file->Write(data, length);
    }
    stream->written += length;
    return CAIRO_STATUS_SUCCESS;
  } catch (const ExportError& e) {
    stream->error = e.what();
    return CAIRO_STATUS_WRITE_ERROR;
  }
}

class PdfExporter : public Exporter {
 public:
  explicit PdfExporter(PdfOptions options) : options_(std::move(options)) {}

  void Export(const Document& doc) override {
    ExportFile file(options_.file_name);
    PdfStream stream{&file, 0, {}};
    // An empty report still gives a valid file: one blank A4 page.
    const double first_width = doc.pages.empty() ? 793.7 : doc.pages.front().width;
    const double first_height = doc.pages.empty() ? 1122.5 : doc.pages.front().height;
    CairoSurfacePtr surface(cairo_pdf_surface_create_for_stream(
        &WritePdf, &stream, first_width * kPointsPerPx, first_height * kPointsPerPx));
    cairo_pdf_surface_restrict_to_version(surface.get(), CAIRO_PDF_VERSION_1_5);
    SetMetadata(surface.get(), doc);
    CairoPtr cr(cairo_create(surface.get()));
    Check(surface.get(), stream);

    const std::shared_ptr<PangoText> text = options_.text ? options_.text : std::make_shared<PangoText>();
    PagePainter painter(PaintOptions{options_.background, options_.custom_painters}, *text);
    for (const DocumentPage& page : doc.pages) {
      cairo_pdf_surface_set_size(surface.get(), page.width * kPointsPerPx, page.height * kPointsPerPx);
      cairo_save(cr.get());
      cairo_scale(cr.get(), kPointsPerPx, kPointsPerPx);
      painter.Paint(cr.get(), page);
      cairo_restore(cr.get());
      cairo_show_page(cr.get());
      Check(cr.get(), stream);
    }
    cr.reset();
    cairo_surface_finish(surface.get());
    Check(surface.get(), stream);
    surface.reset();
    file.Commit();
  }

 private:
  void SetMetadata(cairo_surface_t* surface, const Document& doc) {
    const std::string& title = options_.title.empty() ? doc.info.title : options_.title;
    const struct {
      cairo_pdf_metadata_t key;
      const std::string& value;
    } entries[] = {
        {CAIRO_PDF_METADATA_TITLE, title},
        {CAIRO_PDF_METADATA_AUTHOR, options_.author},
        {CAIRO_PDF_METADATA_SUBJECT, options_.subject},
        {CAIRO_PDF_METADATA_CREATOR, options_.creator},
    };
    for (const auto& entry : entries) {
      if (!entry.value.empty()) cairo_pdf_surface_set_metadata(surface, entry.key, entry.value.c_str());
    }
    // Without a date cairo writes the current time, and two exports differ.
    const std::string date = CreationDate(options_.clock());
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATE_DATE, date.c_str());
  }

  void Check(cairo_status_t status, const PdfStream& stream) {
    if (status == CAIRO_STATUS_SUCCESS) return;
    if (!stream.error.empty()) throw ExportError(stream.error);
    throw ExportError("No se puede exportar a PDF \"" + options_.file_name +
                      "\": " + cairo_status_to_string(status));
  }
  void Check(cairo_surface_t* surface, const PdfStream& stream) { Check(cairo_surface_status(surface), stream); }
  void Check(cairo_t* cr, const PdfStream& stream) { Check(cairo_status(cr), stream); }

  PdfOptions options_;
};

}  // namespace

std::unique_ptr<Exporter> MakePdfExporter(const PdfOptions& options) {
  return std::make_unique<PdfExporter>(options);
}

}  // namespace report
