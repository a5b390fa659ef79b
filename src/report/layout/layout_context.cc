// The expression context of a layout pass: fields of the current rows,
// variables, system variables, object properties and aggregates.

#include <cmath>

#include "platform/text_case.h"
#include "report/layout/layout_engine.h"

namespace report::layout {
namespace {

bool IsClosing(Role role) {
  switch (role) {
    case Role::kDataFooter:
    case Role::kGroupFooter:
    case Role::kPageFooter:
    case Role::kColumnFooter:
    case Role::kSummary:
      return true;
    default:
      return false;
  }
}

// Ints, doubles, dates (as their day count) and bools become a double, with true as -1 and false
// as 0; any other value returns false and leaves `out` as it was.
bool AsNumber(const Value& v, double& out) {
  if (auto* i = std::get_if<int64_t>(&v)) out = static_cast<double>(*i);
  else if (auto* d = std::get_if<double>(&v)) out = *d;
  else if (auto* t = std::get_if<DateTime>(&v)) out = t->days;
  else if (auto* b = std::get_if<bool>(&v)) out = *b ? -1 : 0;
  else return false;
  return true;
}

// -1, 0, 1: numbers and dates by value, anything else by its text.
int Compare(const Value& a, const Value& b, const platform::RegionalFormats& regional) {
  // Only when both sides are numeric are they compared as numbers; otherwise both are compared as
  // text, so 10 against "9" compares "10" with "9" and gives -1.
  double x = 0, y = 0;
  if (AsNumber(a, x) && AsNumber(b, y)) return x < y ? -1 : (x > y ? 1 : 0);
  const std::string s = ValueToText(a, regional), t = ValueToText(b, regional);
  return s < t ? -1 : (s > t ? 1 : 0);
}

std::string UpperFunction(const std::string& name) { return platform::AsciiUpper(name); }

}  // namespace

// Null min and max let the first value added take both.
void Accumulator::Reset() {
  all_integers = true;
  integer_sum = 0;
  sum = 0;
  count = 0;
  min = Value();
  max = Value();
}

void Accumulator::Add(const Value& value, const platform::RegionalFormats& regional) {
  // Nulls are neither counted nor summed, so COUNT of 120.5, null, 200 is 2.
  if (IsNull(value)) return;
  ++count;
  // Integers are kept exactly in integer_sum. Any other value turns off all_integers, so SUM
  // becomes the double sum: 2 and 3 give int64 5, while 2 and 2.5 give 4.5. A text value still
  // counts but adds nothing to sum.
  if (auto* i = std::get_if<int64_t>(&value)) {
    integer_sum += *i;
    sum += static_cast<double>(*i);
  } else {
    double number = 0;
    if (AsNumber(value, number)) sum += number;
    all_integers = false;
  }
  // Min and max go through Compare, so a mix of numbers and text is ordered by text.
  if (IsNull(min) || Compare(value, min, regional) < 0) min = value;
  if (IsNull(max) || Compare(value, max, regional) > 0) max = value;
}

// Picks the result by the upper-cased function name, and an unknown name gives null. For example,
// AVG over 120.5, 80 and 200 is 400.5 / 3 = 133.5, and AVG with no values is null.
Value Accumulator::Result() const {
  const std::string function = UpperFunction(ref->function);
  if (function == "COUNT") return Value(count);
  if (function == "SUM") {
    if (all_integers) return Value(integer_sum);
    return Value(sum);
  }
  if (function == "AVG") return count ? Value(sum / static_cast<double>(count)) : Value();
  if (function == "MIN") return min;
  if (function == "MAX") return max;
  return Value();
}

// Finds every aggregate the memo texts use and decides which rows it sums
// (its data band) and over which span (its scope), from where it prints:
// group bands sum their group, data headers and footers their band's rows
// for the current master row, page bands the page, titles and summaries
// the report. A data band sums its innermost group.
void Engine::RegisterAggregates() {
  for (const PageTree& tree : trees_) {
    // The first root band of a page is the default target, used for report and page scopes when
    // the aggregate names no band.
    const Band* main_band = tree.roots.empty() ? nullptr : tree.roots.front()->band;
    auto register_band = [&](const Band& band) {
      for (const View& view : tree.Views(band)) {
        if (view.kind != ViewKind::kMemo && view.kind != ViewKind::kSysMemo) continue;
        // A text without the expression opener can hold no aggregate, so it is not compiled.
        if (!view.allow_expressions || view.text.find(view.expression_open) == std::string::npos) continue;
        const TextTemplate* compiled = nullptr;
        try {
          compiled = &TemplateOf(view);
        } catch (const ExpressionError& e) {
          throw e.Wrapped(view.name + ": ");
        }
        for (const AggregateRef* ref : compiled->Aggregates()) {
          const BandInfo* info = InfoOf(&band);
          const Role role = info ? info->role : Role::kOther;
          // Bands of other roles, such as titles, summaries or kOther, keep the report scope and
          // the main band.
          const void* scope = &kReportScope;
          const Band* target = main_band;
          DataNode* node = info ? info->node : nullptr;
          switch (role) {
            case Role::kGroupHeader:
            case Role::kGroupFooter:
              scope = node->groups[info->group].header;
              target = node->band;
              break;
            case Role::kDataHeader:
            case Role::kDataFooter:
              scope = node->band;
              target = node->band;
              break;
            case Role::kData:
              // With groups, a data band sums within its innermost group, whose header opens the
              // span; without groups, it sums within the band's own span.
              scope = node->groups.empty() ? static_cast<const void*>(node->band)
                                           : static_cast<const void*>(node->groups.back().header);
              target = node->band;
              break;
            case Role::kPageHeader:
            case Role::kPageFooter:
            case Role::kColumnHeader:
            case Role::kColumnFooter:
            case Role::kOverlay:
              scope = &kPageScope;
              break;
            default:
              break;
          }
          // A named band replaces the target but not the scope, and it must be a data band
          // (non-zero DataLevel), otherwise loading fails.
          if (!ref->band.empty()) {
            target = model_.FindBand(ref->band);
            if (!target || DataLevel(target->kind) == 0) {
              throw ExpressionError(view.name + ": " + ref->source + ": no hay ninguna banda de datos llamada \"" +
                                    ref->band + "\"");
            }
          }
          // With no target, the aggregate is not registered, and Aggregate then returns null for
          // it.
          if (!target) continue;
          Accumulator& acc = accumulators_[ref];
          acc.ref = ref;
          acc.target = target;
          acc.scope = scope;
          by_target_.emplace(target, &acc);
          by_scope_.emplace(scope, &acc);
        }
      }
    };
    for (const Band& band : tree.page->bands) register_band(band);
    // Views of the page that sit on no band are registered as well.
    register_band(*tree.page_views);
  }
}

void Engine::StartScope(const void* scope) {
  // A new page drops the rows remembered for the last page's totals.
  if (scope == &kPageScope) page_rows_.clear();
  auto [begin, end] = by_scope_.equal_range(scope);
  for (auto it = begin; it != end; ++it) {
    // Each start bumps the instance, so every group or page keeps its own stored result under
    // (ref, instance).
    it->second->Reset();
    ++it->second->instance;
  }
}

void Engine::EndScope(const void* scope) {
  auto [begin, end] = by_scope_.equal_range(scope);
  for (auto it = begin; it != end; ++it) {
    // These stored results are what the next pass reads through previous_ in Aggregate.
    results_.aggregates[{it->second->ref, it->second->instance}] = it->second->Result();
  }
}

// Adds the current row of `band` to its aggregates. Called when the band is
// placed, so that the page totals are those of the page it prints on.
void Engine::Accumulate(const Band& band, std::vector<PageValue>* page_values) {
  auto [begin, end] = by_target_.equal_range(&band);
  for (auto it = begin; it != end; ++it) {
    Accumulator& acc = *it->second;
    // Rows of a hidden band are skipped unless bit 1 of the reference's flags is set.
    if (!band.visible && !(acc.ref->flags & 1)) continue;
    // With no argument, each row adds 1.
    Value value(int64_t{1});
    if (acc.ref->argument) {
      try {
        value = acc.ref->argument->Evaluate(*this);
      } catch (const ExpressionError& e) {
        throw e.Wrapped(band.name + ": " + acc.ref->source + ": ");
      }
    }
    // Page totals are handed back to the caller when it asks for them, so they can be added once
    // the row's page is known.
    if (acc.scope == &kPageScope && page_values) {
      page_values->push_back(PageValue{&acc, std::move(value)});
    } else {
      AddToAggregate(PageValue{&acc, std::move(value)});
    }
  }
}

// Adds a value to its aggregate where the layout stands; a page total
// remembers the page and item it counts at.
void Engine::AddToAggregate(PageValue value) {
  Accumulator& acc = *value.accumulator;
  acc.Add(value.value, regional_);
  if (acc.scope == &kPageScope) {
    // Rows outside the page flow (subreports) never move.
    const Checkpoint where = Mark();
    // SIZE_MAX matches no page in TakePageRows, so such rows stay where they are counted.
    const size_t page = where.valid ? where.page : SIZE_MAX;
    page_rows_.push_back(PageRow{&acc, page, where.item, std::move(value.value)});
  }
}

void Engine::CountColumnCells() {
  // Deferred cell values are added once, and the list is cleared so a later call adds nothing
  // twice.
  uncounted_cells_ = nullptr;
  for (PageValue& value : uncounted_cell_values_) AddToAggregate(std::move(value));
  uncounted_cell_values_.clear();
}

void Engine::CountRow(const PlacedBand& band) {
  if (uncounted_cells_ && band.band == uncounted_cells_) CountColumnCells();
  if (!uncounted_row_ || band.band != uncounted_row_) return;
  // The pending row is cleared before it is accumulated, so placing the same band again does not
  // count it twice.
  uncounted_row_ = nullptr;
  Accumulate(*band.band);
}

// Takes the rows placed on `page` from item `item` on out of the page
// totals (a kept block moving to the next page takes them along).
std::vector<Engine::PageRow> Engine::TakePageRows(size_t page, size_t item) {
  std::vector<PageRow> taken, kept;
  for (PageRow& row : page_rows_) {
    (row.page == page && row.item >= item ? taken : kept).push_back(std::move(row));
  }
  // When nothing moves, the page totals are left as they are.
  if (taken.empty()) return taken;
  page_rows_ = std::move(kept);
  auto [begin, end] = by_scope_.equal_range(&kPageScope);
  // An accumulator cannot take a value out again (min and max cannot be undone), so the page
  // totals are rebuilt from the kept rows. For example, with 50 at item 4 and 30 at item 9 on page
  // 2, TakePageRows(2, 5) takes the 30 and SUM becomes 50.
  for (auto it = begin; it != end; ++it) it->second->Reset();
  for (const PageRow& row : page_rows_) row.accumulator->Add(row.value, regional_);
  return taken;
}

Value Engine::Aggregate(const AggregateRef& ref) {
  auto it = accumulators_.find(&ref);
  if (it == accumulators_.end()) return Value();
  const Accumulator& acc = it->second;
  // A running total (bit 2 of the flags) prints the current value and never waits for a later
  // pass.
  const bool running = ref.flags & 2;
  if (!running) {
    if (previous_) {
      // A value finished in the previous pass for this same instance wins over the partial one.
      auto done = previous_->aggregates.find({&ref, acc.instance});
      if (done != previous_->aggregates.end()) return done->second;
    }
    // Printed before all its rows: the second pass prints the final value.
    const BandInfo* info = InfoOf(building_);
    // Closing bands print after all their rows, so their current value is already final.
    if (!info || !IsClosing(info->role)) results_.needs_second_pass = true;
  }
  return acc.Result();
}

bool Engine::Field(const std::string& dataset, const std::string& field, Value& out) {
  DataSet* ds = datasets_.Find(dataset);
  if (!ds) return false;
  auto snapshot = snapshots_.find(ds);
  // Snapshotted values of a dataset are looked up first, by field name in any case, before its
  // current row.
  if (snapshot != snapshots_.end()) {
    for (const auto& [name, value] : *snapshot->second) {
      if (platform::SameTextIgnoringCase(name, field)) {
        out = value;
        return true;
      }
    }
  }
  if (!ds->HasField(field)) return false;
  out = ds->FieldValue(field);
  return true;
}

bool Engine::Variable(const std::string& name, Value& out) {
  // System variable names match in any case. Other names go first to the report's variables and
  // then to script globals, with the name as written.
  const std::string key = platform::AsciiUpper(name);  // system variables
  const int page_count = static_cast<int>(PageCount());
  // Zero-based index of the current page, used to look up TOTALPAGES# per segment.
  const int page_index = std::max(0, page_count - 1);
  if (key == "PAGE") {
    // PAGE is at least 1, even before the first page exists.
    out = Value(int64_t{std::max(1, page_count)});
  } else if (key == "PAGE#") {
    // PAGE# counts pages from the start of the current segment.
    out = Value(int64_t{std::max(1, page_count - segment_start_)});
  } else if (key == "TOTALPAGES" || key == "TOTALPAGES#") {
    if (!previous_) {
      // Known once every page is laid out: the second pass prints it.
      results_.needs_second_pass = true;
      out = Value(int64_t{0});
    } else if (key == "TOTALPAGES#" && page_index < static_cast<int>(previous_->segment_total.size())) {
      out = Value(int64_t{previous_->segment_total[page_index]});
    } else {
      out = Value(int64_t{previous_->total_pages});
    }
  } else if (key == "LINE") {
    out = Value(int64_t{line_});
  } else if (key == "LINE#") {
    out = Value(int64_t{line_global_});
  } else if (key == "DATE") {
    // DATE is the whole-day part of now_ and TIME is the fraction: with now_ 46000.5, DATE is
    // 46000 and TIME is 0.5.
    out = Value(DateTime{std::floor(now_.days)});
  } else if (key == "TIME") {
    out = Value(DateTime{now_.days - std::floor(now_.days)});
  } else if (key == "NOW") {
    out = Value(now_);
  } else if (key == "VALUE" && cross_value_) {
    out = *cross_value_;
  } else {
    return variables_.Evaluate(name, *this, out) || (script_ && script_->Global(name, out));
  }
  return true;
}

bool Engine::ObjectProperty(const std::string& object, const std::string& property, Value& out) {
  const View* view = model_.FindView(object);
  if (!view) return false;
  const std::string key = platform::AsciiUpper(property);
  if (key == "TEXT" || key == "MEMO" || key == "MEMO.TEXT" || key == "VALUE") {
    // The last printed text is looked up under the name as given, then under the view's own name,
    // and falls back to the template text.
    auto it = last_texts_.find(object);
    if (it == last_texts_.end()) it = last_texts_.find(view->name);
    out = Value(it != last_texts_.end() ? it->second : view->text);
  } else if (key == "LEFT") {
    out = Value(view->left);
  } else if (key == "TOP") {
    out = Value(view->top);
  } else if (key == "WIDTH") {
    out = Value(view->width);
  } else if (key == "HEIGHT") {
    out = Value(view->height);
  } else if (key == "VISIBLE") {
    out = Value(view->visible);
  } else {
    return false;
  }
  return true;
}

}  // namespace report::layout
