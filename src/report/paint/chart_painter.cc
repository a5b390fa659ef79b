/*
 * Lays a chart out as plain geometry, then paints that geometry with cairo paths and pango texts.
 * Builder starts from the item's box less kPad on each side and keeps four edges (top_, bottom_,
 * left_, right_). Titles, foot lines and the legend each take their room from those edges before
 * the pie or the axes fill what is left, so Build must place them in that order. Every placed part
 * is appended to one ChartLayout. PaintChart builds a pango-backed measure, lays the chart out,
 * clips to the box, and PaintLayout draws the parts in a fixed order so that texts and outlines
 * end up on top.
 */
#include "report/paint/chart_painter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "report/paint/painter.h"

namespace report {
namespace {

constexpr double kPad = 6;      // px between the chart's edge and what it holds
constexpr double kSwatch = 10;  // legend colour boxes
constexpr double kMarker = 7;   // point markers

// Colours handed out by index; ChartPaletteColor wraps around the table's 16 entries.
constexpr uint32_t kPalette[] = {0xE02020, 0x20A040, 0xF0C000, 0x2050D0, 0xD040C0, 0x009090, 0x000080, 0x800000,
                                 0x80D000, 0x808000, 0x800080, 0xA0A0A0, 0x00C0F0, 0x606060, 0xF08000, 0x000000};

// Also requires style.series to have an entry for every data series, since it is indexed with the
// same s.
bool Shown(const ChartItem& chart, size_t s) {
  return s < chart.series.size() && chart.style.series[s].active && !chart.series[s].points.empty();
}

// A template colour marked none falls back to the palette entry for the series index, so series 2
// gets palette entry 2.
Color SeriesColor(const ChartItem& chart, size_t s) {
  const Color& c = chart.style.series[s].color;
  return c.none ? ChartPaletteColor(s) : c;
}

// Colouring each point ignores the series colour entirely, so point i takes palette entry i in
// every such series.
Color PointColor(const ChartItem& chart, size_t s, size_t point) {
  return chart.style.series[s].color_each_point ? ChartPaletteColor(point) : SeriesColor(chart, s);
}

struct LegendEntry {
  std::string text;
  Color color;
};

// Single use: Build moves out_ away at the end, so a second Build would return an empty layout.
class Builder {
 public:
  Builder(const Box& box, const ChartItem& chart, const ChartMeasure& measure)
      : box_(box), chart_(chart), measure_(measure), top_(box.y + kPad), bottom_(box.Bottom() - kPad),
        left_(box.x + kPad), right_(box.Right() - kPad) {}

  ChartLayout Build() {
    const ChartStyle& style = chart_.style;
    for (const std::string& line : style.title) {
      const auto size = measure_(line, style.title_font);
      // Each title line is centred across the whole box, not across the space left inside the pad,
      // and pushes top_ down by its own height.
      Text(line, style.title_font, box_.x + (box_.width - size.width) / 2, top_);
      top_ += size.height;
    }
    // The 4 px gap under the titles is added only when there is at least one title line.
    if (!style.title.empty()) top_ += 4;
    // Foot lines are walked from the last one, so the last line sits lowest and earlier lines
    // stack above it; bottom_ drops before each line is placed, so the text's top lands on the new
    // edge.
    for (auto it = style.foot.rbegin(); it != style.foot.rend(); ++it) {
      const auto size = measure_(*it, style.foot_font);
      bottom_ -= size.height;
      Text(*it, style.foot_font, box_.x + (box_.width - size.width) / 2, bottom_);
    }
    if (!style.foot.empty()) bottom_ -= 4;

    // series.size() means no pie. The loop stops at the first shown pie series: for kinds bar,
    // pie, pie, all shown, pie becomes 1.
    size_t pie = chart_.series.size();
    for (size_t s = 0; s < chart_.series.size() && pie == chart_.series.size(); ++s) {
      if (Shown(chart_, s) && style.series[s].kind == ChartSeriesKind::kPie) pie = s;
    }
    // The legend is laid out before the plot so that its room is already cut from the edges the
    // plot then fills.
    if (style.legend) Legend(pie);
    if (pie < chart_.series.size()) {
      Pie(pie);
    } else {
      Axes();
    }
    return std::move(out_);
  }

