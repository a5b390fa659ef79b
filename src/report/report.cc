#include "report/report.h"

#include "report/paint/pango_text_measurer.h"
#include "report/template/template_reader.h"

namespace report {

Report::Report() : measurer_(std::make_shared<PangoTextMeasurer>()) {
  model_.pages.emplace_back();  // A4 portrait, 10 mm margins
  model_.pages.back().name = "Page1";
}

void Report::LoadFromBytes(std::string_view bytes) {
  ReportModel loaded = ReadTemplate(bytes);
  model_ = std::move(loaded);
  // The template's own dataset list names components of the designer's
  // program; the caller registers ours after loading.
  datasets_.Clear();
}

View* Report::FindObject(const std::string& name) { return model_.FindView(name); }

bool Report::SetMemoText(const std::string& name, const std::string& text) {
  View* view = model_.FindView(name);
  if (!view || (view->kind != ViewKind::kMemo && view->kind != ViewKind::kSysMemo)) return false;
  view->text = text;
  return true;
}

void Report::PrepareReport(bool clear_last_report) {
  // The layout keeps its own copy of the model: the caller may change or
  // reload the template before exporting.
  PreparedLayout prepared(std::make_shared<const ReportModel>(model_), datasets_, measurer_, layout_options_);
  if (clear_last_report) prepared_.clear();
  prepared_.push_back(std::move(prepared));
}

int Report::PreparedPages() const {
  int pages = 0;
  for (const PreparedLayout& prepared : prepared_) pages += prepared.PageCount();
  return pages;
}

void Report::Export(PageSink& sink) const {
  sink.Begin(prepared_.empty() ? DocumentInfo{} : prepared_.front().Info());
  for (const PreparedLayout& prepared : prepared_) prepared.Stream(sink);
  sink.End();
}

Document Report::PreparedDocument() const {
  DocumentCollector collector;
  Export(collector);
  return collector.Take();
}

}  // namespace report
