// Charts made of marks: lines, areas, bars, points and rules placed by values
// on two scales, with axes, a legend for series by key, plot-area styling and
// a selection under the pointer.
//
//   ui::Chart({ui::BarMark(ui::PlottableValue::value("Hour", start, 3600),
//                          ui::PlottableValue::value("Steps", steps))
//                  .foregroundStyle(accent).cornerRadius(3)})
//       .chartXScale(dayStart, dayEnd)
//       .frame(std::nullopt, 140)
#pragma once

#include "platform/core/Date.h"
#include "platform/ui/Path.h"
#include "platform/ui/Shape.h"
#include "platform/ui/ShapeStyle.h"
#include "platform/ui/State.h"
#include "platform/ui/Text.h"
#include "platform/ui/View.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ui {

// Where a mark sits on one axis: a number (dates are seconds since 2001) or a
// category. `unit` is the width a bar spans from the value (an hour: 3600).
struct PlottableValue {
  QString label;
  double number = 0;
  QString category;  // not empty: a categorical value
  double unit = 0;
  bool isDate = false;

  static PlottableValue value(QString label, double number);
  static PlottableValue value(QString label, platform::Date date, double unitSeconds = 0);
  static PlottableValue value(QString label, QString category);
  bool isCategory() const { return !category.isEmpty(); }
};

enum class InterpolationMethod { linear, catmullRom, monotone, stepStart, stepCenter, stepEnd };
enum class MarkStacking { standard, unstacked };
enum class AnnotationPosition { overlay, top, bottom, leading, trailing };

class ChartMark {
 public:
  enum class Kind { line, area, bar, point, rule };

  // A modifier on a temporary mark edits it in place, so a chain over
  // thousands of marks copies none of them; on a named mark it edits a copy.
  ChartMark foregroundStyle(ShapeStyle style) const &;
  ChartMark foregroundStyle(ShapeStyle style) &&;
  // Marks with the same key form one series: one line, one colour of the chart's scale, one legend entry.
  ChartMark foregroundStyleBy(QString series) const &;
  ChartMark foregroundStyleBy(QString series) &&;
  ChartMark lineStyle(StrokeStyle style) const &;
  ChartMark lineStyle(StrokeStyle style) &&;
  ChartMark interpolationMethod(InterpolationMethod method) const &;
  ChartMark interpolationMethod(InterpolationMethod method) &&;
  ChartMark cornerRadius(double radius, RoundedCornerStyle style = RoundedCornerStyle::continuous) const &;
  ChartMark cornerRadius(double radius, RoundedCornerStyle style = RoundedCornerStyle::continuous) &&;
  ChartMark opacity(double value) const &;
  ChartMark opacity(double value) &&;
  // A point's symbol area in square points (30 by default).
  ChartMark symbolSize(double area) const &;
  ChartMark symbolSize(double area) &&;
  ChartMark stacking(MarkStacking method) const &;
  ChartMark stacking(MarkStacking method) &&;
  ChartMark annotation(AnnotationPosition position, Alignment alignment, Text text, double spacing = 4) const &;
  ChartMark annotation(AnnotationPosition position, Alignment alignment, Text text, double spacing = 4) &&;

  struct Annotation {
    AnnotationPosition position = AnnotationPosition::top;
    Alignment alignment = Alignment::center();
    Text text;
    double spacing = 4;
  };

  Kind kind = Kind::line;
  std::optional<PlottableValue> x, x2, y, y2;  // x2 / y2: the far end of ranged bars and areas
  // Style, stroke and annotation are immutable and shared: marks given equal
  // ones in a loop hold one copy, so thousands of marks stay small.
  std::shared_ptr<const ShapeStyle> style;
  QString series;
  std::shared_ptr<const StrokeStyle> stroke;
  InterpolationMethod interpolation = InterpolationMethod::linear;
  double corner = 0;
  RoundedCornerStyle cornerStyle = RoundedCornerStyle::continuous;
  double alpha = 1;
  double symbolArea = 30;
  MarkStacking stackingMethod = MarkStacking::standard;
  std::shared_ptr<const Annotation> note;
};

