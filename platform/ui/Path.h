// A vector path: lines, quadratic and cubic curves, arcs, rectangles and
// ellipses. Angles follow the original framework: 0 points to the trailing
// side, angles grow clockwise on screen, and `clockwise` names the opposite
// (mathematical) direction, exactly as the original's y-down arcs behave.
#pragma once

#include "platform/ui/Geometry.h"

#include <QPointF>
#include <QRectF>

#include <memory>
#include <vector>

class QPainterPath;
class QTransform;

namespace ui {

struct StrokeStyle;

enum class RoundedCornerStyle { circular, continuous };

class Path {
 public:
  Path();
  explicit Path(const QRectF &rect);
  explicit Path(const QPainterPath &path);
  static Path ellipse(const QRectF &rect);
  static Path roundedRect(const QRectF &rect, double radius, RoundedCornerStyle style = RoundedCornerStyle::continuous);
  static Path roundedRect(const QRectF &rect, QSizeF cornerSize, RoundedCornerStyle style = RoundedCornerStyle::continuous);

  void move(QPointF to);
  void addLine(QPointF to);
  void addLines(const std::vector<QPointF> &points);
  void addQuadCurve(QPointF to, QPointF control);
  void addCurve(QPointF to, QPointF control1, QPointF control2);
  void addArc(QPointF center, double radius, Angle startAngle, Angle endAngle, bool clockwise);
  void addRect(const QRectF &rect);
  void addRoundedRect(const QRectF &rect, double radius, RoundedCornerStyle style = RoundedCornerStyle::continuous);
  void addEllipse(const QRectF &rect);
  void addPath(const Path &other);
  void closeSubpath();

  bool isEmpty() const;
  QRectF boundingRect() const;
  bool contains(QPointF p, bool evenOdd = false) const;
  std::optional<QPointF> currentPoint() const;

  // The part between two fractions of the path's length (0...1).
  Path trimmed(double from, double to) const;
  Path transformed(const QTransform &t) const;
  Path offsetBy(double dx, double dy) const;
  // The outline a stroke of this path covers.
  Path strokedPath(const StrokeStyle &style) const;

  const QPainterPath &qt() const;

 private:
  QPainterPath &edit();
  std::shared_ptr<QPainterPath> path_;
};

}  // namespace ui
