#pragma once

// Exporters write laid-out pages to their destination. PDF and JPEG share
// one page painter; only the cairo surface differs.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "report/document/document.h"
#include "report/document/page_sink.h"
#include "report/paint/painter.h"

namespace report {

// An export that could not be completed: a file that cannot be written, a
// drawing failure. The message names the file.
class ExportError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Writes laid-out pages to their destination as a page sink: Begin starts
// the output, each page is written when it arrives and is then let go, End
// completes the output (a file appears under its name only then). An
// exporter writes one document; a second Begin starts a new one. Throws
// ExportError on failure.
class Exporter : public PageSink {
 public:
  // Writes a whole document: Begin, each page, End.
  void Export(const Document& doc) {
    Begin(doc.info);
    for (const DocumentPage& page : doc.pages) WritePage(page);
    End();
  }

  void Page(DocumentPage page) final { WritePage(page); }

 protected:
  virtual void WritePage(const DocumentPage& page) = 0;
};

struct PdfOptions {
  std::string file_name;
  // Document information. An empty title takes the document's own
  // (ReportOptions.Name).
  std::string title;
  std::string author;
  std::string subject;
  std::string creator;
  // The creation date written into the file. Two exports of the same
  // document at the same clock reading give byte-identical files.
  std::function<std::chrono::system_clock::time_point()> clock = [] { return std::chrono::system_clock::now(); };
  // Pages' background pictures are painted only when set.
  bool background = false;
  // The pango set-up the layout measured with; null: the exporter's own.
  std::shared_ptr<PangoText> text;
  std::map<std::string, CustomItemPaint> custom_painters;
};

// The most pixels a JPEG or PNG page may have (width x height; about 2 x 2 m
// of paper at 96 dpi): its picture is held whole in memory, 4 bytes a pixel,
// while it is painted. A larger page fails the export with ExportError
// ('... la página 1 mide 30236 x 30236 píxeles, más de 64 millones').
constexpr int64_t kMaxJpegPagePixels = 64'000'000;

// The resolutions a JPEG or PNG export accepts, in dots per inch; a value
// outside is taken as the nearest bound.
constexpr int kMinRasterDpi = 36;
constexpr int kMaxRasterDpi = 1200;

// The options of a JPEG export, and of a PNG export, which has no quality.
struct JpegOptions {
  // Page 1 goes to `file_name`; page n >= 2 to the same name with ".n"
  // before the extension ("comprobante.2.jpg").
  std::string file_name;
  int quality = 90;  // 1..100
  int dpi = 96;      // kMinRasterDpi..kMaxRasterDpi; page units are 96 to the inch
  bool background = false;
  std::shared_ptr<PangoText> text;  // as PdfOptions::text
  std::map<std::string, CustomItemPaint> custom_painters;
};

// All replace an existing file. Each file is written under a temporary
// name in the same folder, synced to disk and renamed into place once
// complete, so a failed export leaves the previous file untouched. A JPEG or PNG
// export puts its pages in place at End, all together: one that fails
// while writing leaves no page file of its own and the older ones as they
// were; when a page cannot be renamed into place at End, the pages renamed
// before it are removed again (their older files are then gone).
std::unique_ptr<Exporter> MakePdfExporter(const PdfOptions& options);
std::unique_ptr<Exporter> MakeJpegExporter(const JpegOptions& options);
// One PNG file a page, named and put in place as the JPEG export does.
std::unique_ptr<Exporter> MakePngExporter(const JpegOptions& options);

// The file a JPEG export writes page `page` (1-based) to.
std::string JpegPageFileName(const std::string& file_name, int page);

}  // namespace report
