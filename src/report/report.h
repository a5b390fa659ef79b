#pragma once

// The report component: a template loaded from bytes, the datasets it prints
// from, its options and the prepared document. Exporters and printing take
// the prepared Document (see document.h).

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "report/document/document.h"
#include "report/layout/layout.h"
#include "report/template/model.h"

namespace report {

class Report {
 public:
  // An empty report: one A4 portrait page with 10 mm margins, no datasets.
  Report();

  // Replaces pages, variables, options and script with the template's and
  // empties the dataset list. Throws TemplateError; on failure the report
  // keeps what it held before.
  void LoadFromBytes(std::string_view bytes);

  // The view called `name` (ignoring case), or null.
  View* FindObject(const std::string& name);
  // Sets a memo's text. Returns false when there is no such object or it
  // is not a text object.
  bool SetMemoText(const std::string& name, const std::string& text);

  DataSetList& DataSets() { return datasets_; }

  // Measures text for the layout: the pango measurer the painter matches
  // unless replaced (tests use a fixed-width one).
  void SetTextMeasurer(std::shared_ptr<TextMeasurer> measurer) { measurer_ = std::move(measurer); }
  // Date, Time and Now as the layout sees them; empty: the system clock.
  void SetClock(std::optional<DateTime> now) { layout_options_.now = now; }
  // Separators, date formats and month names of the report's texts;
  // Spanish (Spain) until set. The program passes the user's.
  void SetRegionalFormats(const platform::RegionalFormats& regional) { layout_options_.regional = regional; }

  // Lays the report out anew, re-opening the datasets. With
  // `clear_last_report` false the new pages are appended to the prepared ones.
  // Throws ExpressionError, LayoutError and what the datasets throw; the
  // prepared document is then left as it was.
  void PrepareReport(bool clear_last_report = true);
  const Document& PreparedDocument() const { return document_; }

  ReportModel& Model() { return model_; }
  const ReportModel& Model() const { return model_; }
  ReportOptions& Options() { return model_.report_options; }
  PrintOptions& PrintSettings() { return model_.print_options; }
  bool& DotMatrixReport() { return model_.dot_matrix_report; }
  int& Tag() { return model_.tag; }
  bool& ShowProgress() { return model_.show_progress; }

 private:
  ReportModel model_;
  DataSetList datasets_;
  std::shared_ptr<TextMeasurer> measurer_;
  LayoutOptions layout_options_;
  Document document_;
};

}  // namespace report
