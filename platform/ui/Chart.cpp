/*
 * Lays out and draws charts of lines, areas, bars, points and rules from a list of marks. Factory
 * functions and modifiers fill a ChartSpec; chart::layout() turns it into a Geometry of scales,
 * plot rectangle, axis values and legend for one size, and chart::draw() paints from the two.
 * ChartPlot keeps the last Geometry in a Shared object, which the pointer handler made in
 * Chart::body() reads to turn a position back into an x value. A selection therefore needs a
 * layout to have run first.
 */
#include "platform/ui/Chart.h"

#include "platform/ui/Canvas.h"
#include "platform/ui/ChartLayout.h"
#include "platform/ui/DisplayList.h"
#include "platform/ui/Gesture.h"
#include "platform/ui/Node.h"
#include "platform/ui/TextEngine.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <map>

namespace ui {

PlottableValue PlottableValue::value(QString label, double number) {
  PlottableValue v;
  v.label = std::move(label);
  v.number = number;
  return v;
}

// A date is held as seconds since the reference date, so scales and domains treat it as a plain
// number. The unit is the time a bar covers from that date on: 3600 makes it an hour wide.
PlottableValue PlottableValue::value(QString label, platform::Date date, double unitSeconds) {
  PlottableValue v = value(std::move(label), date.timeIntervalSinceReferenceDate());
  v.unit = unitSeconds;
  v.isDate = true;
  return v;
}

PlottableValue PlottableValue::value(QString label, QString category) {
  PlottableValue v;
  v.label = std::move(label);
  v.category = std::move(category);
  return v;
}

namespace chart_detail {

ChartMark mark(ChartMark::Kind kind, std::optional<PlottableValue> x, std::optional<PlottableValue> y) {
  ChartMark m;
  m.kind = kind;
  m.x = std::move(x);
  m.y = std::move(y);
  return m;
}

// One shared copy of a value that marks built in a loop give again and again
// (an area's and its line's styles alternate): the last few are kept.
template <class T>
std::shared_ptr<const T> shared(T value) {
  // The four slots form a ring and belong to one thread, so no lock is needed. Lookup is by value,
  // and the copies are const because several marks may point to the same one.
  thread_local std::shared_ptr<const T> recent[4];
  thread_local size_t next = 0;
  for (const auto &r : recent) {
    if (r && *r == value) return r;
  }
  auto made = std::make_shared<const T>(std::move(value));
  recent[next++ % 4] = made;
  return made;
}

}  // namespace chart_detail

// Each modifier: the named-mark form copies, then edits the copy as a temporary.
#define VANTRY_CHART_MARK_MODIFIER(NAME, PARAMS, ARGS, EDIT) \
  ChartMark ChartMark::NAME PARAMS const & { return ChartMark(*this).NAME ARGS; } \
  ChartMark ChartMark::NAME PARAMS && {                                            \
    EDIT;                                                                           \
    return std::move(*this);                                                        \
  }
// An edit that sets two fields, or has commas of its own, stands in parentheses: a bare comma
// would split the macro's EDIT argument. The temporary form changes the mark in place, so a chain
// of modifiers on a new mark copies no mark.
VANTRY_CHART_MARK_MODIFIER(foregroundStyle, (ShapeStyle s), (std::move(s)), style = chart_detail::shared(std::move(s)))
VANTRY_CHART_MARK_MODIFIER(foregroundStyleBy, (QString key), (std::move(key)), series = std::move(key))
VANTRY_CHART_MARK_MODIFIER(lineStyle, (StrokeStyle s), (std::move(s)), stroke = chart_detail::shared(std::move(s)))
VANTRY_CHART_MARK_MODIFIER(interpolationMethod, (InterpolationMethod method), (method), interpolation = method)
VANTRY_CHART_MARK_MODIFIER(cornerRadius, (double radius, RoundedCornerStyle s), (radius, s), (corner = radius, cornerStyle = s))
VANTRY_CHART_MARK_MODIFIER(opacity, (double value), (value), alpha = value)
VANTRY_CHART_MARK_MODIFIER(symbolSize, (double area), (area), symbolArea = area)
VANTRY_CHART_MARK_MODIFIER(stacking, (MarkStacking method), (method), stackingMethod = method)
VANTRY_CHART_MARK_MODIFIER(annotation, (AnnotationPosition position, Alignment alignment, Text text, double spacing),
                           (position, alignment, std::move(text), spacing),
                           (note = std::make_shared<const Annotation>(Annotation{position, alignment, std::move(text), spacing})))
#undef VANTRY_CHART_MARK_MODIFIER

ChartMark LineMark(PlottableValue x, PlottableValue y) { return chart_detail::mark(ChartMark::Kind::line, std::move(x), std::move(y)); }
ChartMark AreaMark(PlottableValue x, PlottableValue y) { return chart_detail::mark(ChartMark::Kind::area, std::move(x), std::move(y)); }
// The end value becomes y, the upper outline that runs() collects, and the start value becomes y2,
// which replaces the zero line as the area's base.
ChartMark AreaMark(PlottableValue x, PlottableValue yStart, PlottableValue yEnd) {
  ChartMark m = chart_detail::mark(ChartMark::Kind::area, std::move(x), std::move(yEnd));
  m.y2 = std::move(yStart);
  return m;
}
ChartMark BarMark(PlottableValue x, PlottableValue y) { return chart_detail::mark(ChartMark::Kind::bar, std::move(x), std::move(y)); }
// Setting x2 takes the bar out of stacking: it spans the two x values and stands on zero.
ChartMark BarMark(PlottableValue xStart, PlottableValue xEnd, PlottableValue y) {
  ChartMark m = chart_detail::mark(ChartMark::Kind::bar, std::move(xStart), std::move(y));
  m.x2 = std::move(xEnd);
  return m;
}
ChartMark PointMark(PlottableValue x, PlottableValue y) { return chart_detail::mark(ChartMark::Kind::point, std::move(x), std::move(y)); }
ChartMark RuleMark::y(PlottableValue value) { return chart_detail::mark(ChartMark::Kind::rule, std::nullopt, std::move(value)); }
ChartMark RuleMark::x(PlottableValue value) { return chart_detail::mark(ChartMark::Kind::rule, std::move(value), std::nullopt); }

namespace chart {

// A linear map from the domain to pixels that works in either direction. With a domain of 0 to 10,
// start 200 and end 0, the number 5 lands at 100. A domain without width would divide by zero, so
// it maps to start.
double Scale::position(double number) const {
  const double span = upper - lower;
  if (span == 0) return start;
  return start + (number - lower) / span * (end - start);
}

double Scale::bandWidth() const {
  return categories.empty() ? 0 : std::abs(end - start) / double(categories.size());
}

// A category lands in the middle of its band: with three categories from 0 to 300 the bands are
// 100 wide and the second one is at 150. A category that the scale doesn't know falls on the first
// band.
double Scale::position(const PlottableValue &v) const {
  if (categorical()) {
    auto it = std::find(categories.begin(), categories.end(), v.category);
    const double index = it == categories.end() ? 0 : double(it - categories.begin());
    const double dir = end >= start ? 1 : -1;
    return start + dir * (index + 0.5) * bandWidth();
  }
  return position(v.number);
}

// The inverse of position() for numbers. The result is clamped to the domain, whichever way round
// its bounds are, so a position past an end gives that end's value.
double Scale::value(double pos) const {
  if (end == start) return lower;
  const double v = lower + (pos - start) / (end - start) * (upper - lower);
  return std::clamp(v, std::min(lower, upper), std::max(lower, upper));
}

// Picks the smallest step of 1, 2, 2.5, 5 or 10 times a power of ten that is at least the range
// divided by the desired count. For 0 to 37 and a count of 5 the raw step is 7.4, so the step is
// 10 and the values are 0, 10, 20 and 30. An empty range, a NaN bound or a count below 1 gives the
// lower bound alone.
std::vector<double> niceValues(double lower, double upper, int desiredCount) {
  std::vector<double> out;
  if (!(upper > lower) || desiredCount < 1) return {lower};
  const double raw = (upper - lower) / desiredCount;
  const double mag = std::pow(10.0, std::floor(std::log10(raw)));
  double step = mag;
  for (double f : {1.0, 2.0, 2.5, 5.0, 10.0}) {
    step = f * mag;
    if (step >= raw) break;
  }
  // The small allowance keeps a lower bound that is a multiple of the step, but for rounding
  // error, from being pushed up to the next one.
  const double first = std::ceil(lower / step - 1e-9) * step;
  // Repeated addition can miss zero by a hair; such a value is snapped to 0 so that its label
  // doesn't show a tiny fraction.
  for (double v = first; v <= upper + step * 1e-9; v += step) out.push_back(std::abs(v) < step * 1e-9 ? 0 : v);
  return out;
}

namespace {

constexpr double kLabelGap = 6;
constexpr double kHour = 3600;

// Whole numbers are grouped in thousands, as in 12,500; others get up to six significant digits.
QString numberLabel(double v) {
  const bool whole = std::abs(v - std::round(v)) < 1e-9;
  QLocale locale(QLocale::English, QLocale::UnitedStates);
  return whole ? locale.toString(qint64(std::llround(v))) : locale.toString(v, 'g', 6);
}

// The stride decides the form: a day or more shows the date, less shows the hour, with minutes
// added when the time isn't on the hour.
QString dateLabel(double seconds, double stride) {
  const QDateTime t = platform::Date::fromReferenceSeconds(seconds).toQDateTime().toLocalTime();
  const QLocale c = QLocale::c();
  if (stride >= 24 * kHour) return c.toString(t, QStringLiteral("MMM d"));
  if (t.time().minute() != 0) return c.toString(t, QStringLiteral("h:mm AP"));
  return c.toString(t, QStringLiteral("h AP"));
}

// Date axes step in whole local hours or days.
double dateStride(double span, int desiredCount) {
  // Takes the first stride that divides the span into no more than the desired count. A span of 24
  // hours with a count of 5 gives 24, 12, 8 and then 4 parts, so the stride is 6 hours.
  for (double h : {1.0, 2.0, 3.0, 6.0, 12.0, 24.0, 48.0, 168.0}) {
    if (span / (h * kHour) <= desiredCount) return h * kHour;
  }
  return 30 * 24 * kHour;
}

// Lists the multiples of the stride within the bounds, counted in local time when asked. At two
// hours ahead of UTC, with a lower bound of 0 and a stride of 6 hours, the first value is 14400:
// 4:00 UTC, which is 6:00 local. A stride of zero or less, or reversed bounds, gives an empty
// list.
std::vector<double> strideValues(double lower, double upper, double stride, bool localTime) {
  std::vector<double> out;
  if (!(stride > 0) || !(upper >= lower)) return out;
  double offset = 0;
  if (localTime) offset = platform::Date::fromReferenceSeconds(lower).toQDateTime().toLocalTime().offsetFromUtc();
  // Reference seconds start at midnight UTC, so local midnights are multiples of a day less the offset.
  double v = std::ceil((lower + offset) / stride - 1e-9) * stride - offset;
  for (; v <= upper + 1e-6; v += stride) out.push_back(v);
  return out;
}

// Starts inverted, so lo > hi means that nothing has been added. Infinite and NaN values are
// passed over, since one of them would spoil the whole domain.
struct Extent {
  double lo = std::numeric_limits<double>::infinity();
  double hi = -std::numeric_limits<double>::infinity();
  void add(double v) {
    if (!std::isfinite(v)) return;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  bool empty() const { return lo > hi; }
};

// The key bars stack on: the same category, or the same number.
QString stackKey(const PlottableValue &x) { return x.isCategory() ? x.category : QString::number(x.number, 'g', 15); }

// Only a bar with standard stacking, one x and a y takes part. layout() and barRects() both ask
// here, so the domain and the drawn bars agree on which bars are stacked.
bool stacks(const ChartMark &m) {
  return m.kind == ChartMark::Kind::bar && m.stackingMethod == MarkStacking::standard && !m.x2 && m.x && m.y;
}

// Stacked totals per x key, positive and negative apart, in mark order.
std::vector<std::pair<double, double>> stackBases(const ChartSpec &spec) {
  // The result runs parallel to spec.marks; marks that don't stack keep {0, 0}. Values 3, -2 and 4
  // on one key give {0, 3}, {0, -2} and {3, 7}: the negative bar hangs below zero and doesn't
  // lower the next positive one.
  std::vector<std::pair<double, double>> bases(spec.marks.size(), {0, 0});
  std::map<QString, std::pair<double, double>> tops;
  for (size_t i = 0; i < spec.marks.size(); ++i) {
    const ChartMark &m = spec.marks[i];
    if (!stacks(m)) continue;
    auto &t = tops[stackKey(*m.x)];
    const double v = m.y->number;
    double &top = v >= 0 ? t.first : t.second;
    bases[i] = {top, top + v};
    top += v;
  }
  return bases;
}

// Measuring in layout() and painting in draw() both build their labels here; with different fonts
// the room reserved would not fit the text.
Text labelText(const QString &s) { return Text(s).font(Font::caption2()).foregroundStyle(ShapeStyle::secondary()); }

QSizeF textSize(const Text &t, const EnvironmentValues &env) {
  auto spec = t.specFor(env);
  return layoutText(*spec, std::nullopt, std::nullopt)->size;
}

const std::vector<ShapeStyle> &palette() {
  static const std::vector<ShapeStyle> colors = {Color::blue(),   Color::green(),  Color::orange(), Color::purple(),
                                                 Color::red(),    Color::cyan(),   Color::yellow(), Color::pink(),
                                                 Color::brown(),  Color::indigo()};
  return colors;
}

// The most explicit setting wins: given values, then a given stride, then a stride chosen to suit
// dates, then round numbers. Given values may lie outside the domain, and layout() filters them
// afterwards.
std::vector<double> axisNumbers(const AxisMarks &axis, const Scale &s) {
  if (axis.values) return *axis.values;
  if (axis.stride) return strideValues(s.lower, s.upper, *axis.stride, s.isDate);
  if (s.isDate) return strideValues(s.lower, s.upper, dateStride(s.upper - s.lower, axis.desiredCount), true);
  return niceValues(s.lower, s.upper, axis.desiredCount);
}

// Without a formatter, a date's form follows the gap between the first two axis values; a lone
// value is labelled as if the gap were an hour.
QString axisLabel(const AxisMarks &axis, const Scale &s, double v, const std::vector<double> &all) {
  if (axis.format) return axis.format(v);
  if (s.isDate) return dateLabel(v, all.size() > 1 ? all[1] - all[0] : kHour);
  return numberLabel(v);
}

}  // namespace

// The order of the steps matters. The y domain gives the axis numbers, their widest label sets the
// plot's side edge, and the height of labels and legend sets its bottom. Only then do the scales
// get their pixel ends, so calls to position() have to come after that.
Geometry layout(const ChartSpec &spec, QSizeF size, const EnvironmentValues &env) {
  Geometry g;
  g.size = size;
  // Domains from the data unless given.
  Extent xs, ys;
  bool xDate = false;
  std::vector<QString> categories;
  const auto bases = stackBases(spec);
  for (size_t i = 0; i < spec.marks.size(); ++i) {
    const ChartMark &m = spec.marks[i];
    for (const auto *v : {&m.x, &m.x2}) {
      if (!*v) continue;
      xDate = xDate || (*v)->isDate;
      if ((*v)->isCategory()) {
        // The linear search keeps categories in order of first appearance, which is their order
        // along the axis.
        if (std::find(categories.begin(), categories.end(), (*v)->category) == categories.end())
          categories.push_back((*v)->category);
      } else {
        xs.add((*v)->number);
        // A bar with a unit reaches past its own x, so its far end counts too: an hourly bar at
        // 17:00 stretches the domain to 18:00. For other bars the unit adds nothing when it is
        // zero.
        if (m.kind == ChartMark::Kind::bar && v == &m.x) xs.add((*v)->number + (*v)->unit);
      }
    }
    // Stacked bars count with both ends of their slice, so the domain reaches the total of the
    // stack and not just its largest part.
    if (stacks(m)) {
      ys.add(bases[i].first);
      ys.add(bases[i].second);
    } else {
      for (const auto *v : {&m.y, &m.y2}) {
        if (*v && !(*v)->isCategory()) ys.add((*v)->number);
      }
    }
    if (m.kind == ChartMark::Kind::bar || m.kind == ChartMark::Kind::area) ys.add(0);
  }
  g.x.categories = categories;
  g.x.isDate = xDate;
  if (spec.xDomain) {
    g.x.lower = spec.xDomain->first;
    g.x.upper = spec.xDomain->second;
  } else if (!xs.empty()) {
    g.x.lower = xs.lo;
    g.x.upper = xs.hi;
    // A single x value would leave a domain without width, where position() can't tell values
    // apart. It is widened by an hour for dates and by 1 for numbers.
    if (g.x.upper == g.x.lower) g.x.upper = g.x.lower + (xDate ? kHour : 1);
  }
  if (spec.yDomain) {
    g.y.lower = spec.yDomain->first;
    g.y.upper = spec.yDomain->second;
  } else {
    // A derived y domain contains zero, so data from 40 to 60 is shown from 0. Without usable y
    // data the domain becomes 0 to 1.
    if (ys.empty()) ys.add(0);
    ys.add(0);
    if (ys.hi == ys.lo) ys.hi = ys.lo + 1;
    // Both ends are moved outwards to a multiple of the axis step. Data from -12 to 37 with a
    // count of 5 has a step of 10 and gets the domain -20 to 40.
    const auto nice = niceValues(ys.lo, ys.hi, spec.yAxis.desiredCount);
    const double step = nice.size() > 1 ? nice[1] - nice[0] : 1;
    g.y.lower = std::floor(ys.lo / step + 1e-9) * step;
    g.y.upper = std::ceil(ys.hi / step - 1e-9) * step;
  }

  // Room for the labels and the legend, then the plot takes the rest.
  std::vector<double> yNumbers = spec.yAxis.hidden ? std::vector<double>{} : axisNumbers(spec.yAxis, g.y);
  double yLabelWidth = 0, labelHeight = textSize(labelText(QStringLiteral("0")), env).height();
  std::vector<QString> yLabels;
  if (spec.yAxis.valueLabel) {
    for (double v : yNumbers) {
      // Labels are pushed in step with yNumbers, because the loop that fills yValues looks them up
      // by the same index.
      yLabels.push_back(axisLabel(spec.yAxis, g.y, v, yNumbers));
      yLabelWidth = std::max(yLabelWidth, textSize(labelText(yLabels.back()), env).width());
    }
  }
  const bool yLeading = spec.yAxis.position == AxisMarks::Position::leading;
  const double yBand = yLabels.empty() ? 0 : yLabelWidth + kLabelGap;
  const bool xLabels = !spec.xAxis.hidden && spec.xAxis.valueLabel;
  const double xBand = xLabels ? labelHeight + 4 : 0;

  for (const ChartMark &m : spec.marks) {
    // A series enters the legend once, at its first mark, and its place there picks its palette
    // colour. The palette has ten colours, so an eleventh series starts again with the first. A
    // style given for the series name replaces that colour.
    if (m.series.isEmpty()) continue;
    auto it = std::find_if(g.legend.begin(), g.legend.end(), [&](const SeriesStyle &s) { return s.name == m.series; });
    if (it != g.legend.end()) continue;
    ShapeStyle style = palette()[g.legend.size() % palette().size()];
    for (auto &[name, s] : spec.seriesStyles) {
      if (name == m.series) style = s;
    }
    g.legend.push_back({m.series, style});
  }
  const double legendBand = (!g.legend.empty() && !spec.legendHidden) ? labelHeight + 8 : 0;

  const double left = yLeading ? yBand : 0;
  const double right = size.width() - (yLeading ? 0 : yBand);
  const double bottom = size.height() - xBand - legendBand;
  // The top value's label is centred on the plot's top edge: half of it must fit above.
  const double top = yLabels.empty() ? 0 : labelHeight / 2;
  // When the labels and legend need more room than there is, the plot shrinks to zero size instead
  // of getting a negative width or height.
  g.plot = QRectF(left, top, std::max(0.0, right - left), std::max(0.0, bottom - top));
  if (legendBand > 0) g.legendRect = QRectF(0, size.height() - labelHeight, size.width(), labelHeight);
  g.x.start = g.plot.left();
  g.x.end = g.plot.right();
  // Pixels grow downwards, so the y scale starts at the bottom edge and ends at the top: larger
  // values stand higher.
  g.y.start = g.plot.bottom();
  g.y.end = g.plot.top();

  for (size_t i = 0; i < yNumbers.size(); ++i) {
    const double v = yNumbers[i];
    // Values beyond the domain are left out here, with a tiny allowance so that rounding doesn't
    // drop the one on the edge. When labels are turned off the entry has an empty label; draw()
    // then skips the text but can still draw the grid line.
    if (v < std::min(g.y.lower, g.y.upper) - 1e-9 || v > std::max(g.y.lower, g.y.upper) + 1e-9) continue;
    g.yValues.push_back({v, g.y.position(v), i < yLabels.size() ? yLabels[i] : QString()});
  }
  if (!spec.xAxis.hidden) {
    if (g.x.categorical()) {
      // Categories have no number, so the value field is 0 and the position is the middle of the
      // band.
      for (const QString &c : g.x.categories) g.xValues.push_back({0, g.x.position(PlottableValue::value({}, c)), c});
    } else {
      const auto numbers = axisNumbers(spec.xAxis, g.x);
      for (double v : numbers) {
        if (v < g.x.lower - 1e-9 || v > g.x.upper + 1e-9) continue;
        // A date label starts at its line, so none starts at the far edge.
        if (g.x.isDate && !spec.xAxis.values && v >= g.x.upper - 1e-6 && g.x.upper > g.x.lower) continue;
        // The label gets the full list of numbers, not the filtered one, because a date's form is
        // read from the gap between the first two.
        g.xValues.push_back({v, g.x.position(v), axisLabel(spec.xAxis, g.x, v, numbers)});
      }
    }
  }
  return g;
}

// Returns one rectangle per mark, in mark order, so that draw() can index it directly; marks that
// aren't bars with an x and a y keep an empty one. The width comes from the first that applies: a
// given span, the category band, the unit, or the gap between neighbours.
std::vector<QRectF> barRects(const ChartSpec &spec, const Geometry &g) {
  std::vector<QRectF> out(spec.marks.size());
  const auto bases = stackBases(spec);
  // Bars without a span share the smallest gap between their x values.
  std::vector<double> xs;
  for (const ChartMark &m : spec.marks) {
    if (m.kind == ChartMark::Kind::bar && m.x && !m.x2 && !m.x->isCategory() && m.x->unit <= 0)
      xs.push_back(g.x.position(m.x->number));
  }
  std::sort(xs.begin(), xs.end());
  // A tenth of the plot's width is the upper limit. In a plot 400 wide, bars at 0, 20 and 60 have
  // a gap of 20 and are 12 wide, as each takes 0.3 of the gap on either side. Bars at the same x
  // are passed over, since their distance of zero would make the bars vanish.
  double gap = g.plot.width() / 10;
  for (size_t i = 1; i < xs.size(); ++i) {
    if (xs[i] - xs[i - 1] > 1e-6) gap = std::min(gap, xs[i] - xs[i - 1]);
  }
  for (size_t i = 0; i < spec.marks.size(); ++i) {
    const ChartMark &m = spec.marks[i];
    if (m.kind != ChartMark::Kind::bar || !m.x || !m.y) continue;
    double x0, x1;
    if (m.x2) {
      x0 = g.x.position(*m.x), x1 = g.x.position(*m.x2);
    } else if (m.x->isCategory()) {
      const double c = g.x.position(*m.x), w = g.x.bandWidth() * 0.7;
      x0 = c - w / 2, x1 = c + w / 2;
    } else if (m.x->unit > 0) {
      x0 = g.x.position(m.x->number), x1 = g.x.position(m.x->number + m.x->unit);
      // Leaves a sliver between neighbouring bars: one point on either side, or a tenth of the
      // width for bars narrower than 10, so a thin bar isn't eaten up by its margins.
      const double inset = std::min(1.0, std::abs(x1 - x0) * 0.1);
      x0 += inset, x1 -= inset;
    } else {
      const double c = g.x.position(m.x->number);
      x0 = c - gap * 0.3, x1 = c + gap * 0.3;
    }
    const double y0 = stacks(m) ? bases[i].first : 0;
    const double y1 = stacks(m) ? bases[i].second : m.y->number;
    // A positive value has its top at a smaller pixel y than its base, which gives the rectangle a
    // negative height. Without normalized() the isEmpty() test in draw() would skip such bars.
    out[i] = QRectF(QPointF(x0, g.y.position(y0)), QPointF(x1, g.y.position(y1))).normalized();
  }
  return out;
}

// Joins the points in the order given. No points give an empty path, and a single one gives a path
// that has a start but no segment.
QPainterPath interpolatedPath(const std::vector<QPointF> &pts, InterpolationMethod method) {
  QPainterPath path;
  if (pts.empty()) return path;
  path.moveTo(pts[0]);
  const size_t n = pts.size();
  switch (method) {
    case InterpolationMethod::linear:
      for (size_t i = 1; i < n; ++i) path.lineTo(pts[i]);
      break;
    case InterpolationMethod::stepStart:
      // The step comes at the start of the interval: the path goes to the new value at the
      // previous x, then across. With stepEnd it goes across first and changes value at the new x.
      for (size_t i = 1; i < n; ++i) path.lineTo(pts[i - 1].x(), pts[i].y()), path.lineTo(pts[i]);
      break;
    case InterpolationMethod::stepEnd:
      for (size_t i = 1; i < n; ++i) path.lineTo(pts[i].x(), pts[i - 1].y()), path.lineTo(pts[i]);
      break;
    case InterpolationMethod::stepCenter:
      for (size_t i = 1; i < n; ++i) {
        const double mid = (pts[i - 1].x() + pts[i].x()) / 2;
        path.lineTo(mid, pts[i - 1].y()), path.lineTo(mid, pts[i].y()), path.lineTo(pts[i]);
      }
      break;
    case InterpolationMethod::catmullRom:
      for (size_t i = 1; i < n; ++i) {
        // The curve's handles are a sixth of the line between the points on either side. At the
        // two ends the missing neighbour is replaced by the end point itself.
        const QPointF p0 = pts[i > 1 ? i - 2 : 0], p1 = pts[i - 1], p2 = pts[i], p3 = pts[i + 1 < n ? i + 1 : i];
        path.cubicTo(p1 + (p2 - p0) / 6, p2 - (p3 - p1) / 6, p2);
      }
      break;
    case InterpolationMethod::monotone: {
      // Fritsch-Carlson tangents: the curve never overshoots between points.
      std::vector<double> d(n > 1 ? n - 1 : 0), m(n, 0);
      // d holds the slope of each segment and m the slope of the curve at each point. Two points
      // with the same x count as flat, which avoids dividing by zero.
      for (size_t i = 0; i + 1 < n; ++i) {
        const double dx = pts[i + 1].x() - pts[i].x();
        d[i] = dx == 0 ? 0 : (pts[i + 1].y() - pts[i].y()) / dx;
      }
      if (n > 1) m[0] = d[0], m[n - 1] = d[n - 2];
      for (size_t i = 1; i + 1 < n; ++i) {
        // Where the slope changes sign or is flat, the tangent stays 0, so a peak in the data is
        // also the peak of the curve.
        if (d[i - 1] * d[i] <= 0) continue;
        const double h0 = pts[i].x() - pts[i - 1].x(), h1 = pts[i + 1].x() - pts[i].x();
        // A harmonic mean weighted by the segment widths, which leans towards the gentler slope:
        // equal widths with slopes 1 and 3 give 1.5. Points running right to left give the same
        // tangents, so an area's reversed base keeps its shape.
        m[i] = 3 * (h0 + h1) / ((2 * h1 + h0) / d[i - 1] + (h1 + 2 * h0) / d[i]);
      }
      for (size_t i = 1; i < n; ++i) {
        const double h = (pts[i].x() - pts[i - 1].x()) / 3;
        // The handles lie a third of the way into the segment along the tangents, which turns end
        // points and slopes into a Bézier segment.
        path.cubicTo(QPointF(pts[i - 1].x() + h, pts[i - 1].y() + m[i - 1] * h), QPointF(pts[i].x() - h, pts[i].y() - m[i] * h),
                     pts[i]);
      }
      break;
    }
  }
  return path;
}

// A mark's own style comes first, then its series' style from the legend, then the first palette
// colour. The mark's opacity is applied on top of whichever was chosen.
ShapeStyle markStyle(const ChartSpec &, const Geometry &g, const ChartMark &m) {
  ShapeStyle s = m.style ? *m.style : palette()[0];
  if (!m.style && !m.series.isEmpty()) {
    for (auto &l : g.legend) {
      if (l.name == m.series) s = l.style;
    }
  }
  return m.alpha < 1 ? s.opacity(m.alpha) : s;
}

namespace {

// Marks of one kind in one series that join into one shape (lines, areas).
struct Run {
  // Index in spec.marks of the run's first mark. draw() paints the whole run on reaching it, with
  // that mark's style, stroke and interpolation.
  size_t first;
  std::vector<QPointF> top, base;
};

std::vector<Run> runs(const ChartSpec &spec, const Geometry &g, ChartMark::Kind kind) {
  std::vector<Run> out;
  std::map<QString, size_t> bySeries;
  // Zero is pulled into the domain: with a domain of 10 to 50 the area stands on the line for 10,
  // the plot's bottom edge, and not somewhere below it.
  const double zero = g.y.position(std::clamp(0.0, std::min(g.y.lower, g.y.upper), std::max(g.y.lower, g.y.upper)));
  const QString *lastSeries = nullptr;
  size_t last = 0;
  for (size_t i = 0; i < spec.marks.size(); ++i) {
    const ChartMark &m = spec.marks[i];
    if (m.kind != kind || !m.x || !m.y) continue;
    // Marks of a series mostly come together: look the key up only when it changes.
    if (!lastSeries || *lastSeries != m.series) {
      // The map holds indices and not pointers, because out may move its runs as it grows. New
      // runs are appended in mark order, so their first indices rise; the nextArea and nextLine
      // counters in draw() depend on that.
      auto [it, added] = bySeries.try_emplace(m.series, out.size());
      if (added) out.push_back({i, {}, {}});
      lastSeries = &m.series;
      last = it->second;
    }
    Run &r = out[last];
    const double x = g.x.position(*m.x);
    r.top.emplace_back(x, g.y.position(*m.y));
    // An area's base gets one point for each point of its top, so a run that exists has a base
    // that isn't empty, and draw() can take its first point.
    if (kind == ChartMark::Kind::area) r.base.emplace_back(x, m.y2 ? g.y.position(*m.y2) : zero);
  }
  return out;
}

// The position picks the side of the rectangle and the alignment places the text along that side,
// centred unless it names an edge. Spacing is the distance from that side; an overlay uses both
// alignments and no spacing.
QRectF anchoredText(const QRectF &at, QSizeF s, const ChartMark::Annotation &a) {
  auto alongX = [&](double left, double right) {
    if (a.alignment.horizontal == HorizontalAlignment::leading()) return left;
    if (a.alignment.horizontal == HorizontalAlignment::trailing()) return right - s.width();
    return (left + right - s.width()) / 2;
  };
  auto alongY = [&](double top, double bottom) {
    if (a.alignment.vertical == VerticalAlignment::top()) return top;
    if (a.alignment.vertical == VerticalAlignment::bottom()) return bottom - s.height();
    return (top + bottom - s.height()) / 2;
  };
  switch (a.position) {
    case AnnotationPosition::top: return {QPointF(alongX(at.left(), at.right()), at.top() - a.spacing - s.height()), s};
    case AnnotationPosition::bottom: return {QPointF(alongX(at.left(), at.right()), at.bottom() + a.spacing), s};
    case AnnotationPosition::leading: return {QPointF(at.left() - a.spacing - s.width(), alongY(at.top(), at.bottom())), s};
    case AnnotationPosition::trailing: return {QPointF(at.right() + a.spacing, alongY(at.top(), at.bottom())), s};
    case AnnotationPosition::overlay: return {QPointF(alongX(at.left(), at.right()), alongY(at.top(), at.bottom())), s};
  }
  return {};
}

// Keeps the points a polyline needs: one dropped lies within `tolerance` of
// the line between the kept points around it. From each kept point, the
// directions whose line passes within the tolerance of every point since form
// a cone (a sleeve); a point whose direction leaves it starts a new span. One
// pass, no trigonometry. A span also ends where the line turns back on itself.
std::vector<QPointF> simplified(const std::vector<QPointF> &pts, double tolerance) {
  if (pts.size() < 3) return pts;
  const auto cross = [](QPointF a, QPointF b) { return a.x() * b.y() - a.y() * b.x(); };
  const auto dot = [](QPointF a, QPointF b) { return a.x() * b.x() + a.y() * b.y(); };
  std::vector<QPointF> out{pts.front()};
  QPointF anchor = pts.front();
  QPointF lo, hi;        // the cone's clockwise and counter-clockwise edges; none yet while open
  bool open = true;
  double reach = 0;      // the farthest distance from the anchor so far
  for (size_t j = 1; j < pts.size(); ++j) {
    const QPointF v = pts[j] - anchor;
    const double d = std::sqrt(dot(v, v));
    // A point this close to the anchor has no useful direction. Once the line has gone farther
    // away, coming back falls through to the test below, which ends the span.
    if (d <= tolerance && reach <= tolerance) continue;  // still beside the anchor
    // The two cross products check that the point lies between the cone's edges, the dot product
    // rules out the opposite direction, and the last test catches a line that has turned back by
    // more than the tolerance.
    const bool inside = open || (cross(lo, v) >= 0 && cross(v, hi) >= 0 && dot(v, lo + hi) > 0 && d >= reach - tolerance);
    if (!inside) {
      // The previous point ends the span and anchors the next one.
      anchor = pts[j - 1];
      out.push_back(anchor);
      open = true;
      reach = 0;
      // Looks at the same point again from the new anchor. This can't loop for ever, because an
      // open cone accepts whatever point comes first.
      --j;
      continue;
    }
    reach = std::max(reach, d);
    // Beyond this line tolerance / d is below 1, so the square root has a real result.
    if (d <= tolerance) continue;
    // The directions within the tolerance of this point: v turned either way by asin(tolerance / d).
    const double sine = tolerance / d, cosine = std::sqrt(1 - sine * sine);
    const QPointF ccw(v.x() * cosine - v.y() * sine, v.x() * sine + v.y() * cosine);
    const QPointF cw(v.x() * cosine + v.y() * sine, -v.x() * sine + v.y() * cosine);
    if (open) {
      lo = cw, hi = ccw, open = false;
    } else {
      // The cone can only narrow: an edge moves when the new point's edge lies further inside.
      // That way it keeps satisfying the earlier points of the span as well.
      if (cross(lo, cw) > 0) lo = cw;
      if (cross(hi, ccw) < 0) hi = ccw;
    }
  }
  if (out.back() != pts.back()) out.push_back(pts.back());
  return out;
}

// The path of a run. Straight lines through more points than the plot is
// wide lose those within an eighth of a point of their neighbours' line:
// the stroke's joins are the cost, and nobody sees the difference.
QPainterPath runPath(const std::vector<QPointF> &pts, InterpolationMethod method, double plotWidth) {
  // A plot 600 wide simplifies 2000 points but leaves 500 alone. The curved methods take their
  // tangents from neighbouring points, so dropping some would change the shape.
  if (method == InterpolationMethod::linear && double(pts.size()) > plotWidth) return interpolatedPath(simplified(pts, 0.125), method);
  return interpolatedPath(pts, method);
}

// The paths of runs made so far in one drawing, and those of the last one:
// an area and the line along its top go through the same points and are
// simplified once, and a redrawing with the same points simplifies nothing.
class RunPaths {
 public:
  RunPaths(double plotWidth, PathCache *cache) : width_(plotWidth), cache_(cache) {}
  ~RunPaths() {
    // The cache is replaced, not added to, so paths that this drawing didn't use are dropped. The
    // cache has to outlive this object.
    if (cache_) cache_->made = std::move(made_);
  }
  RunPaths(const RunPaths &) = delete;
  RunPaths &operator=(const RunPaths &) = delete;

