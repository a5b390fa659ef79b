/*
 * Turns each filter's settings into an exporter: MakeExporter copies the filter's public fields
 * into the matching options struct and passes it to that format's factory.
 */
#include "report/export_filters.h"

#include "report/export/dot_matrix_exporter.h"

namespace report {

std::unique_ptr<Exporter> PdfExportFilter::MakeExporter(const ExportContext& context) const {
  PdfOptions options;
  options.file_name = FileName;
  options.author = Author;
  options.subject = Subject;
  options.creator = Creator;
  options.background = Background;
  options.text = context.text;
  // An empty context clock leaves PdfOptions' own default clock in place.
  if (context.clock) options.clock = context.clock;
  return MakePdfExporter(options);
}

std::unique_ptr<Exporter> JpegExportFilter::MakeExporter(const ExportContext& context) const {
  JpegOptions options;
  options.file_name = FileName;
  options.quality = JPEGQuality;
  options.background = Background;
  options.text = context.text;
  return MakeJpegExporter(options);
}

// Dot-matrix output uses nothing from the report context.
std::unique_ptr<Exporter> DotMatrixExportFilter::MakeExporter(const ExportContext&) const {
  DotMatrixOptions options;
  options.code_page = CodePage;
  options.output = Output;
  // `Output` takes precedence; a file name is set only when there is no `Output` and SaveToFile is
  // on, otherwise neither is set.
  if (Output == nullptr && SaveToFile) options.file_name = FileName;
  return MakeDotMatrixExporter(options);
}

}  // namespace report
