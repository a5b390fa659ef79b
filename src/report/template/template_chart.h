#pragma once

// A chart's set-up from its PropData: the chart component's own object
// stream (title, legend, axes, walls, series and their looks). Where each
// series takes its values from stays in the chart's TfrxSeriesItem
// children, which the layout reads, or, from older designers, in the
// "SeriesData" stored after the chart's stream.
// Part of the template reader.

#include <string>
#include <utility>
#include <vector>

#include "report/base/chart.h"
#include "report/template/template_element.h"

namespace report::reader {

// The chart of element `e` (a TfrxChartView). A chart without PropData is
// the default chart with no series. Throws TemplateError naming the object
// and "PropData" when the stream cannot be read.
// `stored_series` gets where each series takes its values from when the
// PropData keeps it ("SeriesData"): one list of (property, value) per
// series, in the series' order.
using StoredSeries = std::vector<std::vector<std::pair<std::string, std::string>>>;
ChartStyle ReadChart(const Element& e, StoredSeries& stored_series);

}  // namespace report::reader