  QPainterPath operator()(const std::vector<QPointF> &pts, InterpolationMethod method) {
    // The width is part of the match because it decides whether a path was simplified.
    auto same = [&](const PathCache::Made &m) { return m.method == method && m.width == width_ && m.points == pts; };
    for (const auto &m : made_) {
      if (same(m)) return m.path;
    }
    QPainterPath path;
    bool found = false;
    if (cache_) {
      for (auto &m : cache_->made) {
        if (!m.points.empty() && same(m)) {
          path = m.path;
          found = true;
          break;
        }
      }
    }
    if (!found) path = runPath(pts, method, width_);
    // A path found in the old cache is recorded here too, or it would be lost when the destructor
    // replaces the cache.
    made_.push_back({pts, method, width_, path});
    return path;
  }

 private:
  std::vector<PathCache::Made> made_;
  double width_;
  PathCache *cache_;
};

StrokeStyle lineStroke(const ChartMark &m) {
  if (m.stroke) return *m.stroke;
  StrokeStyle s;
  s.lineWidth = 2;
  s.cap = LineCap::round;
  s.join = LineJoin::round;
  return s;
}

}  // namespace

// Paints from back to front: background, grid, marks, border, axis labels, annotations, legend.
// The geometry must come from the same spec, as the bars and annotations are matched to marks by
// index. A null cache means that no path is kept for the next drawing.
void draw(const ChartSpec &spec, const Geometry &g, const EnvironmentValues &env, DisplayList &list, PathCache *cache) {
  GraphicsContext ctx(list, env, g.size);
  const ShapeStyle gridDefault = ShapeStyle::secondary().opacity(0.45);
  const Path plotShape = Path::roundedRect(g.plot, spec.plot.cornerRadius);
  if (spec.plot.background) ctx.fill(plotShape, *spec.plot.background);

  auto line = [](QPointF a, QPointF b) {
    Path p;
    p.move(a);
    p.addLine(b);
    return p;
  };
  for (auto &v : g.yValues) {
    if (spec.yAxis.gridLine)
      ctx.stroke(line({g.plot.left(), v.position}, {g.plot.right(), v.position}),
                 spec.yAxis.gridStyle.value_or(gridDefault), spec.yAxis.gridStroke);
  }
  for (auto &v : g.xValues) {
    if (spec.xAxis.gridLine && !g.x.categorical())
      ctx.stroke(line({v.position, g.plot.top()}, {v.position, g.plot.bottom()}), spec.xAxis.gridStyle.value_or(gridDefault),
                 spec.xAxis.gridStroke);
    if (spec.xAxis.tick)
      ctx.stroke(line({v.position, g.plot.bottom()}, {v.position, g.plot.bottom() + 4}),
                 spec.xAxis.gridStyle.value_or(gridDefault), spec.xAxis.gridStroke);
  }

  // The copy carries a clip of its own, so the border, labels, annotations and legend drawn later
  // through ctx can reach outside the plot.
  GraphicsContext marks = ctx;
  if (spec.plot.clipped) marks.clip(plotShape);
  const auto areas = runs(spec, g, ChartMark::Kind::area);
  const auto lines = runs(spec, g, ChartMark::Kind::line);
  const auto bars = barRects(spec, g);
  size_t nextArea = 0, nextLine = 0;
  RunPaths paths(g.plot.width(), cache);
  // The rectangle that an annotation is placed against, by mark index: a bar's box, a point's
  // disc, a rule's line, or the bare point for lines and areas.
  std::vector<QRectF> anchors(spec.marks.size());
  for (size_t i = 0; i < spec.marks.size(); ++i) {
    const ChartMark &m = spec.marks[i];
    auto style = [&] { return markStyle(spec, g, m); };
    if (m.x && m.y && m.kind != ChartMark::Kind::bar)
      anchors[i] = QRectF(QPointF(g.x.position(*m.x), g.y.position(*m.y)), QSizeF(0, 0));
    switch (m.kind) {
      case ChartMark::Kind::area:
        // A series is drawn once, where its first mark stands.
        if (nextArea < areas.size() && areas[nextArea].first == i) {
          const Run &r = areas[nextArea++];
          QPainterPath p = paths(r.top, m.interpolation);
          // The outline follows the top forwards, drops to the far end of the base and comes back
          // along it. connectPath() continues the current outline rather than starting a second
          // one, so closing it encloses the whole area.
          std::vector<QPointF> back(r.base.rbegin(), r.base.rend());
          QPainterPath b = paths(back, m.interpolation);
          p.lineTo(back.front());
          p.connectPath(b);
          p.closeSubpath();
          marks.fill(Path(p), style());
        }
        break;
      case ChartMark::Kind::line:
        if (nextLine < lines.size() && lines[nextLine].first == i) {
          const Run &r = lines[nextLine++];
          marks.stroke(Path(paths(r.top, m.interpolation)), style(), lineStroke(m));
        }
        break;
      case ChartMark::Kind::bar:
        anchors[i] = bars[i];
        if (!bars[i].isEmpty()) {
          // The radius is held to half the shorter side, so a low bar gets smaller corners instead
          // of overlapping ones.
          const double r = std::min({m.corner, bars[i].width() / 2, bars[i].height() / 2});
          marks.fill(Path::roundedRect(bars[i], r, m.cornerStyle), style());
        }
        break;
      case ChartMark::Kind::point: {
        // The symbol size is an area, so the radius is the square root of area over pi: doubling
        // the size makes the disc about 1.41 times as wide.
        const double r = std::sqrt(m.symbolArea / M_PI);
        const QPointF c = anchors[i].topLeft();
        marks.fill(Path::ellipse(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r)), style());
        // The anchor grows from the centre to the disc's box, so an annotation's spacing counts
        // from the edge of the symbol.
        anchors[i] = QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r);
        break;
      }
      case ChartMark::Kind::rule: {
        const StrokeStyle s = m.stroke ? *m.stroke : StrokeStyle();
        // A rule with a y runs across the full width of the plot; one with only an x runs its full
        // height.
        if (m.y) {
          const double y = g.y.position(*m.y);
          anchors[i] = QRectF(g.plot.left(), y, g.plot.width(), 0);
        } else if (m.x) {
          const double x = g.x.position(*m.x);
          anchors[i] = QRectF(x, g.plot.top(), 0, g.plot.height());
        }
        marks.stroke(line(anchors[i].topLeft(), anchors[i].bottomRight()), style(), s);
        break;
      }
    }
  }