 private:
  // Empty strings are dropped here, so empty titles or marks add no ChartText at all.
  void Text(const std::string& text, const Font& font, double x, double y, bool vertical = false) {
    if (!text.empty()) out_.texts.push_back(ChartText{text, font, x, y, vertical});
  }

  // A pie lists its points, as does a lone series that colours each point;
  // otherwise each series that shows in the legend.
  std::vector<LegendEntry> LegendEntries(size_t pie) const {
    // shown counts the series that draw anything, and last keeps the index of the final one for
    // the single-series case below.
    std::vector<LegendEntry> entries;
    size_t shown = 0, last = 0;
    for (size_t s = 0; s < chart_.series.size(); ++s) {
      if (Shown(chart_, s)) ++shown, last = s;
    }
    // by_point equal to series.size() means one entry per series. With two shown series the legend
    // lists series even when one of them colours each point.
    const size_t by_point = pie < chart_.series.size() ? pie
                            : shown == 1 && chart_.style.series[last].color_each_point ? last
                                                                                       : chart_.series.size();
    if (by_point < chart_.series.size()) {
      const std::vector<ChartPoint>& points = chart_.series[by_point].points;
      for (size_t i = 0; i < points.size(); ++i) {
        // Every point gets an entry, including points of zero value that have no slice; an empty
        // label still leaves a swatch because Text drops only the text.
        entries.push_back(LegendEntry{points[i].label, PointColor(chart_, by_point, i)});
      }
      return entries;
    }
    for (size_t s = 0; s < chart_.series.size(); ++s) {
      const ChartSeriesStyle& style = chart_.style.series[s];
      if (!Shown(chart_, s) || !style.show_in_legend) continue;
      // An empty title falls back to the series name.
      entries.push_back(LegendEntry{style.title.empty() ? style.name : style.title, SeriesColor(chart_, s)});
    }
    return entries;
  }

  // Lays out one row per entry at the left or right, or a single line of entries along the top or
  // bottom, then removes the legend's room from that edge.
  void Legend(size_t pie) {
    const std::vector<LegendEntry> entries = LegendEntries(pie);
    if (entries.empty()) return;
    const Font& font = chart_.style.legend_font;
    // row starts at kSwatch so a row is never shorter than its colour box; 2 px are added after
    // measuring.
    double widest = 0, row = kSwatch;
    std::vector<double> widths;
    for (const LegendEntry& entry : entries) {
      const auto size = measure_(entry.text, font);
      widths.push_back(size.width);
      widest = std::max(widest, size.width);
      row = std::max(row, size.height);
    }
    row += 2;
    auto entry_at = [&](size_t i, double x, double y) {
      // The swatch is centred vertically in its row: with row 12 it sits 1 px below the row's top.
      out_.swatches.push_back(ChartSwatch{Box{x, y + (row - kSwatch) / 2, kSwatch, kSwatch}, entries[i].color});
      // The text starts 4 px right of the swatch and is centred vertically by its own height.
      Text(entries[i].text, font, x + kSwatch + 4, y + (row - measure_(entries[i].text, font).height) / 2);
    };
    const ChartLegendPosition position = chart_.style.legend_position;
    // Every position other than right or left is treated as a single line, and only kTop puts that
    // line at the top; any other position puts it at the bottom.
    if (position == ChartLegendPosition::kRight || position == ChartLegendPosition::kLeft) {
      const double width = kSwatch + 4 + widest;
      const double height = row * static_cast<double>(entries.size());
      const double x = position == ChartLegendPosition::kRight ? right_ - width : left_;
      // A column taller than the free space starts at top_ instead of being centred above it.
      const double y = std::max(top_, (top_ + bottom_ - height) / 2);
      for (size_t i = 0; i < entries.size(); ++i) entry_at(i, x, y + row * static_cast<double>(i));
      // Besides the legend's width, 8 px of gap are removed from that side.
      if (position == ChartLegendPosition::kRight) right_ -= width + 8;
      else left_ += width + 8;
      return;
    }
    double total = 0;
    // Each entry takes swatch, 4 px, text and a 12 px gap; the last gap is taken off below. With
    // Fixed texts "Ene" and "Feb": 2 × (10+4+18+12) − 12 = 76 px.
    for (double w : widths) total += kSwatch + 4 + w + 12;
    total -= 12;
    // A line too wide to be centred starts at left_.
    double x = std::max(left_, (left_ + right_ - total) / 2);
    const double y = position == ChartLegendPosition::kTop ? top_ : bottom_ - row;
    for (size_t i = 0; i < entries.size(); ++i) {
      entry_at(i, x, y);
      x += kSwatch + 4 + widths[i] + 12;
    }
    if (position == ChartLegendPosition::kTop) top_ += row + 6;
    else bottom_ -= row + 6;
  }

