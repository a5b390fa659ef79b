// Charts: each series' points read from where its series item says (the
// rows of a dataset, the rows a data band prints, or fixed values), cut to
// the biggest N and sorted, with the texts of their marks.

#include <algorithm>
#include <cmath>

#include "platform/text_case.h"
#include "report/expr/expr_value.h"
#include "report/expr/format_number.h"
#include "report/layout/layout_engine.h"
#include "report/layout/layout_entry.h"

namespace report::layout {
namespace {

// Enumeration values are written in any case.
bool Is(const std::string& value, const char* name) { return platform::SameTextAsciiIgnoringCase(value, name); }

const std::string* NonEmpty(const View& item, const char* name) {
  const std::string* value = item.Attribute(name);
  return value && !value->empty() ? value : nullptr;
}

// Fixed values are written one after another, separated by ";". One more
// than a series takes is kept, to tell that it was cut.
std::vector<std::string> SplitFixed(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= text.size() && out.size() <= kMaxChartPoints) {
    size_t end = text.find(';', start);
    if (end == std::string::npos) end = text.size();
    std::string part = text.substr(start, end - start);
    while (!part.empty() && part.front() == ' ') part.erase(0, 1);
    while (!part.empty() && part.back() == ' ') part.pop_back();
    out.push_back(std::move(part));
    start = end + 1;
  }
  if (!out.empty() && out.back().empty()) out.pop_back();
  return out;
}

bool HasAxes(ChartSeriesKind kind) { return kind != ChartSeriesKind::kPie; }

bool StartsAtZero(ChartSeriesKind kind) {
  return kind == ChartSeriesKind::kBar || kind == ChartSeriesKind::kHorizontalBar || kind == ChartSeriesKind::kArea;
}

// A range from `low` to `high` in steps of 1, 2 or 5 times a power of ten,
// about five of them, widened to whole steps where the axis is automatic.
ChartScale NiceScale(double low, double high, const ChartAxisStyle& axis, const platform::RegionalFormats& regional) {
  if (!axis.automatic_minimum) low = axis.minimum;
  if (!axis.automatic_maximum) high = axis.maximum;
  if (!(high > low)) {
    if (axis.automatic_maximum) high = low + (low == 0 ? 1 : std::abs(low));
    else low = high - (high == 0 ? 1 : std::abs(high));
  }
  const double raw = (high - low) / 5;
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  const double normal = raw / magnitude;
  const double step = (normal <= 1 ? 1 : normal <= 2 ? 2 : normal <= 5 ? 5 : 10) * magnitude;
  if (axis.automatic_minimum) low = std::floor(low / step + 1e-9) * step;
  if (axis.automatic_maximum) high = std::ceil(high / step - 1e-9) * step;
  ChartScale scale;
  scale.minimum = low;
  scale.maximum = high;
  for (double k = std::ceil(low / step - 1e-9); k * step <= high + step * 1e-9 && scale.ticks.size() < 100; ++k) {
    double value = k * step;
    if (std::abs(value) < step * 1e-9) value = 0;
    scale.ticks.emplace_back(value, FloatToStr(value, regional));
  }
  return scale;
}

}  // namespace

