// What the template's script asks of the pass (Engine.ShowBand, CurY,
// Set...), and the events the pass fires on its bands.

#include <algorithm>

#include "report/layout/layout_engine.h"

namespace report::layout {

void Engine::BeforeBand(const Band& band) {
  if (Scripted()) script_->Fire(band, ScriptEvent::kBeforePrint);
}

void Engine::AfterBand(const Band& band) {
  if (Scripted()) script_->Fire(band, ScriptEvent::kAfterPrint);
}

const TextTemplate& Engine::TemplateOf(const View& view) {
  Compiled::Text& entry = compiled_.texts[&view];
  if (!entry.compiled || entry.source != view.text) {
    // A script changed the text. The aggregates of the old one stay alive:
    // the accumulators know them by address.
    if (entry.compiled && !entry.compiled->Aggregates().empty()) compiled_.retired.push_back(entry.compiled);
    entry.compiled = TextTemplate::Compile(view.text, view.expression_open, view.expression_close);
    entry.source = view.text;
  }
  return *entry.compiled;
}

bool Engine::CallFunction(const std::string& name, const std::vector<Value>& arguments, Value& out) {
  return script_ && script_->CallFunction(name, arguments, out);
}

void Engine::SetVariable(const std::string& name, const std::string& expression) {
  variables_.Set(name, expression);
}

void Engine::ShowBand(const Band& band) {
  if (!tree_) return;
  PlaceBandAndChildren(band);
}

void Engine::NewPage() {
  if (!tree_ || !subflows_.empty()) return;
  if (page_open_) FinishPage(false);
  StartPage();
}

void Engine::NewColumn() {
  if (!tree_ || !subflows_.empty()) return;
  if (!page_open_) StartPage();
  NextColumnOrPage();
}

double Engine::CurY() {
  if (!tree_) return 0;
  return y_ - tree_->page->top_margin * kPixelsPerMm;
}

void Engine::SetCurY(double y) {
  if (!tree_ || !page_open_ || !subflows_.empty()) return;
  // Within the body: a script cannot move the layout over the headers or
  // past the paper's end.
  const double top = tree_->page->top_margin * kPixelsPerMm;
  y_ = std::clamp(top + y, body_top_, std::max(body_top_, BodyBottom()));
}

double Engine::FreeSpace() {
  if (!tree_) return 0;
  if (!page_open_) return PageHeight();
  return std::max(0.0, BodyBottom() - y_);
}

double Engine::PageHeight() {
  if (!tree_) return 0;
  const Page& page = *tree_->page;
  return page.HeightPx() - (page.top_margin + page.bottom_margin) * kPixelsPerMm;
}

double Engine::PageWidth() {
  if (!tree_) return 0;
  const Page& page = *tree_->page;
  return page.WidthPx() - (page.left_margin + page.right_margin) * kPixelsPerMm;
}

int Engine::PageNo() { return std::max(1, static_cast<int>(PageCount())); }

int Engine::TotalPages() {
  if (!previous_) {
    results_.needs_second_pass = true;
    return 0;
  }
  return previous_->total_pages;
}

void Engine::Log(const std::string& message) {
  if (log_ && *log_) (*log_)(message);
}

}  // namespace report::layout
