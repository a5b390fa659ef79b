#pragma once

// The report component: a template loaded from bytes, the datasets it prints
// from, its options and the prepared report, which Export writes into an
// exporter (any page sink) page by page.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "report/document/document.h"
#include "report/document/page_sink.h"
#include "report/export_filters.h"
#include "report/layout/layout.h"
#include "report/script/template_query_dataset.h"
#include "report/template/model.h"
#include "report/template/template_inherit.h"

namespace report {

// How Report::Print reaches the printer.
struct PrintSetup {
  // The process's current printer: the queue a report prints to when its
  // printer is "Por defecto", "Default" or empty. Empty: the scheduler's
  // default destination.
  std::string current_printer;
  // The settings of the PDF a graphic report is printed as (its metadata).
  PdfExportFilter pdf;
  // The printer's code page for dot-matrix reports, as iconv names it.
  std::string code_page = "WINDOWS-1252";
  // The longest wait for the scheduler at each step.
  std::chrono::milliseconds timeout{std::chrono::seconds(30)};
};

class Report {
 public:
  // An empty report: one A4 portrait page with 10 mm margins, no datasets.
  Report();

  // Replaces pages, variables, options and script with the template's and
  // empties the dataset list. A template that inherits from a parent is
  // read over the parent `parents` finds. Throws TemplateError, and
  // ScriptError for a script that does not compile; on failure the report
  // keeps what it held before. Names on standard error, one line each,
  // the pages, bands and objects that set properties the engine does not
  // honour (NotDrawnProperties).
  void LoadFromBytes(std::string_view bytes, const ParentTemplates& parents = {});
  // Where the script's ShowMessage texts go (the run log), and the export's
  // warnings ("aviso: ...": a picture that cannot be decoded, a chart cut
  // to its first points), which are written to standard error as well.
  void SetLogHook(std::function<void(const std::string&)> log) { layout_options_.log = std::move(log); }

  // The view called `name` (ignoring case), or null.
  View* FindObject(const std::string& name);
  // Sets a memo's text. Returns false when there is no such object or it
  // is not a text object.
  bool SetMemoText(const std::string& name, const std::string& text);

  DataSetList& DataSets() { return datasets_; }

  // Where the template's own query components get their rows (see
  // QuerySource): with a source, each query prints from the rows its
  // statement selects, ahead of a dataset of the same name in DataSets();
  // without one they are not datasets at all. Applies to the loaded
  // template and to those loaded later. The source must outlive every
  // preparation that uses it.
  void SetQuerySource(std::shared_ptr<QuerySource> source);

  // Measures text for the layout: the pango measurer the painter matches
  // unless replaced (tests use a fixed-width one).
  void SetTextMeasurer(std::shared_ptr<TextMeasurer> measurer) { measurer_ = std::move(measurer); }
  // Date, Time and Now as the layout sees them; empty: the system clock.
  void SetClock(std::optional<DateTime> now) { layout_options_.now = now; }
  // Separators, date formats and month names of the report's texts;
  // Spanish (Spain) until set. The program passes the user's.
  void SetRegionalFormats(const platform::RegionalFormats& regional) { layout_options_.regional = regional; }

  // Prepares the report anew with the template, options, variables, clock
  // and dataset list it holds now (later changes to the report do not
  // show). With `clear_last_report` false the new pages are appended to the
  // prepared ones. Nothing is laid out and no dataset is read yet: the
  // passes run when the pages are first counted (PreparedPages) or
  // exported, so a preparation that another one with `clear_last_report`
  // replaces before that reads nothing, and a report exported without being
  // counted reads its datasets once per pass it needs (once, or twice when
  // it prints totals it only knows at the end, such as TotalPages). The
  // template's errors surface there: ExpressionError, LayoutError,
  // ScriptError (a script that fails while it runs) and what the datasets
  // throw.
  void PrepareReport(bool clear_last_report = true);
  // The prepared report's pages; 0 before the first PrepareReport. Runs the
  // counting passes that have not run yet, and throws what they throw.
  // Exact after Export; before it, as PreparedLayout::PageCount says.
  int PreparedPages() const;
  // How many layout passes have read the datasets since the last
  // PrepareReport that cleared the report.
  int PassesRun() const;

  // Writes the prepared report into `sink` (Begin, every page, End), laying
  // each preparation out (its final pass) and handing its pages over one at a time,
  // so memory does not grow with the page count. Each preparation is laid
  // out with the template, options, variables, clock and dataset list it was
  // prepared with (changes to the report after PrepareReport do not show),
  // but its datasets are re-opened and read again: they must still be alive
  // and give the same rows. Nothing prepared: one blank page. Throws what the
  // sink throws (ExportError), what the datasets throw, and ExpressionError
  // for an expression that fails only with the final totals.
  void Export(PageSink& sink) const;
  // Writes the prepared report through an export filter: into the filter's
  // file, which is replaced only once complete. Throws as Export(PageSink&).
  void Export(const ExportFilter& filter) const;

  // Prints the prepared report as one CUPS job to the queue PrintSettings()
  // names (see PrintSetup for the default printer), with its number of
  // copies and the report's name as the job's title: a graphic report as a
  // PDF, a dot-matrix report as its printer bytes (reset, initialisation
  // string, text). Nothing is ever asked or shown. Returns the job id.
  // Throws platform::PrintError with the scheduler's message when there is
  // no scheduler, it does not answer, the queue does not exist or the job is
  // refused; and what Export throws.
  int Print(const PrintSetup& setup) const;
  // The queue Print sends the report to: its printer, or the setup's
  // current printer when the report's is "Por defecto", "Default" or empty.
  // Empty: the scheduler's default destination.
  std::string PrintQueue(const PrintSetup& setup) const;

  // The prepared report as a whole Document, for tests: lays it out again
  // into a collector, as Export does.
  Document PreparedDocument() const;

  ReportModel& Model() { return model_; }
  const ReportModel& Model() const { return model_; }
  ReportOptions& Options() { return model_.report_options; }
  PrintOptions& PrintSettings() { return model_.print_options; }
  bool& DotMatrixReport() { return model_.dot_matrix_report; }
  int& Tag() { return model_.tag; }
  bool& ShowProgress() { return model_.show_progress; }

 private:
  ReportModel model_;
  ExportContext Context() const;
  // Makes the loaded template's query datasets over the query source.
  void MakeQueryDataSets();

  // The pango measurer is made when a template is loaded, prepared or
  // exported: a run that draws nothing sets up no fonts.
  const std::shared_ptr<TextMeasurer>& Measurer() const;

  DataSetList datasets_;
  std::shared_ptr<QuerySource> query_source_;
  std::vector<std::unique_ptr<TemplateQueryDataSet>> queries_;  // the loaded template's
  // Queries of templates loaded before, kept while a preparation reads them.
  std::vector<std::unique_ptr<TemplateQueryDataSet>> earlier_queries_;
  mutable std::shared_ptr<TextMeasurer> measurer_;
  LayoutOptions layout_options_;
  std::vector<PreparedLayout> prepared_;  // in the order their pages print
};

}  // namespace report
