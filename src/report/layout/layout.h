#pragma once

// Lays a template out into pages: bands, data iteration, groups, page
// breaks, stretching, columns, subreports, page numbers and aggregates.

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/regional.h"
#include "report/base/dataset.h"
#include "report/base/text_measurer.h"
#include "report/document/document.h"
#include "report/expr/expression.h"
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
};

// Lays `model` out with the rows of `datasets`, measuring text with
// `measurer`. Opens every dataset of the list (re-opening them at each call
// and at the second pass that page totals, aggregates printed before their
// rows and page footers that grow with their page's totals need) and leaves
// them open. Throws ExpressionError for a template expression that cannot be
// evaluated (the message starts with the object's name), LayoutError past
// 100000 pages, and whatever the datasets throw.
Document LayOut(const ReportModel& model, const DataSetList& datasets, TextMeasurer& measurer,
                const LayoutOptions& options = {});

}  // namespace report
