// One layout pass: the engine's set-up, the pass over the report pages, and
// the release of finished pages to the sink. Pages, placement and keep rules
// are in layout_pages.cc; data bands and groups in layout_data.cc.

#include <algorithm>
#include <map>
#include <utility>

#include "platform/text_case.h"
#include "report/layout/layout_engine.h"
#include "report/script/template_query_dataset.h"

namespace report::layout {
namespace {

void NoteRoles(std::unordered_map<const Band*, BandInfo>& info, DataNode& node) {
  info[node.band] = BandInfo{Role::kData, &node, -1};
  if (node.header) info[node.header] = BandInfo{Role::kDataHeader, &node, -1};
  if (node.footer) info[node.footer] = BandInfo{Role::kDataFooter, &node, -1};
  for (size_t g = 0; g < node.groups.size(); ++g) {
    info[node.groups[g].header] = BandInfo{Role::kGroupHeader, &node, static_cast<int>(g)};
    if (node.groups[g].footer)
      info[node.groups[g].footer] = BandInfo{Role::kGroupFooter, &node, static_cast<int>(g)};
  }
  for (auto& detail : node.details) NoteRoles(info, *detail);
}

}  // namespace

Engine::Engine(const ReportModel& model, const DataSetList& datasets, TextMeasurer& measurer,
               Compiled& compiled, const std::vector<PageTree>& trees, const PassResults* previous,
               DateTime now, const platform::RegionalFormats& regional, PageSink& sink)
    : model_(model),
      datasets_(datasets),
      measurer_(measurer),
      compiled_(compiled),
      trees_(trees),
      previous_(previous),
      now_(now),
      regional_(regional),
      sink_(sink) {
  for (const report::Variable& v : model.variables) {
    if (!v.category) variables_.Set(v.name, v.value);
  }
  for (const PageTree& tree : trees) {
    auto note = [&](const Band* band, Role role) {
      if (band) info_[band] = BandInfo{role, nullptr, -1};
    };
    note(tree.title, Role::kTitle);
    note(tree.summary, Role::kSummary);
    note(tree.page_header, Role::kPageHeader);
    note(tree.page_footer, Role::kPageFooter);
    note(tree.column_header, Role::kColumnHeader);
    note(tree.column_footer, Role::kColumnFooter);
    note(tree.overlay, Role::kOverlay);
    note(tree.page_views.get(), Role::kPageFooter);
    for (const auto& root : tree.roots) NoteRoles(info_, *root);
    // Child bands act for the band that prints them.
    for (int round = 0; round < 8; ++round) {
      bool changed = false;
      for (const Band& band : tree.page->bands) {
        if (band.child.empty()) continue;
        auto parent = info_.find(&band);
        auto child = tree.children.find(platform::FoldCase(band.child));
        if (parent == info_.end() || child == tree.children.end()) continue;
        if (info_.count(child->second)) continue;
        info_[child->second] = parent->second;
        changed = true;
      }
      if (!changed) break;
    }
  }
  RegisterAggregates();
}

const BandInfo* Engine::InfoOf(const Band* band) const {
  auto it = info_.find(band);
  return it == info_.end() ? nullptr : &it->second;
}

void Engine::Run() {
  // A template's own queries start each pass as the template has them.
  for (size_t i = 0; i < datasets_.size(); ++i) {
    if (auto* query = dynamic_cast<TemplateQueryDataSet*>(datasets_.dataset(i))) query->StartPass(datasets_, *this);
  }
  for (size_t i = 0; i < datasets_.size(); ++i) datasets_.dataset(i)->Open();
  if (script_) script_->Start();
  StartScope(&kReportScope);
  for (const PageTree& tree : trees_) {
    if (tree.page->is_subreport_page || !tree.page->visible) continue;
    PrintReportPage(tree);
  }
  if (page_open_) FinishPage(true);
  if (script_) script_->Stop();
  EndScope(&kReportScope);
  if (PageCount() == 0) {
    // Nothing printed at all: one blank sheet of the first page's paper.
    Page blank = model_.pages.empty() ? Page{} : model_.pages.front();
    DocumentPage page;
    page.width = blank.WidthPx();
    page.height = blank.HeightPx();
    page.orientation = blank.orientation;
    page.paper_size = blank.paper_size;
    pages_.push_back(std::move(page));
    segment_of_page_.push_back(0);
  }
  ReleasePages();
  const size_t pages = PageCount();
  results_.total_pages = static_cast<int>(pages);
  results_.segment_total.assign(pages, 0);
  std::map<int, int> segment_sizes;
  for (size_t i = 0; i < segment_of_page_.size() && i < pages; ++i) ++segment_sizes[segment_of_page_[i]];
  for (size_t i = 0; i < segment_of_page_.size() && i < pages; ++i) {
    results_.segment_total[i] = segment_sizes[segment_of_page_[i]];
  }
}

// Hands every page that can no longer change to the sink: all but the open
// page, and but the pages of a report page that may still print nothing.
// Keep rules move only blocks that began on the open page, page totals
// count only its rows, and the objects placed on the page itself are drawn
// when it finishes, so nothing reaches back past these.
void Engine::ReleasePages() {
  size_t keep_from = PageCount() - (page_open_ ? 1 : 0);
  if (tree_may_vanish_ && rows_printed_ == tree_rows_before_) keep_from = std::min(keep_from, tree_first_page_);
  while (released_ < keep_from) {
    DocumentPage page = std::move(pages_.front());
    pages_.pop_front();
    ++released_;
    sink_.Page(std::move(page));
  }
}

void Engine::PrintReportPage(const PageTree& tree) {
  if (script_) script_->Fire(*tree.page, ScriptEvent::kBeforePrint);
  const bool continue_previous = page_open_ && tree.page->print_on_previous_page;
  if (page_open_ && !continue_previous) FinishPage(false);
  // Where the previous report page stopped on the page this one continues.
  const PageTree* previous_tree = tree_;
  const size_t previous_items = continue_previous ? CurrentPage().items.size() : 0;
  const double previous_y = y_, previous_room = footer_room_;
  tree_ = &tree;
  BeginVertical(tree);
  const size_t first_page = PageCount() - (continue_previous ? 1 : 0);
  const int rows_before = rows_printed_;
  bool has_data = false;
  for (const auto& root : tree.roots) {
    if (!root->band->dataset_name.empty() || root->band->row_count > 0) has_data = true;
  }
  tree_may_vanish_ = !tree.page->print_if_empty && has_data;
  tree_first_page_ = first_page;
  tree_rows_before_ = rows_before;
  if (tree.page->reset_page_numbers) segment_start_ = static_cast<int>(PageCount());
  first_page_of_tree_ = true;
  if (continue_previous) {
    first_page_of_tree_ = false;
    footer_room_ = FooterRoom();
    if (tree.title) PlaceBandAndChildren(*tree.title);
  } else {
    StartPage();
  }
  if (script_ && script_->Handles(*tree.page, ScriptEvent::kManualBuild)) {
    // The script builds this page's body itself with Engine.ShowBand.
    script_->Fire(*tree.page, ScriptEvent::kManualBuild);
  } else {
    PrintBody(tree);
  }
  FlushColumns();
  if (tree.summary) PlaceBandAndChildren(*tree.summary);
  if (tree_may_vanish_ && rows_printed_ == rows_before && PageCount() > first_page) {
    // Nothing came from the data: this page of the template prints nothing.
    if (!continue_previous) {
      pages_.resize(first_page - released_);
      segment_of_page_.resize(first_page);
      page_open_ = false;
    } else if (PageCount() == first_page + 1) {
      // The page it continued stays open as the previous report page left it.
      std::vector<Item>& items = CurrentPage().items;
      items.erase(items.begin() + static_cast<std::ptrdiff_t>(previous_items), items.end());
      tree_ = previous_tree;
      y_ = previous_y;
      footer_room_ = previous_room;
    } else {
      // It went on to further pages (its titles did): those go, the page it
      // continued stays as finished.
      pages_.resize(first_page + 1 - released_);
      segment_of_page_.resize(first_page + 1);
      page_open_ = false;
    }
  }
  tree_may_vanish_ = false;
  ReleasePages();
}

}  // namespace report::layout
