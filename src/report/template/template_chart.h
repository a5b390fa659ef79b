#pragma once

// A chart's set-up from its PropData: the chart component's own object
// stream (title, legend, axes, walls, series and their looks). Where each
// series takes its values from stays in the chart's TfrxSeriesItem
// children, which the layout reads. Part of the template reader.

#include "report/base/chart.h"
#include "report/template/template_element.h"

namespace report::reader {

// The chart of element `e` (a TfrxChartView). A chart without PropData is
// the default chart with no series. Throws TemplateError naming the object
// and "PropData" when the stream cannot be read.
ChartStyle ReadChart(const Element& e);

}  // namespace report::reader
