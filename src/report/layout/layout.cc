#include "report/layout/layout.h"



#include "platform/text_case.h"
#include "report/expr/expr_value.h"
#include "report/layout/layout_engine.h"

namespace report {

namespace layout {

// The hierarchy comes from band kinds and design order: a data band belongs
// to the nearest data band of the level above it, a header to the data band
// below it, a footer to the nearest data band above it that has none, group
// headers to the data band below them and group footers close them from the
// innermost out.
PageTree BuildTree(const ReportModel& model, const Page& page) {
  (void)model;
  PageTree tree;
  tree.page = &page;
  std::vector<DataNode*> open;     // the chain of data bands above the current position
  std::vector<DataNode*> created;  // every data band so far, in design order
  const Band* pending_header = nullptr;
  std::vector<const Band*> pending_groups;
  auto first = [](const Band*& slot, const Band& band) {
    if (!slot) slot = &band;
  };
  for (const Band& band : page.bands) {
    if (band.vertical) continue;
    switch (band.kind) {
      case BandKind::kReportTitle: first(tree.title, band); break;
      case BandKind::kReportSummary: first(tree.summary, band); break;
      case BandKind::kPageHeader: first(tree.page_header, band); break;
      case BandKind::kPageFooter: first(tree.page_footer, band); break;
      case BandKind::kColumnHeader: first(tree.column_header, band); break;
      case BandKind::kColumnFooter: first(tree.column_footer, band); break;
      case BandKind::kOverlay: first(tree.overlay, band); break;
      case BandKind::kChild: tree.children.emplace(platform::FoldCase(band.name), &band); break;
      case BandKind::kHeader: pending_header = &band; break;
      case BandKind::kGroupHeader: pending_groups.push_back(&band); break;
      case BandKind::kFooter:
        for (auto it = created.rbegin(); it != created.rend(); ++it) {
          if (!(*it)->footer) {
            (*it)->footer = &band;
            break;
          }
        }
        break;
      case BandKind::kGroupFooter: {
        bool placed = false;
        for (auto it = created.rbegin(); it != created.rend() && !placed; ++it) {
          for (auto g = (*it)->groups.rbegin(); g != (*it)->groups.rend(); ++g) {
            if (!g->footer) {
              g->footer = &band;
              placed = true;
              break;
            }
          }
        }
        break;
      }
      default: {
        const int level = DataLevel(band.kind);
        auto node = std::make_unique<DataNode>();
        node->band = &band;
        node->header = pending_header;
        for (const Band* g : pending_groups) node->groups.push_back(GroupNode{g, nullptr});
        pending_header = nullptr;
        pending_groups.clear();
        while (!open.empty() && DataLevel(open.back()->band->kind) >= level) open.pop_back();
        DataNode* raw = node.get();
        if (!open.empty()) {
          node->parent = open.back();
          open.back()->details.push_back(std::move(node));
        } else {
          tree.roots.push_back(std::move(node));
        }
        open.push_back(raw);
        created.push_back(raw);
        break;
      }
    }
  }
  tree.page_views = std::make_unique<Band>();
  tree.page_views->kind = BandKind::kOverlay;
  tree.page_views->name = page.name;
  CollectVerticalBands(page, tree);
  return tree;
}

}  // namespace layout

namespace layout {

constexpr int kMaxPasses = 4;

// What a prepared layout keeps between its counting passes and the final
// one. The trees and the compiled expressions point into the model, and the
// previous pass's results into the compiled expressions: none of them moves.
// Puts back every property a script may have changed in `work`, a copy of
// `from`, without moving any band or view (the trees point at them).
void RestoreModel(ReportModel& work, const ReportModel& from) {
  for (size_t p = 0; p < work.pages.size() && p < from.pages.size(); ++p) {
    Page& page = work.pages[p];
    const Page& original = from.pages[p];
    page.visible = original.visible;
    for (size_t v = 0; v < page.views.size() && v < original.views.size(); ++v) page.views[v] = original.views[v];
    for (size_t b = 0; b < page.bands.size() && b < original.bands.size(); ++b) {
      Band& band = page.bands[b];
      std::vector<View> views = std::move(band.views);
      Band copy = original.bands[b];
      copy.views.clear();
      band = std::move(copy);
      band.views = std::move(views);
      for (size_t v = 0; v < band.views.size() && v < original.bands[b].views.size(); ++v) {
        band.views[v] = original.bands[b].views[v];
      }
    }
  }
}

struct Plan {
  std::shared_ptr<const ReportModel> model;
  // With a script: the model as the template wrote it; `model` is then a
  // copy the script changes, put back before each pass.
  std::shared_ptr<const ReportModel> original;
  std::shared_ptr<ReportModel> working;
  std::shared_ptr<const Script> script;
  DocumentSteps script_steps;  // every pass's script runs count here
  std::function<void(const std::string&)> log;
  DataSetList datasets;
  std::shared_ptr<TextMeasurer> measurer;
  DateTime now;
  platform::RegionalFormats regional;
  std::vector<PageTree> trees;
  Compiled compiled;
  DocumentInfo info;
  // The results the final pass reads: none when one pass is enough.
  std::optional<PassResults> previous;
  int pages = 0;
  bool counted = false;  // the counting passes have run
  bool may_try_final = false;  // the script never asks whether a pass is the final one
  int passes_run = 0;

