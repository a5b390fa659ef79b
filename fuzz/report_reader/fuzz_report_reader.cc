// Feeds arbitrary bytes to the template reader; templates it accepts are
// laid out with rows from RowCount (no datasets) when they are small enough
// to finish quickly. A refusal is fine; a crash, a leak or a hang is not.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "report/layout/layout.h"
#include "report/template/template_reader.h"
#include "report/testing/fixed_width_measurer.h"

namespace {

// Layouts that would legitimately run for seconds (thousands of pages) only
// slow the search down: they are bounded by the page limit, not by luck.
bool SmallEnough(const report::ReportModel& model) {
  if (model.pages.size() > 8) return false;
  for (const report::Page& page : model.pages) {
    if (page.paper_height < 50 || page.paper_width < 20 || page.bands.size() > 40) return false;
    for (const report::Band& band : page.bands) {
      if (band.row_count > 50 || band.height > 2000 || band.views.size() > 60) return false;
      for (const report::View& view : band.views) {
        if (view.height > 2000 || view.text.size() > 2000) return false;
      }
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  report::ReportModel model;
  try {
    model = report::ReadTemplate(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const report::TemplateError&) {
    return 0;
  }
  if (!SmallEnough(model)) return 0;
  report::DataSetList datasets;
  report::FixedWidthMeasurer measurer;
  report::LayoutOptions options;
  options.now = report::DateTime{46000};
  try {
    report::LayOut(model, datasets, measurer, options);
  } catch (const report::ExpressionError&) {
  } catch (const report::LayoutError&) {
  }
  return 0;
}
