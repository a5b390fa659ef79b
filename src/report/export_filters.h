#pragma once

// The export filter components a report is exported through: each carries
// the settings the program configures once and the file name each run sets,
// and makes the exporter that writes the prepared report. Settings that stand
// for dialogs, progress windows, viewers or prompts are kept as set but
// change nothing: no export ever asks or shows anything.

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "report/export/exporter.h"

namespace report {

class PangoText;

// What an exporter takes from the report it writes.
struct ExportContext {
  std::shared_ptr<PangoText> text;  // the pango set-up the layout measured with
  // The moment written into the output as its creation date; empty: now.
  std::function<std::chrono::system_clock::time_point()> clock;
};

class ExportFilter {
 public:
  virtual ~ExportFilter() = default;
  virtual std::unique_ptr<Exporter> MakeExporter(const ExportContext& context) const = 0;

  bool ShowDialog = true;
  bool ShowProgress = true;
  bool OverwritePrompt = false;  // an existing file is always replaced
  bool OpenAfterExport = false;
  bool UseFileCache = true;
  bool DataOnly = false;  // only false: the whole page is exported
  std::string FileName;
};

class PdfExportFilter : public ExportFilter {
 public:
  std::unique_ptr<Exporter> MakeExporter(const ExportContext& context) const override;

  // Fonts are always embedded as subsets: a PDF without its fonts cannot be
  // made by this exporter, so false is not honoured.
  bool EmbeddedFonts = true;
  bool EmbedFontsIfProtected = false;
  std::string InteractiveFormsFontSubset = "A-Z,a-z,0-9,#43-#47 ";
  bool PrintOptimized = false;
  bool Outline = false;  // no bookmarks are written
  bool Background = false;
  bool HTMLTags = true;
  int Quality = 95;
  std::string Author;
  std::string Subject;
  std::string Creator;
  std::string ProtectionFlags = "ePrint,eModify,eCopy,eAnnot";  // no password: no protection applies
  bool HideToolbar = false, HideMenubar = false, HideWindowUI = false;
  bool FitWindow = false, CenterWindow = false, PrintScaling = false;
  bool PdfA = false;
  std::string PDFStandard = "psNone";
  std::string PDFVersion = "pv17";
};

class JpegExportFilter : public ExportFilter {
 public:
  std::unique_ptr<Exporter> MakeExporter(const ExportContext& context) const override;

  int JPEGQuality = 90;
  bool Background = false;
};

// Writes a dot-matrix report's printer bytes: into `Output` when set,
// else into FileName when SaveToFile, else nowhere (its bytes are printed).
class DotMatrixExportFilter : public ExportFilter {
 public:
  std::unique_ptr<Exporter> MakeExporter(const ExportContext& context) const override;

  int EscModel = 0;             // 0: ESC/P
  bool GraphicFrames = false;   // frames are not drawn as graphics
  bool SaveToFile = false;
  bool UseIniSettings = true;   // a desktop setting; no settings are read
  std::string CodePage = "WINDOWS-1252";  // the printer's code page, as iconv names it
  std::string* Output = nullptr;
};

// The report object kinds a program makes available to templates. The
// engine reads every kind it knows by itself; a component of this kind only
// says which of them the program relies on.
struct ObjectKindComponent {
  std::string class_name;  // the template class it stands for: "TfrxBarCodeView"
};

}  // namespace report
