#pragma once

// Lays a template out into pages: bands, data iteration, groups, page
// breaks, stretching, columns, subreports, page numbers and aggregates.

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/regional.h"
#include "report/base/dataset.h"
#include "report/base/text_measurer.h"
#include "report/document/document.h"
#include "report/document/page_sink.h"
#include "report/expr/expression.h"
#include "report/script/script.h"
#include "report/template/model.h"

namespace report {

// A report that would not end: more pages than anyone prints.
class LayoutError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct LayoutOptions {
  // The moment Date, Time and Now give; empty: the system clock when the
  // layout starts (the same value on every page).
  std::optional<DateTime> now;
  // Separators, date formats and month names of texts and conversions.
  platform::RegionalFormats regional = platform::RegionalFormatsFor("es_ES");
  // The template's compiled script (Script::Compile), or null. Each pass
  // runs it afresh on a copy of the model that it may change.
  std::shared_ptr<const Script> script;
  // Where the script's ShowMessage texts go (the run log); none: dropped.
  std::function<void(const std::string&)> log;
};

namespace layout {
struct Plan;
}

// A report laid out as far as counting goes, ready to lay out once more
// into a page sink. The constructor runs the passes that learn the page
// count, the page totals, the aggregates printed before their rows and the
// room of page footers that grow with their totals (counting pages, keeping
// none); Stream runs the final pass, which prints all of them right, and
// hands each page over as it is finished. A report that needs no such facts
// has one pass, which Stream repeats; most others have two, the second
// being the final one, which then runs only in Stream.
// Only the pages that can still change are held (a few at a time), so
// memory does not grow with the page count.
//
// Holds `model`, `measurer` and the dataset pointers of `datasets` (not the
// datasets) until destroyed: the caller keeps the model unchanged and the
// datasets alive. Each pass, Stream's too, re-opens every dataset of the
// list, so the datasets must give the same rows each time they are opened.
class PreparedLayout {
 public:
  // Throws ExpressionError for a template expression that cannot be
  // evaluated (the message starts with the object's name), LayoutError past
  // 100000 pages, and whatever the datasets throw.
  PreparedLayout(std::shared_ptr<const ReportModel> model, const DataSetList& datasets,
                 std::shared_ptr<TextMeasurer> measurer, const LayoutOptions& options = {});
  PreparedLayout(PreparedLayout&&) noexcept;
  PreparedLayout& operator=(PreparedLayout&&) noexcept;
  ~PreparedLayout();

  // The document's title, author, dot-matrix flag and initialisation string.
  const DocumentInfo& Info() const;
  // The number of pages (at least 1: a report that prints nothing is one
  // blank page): the final pass's once Stream ran, else the last counting
  // pass's, which is the number TotalPages prints (the final pass breaks
  // pages elsewhere only where texts printing the totals stretch).
  int PageCount() const;
  // Lays the report out into `sink`: only Page calls, Begin and End are the
  // caller's (several prepared reports may go into one document). Throws as
  // the constructor (an expression that fails only once the totals are
  // known fails here) and whatever the sink throws; the sink then has part
  // of the pages.
  void Stream(PageSink& sink) const;

 private:
  std::unique_ptr<layout::Plan> plan_;
};

// The whole document at once, for tests and previews: prepares, then streams
// into a collector. Opens every dataset of the list (re-opening them at each
// pass) and leaves them open. Throws as PreparedLayout.
Document LayOut(const ReportModel& model, const DataSetList& datasets, TextMeasurer& measurer,
                const LayoutOptions& options = {});

}  // namespace report
