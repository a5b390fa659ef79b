#include "report/layout/layout.h"

#include <strings.h>

#include <cctype>

#include "report/expr/expr_value.h"
#include "report/layout/layout_engine.h"

namespace report {

namespace layout {

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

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
    switch (band.kind) {
      case BandKind::kReportTitle: first(tree.title, band); break;
      case BandKind::kReportSummary: first(tree.summary, band); break;
      case BandKind::kPageHeader: first(tree.page_header, band); break;
      case BandKind::kPageFooter: first(tree.page_footer, band); break;
      case BandKind::kColumnHeader: first(tree.column_header, band); break;
      case BandKind::kColumnFooter: first(tree.column_footer, band); break;
      case BandKind::kOverlay: first(tree.overlay, band); break;
      case BandKind::kChild: tree.children.emplace(Upper(band.name), &band); break;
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
  tree.page_views->views = page.views;
  return tree;
}

}  // namespace layout

Document LayOut(const ReportModel& model, const DataSetList& datasets, TextMeasurer& measurer,
                const LayoutOptions& options) {
  std::vector<layout::PageTree> trees;
  trees.reserve(model.pages.size());
  for (const Page& page : model.pages) trees.push_back(layout::BuildTree(model, page));
  layout::Compiled compiled;
  const DateTime now = options.now ? *options.now : NowDateTime();
  layout::Engine first(model, datasets, measurer, compiled, trees, nullptr, now, options.regional);
  Document document = first.Run();
  if (first.results().needs_second_pass) {
    layout::Engine second(model, datasets, measurer, compiled, trees, &first.results(), now, options.regional);
    document = second.Run();
  }
  return document;
}

}  // namespace report
