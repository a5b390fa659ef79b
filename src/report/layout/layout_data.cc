// Data bands: iterating their rows with filters, headers and footers,
// groups, band columns and detail bands.

#include <algorithm>
#include <utility>

#include "report/layout/layout_engine.h"

namespace report::layout {

bool Engine::RowPasses(const DataNode& node) {
  const Band& band = *node.band;
  if (!band.filter.empty() && !Condition(band.filter, band.name)) return false;
  if (!node.details.empty() && !band.print_if_detail_empty && !AnyDetailRows(node)) return false;
  return true;
}

// Whether the current row has rows in its detail bands. Details whose
// dataset is unknown do not count (they print nothing either way).
bool Engine::AnyDetailRows(const DataNode& node) {
  bool any_known = false;
  for (const auto& detail : node.details) {
    const Band& band = *detail->band;
    DataSet* ds = band.dataset_name.empty() ? nullptr : datasets_.Find(band.dataset_name);
    if (!ds) {
      if (band.row_count > 0) return true;
      continue;
    }
    any_known = true;
    for (ds->First(); !ds->Eof(); ds->Next()) {
      if (band.filter.empty() || Condition(band.filter, band.name)) return true;
    }
  }
  return !any_known;
}

bool Engine::NextRow(const DataNode& node, DataSet* ds, int& row, bool first) {
  if (ds) {
    if (first) ds->First();
    else ds->Next();
    for (; !ds->Eof(); ds->Next()) {
      if (RowPasses(node)) return true;
    }
    return false;
  }
  if (first) row = 0;
  else ++row;
  for (; row < node.band->row_count; ++row) {
    if (RowPasses(node)) return true;
  }
  return false;
}

void Engine::OpenGroup(const DataNode& node, size_t index) {
  const Band& header = *node.groups[index].header;
  StartScope(&header);
  if (header.reset_page_numbers && subflows_.empty()) {
    if (!AtBodyTop()) {
      FinishPage(false);
      StartPage();
    }
    segment_start_ = static_cast<int>(PageCount()) - 1;
    segment_of_page_.back() = segment_start_;
  }
  if (header.keep_together) PushKeep(Mark(), &header);
  PlaceBandAndChildren(header);
  if (header.reprint_on_new_page) reprint_.push_back(&header);
}

void Engine::CloseGroup(const DataNode& node, size_t index) {
  const GroupNode& group = node.groups[index];
  FlushColumns();
  if (group.footer) PlaceBandAndChildren(*group.footer);
  reprint_.erase(std::remove(reprint_.begin(), reprint_.end(), group.header), reprint_.end());
  if (group.header->keep_together) PopKeep(group.header);
  EndScope(group.header);
}

void Engine::FlushColumns() {
  if (column_cells_.empty()) return;
  PlacedBand row{column_cells_.front().band, 0, {}, page_serial_, {}, {}};
  for (size_t i = 0; i < column_cells_.size(); ++i) {
    PlacedBand& cell = column_cells_[i];
    row.height = std::max(row.height, cell.height);
    for (Item& item : cell.items) {
      ShiftItem(item, i * column_cell_width_, 0);
      row.items.push_back(std::move(item));
    }
  }
  column_cells_.clear();
  // The cells count in the page totals of the page their row prints on.
  uncounted_cells_ = row.band;
  uncounted_cell_values_ = std::move(column_page_values_);
  column_page_values_.clear();
  Emit(std::move(row));
  if (uncounted_cells_) CountColumnCells();  // not placed
}

// One data band printing its rows: what it keeps from row to row.
struct Engine::DataRun {
  explicit DataRun(const DataNode& data_node) : node(data_node) {}
  const DataNode& node;
  DataSet* ds = nullptr;  // null: the band prints RowCount rows
  int row = 0;            // the row number without a dataset
  std::vector<Value> group_values;  // each group's condition value
  size_t open_groups = 0;
  bool first = true;
  bool keep_header = false;
  // The previous row's fields, which group and band footers print.
  bool snapshot_rows = false;
  // The previous row's fields, which the page footers print when the page
  // ends as the next row begins (top-level bands on pages with footers).
  bool keep_ending_row = false;
  std::vector<std::pair<std::string, Value>> snapshot;
  int line = 0, line_global = 0;
  Checkpoint last_row;  // where the last row started
};

void Engine::PrintDataNode(const DataNode& node) {
  const Band& band = *node.band;
  DataRun run(node);
  run.ds = band.dataset_name.empty() ? nullptr : datasets_.Find(band.dataset_name);
  bool has_row = NextRow(node, run.ds, run.row, true);
  if (!has_row) {
    if (band.print_if_detail_empty) {
      if (node.header) PlaceBandAndChildren(*node.header);
      if (node.footer) PlaceBandAndChildren(*node.footer);
    }
    return;
  }
  StartScope(&band);
  const size_t reprint_mark = reprint_.size();
  PrintDataHeader(run);
  run.group_values.resize(node.groups.size());
  run.snapshot_rows = run.ds && (node.footer || !node.groups.empty());
  run.keep_ending_row = run.ds && !node.parent && (tree_->page_footer || tree_->column_footer);
  while (has_row) {
    if (!run.first && run.keep_ending_row) ending_rows_[run.ds] = &run.snapshot;
    if (!node.groups.empty()) UpdateGroups(run);
    run.first = false;
    PrintDataRow(run);
    ending_rows_.erase(run.ds);
    if (run.snapshot_rows || run.keep_ending_row) {
      run.snapshot.clear();
      for (const std::string& name : run.ds->FieldNames()) run.snapshot.emplace_back(name, run.ds->FieldValue(name));
    }
    has_row = NextRow(node, run.ds, run.row, false);
  }
  FlushColumns();
  if (run.snapshot_rows) snapshots_[run.ds] = &run.snapshot;
  while (run.open_groups > 0) CloseGroup(node, --run.open_groups);
  if (node.footer && !band.footer_after_each) {
    const bool keep_footer = band.keep_footer && run.last_row.valid;
    if (keep_footer) PushKeep(run.last_row, node.footer);
    PlaceBandAndChildren(*node.footer);
    if (keep_footer) PopKeep(node.footer);
  }
  if (run.snapshot_rows) snapshots_.erase(run.ds);
  reprint_.resize(std::min(reprint_.size(), reprint_mark));
  EndScope(&band);
}

void Engine::PrintDataHeader(DataRun& run) {
  const DataNode& node = run.node;
  if (!node.header) return;
  if (node.band->keep_header) {
    PushKeep(Mark(), node.header);
    run.keep_header = true;
  }
  PlaceBandAndChildren(*node.header);
  if (node.header->reprint_on_new_page) reprint_.push_back(node.header);
}

// Evaluates the groups' conditions on the current row: from the outermost
// group whose value changed on, closes the open groups (their footers print
// the previous row's fields) and opens them again.
void Engine::UpdateGroups(DataRun& run) {
  const DataNode& node = run.node;
  const size_t group_count = node.groups.size();
  std::vector<Value> values(group_count);
  for (size_t g = 0; g < group_count; ++g) {
    const Band& header = *node.groups[g].header;
    if (header.condition.empty()) continue;
    const Expression* condition = CompileExpression(header.condition, header.name);
    try {
      values[g] = condition->Evaluate(*this);
    } catch (const ExpressionError& e) {
      throw e.Wrapped(header.name + ": ");
    }
  }
  size_t changed = run.first ? 0 : group_count;
  for (size_t g = 0; !run.first && g < group_count; ++g) {
    if (!(values[g] == run.group_values[g])) {
      changed = g;
      break;
    }
  }
  if (changed == group_count) return;
  if (!run.first) {
    FlushColumns();
    snapshots_[run.ds] = &run.snapshot;
    while (run.open_groups > changed) CloseGroup(node, --run.open_groups);
    snapshots_.erase(run.ds);
  }
  for (size_t g = changed; g < group_count; ++g) {
    run.group_values[g] = values[g];
    OpenGroup(node, g);
  }
  run.open_groups = group_count;
  run.line = 0;
}

// The current row: the band (or its cell of a row of band columns), its
// child bands, its detail bands, and its footer when it has one per row.
void Engine::PrintDataRow(DataRun& run) {
  const DataNode& node = run.node;
  const Band& band = *node.band;
  line_ = ++run.line;
  line_global_ = ++run.line_global;
  run.last_row = Mark();
  if (band.keep_together) PushKeep(run.last_row, &band);
  if (band.columns > 1) {
    BeforeBand(band);
    if (band.visible) {
      column_cells_.push_back(BuildWithChildren(band));
      column_cell_width_ = (band.column_width > 0 ? band.column_width : band.width / band.columns) +
                           band.column_gap;
    }
    Accumulate(band, &column_page_values_);
    if (static_cast<int>(column_cells_.size()) >= band.columns) FlushColumns();
  } else {
    // The row counts when its band is placed (Emit), after a page break
    // it causes and before its children can cause one.
    const Band* outer_row = std::exchange(uncounted_row_, &band);
    PlaceBandAndChildren(band);
    if (uncounted_row_ == &band) Accumulate(band);  // not placed: invisible
    uncounted_row_ = outer_row;
  }
  ++rows_printed_;
  if (!node.details.empty()) {
    FlushColumns();
    if (Scripted()) script_->Fire(band, ScriptEvent::kMasterDetail);
    for (const auto& detail : node.details) PrintDataNode(*detail);
    line_ = run.line;
    line_global_ = run.line_global;
  }
  if (band.footer_after_each && node.footer) {
    FlushColumns();
    PlaceBandAndChildren(*node.footer);
  }
  if (band.keep_together) PopKeep(&band);
  if (run.keep_header) {
    PopKeep(node.header);
    run.keep_header = false;
  }
}

}  // namespace report::layout
