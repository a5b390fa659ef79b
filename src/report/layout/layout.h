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

// A report that would not end (more pages than anyone prints), or one
// nested deeper than the layout follows.
class LayoutError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// How many subreports deep the layout follows: a subreport inside a page
// that is itself printed by this many subreports stops the layout with
// 'El subinforme "Subreport9" está anidado en más de 32 subinformes'.
// The layout recurses once per level; real templates nest two or three.
constexpr int kMaxSubreportDepth = 32;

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
  // The steps the script may run over every pass of the document.
  int64_t script_document_steps = kMaxDocumentSteps;
};

namespace layout {
struct Plan;
}

// A report laid out as far as counting goes, ready to lay out once more
// into a page sink. The counting passes learn the page count, the page
// totals, the aggregates printed before their rows and the room of page
// footers that grow with their totals (counting pages, keeping none);
// Stream runs the final pass, which prints all of them right, and hands
// each page over as it is finished. A report that needs no such facts has
// one pass; most others have two, the second being the final one, which
// then runs only in Stream.
//
// When the counting passes run is the caller's choice (`Counting`): at once
// in the constructor, or deferred until PageCount or Stream needs them. A
// deferred layout that is streamed before its pages were counted tries its
// first pass as the final one: when the report turns out to need no second
// pass (and printed at most kTrialPages pages) those pages are the
// document, so the datasets are read once; otherwise the pages are
// dropped, the pass counts, and the final pass follows (twice in all). A
// template whose script asks whether the pass is the final one is never
// tried that way.
// Only the pages that can still change are held (a few at a time, and up to
// kTrialPages during a tried pass), so memory does not grow with the page
// count.
//
// Holds `model`, `measurer` and the dataset pointers of `datasets` (not the
// datasets) until destroyed: the caller keeps the model unchanged and the
// datasets alive. Each pass, Stream's too, re-opens every dataset of the
// list, so the datasets must give the same rows each time they are opened.
class PreparedLayout {
 public:
  enum class Counting { kNow, kDeferred };
  // The most pages a tried first pass holds back before it gives up being
  // the final one.
  static constexpr int kTrialPages = 64;

  // Throws ExpressionError for a template expression that cannot be
  // evaluated (the message starts with the object's name), LayoutError past
  // 100000 pages, and whatever the datasets throw; with kDeferred the
  // constructor reads no dataset and these come from PageCount or Stream.
  PreparedLayout(std::shared_ptr<const ReportModel> model, const DataSetList& datasets,
                 std::shared_ptr<TextMeasurer> measurer, const LayoutOptions& options = {},
                 Counting counting = Counting::kNow);
  PreparedLayout(PreparedLayout&&) noexcept;
  PreparedLayout& operator=(PreparedLayout&&) noexcept;
  ~PreparedLayout();

  // The document's title, author, dot-matrix flag and initialisation string.
  const DocumentInfo& Info() const;
  // The number of pages (at least 1: a report that prints nothing is one
  // blank page): the final pass's once Stream ran, else the last counting
  // pass's, which is the number TotalPages prints (the final pass breaks
  // pages elsewhere only where texts printing the totals stretch). Runs the
  // counting passes of a deferred layout first; throws as the constructor.
  int PageCount() const;
  // Lays the report out into `sink`: only Page calls, Begin and End are the
  // caller's (several prepared reports may go into one document). Throws as
  // the constructor (an expression that fails only once the totals are
  // known fails here) and whatever the sink throws; the sink then has part
  // of the pages.
  void Stream(PageSink& sink) const;
  // How many passes have read the datasets so far (counting and final).
  int PassesRun() const;

 private:
  std::unique_ptr<layout::Plan> plan_;
};

// The whole document at once, for tests and previews: prepares, then streams
// into a collector. Opens every dataset of the list (re-opening them at each
// pass) and leaves them open. Throws as PreparedLayout.
Document LayOut(const ReportModel& model, const DataSetList& datasets, TextMeasurer& measurer,
                const LayoutOptions& options = {});

}  // namespace report