  // Drawn after the marks and without their clip, so they don't cover it and its outer half isn't
  // cut off.
  if (spec.plot.border) ctx.stroke(plotShape, *spec.plot.border, spec.plot.borderWidth);

  const bool yLeading = spec.yAxis.position == AxisMarks::Position::leading;
  for (auto &v : g.yValues) {
    if (v.label.isEmpty()) continue;
    const Text t = labelText(v.label);
    const QSizeF s = textSize(t, env);
    // The label is centred on its line but kept inside the chart. The inner max keeps the clamp's
    // bounds in order when the chart is lower than the label.
    const double y = std::clamp(v.position - s.height() / 2, 0.0, std::max(0.0, g.size.height() - s.height()));
    ctx.draw(t, QRectF(QPointF(yLeading ? g.plot.left() - kLabelGap - s.width() : g.plot.right() + kLabelGap, y), s));
  }
  if (!spec.xAxis.hidden && spec.xAxis.valueLabel) {
    for (auto &v : g.xValues) {
      const Text t = labelText(v.label);
      const QSizeF s = textSize(t, env);
      // Date labels start 2 points to the right of their line; numbers and categories are centred
      // on their position. Either is then shifted to stay within the chart's width.
      double x = g.x.isDate && !g.x.categorical() ? v.position + 2 : v.position - s.width() / 2;
      x = std::clamp(x, 0.0, std::max(0.0, g.size.width() - s.width()));
      ctx.draw(t, QRectF(QPointF(x, g.plot.bottom() + 4), s));
    }
  }
  for (size_t i = 0; i < spec.marks.size(); ++i) {
    const auto &note = spec.marks[i].note;
    if (!note) continue;
    ctx.draw(note->text, anchoredText(anchors[i], textSize(note->text, env), *note));
  }
  if (!spec.legendHidden && !g.legend.empty()) {
    double x = g.legendRect.left();
    const double h = g.legendRect.height();
    for (auto &l : g.legend) {
      // An entry is a dot 7 wide with its text 11 from the dot's left edge and a gap of 12 after
      // it, so a name 30 wide takes up 53. Entries run on in one row without wrapping.
      ctx.fill(Path::ellipse(QRectF(x, g.legendRect.top() + h / 2 - 3.5, 7, 7)), l.style);
      const Text t = labelText(l.name);
      const QSizeF s = textSize(t, env);
      ctx.draw(t, QRectF(QPointF(x + 11, g.legendRect.top()), s));
      x += 11 + s.width() + 12;
    }
  }
}

}  // namespace chart

