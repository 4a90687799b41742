// Where a chart's parts go for a size: the plot area, the scales, the axis
// values and the marks' shapes. The chart view draws from it and turns the
// pointer into a value with it; tests read it. Internal.
#pragma once

#include "platform/ui/Chart.h"

#include <QPainterPath>
#include <QRectF>

#include <vector>

namespace ui {

class DisplayList;

namespace chart {

// Maps values of one axis to points along it.
struct Scale {
  double lower = 0, upper = 1;       // numeric domain
  std::vector<QString> categories;   // categorical domain, in first-seen order
  double start = 0, end = 1;         // range in points (y runs bottom to top: start > end)
  bool isDate = false;

  bool categorical() const { return !categories.empty(); }
  double position(const PlottableValue &v) const;
  double position(double number) const;
  double bandWidth() const;  // categorical: the space of one category
  double value(double position) const;  // inverse, clamped to the domain
};

struct AxisValue {
  double value = 0;
  double position = 0;
  QString label;
};

struct SeriesStyle {
  QString name;
  ShapeStyle style;
};

struct Geometry {
  QSizeF size;
  QRectF plot;
  Scale x, y;
  std::vector<AxisValue> xValues, yValues;
  std::vector<SeriesStyle> legend;  // one entry per series key, in first-seen order
  QRectF legendRect;
};

Geometry layout(const ChartSpec &spec, QSizeF size, const EnvironmentValues &env);
// Nice values about `desiredCount` apart covering [lower, upper].
std::vector<double> niceValues(double lower, double upper, int desiredCount);
// The rectangle a bar covers (stacked on the bars before it at the same x).
std::vector<QRectF> barRects(const ChartSpec &spec, const Geometry &g);
// The path through points with an interpolation method.
QPainterPath interpolatedPath(const std::vector<QPointF> &points, InterpolationMethod method);
// The paths of lines and areas drawn last time, by the points they went
// through: a chart redrawn with the same points (each pass builds its marks
// anew) reuses them instead of simplifying again.
struct PathCache {
  struct Made {
    std::vector<QPointF> points;
    InterpolationMethod method = InterpolationMethod::linear;
    double width = 0;
    QPainterPath path;
  };
  std::vector<Made> made;
};
void draw(const ChartSpec &spec, const Geometry &g, const EnvironmentValues &env, DisplayList &list,
          PathCache *cache = nullptr);
// The colour a mark is drawn with.
ShapeStyle markStyle(const ChartSpec &spec, const Geometry &g, const ChartMark &mark);

}  // namespace chart
}  // namespace ui