  // Slices clockwise from twelve o'clock in the points' order, marks
  // outside the rim beside the middle of their slice.
  void Pie(size_t s) {
    const ChartSeriesStyle& style = chart_.style.series[s];
    const std::vector<ChartPoint>& points = chart_.series[s].points;
    // The pie's plot is all of the room left, clamped to no less than zero on each side.
    out_.plot = Box{left_, top_, std::max(0.0, right_ - left_), std::max(0.0, bottom_ - top_)};
    const double cx = out_.plot.x + out_.plot.width / 2, cy = out_.plot.y + out_.plot.height / 2;
    double mark_room = 0;
    if (style.marks) {
      for (const ChartPoint& p : points) {
        const auto size = measure_(p.mark, chart_.style.legend_font);
        // mark_room is the largest mark width or height plus 8 and is taken off the radius so that
        // marks fit outside the rim; marks use the legend font.
        mark_room = std::max({mark_room, size.width + 8, size.height + 8});
      }
    }
    // A 400×300 plot gives a radius of 150 less mark_room, never below zero.
    const double radius = std::max(0.0, std::min(out_.plot.width, out_.plot.height) / 2 - mark_room);
    double total = 0;
    // Slices are sized by absolute values, so a negative point gets a slice of its magnitude. When
    // every value is zero, no slices are made, but the plot box is already set.
    for (const ChartPoint& p : points) total += std::abs(p.value);
    if (total <= 0) return;
    double angle = 0;
    for (size_t i = 0; i < points.size(); ++i) {
      // Values 10 and 30 give a total of 40, so the sweeps are π/2 and 3π/2 and the last slice
      // ends at 2π.
      const double sweep = std::abs(points[i].value) / total * 2 * std::numbers::pi;
      out_.slices.push_back(ChartSlice{i, cx, cy, radius, angle, angle + sweep, PointColor(chart_, s, i)});
      // A zero-sized slice gets no mark.
      if (style.marks && sweep > 0) {
        const double middle = angle + sweep / 2;
        const auto size = measure_(points[i].mark, chart_.style.legend_font);
        // Angles run clockwise from twelve o'clock in a y-down space, so sin gives the x offset
        // and −cos the y offset of a point 6 px beyond the rim.
        const double mx = cx + std::sin(middle) * (radius + 6), my = cy - std::cos(middle) * (radius + 6);
        // Marks on the right half start at the anchor; marks on the left half end at it, so they
        // grow away from the pie.
        const double x = std::sin(middle) >= 0 ? mx : mx - size.width;
        // The y shift moves the mark fully above the anchor at the top (cos 1), fully below it at
        // the bottom (cos −1), and centres it at the sides.
        const double y = my - size.height / 2 - std::cos(middle) * size.height / 2;
        Text(points[i].mark, chart_.style.legend_font, x, y);
      }
      angle += sweep;
    }
  }