// A chart prints its series as the layout finds them where it is built: a
// chart in a summary shows every row of its dataset, one in a data band
// the rows its detail dataset has for the current master row. The series
// items pair with the chart's series in order; a series without one shows
// no points.
bool Engine::BuildChart(const View& view, Entry& e) {
  ChartItem chart;
  chart.style = view.chart;
  std::vector<const View*> items;
  for (const View& child : view.children) {
    if (child.class_name == "TfrxSeriesItem") items.push_back(&child);
  }
  auto evaluate = [&](const std::string& source) {
    const Expression* expression = CompileExpression(source, view.name);
    try {
      return expression->Evaluate(*this);
    } catch (const ExpressionError& error) {
      throw error.Wrapped(view.name + ": ");
    }
  };
  auto number = [&](const Value& value) {
    try {
      return ToDouble(value, regional_);
    } catch (const ExpressionError& error) {
      throw error.Wrapped(view.name + ": ");
    }
  };

  for (size_t s = 0; s < chart.style.series.size(); ++s) {
    ChartSeriesData data;
    const ChartSeriesStyle& style = chart.style.series[s];
    if (s >= items.size() || !style.active) {
      chart.series.push_back(std::move(data));
      continue;
    }
    const View& item = *items[s];
    const std::string* x_source = NonEmpty(item, "XSource");
    if (!x_source) x_source = NonEmpty(item, "Source1");
    const std::string* y_source = NonEmpty(item, "YSource");
    if (!y_source) y_source = NonEmpty(item, "Source2");
    const std::string* x_type = item.Attribute("XType");
    data.numeric_x = x_type && Is(*x_type, "xtNumber");
    const std::string data_type = item.Attribute("DataType") ? *item.Attribute("DataType") : "dtDBData";

    auto add = [&](std::string label, double value, double x) {
      if (data.points.size() < kMaxChartPoints) data.points.push_back(ChartPoint{std::move(label), value, x, {}});
      else data.cut = true;
    };
    if (Is(data_type, "dtFixedData")) {
      const std::vector<std::string> xs = x_source ? SplitFixed(*x_source) : std::vector<std::string>{};
      const std::vector<std::string> ys = y_source ? SplitFixed(*y_source) : std::vector<std::string>{};
      for (size_t i = 0; i < ys.size(); ++i) {
        if (i == kMaxChartPoints) {
          data.cut = true;
          break;
        }
        const std::optional<double> y = TextToNumber(ys[i], regional_);
        if (!y) {
          throw ExpressionError(view.name + ": el valor fijo \"" + ys[i] + "\" de la serie " +
                                std::to_string(s + 1) + " no es un número");
        }
        const std::string label = i < xs.size() ? xs[i] : std::string();
        const std::optional<double> x = TextToNumber(label, regional_);
        add(label, *y, data.numeric_x && x ? *x : static_cast<double>(i));
      }
    } else if (y_source) {
      // The rows of a dataset, or of the data band named by DataBand with
      // its filter.
      const Band* band = nullptr;
      std::string dataset_name;
      if (Is(data_type, "dtBandData")) {
        if (const std::string* band_name = NonEmpty(item, "DataBand")) band = model_.FindBand(*band_name);
        if (band) dataset_name = band->dataset_name;
      } else if (const std::string* name = NonEmpty(item, "DataSetName")) {
        dataset_name = *name;
      } else if (const std::string* component = NonEmpty(item, "DataSet")) {
        dataset_name = *component;
      }
      DataSet* ds = dataset_name.empty() ? nullptr : datasets_.Find(dataset_name);
      auto row = [&](size_t index) {
        if (band && !band->filter.empty() && !Condition(band->filter, band->name)) return;
        const Value y = evaluate(*y_source);
        if (IsNull(y)) return;
        const Value x = x_source ? evaluate(*x_source) : Value{};
        double x_number = static_cast<double>(index);
        if (data.numeric_x && !IsNull(x)) x_number = number(x);
        add(ValueToText(x, regional_), number(y), x_number);
      };
      if (ds) {
        size_t index = 0;
        // Past the last point taken, rows are read until one more point
        // shows that the series was cut.
        for (ds->First(); !ds->Eof() && !data.cut; ds->Next()) row(index++);
      } else if (band && band->row_count > 0) {
        for (int i = 0; i < band->row_count && !data.cut; ++i) row(static_cast<size_t>(i));
      }
    }

    // The biggest N points stay; the others are summed into one point
    // called TopNCaption.
    int top_n = 0;
    if (const std::string* text = NonEmpty(item, "TopN")) {
      top_n = static_cast<int>(TextToInteger(*text).value_or(0));
    }
    if (top_n > 0 && data.points.size() > static_cast<size_t>(top_n)) {
      std::stable_sort(data.points.begin(), data.points.end(),
                       [](const ChartPoint& a, const ChartPoint& b) { return a.value > b.value; });
      double rest = 0;
      for (size_t i = static_cast<size_t>(top_n); i < data.points.size(); ++i) rest += data.points[i].value;
      data.points.resize(static_cast<size_t>(top_n));
      const std::string* caption = item.Attribute("TopNCaption");
      data.points.push_back(ChartPoint{caption ? *caption : std::string(), rest,
                                       static_cast<double>(top_n), {}});
    }
    if (const std::string* order = item.Attribute("SortOrder")) {
      if (Is(*order, "soAscending") || Is(*order, "soDescending")) {
        const bool ascending = Is(*order, "soAscending");
        std::stable_sort(data.points.begin(), data.points.end(), [&](const ChartPoint& a, const ChartPoint& b) {
          return ascending ? a.value < b.value : a.value > b.value;
        });
      }
    }
    if (!data.numeric_x) {
      for (size_t i = 0; i < data.points.size(); ++i) data.points[i].x = static_cast<double>(i);
    }

    double total = 0;
    for (const ChartPoint& p : data.points) total += std::abs(p.value);
    for (ChartPoint& p : data.points) {
      const std::string value = style.value_format.empty() ? FloatToStr(p.value, regional_)
                                                           : FormatFloat(style.value_format, p.value, regional_);
      const std::string percent =
          FormatFloat("0.##", total > 0 ? std::abs(p.value) * 100 / total : 0, regional_) + "%";
      switch (style.marks_style) {
        case ChartMarks::kValue: p.mark = value; break;
        case ChartMarks::kLabel: p.mark = p.label; break;
        case ChartMarks::kPercent: p.mark = percent; break;
        case ChartMarks::kLabelValue: p.mark = p.label + " " + value; break;
        case ChartMarks::kLabelPercent: p.mark = p.label + " " + percent; break;
      }
    }
    chart.series.push_back(std::move(data));
  }
  ScaleAxes(chart);
  e.item.content = std::move(chart);
  return true;
}