  // One pass into `sink`, reading the results of `previous` when given.
  PassResults Pass(const PassResults* previous, PageSink& sink, bool final_pass) {
    ++passes_run;
    if (working) RestoreModel(*working, *original);
    Engine engine(*model, datasets, *measurer, compiled, trees, previous, now, regional, sink);
    std::optional<ScriptRun> run;
    if (working) {
      run.emplace(script, *working, engine, kMaxEventSteps, &script_steps);
      engine.SetScript(&*run, final_pass, &log);
    }
    engine.Run();
    return std::move(engine.results());
  }

  // Counting from a first pass's results: the passes that keep a growing
  // page footer's room run here until one keeps clear of the body (a few at
  // most: the room only grows).
  void FinishCounting(PassResults results) {
    counted = true;
    pages = results.total_pages;
    if (!results.needs_second_pass) return;
    previous = std::move(results);
    PageCounter counter;
    for (int pass = 2; pass < kMaxPasses && previous->footer_overflow; ++pass) {
      results = Pass(&*previous, counter, false);
      pages = results.total_pages;
      if (!results.footer_overflow) break;
      previous = std::move(results);
    }
  }

  void Count() {
    PageCounter counter;
    FinishCounting(Pass(nullptr, counter, false));
  }

  // Runs the first pass as if it were the final one, holding its pages and
  // the script's messages back. Hands them over and returns true when the
  // report needed nothing a later pass would know; otherwise the pass
  // counted and the pages and messages are dropped.
  bool TryFinal(PageSink& sink) {
    TrialSink trial;
    std::vector<std::string> messages;
    std::function<void(const std::string&)> real_log = std::move(log);
    log = [&messages](const std::string& message) { messages.push_back(message); };
    PassResults results;
    try {
      results = Pass(nullptr, trial, true);
    } catch (...) {
      log = std::move(real_log);
      throw;
    }
    log = std::move(real_log);
    const bool final = !results.needs_second_pass && !trial.overflowed;
    FinishCounting(std::move(results));
    if (!final) return false;
    if (log) {
      for (const std::string& message : messages) log(message);
    }
    for (DocumentPage& page : trial.pages) sink.Page(std::move(page));
    return true;
  }

  // Holds up to kTrialPages pages; past them it drops every page.
  struct TrialSink : PageSink {
    std::vector<DocumentPage> pages;
    bool overflowed = false;
    void Begin(const DocumentInfo&) override {}
    void Page(DocumentPage page) override {
      if (overflowed) return;
      if (static_cast<int>(pages.size()) >= PreparedLayout::kTrialPages) {
        overflowed = true;
        pages = {};
        return;
      }
      pages.push_back(std::move(page));
    }
    void End() override {}
  };
};

}  // namespace layout

PreparedLayout::PreparedLayout(std::shared_ptr<const ReportModel> model, const DataSetList& datasets,
                               std::shared_ptr<TextMeasurer> measurer, const LayoutOptions& options,
                               Counting counting)
    : plan_(std::make_unique<layout::Plan>()) {
  layout::Plan& plan = *plan_;
  plan.model = std::move(model);
  if (options.script) {
    plan.original = plan.model;
    plan.working = std::make_shared<ReportModel>(*plan.original);
    plan.model = plan.working;
    plan.script = options.script;
    plan.script_steps.budget = options.script_document_steps;
    plan.log = options.log;
  }
  plan.datasets = datasets;
  plan.measurer = std::move(measurer);
  plan.now = options.now ? *options.now : NowDateTime();
  plan.regional = options.regional;
  plan.trees.reserve(plan.model->pages.size());
  for (const Page& page : plan.model->pages) plan.trees.push_back(layout::BuildTree(*plan.model, page));
  plan.info.title = plan.model->report_options.name;
  plan.info.author = plan.model->report_options.author;
  plan.info.dot_matrix = plan.model->dot_matrix_report;
  plan.info.init_string = plan.model->report_options.init_string;
  plan.may_try_final = platform::AsciiUpper(plan.model->script).find("FINALPASS") == std::string::npos;
  if (counting == Counting::kNow) plan.Count();
}

PreparedLayout::PreparedLayout(PreparedLayout&&) noexcept = default;
PreparedLayout& PreparedLayout::operator=(PreparedLayout&&) noexcept = default;
PreparedLayout::~PreparedLayout() = default;

const DocumentInfo& PreparedLayout::Info() const { return plan_->info; }

int PreparedLayout::PageCount() const {
  if (!plan_->counted) plan_->Count();
  return plan_->pages;
}

int PreparedLayout::PassesRun() const { return plan_->passes_run; }

void PreparedLayout::Stream(PageSink& sink) const {
  layout::Plan& plan = *plan_;
  if (!plan.counted && plan.may_try_final && plan.TryFinal(sink)) return;
  if (!plan.counted) plan.Count();
  plan.pages = plan.Pass(plan.previous ? &*plan.previous : nullptr, sink, true).total_pages;
}

Document LayOut(const ReportModel& model, const DataSetList& datasets, TextMeasurer& measurer,
                const LayoutOptions& options) {
  // Neither is owned here: the caller's objects outlive the layout.
  PreparedLayout prepared(std::shared_ptr<const ReportModel>(std::shared_ptr<void>(), &model), datasets,
                          std::shared_ptr<TextMeasurer>(std::shared_ptr<void>(), &measurer), options);
  DocumentCollector collector;
  collector.Begin(prepared.Info());
  prepared.Stream(collector);
  collector.End();
  return collector.Take();
}

}  // namespace report
