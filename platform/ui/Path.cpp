/*
 * Builds vector paths on top of QPainterPath and derives new ones by trimming, transforming,
 * offsetting or stroking. Copies of a Path share one Qt path through a shared pointer; every
 * adding method goes through edit(), which first makes the storage private, while the queries read
 * it directly. Arcs and smooth corners are turned into cubic curves by the helpers in path_detail.
 * The deriving methods leave the source path as it was and wrap their result in a new Path.
 */
#include "platform/ui/Path.h"

#include "platform/ui/Shape.h"

#include <QPainterPath>
#include <QPainterPathStroker>
#include <QTransform>

#include <cmath>

namespace ui {

namespace path_detail {

constexpr double kPi = 3.14159265358979323846;

// One empty path shared by all default-constructed Paths, so making one allocates nothing. It must
// stay empty, which is why edit() tests for it.
const std::shared_ptr<QPainterPath> &emptyPath() {
  static const auto empty = std::make_shared<QPainterPath>();
  return empty;
}

QPointF onCircle(QPointF c, double r, double a) { return {c.x() + r * std::cos(a), c.y() + r * std::sin(a)}; }

// Appends an arc from angle a0 sweeping by `sweep` radians (positive grows the
// angle, which is clockwise on a y-down screen) as cubic Bezier pieces.
void appendArc(QPainterPath &p, QPointF c, double r, double a0, double sweep) {
  // One cubic covers at most a quarter turn, where its error is tiny. The small subtraction stops
  // rounding from adding a piece: a sweep of 3π/2 gives 3, not 4. At least one piece keeps the
  // division below valid.
  const int pieces = std::max(1, int(std::ceil(std::abs(sweep) / (kPi / 2) - 1e-9)));
  const double step = sweep / pieces;
  // Handle length, as a fraction of the radius, with which a cubic follows an arc of this angle:
  // about 0.5523 for a quarter turn. It turns negative with a negative step, which points the
  // handles the other way.
  const double k = 4.0 / 3.0 * std::tan(step / 4);
  double a = a0;
  for (int i = 0; i < pieces; ++i) {
    const double b = a + step;
    const QPointF p0 = onCircle(c, r, a), p3 = onCircle(c, r, b);
    // The handles lie on the circle's tangents: forward from the start point, backward from the
    // end point. The curve itself begins at the path's current position, so the caller must
    // already have brought the path to angle a0.
    const QPointF c1(p0.x() - k * r * std::sin(a), p0.y() + k * r * std::cos(a));
    const QPointF c2(p3.x() + k * r * std::sin(b), p3.y() - k * r * std::cos(b));
    p.cubicTo(c1, c2, p3);
    a = b;
  }
}

// Continuous ("squircle") corners, in the proportions the original uses.
void appendContinuousRect(QPainterPath &p, const QRectF &rect, double rx, double ry) {
  const double limit = std::min(rect.width(), rect.height()) / 2;
  // The smooth profile has one radius for both directions, so unequal radii come down to the
  // smaller.
  const double r = std::min(rx, ry);
  constexpr double kReach = 1.52866483;
  if (r <= 0) {
    p.addRect(rect);
    return;
  }
  // A smooth corner uses up about 1.53 radii of each side. In a 100 by 40 rectangle the limit is
  // 20: radius 13 reaches 19.9 and stays smooth, radius 14 would reach 21.4 and becomes circular.
  if (r * kReach > limit) {
    // Too round for the smooth profile: circular corners, capped at a capsule.
    const double rr = std::min(r, limit);
    p.addRoundedRect(rect, rr, rr);
    return;
  }
  const double l = rect.left(), t = rect.top(), rt = rect.right(), b = rect.bottom();
  // Runs clockwise on screen from the top edge. Each corner is three cubics with the same factors
  // mirrored, so a changed factor must change at all four corners.
  p.moveTo(l + kReach * r, t);
  p.lineTo(rt - kReach * r, t);
  p.cubicTo(QPointF(rt - 1.08849296 * r, t), QPointF(rt - 0.86840694 * r, t), QPointF(rt - 0.63149399 * r, t + 0.07491100 * r));
  p.cubicTo(QPointF(rt - 0.37282383 * r, t + 0.16905956 * r), QPointF(rt - 0.16905956 * r, t + 0.37282383 * r),
            QPointF(rt - 0.07491100 * r, t + 0.63149399 * r));
  p.cubicTo(QPointF(rt, t + 0.86840694 * r), QPointF(rt, t + 1.08849296 * r), QPointF(rt, t + kReach * r));
  p.lineTo(rt, b - kReach * r);
  p.cubicTo(QPointF(rt, b - 1.08849296 * r), QPointF(rt, b - 0.86840694 * r), QPointF(rt - 0.07491100 * r, b - 0.63149399 * r));
  p.cubicTo(QPointF(rt - 0.16905956 * r, b - 0.37282383 * r), QPointF(rt - 0.37282383 * r, b - 0.16905956 * r),
            QPointF(rt - 0.63149399 * r, b - 0.07491100 * r));
  p.cubicTo(QPointF(rt - 0.86840694 * r, b), QPointF(rt - 1.08849296 * r, b), QPointF(rt - kReach * r, b));
  p.lineTo(l + kReach * r, b);
  p.cubicTo(QPointF(l + 1.08849296 * r, b), QPointF(l + 0.86840694 * r, b), QPointF(l + 0.63149399 * r, b - 0.07491100 * r));
  p.cubicTo(QPointF(l + 0.37282383 * r, b - 0.16905956 * r), QPointF(l + 0.16905956 * r, b - 0.37282383 * r),
            QPointF(l + 0.07491100 * r, b - 0.63149399 * r));
  p.cubicTo(QPointF(l, b - 0.86840694 * r), QPointF(l, b - 1.08849296 * r), QPointF(l, b - kReach * r));
  p.lineTo(l, t + kReach * r);
  p.cubicTo(QPointF(l, t + 1.08849296 * r), QPointF(l, t + 0.86840694 * r), QPointF(l + 0.07491100 * r, t + 0.63149399 * r));
  p.cubicTo(QPointF(l + 0.16905956 * r, t + 0.37282383 * r), QPointF(l + 0.37282383 * r, t + 0.16905956 * r),
            QPointF(l + 0.63149399 * r, t + 0.07491100 * r));
  p.cubicTo(QPointF(l + 0.86840694 * r, t), QPointF(l + 1.08849296 * r, t), QPointF(l + kReach * r, t));
  p.closeSubpath();
}

}  // namespace path_detail

Path::Path() : path_(path_detail::emptyPath()) {}

Path::Path(const QRectF &rect) : Path() { addRect(rect); }

Path::Path(const QPainterPath &path) : path_(std::make_shared<QPainterPath>(path)) {}

Path Path::ellipse(const QRectF &rect) {
  Path p;
  p.addEllipse(rect);
  return p;
}

Path Path::roundedRect(const QRectF &rect, double radius, RoundedCornerStyle style) {
  Path p;
  p.addRoundedRect(rect, radius, style);
  return p;
}

Path Path::roundedRect(const QRectF &rect, QSizeF corner, RoundedCornerStyle style) {
  Path p;
  // The continuous style reduces the corner size to one radius; the circular style keeps width and
  // height apart, each capped at half of its own side.
  if (style == RoundedCornerStyle::continuous) {
    path_detail::appendContinuousRect(p.edit(), rect, corner.width(), corner.height());
  } else {
    p.edit().addRoundedRect(rect, std::min(corner.width(), rect.width() / 2), std::min(corner.height(), rect.height() / 2));
  }
  return p;
}

// Copy on write: storage that another Path also holds, or the common empty path, is cloned before
// it is changed. Changing path_ without this call would alter other Paths too.
QPainterPath &Path::edit() {
  if (path_.use_count() > 1 || path_ == path_detail::emptyPath()) path_ = std::make_shared<QPainterPath>(*path_);
  return *path_;
}

const QPainterPath &Path::qt() const { return *path_; }

void Path::move(QPointF to) { edit().moveTo(to); }
void Path::addLine(QPointF to) {
  QPainterPath &p = edit();
  // Qt would start a line on an empty path at (0, 0); here the first point becomes the start
  // instead.
  if (p.elementCount() == 0) p.moveTo(to);
  else p.lineTo(to);
}
void Path::addLines(const std::vector<QPointF> &points) {
  if (points.empty()) return;
  QPainterPath &p = edit();
  // Starts a new subpath, even when the path already has a current point.
  p.moveTo(points.front());
  for (size_t i = 1; i < points.size(); ++i) p.lineTo(points[i]);
}
// Qt takes the control point first and the end point last, the reverse of this method's order.
void Path::addQuadCurve(QPointF to, QPointF control) { edit().quadTo(control, to); }
void Path::addCurve(QPointF to, QPointF c1, QPointF c2) { edit().cubicTo(c1, c2, to); }

void Path::addArc(QPointF center, double radius, Angle startAngle, Angle endAngle, bool clockwise) {
  using path_detail::kPi;
  QPainterPath &p = edit();
  const double a0 = startAngle.radians, a1 = endAngle.radians;
  double sweep;
  // The sweep is brought into 0 up to one full turn: from 350° to 10° the difference of -340°
  // becomes 20°. A difference of a full turn or more is cut to exactly one turn, which fmod alone
  // would reduce to nothing.
  if (!clockwise) {
    sweep = a1 - a0;
    if (sweep >= 2 * kPi) sweep = 2 * kPi;
    else {
      sweep = std::fmod(sweep, 2 * kPi);
      if (sweep < 0) sweep += 2 * kPi;
    }
  } else {
    // The same with the sign reversed: from 10° to 350° the difference of 340° becomes -20°.
    sweep = a1 - a0;
    if (sweep <= -2 * kPi) sweep = -2 * kPi;
    else {
      sweep = std::fmod(sweep, 2 * kPi);
      if (sweep > 0) sweep -= 2 * kPi;
    }
  }
  // An arc added to a path with content is joined to it by a straight line; on an empty path it
  // starts at its own first point.
  const QPointF start = path_detail::onCircle(center, radius, a0);
  if (p.elementCount() == 0) p.moveTo(start);
  else p.lineTo(start);
  if (std::abs(sweep) > 1e-12) path_detail::appendArc(p, center, radius, a0, sweep);
}

void Path::addRect(const QRectF &rect) { edit().addRect(rect); }

void Path::addRoundedRect(const QRectF &rect, double radius, RoundedCornerStyle style) {
  if (style == RoundedCornerStyle::continuous) path_detail::appendContinuousRect(edit(), rect, radius, radius);
  else {
    // Capped at half the shorter side, so a very large radius gives a capsule.
    const double r = std::min(radius, std::min(rect.width(), rect.height()) / 2);
    edit().addRoundedRect(rect, r, r);
  }
}

void Path::addEllipse(const QRectF &rect) { edit().addEllipse(rect); }
void Path::addPath(const Path &other) { edit().addPath(other.qt()); }
void Path::closeSubpath() { edit().closeSubpath(); }

bool Path::isEmpty() const { return path_->isEmpty(); }
QRectF Path::boundingRect() const { return path_->boundingRect(); }

bool Path::contains(QPointF p, bool evenOdd) const {
  // Qt keeps the fill rule inside the path, so it is set on a copy and the shared storage stays
  // unchanged.
  QPainterPath copy = *path_;
  copy.setFillRule(evenOdd ? Qt::OddEvenFill : Qt::WindingFill);
  return copy.contains(p);
}

std::optional<QPointF> Path::currentPoint() const {
  // Qt reports (0, 0) for an empty path, which could not be told from a real point there.
  if (path_->elementCount() == 0) return std::nullopt;
  return path_->currentPosition();
}

Path Path::trimmed(double from, double to) const {
  from = std::clamp(from, 0.0, 1.0);
  to = std::clamp(to, 0.0, 1.0);
  if (to <= from) return Path();
  // The full range returns the path itself and so keeps its curves; any narrower cut comes back as
  // straight segments.
  if (from <= 0 && to >= 1) return *this;
  // Flattened, measured, and cut by length along all subpaths in order.
  const QList<QPolygonF> polys = path_->toSubpathPolygons();
  double total = 0;
  for (const QPolygonF &poly : polys) {
    for (int i = 1; i < poly.size(); ++i) total += QLineF(poly[i - 1], poly[i]).length();
  }
  if (total <= 0) return Path();
  const double a = from * total, b = to * total;
  QPainterPath out;
  double walked = 0;
  for (const QPolygonF &poly : polys) {
    // Reset for every subpath, so the output is never joined across the gap between two of them.
    // The walked length does carry on.
    bool drawing = false;
    for (int i = 1; i < poly.size(); ++i) {
      const QLineF seg(poly[i - 1], poly[i]);
      const double len = seg.length();
      const double s0 = walked, s1 = walked + len;
      walked = s1;
      if (s1 < a || s0 > b || len <= 0) {
        drawing = false;
        continue;
      }
      const double t0 = std::clamp((a - s0) / len, 0.0, 1.0);
      const double t1 = std::clamp((b - s0) / len, 0.0, 1.0);
      if (!drawing) {
        out.moveTo(seg.pointAt(t0));
        drawing = true;
      }
      out.lineTo(seg.pointAt(t1));
    }
  }
  return Path(out);
}

Path Path::transformed(const QTransform &t) const { return Path(t.map(*path_)); }

Path Path::offsetBy(double dx, double dy) const { return Path(path_->translated(dx, dy)); }

Path Path::strokedPath(const StrokeStyle &style) const {
  QPainterPathStroker stroker;
  stroker.setWidth(style.lineWidth);
  stroker.setCapStyle(style.cap == LineCap::round ? Qt::RoundCap : style.cap == LineCap::square ? Qt::SquareCap : Qt::FlatCap);
  stroker.setJoinStyle(style.join == LineJoin::round ? Qt::RoundJoin : style.join == LineJoin::bevel ? Qt::BevelJoin : Qt::MiterJoin);
  // Halved because Qt measures the limit outward from the join point rather than over the whole
  // miter: 10 becomes 5.
  stroker.setMiterLimit(style.miterLimit / 2);
  if (!style.dash.empty() && style.lineWidth > 0) {
    QVector<qreal> pattern;
    // Qt counts dashes in line widths, so a dash of 6 at width 2 becomes 3. The floor keeps
    // zero-length dashes from vanishing.
    for (double d : style.dash) pattern << std::max(1e-3, d / style.lineWidth);
    // Qt needs dash and gap in pairs; an odd pattern is repeated, so {4} becomes {4, 4}.
    if (pattern.size() % 2) pattern << pattern;
    stroker.setDashPattern(pattern);
    stroker.setDashOffset(style.dashPhase / style.lineWidth);
  }
  return Path(stroker.createStroke(*path_));
}

}  // namespace ui
