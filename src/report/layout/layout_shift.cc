// Objects below one that grew move down: a band's views shifted in one pass
// from top to bottom, in O(n log² n) for n views.

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <queue>
#include <utility>
#include <vector>

#include "report/layout/layout_engine.h"
#include "report/layout/layout_entry.h"

namespace report::layout {
namespace {

// The largest growth among the views placed so far whose horizontal extent
// [left, right) overlaps a given one: a view counts when its left lies left
// of the given right and its right lies right of the given left, compared
// exactly as written. Every point the index may ever hold is known when it
// is built (a Fenwick tree over the lefts, each node a Fenwick tree over the
// rights of its points, for maxima); growths only rise. A point or query
// with a NaN edge overlaps nothing.
class OverlapMax {
 public:
  // `points`: the (left, right) of every view that may later be added.
  explicit OverlapMax(const std::vector<std::pair<double, double>>& points) {
    for (const auto& [left, right] : points) {
      if (!std::isnan(left) && !std::isnan(right)) lefts_.push_back(left);
    }
    std::sort(lefts_.begin(), lefts_.end());
    lefts_.erase(std::unique(lefts_.begin(), lefts_.end()), lefts_.end());
    rights_.resize(lefts_.size() + 1);
    for (const auto& [left, right] : points) {
      if (std::isnan(left) || std::isnan(right)) continue;
      for (size_t i = LeftRank(left); i < rights_.size(); i += i & -i) rights_[i].push_back(right);
    }
    maxima_.resize(rights_.size());
    for (size_t i = 1; i < rights_.size(); ++i) {
      std::sort(rights_[i].begin(), rights_[i].end(), std::greater<double>());
      rights_[i].erase(std::unique(rights_[i].begin(), rights_[i].end()), rights_[i].end());
      maxima_[i].assign(rights_[i].size() + 1, 0.0);
    }
  }

  void Add(double left, double right, double growth) {
    if (std::isnan(left) || std::isnan(right)) return;
    for (size_t i = LeftRank(left); i < rights_.size(); i += i & -i) {
      const std::vector<double>& r = rights_[i];
      // Rights are kept in falling order: rank 1 is the largest.
      size_t j = static_cast<size_t>(std::lower_bound(r.begin(), r.end(), right, std::greater<double>()) -
                                     r.begin()) + 1;
      for (; j < maxima_[i].size(); j += j & -j) maxima_[i][j] = std::max(maxima_[i][j], growth);
    }
  }

  // 0 when no view added overlaps [left, right).
  double Max(double left, double right) const {
    if (std::isnan(left) || std::isnan(right)) return 0;
    double best = 0;
    // Points whose left < `right`.
    size_t i = static_cast<size_t>(std::lower_bound(lefts_.begin(), lefts_.end(), right) - lefts_.begin());
    for (; i > 0; i -= i & -i) {
      const std::vector<double>& r = rights_[i];
      // Of those, the ones whose right > `left`: a prefix in falling order.
      size_t j = static_cast<size_t>(std::lower_bound(r.begin(), r.end(), left, std::greater<double>()) -
                                     r.begin());
      for (; j > 0; j -= j & -j) best = std::max(best, maxima_[i][j]);
    }
    return best;
  }

 private:
  size_t LeftRank(double left) const {
    return static_cast<size_t>(std::lower_bound(lefts_.begin(), lefts_.end(), left) - lefts_.begin()) + 1;
  }

  std::vector<double> lefts_;                  // distinct, rising
  std::vector<std::vector<double>> rights_;    // per outer node, distinct, falling
  std::vector<std::vector<double>> maxima_;    // per outer node, Fenwick over rights_
};

}  // namespace

// A view moves down by the largest growth (its own stretching plus its own
// shift) of the views above it: those before it in top order whose design
// bottom is at most 0.01 below its design top. kWhenOverlapped counts only
// those that overlap it horizontally; kDontShift never moves. Tops are
// visited in rising order, so a view that counts for one counts for every
// later one: it waits in `pending` until the first view whose top reaches
// its bottom, then joins the running maximum and the overlap index.
void Engine::ShiftBelowGrown(std::vector<Entry>& entries) {
  std::vector<size_t> order(entries.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return entries[a].view->top < entries[b].view->top; });

  std::vector<std::pair<double, double>> extents(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    const double left = entries[i].view->left + entries[i].dx;
    extents[i] = {left, left + entries[i].view->width};
  }
  // Built when a view that shifts only when overlapped first needs it:
  // most bands have none, or nothing that grows.
  const bool any_overlapped = std::any_of(entries.begin(), entries.end(), [](const Entry& e) {
    return e.view->shift_mode == ShiftMode::kWhenOverlapped;
  });
  std::optional<OverlapMax> overlapping;
  double any = 0;  // the largest growth of all views that count so far
  auto count = [&](size_t i, double growth) {
    any = std::max(any, growth);
    if (!any_overlapped) return;
    if (!overlapping) overlapping.emplace(extents);
    overlapping->Add(extents[i].first, extents[i].second, growth);
  };
  using Waiting = std::pair<double, size_t>;  // design bottom, entry
  std::priority_queue<Waiting, std::vector<Waiting>, std::greater<Waiting>> pending;

  for (size_t i : order) {
    Entry& v = entries[i];
    const double reach = v.view->top + 0.01;
    while (!pending.empty() && !(pending.top().first > reach)) {
      const size_t a = pending.top().second;
      pending.pop();
      const Entry& grown = entries[a];
      count(a, (grown.top + grown.height) - (grown.view->top + grown.view->height));
    }
    if (v.view->shift_mode != ShiftMode::kDontShift) {
      const double shift = v.view->shift_mode == ShiftMode::kWhenOverlapped
                               ? (overlapping ? overlapping->Max(extents[i].first, extents[i].second) : 0)
                               : any;
      v.top = v.view->top + shift;
    }
    const double design_bottom = v.view->top + v.view->height;
    const double growth = (v.top + v.height) - design_bottom;
    if (!(growth > 0.001)) continue;
    if (std::isnan(design_bottom)) {
      count(i, growth);  // compares below no top: counts for every view after it
    } else {
      pending.emplace(design_bottom, i);
    }
  }
}

}  // namespace report::layout