// The value axis spans the shown points (and 0 where bars or areas stand
// on it); lines, areas and points with numeric x values along a numeric x
// axis when no bars share it.
void Engine::ScaleAxes(ChartItem& chart) const {
  bool any = false, zero = false, horizontal = false, first = true, all_numeric_x = true, bars = false;
  double low = 0, high = 0, x_low = 0, x_high = 0;
  for (size_t s = 0; s < chart.series.size() && s < chart.style.series.size(); ++s) {
    const ChartSeriesStyle& style = chart.style.series[s];
    const ChartSeriesData& data = chart.series[s];
    if (!style.active || data.points.empty() || !HasAxes(style.kind)) continue;
    if (first) horizontal = style.kind == ChartSeriesKind::kHorizontalBar;
    first = false;
    zero = zero || StartsAtZero(style.kind);
    bars = bars || style.kind == ChartSeriesKind::kBar || style.kind == ChartSeriesKind::kHorizontalBar;
    all_numeric_x = all_numeric_x && data.numeric_x;
    for (const ChartPoint& p : data.points) {
      if (!any) {
        low = high = p.value;
        x_low = x_high = p.x;
      }
      any = true;
      low = std::min(low, p.value);
      high = std::max(high, p.value);
      x_low = std::min(x_low, p.x);
      x_high = std::max(x_high, p.x);
    }
  }
  if (zero) {
    low = std::min(low, 0.0);
    high = std::max(high, 0.0);
  }
  const ChartAxisStyle& value_axis = horizontal ? chart.style.bottom_axis : chart.style.left_axis;
  chart.values = NiceScale(low, high, value_axis, regional_);
  chart.numeric_x = any && all_numeric_x && !bars;
  if (chart.numeric_x) chart.x_values = NiceScale(x_low, x_high, chart.style.bottom_axis, regional_);
}

}  // namespace report::layout