ChartMark LineMark(PlottableValue x, PlottableValue y);
ChartMark AreaMark(PlottableValue x, PlottableValue y);
ChartMark AreaMark(PlottableValue x, PlottableValue yStart, PlottableValue yEnd);
ChartMark BarMark(PlottableValue x, PlottableValue y);
ChartMark BarMark(PlottableValue xStart, PlottableValue xEnd, PlottableValue y);
ChartMark PointMark(PlottableValue x, PlottableValue y);
// A rule across the plot at one value, or along a range.
struct RuleMark {
  static ChartMark y(PlottableValue value);
  static ChartMark x(PlottableValue value);
};

// Which values an axis marks and how: grid lines, ticks and labels.
struct AxisMarks {
  enum class Position { automatic, leading, trailing, top, bottom };
  Position position = Position::automatic;
  int desiredCount = 5;                 // automatic values: about this many nice values
  std::optional<double> stride;         // or every `stride` (date axes: aligned to local time)
  std::optional<std::vector<double>> values;  // or exactly these
  bool gridLine = true;
  bool tick = false;
  bool valueLabel = true;
  std::optional<ShapeStyle> gridStyle;  // secondary at low opacity by default
  StrokeStyle gridStroke = [] {
    StrokeStyle s;
    s.lineWidth = 0.5;
    return s;
  }();
  std::function<QString(double)> format;  // default: numbers, or hours for dates
  bool hidden = false;

  static AxisMarks hiddenAxis() {
    AxisMarks m;
    m.hidden = true;
    return m;
  }
};

struct ChartPlotStyle {
  std::optional<ShapeStyle> background;
  std::optional<ShapeStyle> border;
  double borderWidth = 1;
  double cornerRadius = 0;
  bool clipped = false;  // marks are cut at the plot's edge
};

struct ChartSpec {
  std::vector<ChartMark> marks;
  std::optional<std::pair<double, double>> xDomain, yDomain;
  AxisMarks xAxis, yAxis;
  ChartPlotStyle plot;
  std::vector<std::pair<QString, ShapeStyle>> seriesStyles;  // explicit colours per series
  bool legendHidden = false;
};

class Chart : public Component<Chart> {
 public:
  explicit Chart(std::vector<ChartMark> marks);

  // Like the marks' modifiers: a temporary chart is edited in place, its marks never copied.
  Chart chartXScale(double lower, double upper) const &;
  Chart chartXScale(double lower, double upper) &&;
  Chart chartXScale(platform::Date lower, platform::Date upper) const &;
  Chart chartXScale(platform::Date lower, platform::Date upper) &&;
  Chart chartYScale(double lower, double upper) const &;
  Chart chartYScale(double lower, double upper) &&;
  Chart chartXAxis(AxisMarks marks) const &;
  Chart chartXAxis(AxisMarks marks) &&;
  Chart chartYAxis(AxisMarks marks) const &;
  Chart chartYAxis(AxisMarks marks) &&;
  Chart chartPlotStyle(ChartPlotStyle style) const &;
  Chart chartPlotStyle(ChartPlotStyle style) &&;
  Chart chartForegroundStyleScale(std::vector<std::pair<QString, ShapeStyle>> styles) const &;
  Chart chartForegroundStyleScale(std::vector<std::pair<QString, ShapeStyle>> styles) &&;
  Chart chartLegendHidden(bool hidden = true) const &;
  Chart chartLegendHidden(bool hidden = true) &&;
  // The x value under the pointer while it hovers or drags over the plot; none when it leaves.
  Chart chartXSelection(Binding<std::optional<double>> selection) const &;
  Chart chartXSelection(Binding<std::optional<double>> selection) &&;

  const ChartSpec &spec() const { return *spec_; }
  View body() const;

 private:
  // Edits the marks and settings in place when this chart alone holds them, else a copy.
  template <class Edit>
  static Chart edited(Chart chart, Edit &&edit);
  std::shared_ptr<ChartSpec> spec_;
  std::optional<Binding<std::optional<double>>> selection_;
};

}  // namespace ui