namespace chart_detail {

// The geometry of the last layout, for turning the pointer into a value.
struct Shared {
  // Written by ChartPlot and read by the selection handler, which holds the same object. Until
  // valid is set the geometry is a default one and must not be used.
  chart::Geometry geometry;
  bool valid = false;
};

class ChartPlot final : public Primitive, public Component<ChartPlot> {
 public:
  ChartPlot(std::shared_ptr<const ChartSpec> spec, std::shared_ptr<Shared> shared)
      : spec_(std::move(spec)), shared_(std::move(shared)) {}
  QSizeF sizeThatFits(Node &, const ProposedSize &p) const override { return p.replacingUnspecified(); }
  // There are no children to place; the call brings the shared geometry up to date with the new
  // frame.
  void placeChildren(Node &node, const ProposedSize &) const override { geometryFor(node); }
  void draw(const Node &node, DisplayList &list) const override {
    // The path cache lives with the node's persistent data, so it can serve the next drawing. A
    // node without such data makes its paths anew.
    chart::draw(*spec_, geometryFor(node), node.env, list, node.persistent ? &node.persistent->extra<chart::PathCache>() : nullptr);
  }
  bool containsPoint(const Node &node, QPointF p) const override { return node.bounds().contains(p); }
  QString debugName() const override { return QStringLiteral("Chart"); }

