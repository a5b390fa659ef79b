#pragma once

// The data module's report components as the program configures them once:
// the report every template is loaded into, in its state before any load;
// the PDF, JPEG and dot-matrix export filters; the report object kinds
// templates may use; and the designer's defaults, which no run opens.

#include <string>

#include "report/export_filters.h"
#include "report/report.h"

namespace datamodule {

// The settings of the report designer component. No run opens a designer;
// they are kept as the suite configures them.
struct DesignerComponent {
  std::string DefaultScriptLanguage = "PascalScript";
  std::string DefaultFontName = "Arial";
  int DefaultFontSize = 10;
  int DefaultPaperSize = 9;  // A4, portrait
  double DefaultLeftMargin = 10, DefaultRightMargin = 10, DefaultTopMargin = 10, DefaultBottomMargin = 10;
  std::string TemplateExt = "fr3";
  bool Restrictions = false;
};

// The report as it stands before any template is loaded (loading replaces
// its pages, datasets, variables and options).
void SetUpReport(report::Report& report);
void SetUpPdfExport(report::PdfExportFilter& filter);
void SetUpJpegExport(report::JpegExportFilter& filter);
void SetUpDotMatrixExport(report::DotMatrixExportFilter& filter);

}  // namespace datamodule
