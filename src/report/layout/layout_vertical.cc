// Vertical bands: a vertical data band prints one column per record, from
// left to right, its Width apart; a vertical header column before them and
// a vertical footer column after them. They print inside the horizontal
// bands: an object of a horizontal band that stands in the data band's
// column is printed once per record, with that record current; one in the
// header column once, in the footer column once after the last record.
// Records that do not fit across the page go on to further pages, on which
// the page's title and data bands print again for them.

#include <algorithm>
#include <cmath>

#include "report/layout/layout_engine.h"

namespace report::layout {
namespace {

bool Inside(double x, const Band* band) { return band && x >= band->left && x < band->left + band->width; }

// A table of a horizontal band whose columns stand partly in the data
// column is cut into the tables of its columns before, inside and after
// it, so that its columns inside repeat per record as any object there.
// The parts are added to `parts`; false when the table is not cut.
bool SplitTable(const Band& band, const View& table, const Band& data, std::vector<View>& parts) {
  std::vector<const View*> columns, rows;
  for (const View& child : table.children) {
    if (child.class_name == "TfrxTableColumn") columns.push_back(&child);
    else if (child.class_name == "TfrxTableRow") rows.push_back(&child);
  }
  if (columns.size() < 2) return false;
  std::vector<int> part(columns.size());
  std::vector<double> x(columns.size() + 1, band.left + table.left);
  for (size_t c = 0; c < columns.size(); ++c) {
    x[c + 1] = x[c] + std::max(0.0, columns[c]->width);
    const double middle = (x[c] + x[c + 1]) / 2;
    part[c] = middle < data.left ? 0 : middle < data.left + data.width ? 1 : 2;
  }
  if (part.front() == part.back()) return false;
  for (int p = 0; p < 3; ++p) {
    size_t first = columns.size(), last = 0;
    for (size_t c = 0; c < columns.size(); ++c) {
      if (part[c] != p) continue;
      first = std::min(first, c);
      last = c;
    }
    if (first == columns.size()) continue;
    View piece = table;
    piece.name = table.name;
    piece.left = x[first] - band.left;
    piece.width = x[last + 1] - x[first];
    piece.children.clear();
    for (size_t c = first; c <= last; ++c) piece.children.push_back(*columns[c]);
    for (const View* row : rows) {
      View cut = *row;
      cut.children.clear();
      for (size_t c = first; c <= last && c < row->children.size(); ++c) cut.children.push_back(row->children[c]);
      piece.children.push_back(std::move(cut));
    }
    parts.push_back(std::move(piece));
  }
  return true;
}

}  // namespace

// The vertical bands sit beside the page's horizontal bands in the design;
// their own objects belong to the horizontal band at their height and are
// copied into it, in its coordinates.
void CollectVerticalBands(const Page& page, PageTree& tree) {
  VerticalBands& v = tree.vertical;
  for (const Band& band : page.bands) {
    if (!band.vertical) continue;
    if (DataLevel(band.kind) > 0 && !v.data) v.data = &band;
    if (band.kind == BandKind::kHeader && !v.header) v.header = &band;
    if (band.kind == BandKind::kFooter && !v.footer) v.footer = &band;
  }
  if (!v.data) return;
  for (const Band* vertical : {v.header, v.data, v.footer}) {
    if (!vertical) continue;
    for (const View& view : vertical->views) {
      const double top = vertical->top + view.top;
      for (const Band& band : page.bands) {
        if (band.vertical || top < band.top || top >= band.top + band.height) continue;
        View copy = view;
        copy.left = vertical->left + view.left - band.left;
        copy.top = top - band.top;
        v.joined[&band].push_back(std::move(copy));
        break;
      }
    }
  }
  for (const Band& band : page.bands) {
    if (band.vertical) continue;
    for (const View& view : band.views) {
      if (view.kind == ViewKind::kTable && SplitTable(band, view, *v.data, v.joined[&band])) v.split.insert(&view);
    }
  }
}

// Calls `next` for each record of the vertical data band that its filter
// lets through, with the record current.
template <typename Next>
void Engine::EachVerticalRecord(const Band& data, Next next) {
  DataSet* ds = data.dataset_name.empty() ? nullptr : datasets_.Find(data.dataset_name);
  if (ds) {
    for (ds->First(); !ds->Eof(); ds->Next()) {
      if (!data.filter.empty() && !Condition(data.filter, data.name)) continue;
      if (!next()) return;
    }
    return;
  }
  for (int row = 0; row < data.row_count; ++row) {
    if (!next()) return;
  }
}

// How many records fit across a page, and the ones the first page shows:
// known before the page's title prints, which may show them too.
void Engine::BeginVertical(const PageTree& tree) {
  const VerticalBands& v = tree.vertical;
  vertical_records_ = 0;
  if (v.data) {
    EachVerticalRecord(*v.data, [&] {
      ++vertical_records_;
      return true;
    });
  }
  const Page& page = *tree.page;
  const double room = (page.paper_width - page.left_margin - page.right_margin) * kPixelsPerMm;
  vertical_per_page_ = vertical_records_;
  if (v.data && v.data->width > 0) {
    vertical_per_page_ = static_cast<size_t>(std::max(1.0, std::floor((room - v.data->left + 0.5) / v.data->width)));
  }
  vertical_first_ = 0;
  vertical_count_ = std::min(vertical_per_page_, vertical_records_);
  vertical_last_ = vertical_per_page_ >= vertical_records_;
}

void Engine::PrintBody(const PageTree& tree) {
  for (const auto& root : tree.roots) PrintDataNode(*root);
  while (tree.vertical.data && !vertical_last_) {
    // The next records start a page of their own, titled as the first.
    vertical_first_ += vertical_per_page_;
    vertical_count_ = std::min(vertical_per_page_, vertical_records_ - vertical_first_);
    vertical_last_ = vertical_first_ + vertical_per_page_ >= vertical_records_;
    FlushColumns();
    if (page_open_) FinishPage(false);
    first_page_of_tree_ = true;
    StartPage();
    for (const auto& root : tree.roots) PrintDataNode(*root);
  }
}

bool Engine::BuildVerticalCells(const Band& band, const std::function<void(const View&, double)>& add) {
  if (!tree_ || !tree_->vertical.data || band.vertical || &band == tree_->page_views.get()) return false;
  const VerticalBands& v = tree_->vertical;
  const Band& data = *v.data;
  std::vector<const View*> views;
  for (const View& view : band.views) {
    if (!v.split.count(&view)) views.push_back(&view);
  }
  if (auto joined = v.joined.find(&band); joined != v.joined.end()) {
    for (const View& view : joined->second) views.push_back(&view);
  }
  // What stands right of the data column moves with the last record.
  const double shift = (static_cast<double>(vertical_count_) - 1) * data.width;
  std::vector<const View*> per_record;
  // The objects outside the data column see the first record.
  EachVerticalRecord(data, [] { return false; });
  for (const View* view : views) {
    const double middle = band.left + view->left + view->width / 2;
    if (Inside(middle, &data)) {
      per_record.push_back(view);
    } else if (middle >= data.left + data.width) {
      if (Inside(middle, v.footer) && !vertical_last_) continue;
      add(*view, shift);
    } else {
      add(*view, 0);
    }
  }
  if (per_record.empty() || vertical_count_ == 0) return true;
  size_t index = 0, placed = 0;
  EachVerticalRecord(data, [&] {
    if (index++ < vertical_first_) return true;
    for (const View* view : per_record) add(*view, static_cast<double>(placed) * data.width);
    return ++placed < vertical_count_;
  });
  return true;
}

}  // namespace report::layout