 private:
  const chart::Geometry &geometryFor(const Node &node) const {
    // Layout is repeated when the size differs from the stored one. Chart::body() makes a new
    // Shared each time it runs, so geometry from an earlier spec isn't picked up here.
    if (!shared_->valid || shared_->geometry.size != node.frame.size()) {
      shared_->geometry = chart::layout(*spec_, node.frame.size(), node.env);
      shared_->valid = true;
    }
    return shared_->geometry;
  }
  std::shared_ptr<const ChartSpec> spec_;
  std::shared_ptr<Shared> shared_;
};

}  // namespace chart_detail

Chart::Chart(std::vector<ChartMark> marks) {
  auto s = std::make_shared<ChartSpec>();
  s->marks = std::move(marks);
  spec_ = std::move(s);
}

template <class Edit>
Chart Chart::edited(Chart chart, Edit &&edit) {
  // Copy on write: a spec that another chart or a plot still holds is cloned before the edit, so
  // they don't see the change. A moved chart that is the sole owner is edited in place, and a
  // chain of modifiers doesn't copy the marks at each step.
  if (chart.spec_.use_count() != 1) chart.spec_ = std::make_shared<ChartSpec>(*chart.spec_);
  edit(*chart.spec_);
  return chart;
}

// Each chart modifier: the named-chart form copies (sharing the marks and settings until the edit), the temporary moves.
#define VANTRY_CHART_MODIFIER(NAME, PARAMS, EDIT)                                              \
  Chart Chart::NAME PARAMS const & { return edited(*this, [&](ChartSpec &s) { EDIT; }); }      \
  Chart Chart::NAME PARAMS && { return edited(std::move(*this), [&](ChartSpec &s) { EDIT; }); }
