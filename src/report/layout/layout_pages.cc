// Pages and placement: starting and finishing pages, the footers' room,
// columns, page breaks, splitting tall bands and the keep rules.

#include <algorithm>
#include <optional>
#include <utility>

#include "platform/text_case.h"
#include "report/layout/layout_engine.h"

namespace report::layout {
namespace {

constexpr double kEpsilon = 0.01;  // px: rounding in designer geometry

}  // namespace

void ShiftItem(Item& item, double dx, double dy) {
  item.box.x += dx;
  item.box.y += dy;
  if (auto* line = std::get_if<LineItem>(&item.content)) {
    line->x1 += dx;
    line->x2 += dx;
    line->y1 += dy;
    line->y2 += dy;
  }
}

double Engine::BodyBottom() const {
  const Page& page = *tree_->page;
  if (page.endless_height) return 1e12;  // one page as long as its content
  return page.HeightPx() - page.bottom_margin * kPixelsPerMm - footer_room_;
}

// The room the page and column footers take at the bottom of the current
// page: their design heights, or more where their texts stretch them as
// they read when the page starts. A footer that grows only by what the page
// prints (its page totals) is known at its end: then the next pass keeps the
// room that page's footers took in this one.
double Engine::FooterRoom() {
  double room = 0;
  for (const Band* band : {tree_->page_footer, tree_->column_footer}) {
    if (!band) continue;
    double height = band->height;
    const bool prints = band->visible && (band != tree_->page_footer || !page_is_first_ ||
                                          band->print_on_first_page);
    if (prints && subflows_.empty()) height = std::max(height, TrialHeight(*band));
    room += height;
  }
  const size_t page_index = PageCount() - 1;
  if (previous_ && page_index < previous_->footer_room.size()) {
    room = std::max(room, previous_->footer_room[page_index]);
  }
  return room;
}

// Builds `band` only for its height: the texts it evaluates leave no trace
// (repeated values, object texts, the need of a second pass), and a text
// that cannot be evaluated yet (a division by an empty page total) counts at
// the design height.
double Engine::TrialHeight(const Band& band) {
  const auto saved_previous_text = previous_text_;
  const auto saved_last_texts = last_texts_;
  const bool saved_second_pass = results_.needs_second_pass;
  const int64_t saved_bands_built = bands_built_;
  double height = band.height;
  trial_ = true;
  try {
    height = BuildWithChildren(band).height;
  } catch (const ExpressionError&) {
  }
  trial_ = false;
  previous_text_ = saved_previous_text;
  last_texts_ = saved_last_texts;
  results_.needs_second_pass = saved_second_pass;
  bands_built_ = saved_bands_built;
  return height;
}

double Engine::ColumnX() const {
  const Page& page = *tree_->page;
  double x = page.left_margin * kPixelsPerMm;
  if (page.columns > 1 && column_ > 0) {
    if (static_cast<size_t>(column_) < page.column_positions.size()) {
      x += page.column_positions[column_] * kPixelsPerMm;
    } else {
      double width = page.column_width * kPixelsPerMm;
      if (width <= 0) {
        width = (page.paper_width - page.left_margin - page.right_margin) * kPixelsPerMm / page.columns;
      }
      x += column_ * width;
    }
  }
  return x;
}

bool Engine::AtBodyTop() const { return y_ <= body_top_ + kEpsilon; }

void Engine::StartPage() {
  if (PageCount() >= static_cast<size_t>(kMaxPages)) {
    throw LayoutError("El informe supera las " + std::to_string(kMaxPages) + " páginas");
  }
  const Page& page = *tree_->page;
  DocumentPage sheet;
  sheet.width = page.WidthPx();
  sheet.height = page.HeightPx();
  sheet.orientation = page.orientation;
  sheet.paper_size = page.paper_size;
  sheet.dot_matrix = page.dot_matrix;
  sheet.background = page.background;
  const double left = page.left_margin * kPixelsPerMm;
  const double top = page.top_margin * kPixelsPerMm;
  const Box printable{left, top, sheet.width - left - page.right_margin * kPixelsPerMm,
                      sheet.height - top - page.bottom_margin * kPixelsPerMm};
  if (page.frame.typ != 0 || !page.fill.back.none || page.fill.kind != FillKind::kBrush) {
    sheet.items.push_back(Item{page.name, printable, page.frame, page.fill, RectItem{}});
  }
  pages_.push_back(std::move(sheet));
  segment_of_page_.push_back(segment_start_);
  ++page_serial_;
  page_open_ = true;
  column_ = 0;
  StartScope(&kPageScope);
  y_ = top;
  body_top_ = y_;
  if (tree_->overlay) BeforeBand(*tree_->overlay);
  if (tree_->overlay && tree_->overlay->visible) Put(BuildBand(*tree_->overlay), y_);
  const bool first = first_page_of_tree_;
  first_page_of_tree_ = false;
  page_is_first_ = first;
  footer_room_ = FooterRoom();
  const Band* title = first ? tree_->title : nullptr;
  const Band* header = tree_->page_header;
  if (header && first && !header->print_on_first_page) header = nullptr;
  if (title && page.title_before_header) PlaceFixed(*title);
  if (header) PlaceFixed(*header);
  if (title && !page.title_before_header) PlaceFixed(*title);
  if (tree_->column_header) PlaceFixed(*tree_->column_header);
  column_top_ = y_;
  body_top_ = y_;
  for (const Band* band : reprint_) PlaceFixed(*band);
  body_top_ = y_;
}

void Engine::FinishPage(bool last) {
  const Page& page = *tree_->page;
  std::optional<PlacedBand> column_footer, page_footer;
  {
    EndingRows shown(*this);
    if (tree_->column_footer) BeforeBand(*tree_->column_footer);
    if (tree_->page_footer) BeforeBand(*tree_->page_footer);
    if (tree_->column_footer && tree_->column_footer->visible) {
      column_footer = BuildWithChildren(*tree_->column_footer);
    }
    if (tree_->page_footer && tree_->page_footer->visible &&
        (!last || tree_->page_footer->print_on_last_page) &&
        (!page_is_first_ || tree_->page_footer->print_on_first_page)) {
      page_footer = BuildWithChildren(*tree_->page_footer);
    }
  }
  const double page_footer_height =
      page_footer ? page_footer->height : (tree_->page_footer ? tree_->page_footer->height : 0);
  const double footers = page_footer_height + (column_footer ? column_footer->height
                                               : tree_->column_footer ? tree_->column_footer->height
                                                                      : 0);
  if (page.endless_height) {
    // The sheet ends under its content and footers.
    DocumentPage& sheet = CurrentPage();
    sheet.height = std::max(sheet.height, y_ + footers + page.bottom_margin * kPixelsPerMm);
  }
  const double bottom = CurrentPage().height - page.bottom_margin * kPixelsPerMm;
  const double left = page.left_margin * kPixelsPerMm;
  const size_t page_index = PageCount() - 1;
  if (results_.footer_room.size() <= page_index) results_.footer_room.resize(page_index + 1, 0);
  results_.footer_room[page_index] = footers;
  if (previous_ && page_index < previous_->footer_room.size()) {
    results_.footer_room[page_index] = std::max(footers, previous_->footer_room[page_index]);
  }
  if (footers > footer_room_ + kEpsilon && y_ > bottom - footers + kEpsilon) {
    // The footers grew into the body: the next pass keeps their room free.
    results_.needs_second_pass = true;
    // Footers taller than the room under the headers overlap whatever the
    // pages hold: no further pass helps them.
    if (footers < bottom - column_top_) results_.footer_overflow = true;
  }
  if (column_footer) {
    // Under every column the page's body reached.
    const double top = bottom - page_footer_height - column_footer->height;
    const int saved_column = column_;
    for (int column = 0; column < saved_column; ++column) {
      column_ = column;
      Put(*column_footer, top);
    }
    column_ = saved_column;
    Put(std::move(*column_footer), top);
  }
  if (page_footer) {
    const int saved_column = column_;
    column_ = 0;
    const double top = bottom - page_footer->height;
    Put(std::move(*page_footer), top);
    column_ = saved_column;
  }
  if (!tree_->page->views.empty()) {
    PlacedBand band = BuildBand(*tree_->page_views);
    for (Item& item : band.items) ShiftItem(item, left, page.top_margin * kPixelsPerMm);
    for (Item& item : band.items) CurrentPage().items.push_back(std::move(item));
  }
  EndScope(&kPageScope);
  page_open_ = false;
  ReleasePages();
}

// Places `band` at `y` in the current column, without any page break.
Engine::EndingRows::EndingRows(Engine& engine) : engine_(engine) {
  for (const auto& [ds, rows] : engine_.ending_rows_) {
    auto shown = engine_.snapshots_.find(ds);
    saved_.emplace_back(ds, shown == engine_.snapshots_.end() ? nullptr : shown->second);
    engine_.snapshots_[ds] = rows;
  }
}

Engine::EndingRows::~EndingRows() {
  for (const auto& [ds, rows] : saved_) {
    if (rows) engine_.snapshots_[ds] = rows;
    else engine_.snapshots_.erase(ds);
  }
}

void Engine::Put(PlacedBand band, double y) {
  ending_rows_.clear();
  if (band.page_serial != page_serial_ && !band.repeated.empty()) ShowRepeatedTexts(band);
  const double x = ColumnX() + (band.band ? band.band->left : 0);
  std::vector<Item>& items = CurrentPage().items;
  for (Item& item : band.items) {
    ShiftItem(item, x, y);
    items.push_back(std::move(item));
  }
}

// `band` was built on an earlier page than the one it prints on: the values
// it left out as repeated show, and the next rows compare with this page's.
void Engine::ShowRepeatedTexts(PlacedBand& band) {
  for (RepeatedText& repeated : band.repeated) {
    previous_text_[repeated.view] = ShownText{repeated.text, page_serial_};
    if (!repeated.suppressed) continue;
    auto emitted = std::find_if(band.items.begin(), band.items.end(), [&](const Item& item) {
      return item.name == repeated.item.name && std::holds_alternative<TextItem>(item.content);
    });
    if (emitted != band.items.end()) {
      std::get<TextItem>(emitted->content).text = repeated.text;
    } else {
      band.items.push_back(std::move(repeated.item));
    }
  }
  band.repeated.clear();
}

PlacedBand Engine::BuildWithChildren(const Band& band) {
  PlacedBand out = BuildBand(band);
  const Band* current = &band;
  for (int depth = 0; depth < 32 && !current->child.empty(); ++depth) {
    auto it = tree_->children.find(platform::FoldCase(current->child));
    if (it == tree_->children.end()) break;
    current = it->second;
    BeforeBand(*current);
    if (!current->visible) continue;
    PlacedBand child = BuildBand(*current);
    const double dx = current->left - band.left;
    for (Item& item : child.items) {
      ShiftItem(item, dx, out.height);
      out.items.push_back(std::move(item));
    }
    for (RepeatedText& repeated : child.repeated) {
      ShiftItem(repeated.item, dx, out.height);
      out.repeated.push_back(std::move(repeated));
    }
    out.height += child.height;
  }
  return out;
}

// Bands printed at fixed places of every page (titles, page and column
// headers, reprinted headers): no page break, the page grows past its end
// if they are taller than it.
void Engine::PlaceFixed(const Band& band, int depth) {
  BeforeBand(band);
  if (band.visible) {
    PlacedBand placed = BuildWithChildren(band);
    const double height = placed.height;
    Put(std::move(placed), y_);
    y_ += height;
    AfterBand(band);
    return;
  }
  if (!band.print_child_if_invisible || band.child.empty() || depth >= 32) return;
  auto it = tree_->children.find(platform::FoldCase(band.child));
  if (it != tree_->children.end()) PlaceFixed(*it->second, depth + 1);
}

void Engine::PlaceBandAndChildren(const Band& band) {
  const bool keep = band.keep_child && !band.child.empty();
  if (keep) PushKeep(Mark(), &band);
  const Band* current = &band;
  for (int depth = 0; depth < 32 && current; ++depth) {
    BeforeBand(*current);
    if (current->visible) {
      PlacedBand built = BuildBand(*current);
      if (Scripted()) script_->Fire(*current, ScriptEvent::kAfterCalcHeight);
      Emit(std::move(built));
      AfterBand(*current);
    } else if (!current->print_child_if_invisible) {
      break;
    }
    if (current->child.empty()) break;
    auto it = tree_->children.find(platform::FoldCase(current->child));
    current = it == tree_->children.end() ? nullptr : it->second;
  }
  if (keep) PopKeep(&band);
}

void Engine::Emit(PlacedBand band) {
  if (!subflows_.empty()) {
    SubFlow& flow = subflows_.back();
    const double x = band.band ? band.band->left : 0;
    for (Item& item : band.items) {
      ShiftItem(item, x, flow.y);
      flow.items.push_back(std::move(item));
    }
    flow.y += band.height;
    CountRow(band);
    return;
  }
  if (!page_open_) StartPage();
  if (band.band && band.band->start_new_page && !AtBodyTop()) {
    FinishPage(false);
    StartPage();
  }
  double free = BodyBottom() - y_;
  // A part of a table too wide for the page ends inside the band: the band
  // breaks there even when it fits.
  const bool must_break = std::any_of(band.blocks.begin(), band.blocks.end(), [&](const RowBlock& block) {
    return block.break_after && block.bottom > kEpsilon && block.bottom < band.height - kEpsilon;
  });
  if (must_break && band.height <= free + kEpsilon) {
    SplitAndPlace(std::move(band));
    return;
  }
  if (band.height > free + kEpsilon) {
    if (band.band && band.band->allow_split && free > kEpsilon && !AtBodyTop()) {
      SplitAndPlace(std::move(band));
      return;
    }
    if (!AtBodyTop()) {
      if (!MoveKeptBlock()) NextColumnOrPage();
      free = BodyBottom() - y_;
    }
    if (band.height > free + kEpsilon) {
      SplitAndPlace(std::move(band));
      return;
    }
  }
  const double height = band.height;
  CountRow(band);
  Put(std::move(band), y_);
  y_ += height;
}

void Engine::NextColumnOrPage() {
  const Page& page = *tree_->page;
  if (page.columns > 1 && column_ + 1 < page.columns) {
    ++column_;
    y_ = column_top_;
    body_top_ = column_top_;
    return;
  }
  FinishPage(false);
  StartPage();
}

// Places as much of `band` as fits, then the rest on the following columns
// or pages. Text objects split between lines; other objects that cross the
// cut move whole to the next page unless they already start at the top of
// one (then they are clipped there, or the split would never end).
void Engine::SplitAndPlace(PlacedBand band) {
  if (BodyBottom() - body_top_ < 1) {
    // No body at all (headers and footers fill the page): overflow.
    const double height = band.height;
    CountRow(band);
    Put(std::move(band), y_);
    y_ += height;
    return;
  }
  if (BodyBottom() - y_ < 1) NextColumnOrPage();
  double cut = BodyBottom() - y_;
  const bool at_top = AtBodyTop();
  const RowBlock* continued = nullptr;
  if (!band.blocks.empty()) {
    cut = BlockCut(band, cut, at_top, continued);
    if (cut <= kEpsilon) {
      // Not one row of the table fits under what the page holds already.
      NextColumnOrPage();
      Emit(std::move(band));
      return;
    }
  }
  PlacedBand now{band.band, cut, {}, band.page_serial, std::move(band.repeated), {}};
  PlacedBand rest{band.band, band.height - cut, {}, band.page_serial, {}, {}};
  if (band.blocks.empty()) {
    for (Item& item : band.items) CutItem(std::move(item), cut, at_top, now, rest);
  } else {
    ContinueBlocks(band, cut, at_top, continued, now, rest);
  }
  CountRow(now);
  Put(std::move(now), y_);
  y_ += cut;
  NextColumnOrPage();
  // The rest starts at the top of a column or page, so a StartNewPage band
  // does not break again.
  if (rest.height > kEpsilon || !rest.items.empty()) Emit(std::move(rest));
}

// Where a band holding tables that lay out their own rows may be cut, given
// the room `cut` left on the page: after the first table part that must end
// its page, else at the end of the last row that fits of the table the cut
// falls in (`continued` is then that table), else above that table (0 when
// it starts the band, unless the band starts the page: then it is clipped).
double Engine::BlockCut(const PlacedBand& band, double cut, bool at_top, const RowBlock*& continued) const {
  continued = nullptr;
  for (const RowBlock& block : band.blocks) {
    if (block.break_after && block.bottom > kEpsilon && block.bottom <= cut + kEpsilon &&
        block.bottom < band.height - kEpsilon) {
      return block.bottom;
    }
    if (block.top < cut - kEpsilon && block.bottom > cut + kEpsilon) {
      double best = -1;
      for (double end : block.row_ends) {
        if (end <= cut + kEpsilon) best = end;
      }
      if (best > block.top + block.header_height + kEpsilon) {
        continued = &block;
        return best;
      }
      if (block.top > kEpsilon || !at_top) return block.top;
      return cut;
    }
  }
  return cut;
}

// Cuts a band with tables at `cut` (from BlockCut): the cells of
// `continued` that span the cut print in both parts, and the rest starts
// with that table's header.
void Engine::ContinueBlocks(PlacedBand& band, double cut, bool at_top, const RowBlock* continued, PlacedBand& now,
                            PlacedBand& rest) {
  for (Item& item : band.items) {
    const bool spans = continued && item.box.y < cut - kEpsilon && item.box.Bottom() > cut + kEpsilon &&
                       item.box.y >= continued->top - kEpsilon && item.box.x >= continued->left - kEpsilon &&
                       item.box.Right() <= continued->right + kEpsilon;
    if (!spans) {
      CutItem(std::move(item), cut, at_top, now, rest);
      continue;
    }
    Item tail = item;
    tail.box.y = 0;
    tail.box.height = item.box.Bottom() - cut;
    item.box.height = cut - item.box.y;
    now.items.push_back(std::move(item));
    rest.items.push_back(std::move(tail));
  }
  const double header = continued ? continued->header_height : 0;
  if (continued) {
    for (Item& item : rest.items) ShiftItem(item, 0, header);
    rest.items.insert(rest.items.begin(), continued->header.begin(), continued->header.end());
    rest.height += header;
  }
  for (const RowBlock& block : band.blocks) {
    if (block.bottom <= cut + kEpsilon) continue;
    RowBlock next = block;
    next.top = &block == continued ? 0 : std::max(0.0, block.top - cut) + header;
    next.bottom = block.bottom - cut + header;
    next.row_ends.clear();
    for (double end : block.row_ends) {
      if (end > cut + kEpsilon) next.row_ends.push_back(end - cut + header);
    }
    rest.blocks.push_back(std::move(next));
  }
}

// Sorts one item of a band cut at `cut` (px from the band's top) into the
// part placed now and the rest, whose coordinates start at the cut.
void Engine::CutItem(Item item, double cut, bool at_top, PlacedBand& now, PlacedBand& rest) {
  const double top = item.box.y;
  const double bottom = item.box.Bottom();
  if (bottom <= cut + kEpsilon) {
    now.items.push_back(std::move(item));
    return;
  }
  if (top >= cut - kEpsilon) {
    ShiftItem(item, 0, -cut);
    rest.items.push_back(std::move(item));
    return;
  }
  if (std::holds_alternative<TextItem>(item.content)) {
    if (CutText(item, cut, now, rest)) return;
  } else if (std::holds_alternative<RectItem>(item.content) || std::holds_alternative<ShapeItem>(item.content)) {
    Item tail = item;
    tail.box.y = 0;
    tail.box.height = bottom - cut;
    item.box.height = cut - top;
    now.items.push_back(std::move(item));
    rest.items.push_back(std::move(tail));
    return;
  } else if (auto* line = std::get_if<LineItem>(&item.content); line && line->x1 == line->x2) {
    Item tail = item;
    auto& a = std::get<LineItem>(tail.content);
    a.y1 = 0;
    a.y2 = std::max(line->y1, line->y2) - cut;
    tail.box.y = 0;
    tail.box.height = bottom - cut;
    line->y1 = std::min(line->y1, line->y2);
    line->y2 = cut;
    item.box.height = cut - top;
    now.items.push_back(std::move(item));
    rest.items.push_back(std::move(tail));
    return;
  }
  if (at_top) {
    now.items.push_back(std::move(item));  // clipped by the page
  } else {
    ShiftItem(item, 0, -top);
    rest.height = std::max(rest.height, item.box.height);
    rest.items.push_back(std::move(item));
  }
}

// A text crossing the cut: the lines that fit stay, the others go on with
// the rest. Returns false when no line fits (the item then moves whole).
bool Engine::CutText(Item& item, double cut, PlacedBand& now, PlacedBand& rest) {
  TextItem& text = std::get<TextItem>(item.content);
  const double top = item.box.y;
  const double bottom = item.box.Bottom();
  const TextStyle& style = text.style;
  const double width = std::max(1.0, item.box.width - 2 * style.gap_x);
  std::vector<std::string> lines = measurer_.Lines(text.text, style, width);
  size_t fit = 0;
  std::string first;
  for (size_t n = 1; n <= lines.size(); ++n) {
    std::string candidate = first.empty() && n == 1 ? lines[0] : first + "\n" + lines[n - 1];
    if (measurer_.Height(candidate, style, width) + 2 * style.gap_y > cut - top + kEpsilon) break;
    first = std::move(candidate);
    fit = n;
  }
  if (fit > 0 && fit < lines.size()) {
    std::string second;
    for (size_t n = fit; n < lines.size(); ++n) second += (n > fit ? "\n" : "") + lines[n];
    Item tail = item;
    std::get<TextItem>(tail.content).text = second;
    tail.box.y = 0;
    tail.box.height = std::max(bottom - cut, measurer_.Height(second, style, width) + 2 * style.gap_y);
    text.text = first;
    item.box.height = cut - top;
    now.items.push_back(std::move(item));
    rest.height = std::max(rest.height, tail.box.height);
    rest.items.push_back(std::move(tail));
    return true;
  }
  if (fit == lines.size()) {
    item.box.height = cut - top;
    now.items.push_back(std::move(item));
    return true;
  }
  return false;
}

Engine::Checkpoint Engine::Mark() const {
  Checkpoint c;
  if (!page_open_ || !subflows_.empty()) return c;
  c.page = PageCount() - 1;
  c.item = pages_.back().items.size();
  c.y = y_;
  c.column = column_;
  c.valid = true;
  return c;
}

void Engine::PopKeep(const Band* owner) {
  for (size_t i = keeps_.size(); i-- > 0;) {
    if (keeps_[i].owner == owner) {
      keeps_.erase(keeps_.begin() + i);
      return;
    }
  }
}

// Moves the outermost block that must stay together to the next column or
// page when it began on this one below the top of the body.
bool Engine::MoveKeptBlock() {
  const size_t page_index = PageCount() - 1;
  for (size_t k = 0; k < keeps_.size(); ++k) {
    Checkpoint& keep = keeps_[k];
    if (!keep.valid || keep.page != page_index || keep.column != column_ ||
        keep.y <= body_top_ + kEpsilon) {
      continue;
    }
    std::vector<Item>& items = CurrentPage().items;
    if (keep.item > items.size()) return false;
    std::vector<Item> moved(std::make_move_iterator(items.begin() + keep.item),
                            std::make_move_iterator(items.end()));
    items.erase(items.begin() + keep.item, items.end());
    std::vector<PageRow> moved_rows = TakePageRows(page_index, keep.item);
    const double old_x = ColumnX();
    const double old_y = y_;
    const double block_top = keep.y;
    const int old_column = column_;
    y_ = block_top;
    NextColumnOrPage();
    const double dx = ColumnX() - old_x;
    const double dy = y_ - block_top;
    std::vector<Item>& target = CurrentPage().items;
    const size_t start = target.size();
    for (Item& item : moved) {
      ShiftItem(item, dx, dy);
      target.push_back(std::move(item));
    }
    for (PageRow& row : moved_rows) {
      row.accumulator->Add(row.value, regional_);
      row.page = PageCount() - 1;
      row.item = row.item - keep.item + start;
      page_rows_.push_back(std::move(row));
    }
    for (size_t j = k; j < keeps_.size(); ++j) {
      Checkpoint& inner = keeps_[j];
      if (!inner.valid || inner.page != page_index || inner.column != old_column) continue;
      inner.page = PageCount() - 1;
      inner.item = inner.item - keep.item + start;
      inner.y += dy;
      inner.column = column_;
    }
    keeps_[k].item = start;
    y_ = old_y + dy;
    return true;
  }
  return false;
}

}  // namespace report::layout