  // Sizes the axis labels and titles, places the plot box, then emits the grid, tick and category
  // labels, bars, and finally lines, areas and points.
  void Axes() {
    const ChartStyle& style = chart_.style;
    bool any = false, horizontal = false;
    size_t categories = 0;
    std::vector<std::string> labels;
    for (size_t s = 0; s < chart_.series.size(); ++s) {
      if (!Shown(chart_, s)) continue;
      // Only the first shown series decides orientation; later series kinds do not change it.
      if (!any) horizontal = style.series[s].kind == ChartSeriesKind::kHorizontalBar;
      any = true;
      const std::vector<ChartPoint>& points = chart_.series[s].points;
      // categories is the length of the longest shown series.
      categories = std::max(categories, points.size());
      labels.resize(categories);
      for (size_t i = 0; i < points.size(); ++i) {
        // Each category takes the first non-empty label found at that index across the series in
        // order.
        if (labels[i].empty()) labels[i] = points[i].label;
      }
    }
    out_.horizontal = horizontal;
    out_.axes = true;
    const ChartScale& values = chart_.values;
    // Numeric x is ignored on horizontal charts; when it applies, the labels become the x scale's
    // tick texts, so label i pairs with xs.ticks[i] further down.
    const bool numeric_x = chart_.numeric_x && !horizontal;
    if (numeric_x) {
      labels.clear();
      for (const auto& tick : chart_.x_values.ticks) labels.push_back(tick.second);
    }
    // The left axis shows values on a vertical chart and categories on a
    // horizontal one; the bottom axis the other.
    const ChartAxisStyle& left_axis = style.left_axis;
    const ChartAxisStyle& bottom_axis = style.bottom_axis;
    std::vector<std::string> tick_texts;
    for (const auto& tick : values.ticks) tick_texts.push_back(tick.second);
    const std::vector<std::string>& left_texts = horizontal ? labels : tick_texts;
    const std::vector<std::string>& bottom_texts = horizontal ? tick_texts : labels;
    double left_width = 0, bottom_height = 0, line_height = 0;
    // left_width is the widest left text plus 4. line_height is the tallest left label; it leaves
    // room above the plot for a top tick label centred on plot.y and sets label spacing on
    // horizontal charts.
    if (left_axis.visible && left_axis.labels) {
      for (const std::string& t : left_texts) {
        const auto size = measure_(t, left_axis.labels_font);
        left_width = std::max(left_width, size.width + 4);
        line_height = std::max(line_height, size.height);
      }
    }
    if (bottom_axis.visible && bottom_axis.labels) {
      for (const std::string& t : bottom_texts) bottom_height = std::max(bottom_height, measure_(t, bottom_axis.labels_font).height + 2);
    }
    double left_title = 0, bottom_title = 0;
    // The left title is drawn rotated, so its height becomes the room it takes across the page.
    if (left_axis.visible && !left_axis.title.empty()) left_title = measure_(left_axis.title, left_axis.labels_font).height + 4;
    if (bottom_axis.visible && !bottom_axis.title.empty()) bottom_title = measure_(bottom_axis.title, bottom_axis.labels_font).height + 2;
    // Marks above the highest points need a line of room under the title.
    double marks_room = 0;
    // Marks room is needed when any shown series has marks on a vertical chart; "0" is measured
    // only to get one line's height.
    for (size_t s = 0; s < chart_.series.size(); ++s) {
      if (Shown(chart_, s) && style.series[s].marks && !horizontal) {
        marks_room = measure_("0", style.legend_font).height + 2;
      }
    }
    Box& plot = out_.plot;
    // Room for the left title and left labels is taken off the plot's left side, and the right
    // side keeps a 4 px margin.
    plot.x = left_ + left_title + left_width;
    plot.y = top_ + std::max(line_height / 2, marks_room);
    // Width and height are kept at least 1 so that the later divisions by plot size stay finite.
    plot.width = std::max(1.0, right_ - plot.x - 4);
    plot.height = std::max(1.0, bottom_ - bottom_title - bottom_height - plot.y);

    if (left_title > 0) {
      const auto size = measure_(left_axis.title, left_axis.labels_font);
      // The title is rotated about its anchor to read upward; its anchor lies half its width below
      // the plot's middle, so it is centred along the plot and spans from left_ into left_title's
      // room.
      Text(left_axis.title, left_axis.labels_font, left_, plot.y + (plot.height + size.width) / 2, true);
    }
    if (bottom_title > 0) {
      const auto size = measure_(bottom_axis.title, bottom_axis.labels_font);
      Text(bottom_axis.title, bottom_axis.labels_font, plot.x + (plot.width - size.width) / 2, bottom_ - size.height);
    }

    // Where a value lies along the value axis, in px.
    const double span = values.maximum - values.minimum;
    auto value_px = [&](double v) {
      // Values are clamped into the scale. On the scale 0..40, v = 20 gives f = 0.5, halfway up a
      // vertical plot; a zero or negative span puts every value at the start.
      const double f = span > 0 ? (std::clamp(v, values.minimum, values.maximum) - values.minimum) / span : 0;
      return horizontal ? plot.x + f * plot.width : plot.Bottom() - f * plot.height;
    };
    // A width of 300 with 3 categories gives a slot of 100, and category 1's middle falls at
    // plot.x + 150. No categories counts as one slot, which avoids dividing by zero.
    const double slot = (horizontal ? plot.height : plot.width) / static_cast<double>(std::max<size_t>(categories, 1));
    auto category_px = [&](size_t i) {
      return horizontal ? plot.y + (static_cast<double>(i) + 0.5) * slot : plot.x + (static_cast<double>(i) + 0.5) * slot;
    };
    const ChartScale& xs = chart_.x_values;
    auto x_px = [&](double x) {
      const double w = xs.maximum - xs.minimum;
      // A zero-width x scale puts every x in the middle of the plot.
      return plot.x + (w > 0 ? (std::clamp(x, xs.minimum, xs.maximum) - xs.minimum) / w : 0.5) * plot.width;
    };

    // Value ticks: labels and grid.
    const ChartAxisStyle& value_axis = horizontal ? bottom_axis : left_axis;
    for (const auto& [value, text] : values.ticks) {
      const double at = value_px(value);
      // Grid lines follow the axis's grid flag even when the axis or its labels are hidden.
      if (value_axis.grid) {
        out_.grid.push_back(horizontal ? std::array<double, 4>{at, plot.y, at, plot.Bottom()}
                                       : std::array<double, 4>{plot.x, at, plot.Right(), at});
      }
      if (!value_axis.visible || !value_axis.labels) continue;
      const auto size = measure_(text, value_axis.labels_font);
      // Horizontal charts centre tick labels under the plot; vertical charts right-align them 4 px
      // left of the plot, centred on the tick.
      if (horizontal) Text(text, value_axis.labels_font, at - size.width / 2, plot.Bottom() + 2);
      else Text(text, value_axis.labels_font, plot.x - 4 - size.width, at - size.height / 2);
    }
    // Category (or x) labels, every k-th one when they would overlap.
    const ChartAxisStyle& category_axis = horizontal ? left_axis : bottom_axis;
    if (category_axis.visible && category_axis.labels) {
      double widest = 0;
      for (const std::string& t : labels) widest = std::max(widest, measure_(t, category_axis.labels_font).width);
      // With numeric x, each label's room is an equal share of the width; otherwise it is one
      // category slot.
      const double room = numeric_x ? plot.width / static_cast<double>(std::max<size_t>(labels.size(), 1)) : slot;
      // every is how many labels one label's extent covers. With Fixed, "Ene" gives
      // ceil((18+6)/100) = 1 for a 100 px slot, so every label is drawn, and ceil(24/10) = 3 for a
      // 10 px slot, so every third one is drawn.
      const size_t every = horizontal ? static_cast<size_t>(std::ceil((line_height + 1) / std::max(slot, 1.0)))
                                      : static_cast<size_t>(std::ceil((widest + 6) / std::max(room, 1.0)));
      for (size_t i = 0; i < labels.size(); i += std::max<size_t>(every, 1)) {
        const auto size = measure_(labels[i], category_axis.labels_font);
        if (horizontal) {
          Text(labels[i], category_axis.labels_font, plot.x - 4 - size.width, category_px(i) - size.height / 2);
        } else {
          const double at = numeric_x ? x_px(xs.ticks[i].first) : category_px(i);
          Text(labels[i], category_axis.labels_font, at - size.width / 2, plot.Bottom() + 2);
        }
      }
    }
    // Category grid lines run through each category's middle and are skipped for numeric x.
    if (category_axis.grid && !numeric_x) {
      for (size_t i = 0; i < categories; ++i) {
        const double at = category_px(i);
        out_.grid.push_back(horizontal ? std::array<double, 4>{plot.x, at, plot.Right(), at}
                                       : std::array<double, 4>{at, plot.y, at, plot.Bottom()});
      }
    }

    // Bars side by side in each category, lines, areas and points over them.
    std::vector<size_t> bar_series;
    for (size_t s = 0; s < chart_.series.size(); ++s) {
      const ChartSeriesKind kind = style.series[s].kind;
      // Both bar kinds count as bars whatever the orientation the first series chose.
      if (Shown(chart_, s) && (kind == ChartSeriesKind::kBar || kind == ChartSeriesKind::kHorizontalBar)) {
        bar_series.push_back(s);
      }
    }
    // Zero is clamped into the scale like any value, so on a 10..50 scale bars grow from the
    // plot's bottom or left edge.
    const double zero = value_px(0);
    const double marks_gap = 2;
    if (!bar_series.empty()) {
      // The first bar series' percentage sets the group width for all of them. With a slot of 100,
      // 80 % and two bar series, each bar is 40 wide, and the second starts at the category
      // middle.
      const double group = slot * style.series[bar_series.front()].bar_width_percent / 100;
      const double bar = group / static_cast<double>(bar_series.size());
      for (size_t b = 0; b < bar_series.size(); ++b) {
        const size_t s = bar_series[b];
        const std::vector<ChartPoint>& points = chart_.series[s].points;
        for (size_t i = 0; i < points.size(); ++i) {
          const double start = category_px(i) - group / 2 + bar * static_cast<double>(b);
          const double end = value_px(points[i].value);
          // The box runs from whichever of zero and the value is smaller, so negative values hang
          // below or left of the zero line.
          Box box = horizontal ? Box{std::min(zero, end), start, std::abs(end - zero), bar}
                               : Box{start, std::min(zero, end), bar, std::abs(end - zero)};
          out_.bars.push_back(ChartBar{s, i, box, PointColor(chart_, s, i)});
          if (!style.series[s].marks) continue;
          const auto size = measure_(points[i].mark, style.legend_font);
          const bool negative = points[i].value < 0;
          if (horizontal) {
            // Marks sit just beyond the bar's outer end, which is on the left for negatives on
            // horizontal charts and below them on vertical ones.
            Text(points[i].mark, style.legend_font, negative ? box.x - marks_gap - size.width : box.Right() + marks_gap,
                 start + (bar - size.height) / 2);
          } else {
            Text(points[i].mark, style.legend_font, start + (bar - size.width) / 2,
                 negative ? box.Bottom() + marks_gap : box.y - marks_gap - size.height);
          }
        }
      }
    }
    if (horizontal) return;  // lines and points stand on a vertical value axis only
    for (size_t s = 0; s < chart_.series.size(); ++s) {
      const ChartSeriesStyle& series = style.series[s];
      if (!Shown(chart_, s) || series.kind == ChartSeriesKind::kBar || series.kind == ChartSeriesKind::kHorizontalBar) {
        continue;
      }
      ChartPolyline poly;
      poly.series = s;
      poly.color = SeriesColor(chart_, s);
      // Area series fill down to baseline, point series draw no line, and markers come from
      // pointer or from the point kind.
      poly.area = series.kind == ChartSeriesKind::kArea;
      poly.line = series.kind != ChartSeriesKind::kPoint;
      poly.markers = series.pointer || series.kind == ChartSeriesKind::kPoint;
      poly.width = series.line_width;
      poly.baseline = zero;
      const std::vector<ChartPoint>& points = chart_.series[s].points;
      for (size_t i = 0; i < points.size(); ++i) {
        // With numeric x, a point goes at its own x; otherwise it goes at its category's middle.
        const double x = numeric_x ? x_px(points[i].x) : category_px(i);
        const double y = value_px(points[i].value);
        poly.points.emplace_back(x, y);
        if (!series.marks) continue;
        const auto size = measure_(points[i].mark, style.legend_font);
        // The mark is centred above the point, clearing half a marker and the gap.
        Text(points[i].mark, style.legend_font, x - size.width / 2, y - kMarker / 2 - marks_gap - size.height);
      }
      out_.polylines.push_back(std::move(poly));
    }
  }