// A domain set here is used as given: layout() neither rounds it nor stretches it to include zero.
// Dates become reference seconds, the same form that the marks hold.
VANTRY_CHART_MODIFIER(chartXScale, (double lower, double upper), s.xDomain = std::make_pair(lower, upper))
VANTRY_CHART_MODIFIER(chartXScale, (platform::Date lower, platform::Date upper),
                      s.xDomain = std::make_pair(lower.timeIntervalSinceReferenceDate(), upper.timeIntervalSinceReferenceDate()))
VANTRY_CHART_MODIFIER(chartYScale, (double lower, double upper), s.yDomain = std::make_pair(lower, upper))
VANTRY_CHART_MODIFIER(chartXAxis, (AxisMarks marks), s.xAxis = std::move(marks))
VANTRY_CHART_MODIFIER(chartYAxis, (AxisMarks marks), s.yAxis = std::move(marks))
VANTRY_CHART_MODIFIER(chartPlotStyle, (ChartPlotStyle style), s.plot = std::move(style))
VANTRY_CHART_MODIFIER(chartForegroundStyleScale, (std::vector<std::pair<QString, ShapeStyle>> styles),
                      s.seriesStyles = std::move(styles))
VANTRY_CHART_MODIFIER(chartLegendHidden, (bool hidden), s.legendHidden = hidden)
#undef VANTRY_CHART_MODIFIER

