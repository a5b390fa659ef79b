/*
 * Puts the data module's report and its PDF, JPEG and dot-matrix export filters into fixed
 * starting settings. Each function only assigns fields or clears collections, so calling it again
 * restores the same state. The report loses its variables and datasets. The PDF and JPEG filters
 * run with no dialog, progress display or overwrite prompt.
 */
#include "datamodule/report_components.h"

namespace datamodule {

void SetUpReport(report::Report& report) {
  report::ReportModel& model = report.Model();
  model.version = "2024.2.8";
  model.dot_matrix_report = false;
  model.print_options.printer = "Por defecto";
  model.report_options.name = "Orbistal Pelumar móvil";
  model.script_language = "PascalScript";
  model.script = "begin\r\n\r\nend.";
  // Kept as the suite sets them; nothing here reads a desktop registry or
  // prints more than one page per sheet.
  model.attributes = {{"IniFile", "\\Software\\Orbistal Pelumar\\Informes"}, {"PrintOptions.PrintOnSheet", "0"}};
  // Leaves the report with no variables and no datasets, which is the state checked before any
  // template load.
  model.variables.clear();
  report.DataSets().Clear();
}

void SetUpPdfExport(report::PdfExportFilter& filter) {
  filter.ShowDialog = false;
  filter.ShowProgress = false;
  filter.OverwritePrompt = false;
  filter.OpenAfterExport = false;
  // Set on all three filters.
  filter.UseFileCache = true;
  filter.DataOnly = false;
  filter.EmbeddedFonts = true;
  filter.EmbedFontsIfProtected = false;
  filter.InteractiveFormsFontSubset = "A-Z,a-z,0-9,#43-#47 ";
  filter.PrintOptimized = false;
  filter.Outline = false;
  filter.Background = false;
  filter.HTMLTags = true;
  filter.Quality = 95;
  filter.Author = "Orbistal Pelumar";
  filter.Subject = "Orbistal Pelumar PDF export";
  filter.Creator = "Orbistal Pelumar";
  filter.ProtectionFlags = "ePrint,eModify,eCopy,eAnnot";
  filter.HideToolbar = filter.HideMenubar = filter.HideWindowUI = false;
  filter.FitWindow = filter.CenterWindow = filter.PrintScaling = false;
  filter.PdfA = false;
  filter.PDFStandard = "psNone";
  // Version 1.7, which the unloaded-report test reads back through pdfinfo.
  filter.PDFVersion = "pv17";
}

void SetUpJpegExport(report::JpegExportFilter& filter) {
  filter.ShowDialog = false;
  filter.ShowProgress = false;
  filter.OverwritePrompt = false;
  filter.UseFileCache = true;
  filter.DataOnly = false;
}

void SetUpDotMatrixExport(report::DotMatrixExportFilter& filter) {
  filter.ShowProgress = true;  // a desktop window: nothing is shown
  filter.OverwritePrompt = false;
  filter.UseFileCache = true;
  filter.DataOnly = false;
  filter.EscModel = 0;
  filter.GraphicFrames = false;
  filter.SaveToFile = false;
  filter.UseIniSettings = true;
}

}  // namespace datamodule