  Box box_;
  // chart_ and measure_ are references, so both must outlive the Builder; LayOutChart uses it
  // within one expression.
  const ChartItem& chart_;
  const ChartMeasure& measure_;
  // The free room left inside the box, shrunk as each part takes its share.
  double top_, bottom_, left_, right_;
  ChartLayout out_;
};

// cairo_fill consumes the current path, so callers that outline afterwards must rebuild it.
void FillWith(cairo_t* cr, const Color& color) {
  SetSourceColor(cr, color);
  cairo_fill(cr);
}

// Paints in a fixed order: wall, grid, area fills, bars, slices, lines and markers, axis lines,
// legend swatches, texts; later parts cover earlier ones.
void PaintLayout(cairo_t* cr, const ChartItem& chart, const ChartLayout& layout, PangoText& pango) {
  const ChartStyle& style = chart.style;
  const Box& plot = layout.plot;
  // The wall fills the plot only on charts with axes, never behind a pie.
  if (!style.wall.none && layout.axes) {
    cairo_rectangle(cr, plot.x, plot.y, plot.width, plot.height);
    FillWith(cr, style.wall);
  }
  // All grid lines share one thin grey stroke issued after the loop.
  cairo_set_line_width(cr, 0.5);
  cairo_set_source_rgb(cr, 0.75, 0.75, 0.75);
  for (const auto& g : layout.grid) {
    cairo_move_to(cr, g[0], g[1]);
    cairo_line_to(cr, g[2], g[3]);
  }
  cairo_stroke(cr);

  for (const ChartPolyline& poly : layout.polylines) {
    // Areas are filled before bars and lines so those lie on top; the path goes from the baseline
    // up through the points and back down.
    if (!poly.area || poly.points.empty()) continue;
    cairo_move_to(cr, poly.points.front().first, poly.baseline);
    for (const auto& [x, y] : poly.points) cairo_line_to(cr, x, y);
    cairo_line_to(cr, poly.points.back().first, poly.baseline);
    cairo_close_path(cr);
    FillWith(cr, poly.color);
  }
  for (const ChartBar& bar : layout.bars) {
    cairo_rectangle(cr, bar.box.x, bar.box.y, bar.box.width, bar.box.height);
    FillWith(cr, bar.color);
    cairo_set_line_width(cr, 0.5);
    // The rectangle is added again because the fill cleared the path.
    cairo_rectangle(cr, bar.box.x, bar.box.y, bar.box.width, bar.box.height);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_stroke(cr);
  }
  for (const ChartSlice& slice : layout.slices) {
    // Clockwise from twelve o'clock is cairo's angle minus a quarter turn.
    const double quarter = std::numbers::pi / 2;
    // Starting at the centre makes the closed arc a wedge rather than a chord.
    cairo_move_to(cr, slice.cx, slice.cy);
    cairo_arc(cr, slice.cx, slice.cy, slice.radius, slice.start - quarter, slice.end - quarter);
    cairo_close_path(cr);
    SetSourceColor(cr, slice.color);
    // fill_preserve keeps the wedge's path for its black outline.
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_line_width(cr, 0.5);
    cairo_stroke(cr);
  }
  for (const ChartPolyline& poly : layout.polylines) {
    if (poly.points.empty()) continue;
    if (poly.line) {
      cairo_set_line_width(cr, std::max(0.5, poly.width));
      cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
      cairo_move_to(cr, poly.points.front().first, poly.points.front().second);
      for (const auto& [x, y] : poly.points) cairo_line_to(cr, x, y);
      // Area series stroke their line with a default Color instead of the series colour they were
      // filled with.
      SetSourceColor(cr, poly.area ? Color{} : poly.color);
      cairo_stroke(cr);
    }
    if (!poly.markers) continue;
    for (const auto& [x, y] : poly.points) {
      // Markers are kMarker squares centred on each point, filled and outlined one by one.
      cairo_rectangle(cr, x - kMarker / 2, y - kMarker / 2, kMarker, kMarker);
      SetSourceColor(cr, poly.color);
      cairo_fill_preserve(cr);
      cairo_set_source_rgb(cr, 0, 0, 0);
      cairo_set_line_width(cr, 0.5);
      cairo_stroke(cr);
    }
  }
  // Axis lines are drawn after the series so bars and areas do not cover them.
  if (layout.axes) {
    cairo_set_line_width(cr, 1);
    cairo_set_source_rgb(cr, 0, 0, 0);
    if (style.left_axis.visible) {
      cairo_move_to(cr, plot.x, plot.y);
      cairo_line_to(cr, plot.x, plot.Bottom());
    }
    if (style.bottom_axis.visible) {
      cairo_move_to(cr, plot.x, plot.Bottom());
      cairo_line_to(cr, plot.Right(), plot.Bottom());
    }
    cairo_stroke(cr);
  }
  for (const ChartSwatch& swatch : layout.swatches) {
    cairo_rectangle(cr, swatch.box.x, swatch.box.y, swatch.box.width, swatch.box.height);
    SetSourceColor(cr, swatch.color);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_line_width(cr, 0.5);
    cairo_stroke(cr);
  }
  // Texts come last so they sit above everything. Each is laid out again with pango without
  // wrapping, and the translate happens before the rotate, so vertical texts turn about their own
  // anchor.
  for (const ChartText& text : layout.texts) {
    TextStyle text_style;
    text_style.font = text.font;
    text_style.word_wrap = false;
    PangoLayoutPtr pango_layout = pango.Layout(text.text, text_style, 0);
    cairo_save(cr);
    cairo_translate(cr, text.x, text.y);
    if (text.vertical) cairo_rotate(cr, -std::numbers::pi / 2);
    // A font without a colour falls back to a default Color.
    SetSourceColor(cr, text.font.color.none ? Color{} : text.font.color);
    cairo_move_to(cr, 0, 0);
    pango_cairo_show_layout(cr, pango_layout.get());
    cairo_restore(cr);
  }
}

}  // namespace

Color ChartPaletteColor(size_t index) {
  // Indices wrap around the table, so index 17 gives entry 1; the 24-bit value is split into its
  // red, green and blue bytes.
  const uint32_t rgb = kPalette[index % std::size(kPalette)];
  return Color::Rgb(rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

ChartLayout LayOutChart(const Box& box, const ChartItem& chart, const ChartMeasure& measure) {
  return Builder(box, chart, measure).Build();
}

void PaintChart(cairo_t* cr, const Item& item, const ChartItem& chart, PangoText& text) {
  // These notes are written before the box is checked, so they appear even for charts with an
  // empty box.
  if (!chart.style.not_drawn.empty()) {
    std::string list;
    // Joins the names with ", ".
    for (const std::string& name : chart.style.not_drawn) list += (list.empty() ? "" : ", ") + name;
    text.Note("el gráfico \"" + item.name + "\" tiene propiedades que no se dibujan: " + list);
  }
  for (size_t s = 0; s < chart.series.size(); ++s) {
    if (!chart.series[s].cut) continue;
    // One note per cut series, numbering series from 1.
    text.Note("el gráfico \"" + item.name + "\" tiene más de " + std::to_string(kMaxChartPoints) +
              " puntos en la serie " + std::to_string(s + 1) + ": solo se dibujan los " +
              std::to_string(kMaxChartPoints) + " primeros");
  }
  const Box& box = item.box;
  // A box with no width or height gets neither a layout nor any painting.
  if (box.width <= 0 || box.height <= 0) return;
  // Measures with the same no-wrap pango layout that PaintLayout uses to draw texts, so the sizes
  // laid out match the sizes drawn.
  ChartMeasure measure = [&text](const std::string& line, const Font& font) {
    TextStyle style;
    style.font = font;
    style.word_wrap = false;
    PangoLayoutPtr layout = text.Layout(line, style, 0);
    return PangoText::Measure(layout.get());
  };
  const ChartLayout layout = LayOutChart(box, chart, measure);
  cairo_save(cr);
  // The clip keeps every part inside the item's box; save and restore undo it afterwards.
  cairo_rectangle(cr, box.x, box.y, box.width, box.height);
  cairo_clip(cr);
  if (!chart.style.back.none) {
    cairo_rectangle(cr, box.x, box.y, box.width, box.height);
    FillWith(cr, chart.style.back);
  }
  PaintLayout(cr, chart, layout, text);
  cairo_restore(cr);
}

}  // namespace report