Chart Chart::chartXSelection(Binding<std::optional<double>> selection) const & {
  return Chart(*this).chartXSelection(std::move(selection));
}
Chart Chart::chartXSelection(Binding<std::optional<double>> selection) && {
  // The binding sits in the chart beside the spec, so setting it doesn't clone a shared spec.
  selection_ = std::move(selection);
  return std::move(*this);
}

View Chart::body() const {
  auto shared = std::make_shared<chart_detail::Shared>();
  View plot = chart_detail::ChartPlot(spec_, shared);
  if (!selection_) return plot;
  // The handler holds the Shared object itself and reads it when called, so it works with the
  // latest layout and not the state at the time body() ran.
  auto select = [shared, sel = *selection_](std::optional<QPointF> at) {
    std::optional<double> v;
    // Without a position, before the first layout or on a category axis, v stays empty and the
    // selection is cleared.
    if (at && shared->valid && !shared->geometry.x.categorical()) {
      const QRectF &r = shared->geometry.plot;
      // Being within the plot's x range is enough, so the pointer may also stand above the plot or
      // over the labels below it.
      if (r.contains(*at) || (at->x() >= r.left() && at->x() <= r.right())) v = shared->geometry.x.value(at->x());
    }
    // The binding is written only when the value changes, so repeated events at one spot don't set
    // it again.
    if (sel.get() != v) sel.set(v);
  };
  return plot.onContinuousHover(select).gesture(
      DragGesture(0).onChanged([select](const DragValue &d) { select(d.location); }));
}

}  // namespace ui
