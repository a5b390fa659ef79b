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

  void Begin(const DocumentInfo& info) override {
    output_.reset();
    auto output = std::make_unique<Output>(options_.file_name);
    output->title = options_.title.empty() ? info.title : options_.title;
    output->text = options_.text ? options_.text : std::make_shared<PangoText>();
    output->painter = std::make_unique<PagePainter>(
        PaintOptions{options_.background, options_.custom_painters}, *output->text);
    output_ = std::move(output);
  }

  void End() override {
    // An empty report still gives a valid file: one blank A4 page.
    if (!output_->surface) StartSurface(793.7, 1122.5);
    Output& out = *output_;
    out.cr.reset();
    cairo_surface_finish(out.surface.get());
    Check(out.surface.get(), out.stream);
    out.surface.reset();
    out.file.Commit();
    output_.reset();
  }

 protected:
  void WritePage(const DocumentPage& page) override {
    if (!output_->surface) StartSurface(page.width, page.height);
    Output& out = *output_;
    cairo_pdf_surface_set_size(out.surface.get(), page.width * kPointsPerPx, page.height * kPointsPerPx);
    cairo_save(out.cr.get());
    cairo_scale(out.cr.get(), kPointsPerPx, kPointsPerPx);
    out.painter->Paint(out.cr.get(), page);
    cairo_restore(out.cr.get());
    cairo_show_page(out.cr.get());
    Check(out.cr.get(), out.stream);
  }

 private:
  // One document being written. Destroyed without End (an abandoned
  // export), it removes its temporary file.
  struct Output {
    explicit Output(const std::string& file_name) : file(file_name), stream{&file, 0, {}} {}
    ExportFile file;
    PdfStream stream;  // cairo's write callback holds its address
    std::string title;
    std::shared_ptr<PangoText> text;
    std::unique_ptr<PagePainter> painter;
    CairoSurfacePtr surface;
    CairoPtr cr;
  };

  // The surface starts at the first page's size, which each page sets again.
  void StartSurface(double width, double height) {
    Output& out = *output_;
    out.surface.reset(cairo_pdf_surface_create_for_stream(&WritePdf, &out.stream, width * kPointsPerPx,
                                                          height * kPointsPerPx));
    cairo_pdf_surface_restrict_to_version(out.surface.get(), CAIRO_PDF_VERSION_1_5);
    SetMetadata(out.surface.get(), out.title);
    out.cr.reset(cairo_create(out.surface.get()));
    Check(out.surface.get(), out.stream);
  }

  void SetMetadata(cairo_surface_t* surface, const std::string& title) {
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
  std::unique_ptr<Output> output_;
};

}  // namespace

std::unique_ptr<Exporter> MakePdfExporter(const PdfOptions& options) {
  return std::make_unique<PdfExporter>(options);
}

}  // namespace report
