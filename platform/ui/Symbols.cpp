// System symbols by the original's names: one table onto glyphs drawn here
// (the common geometric ones, with strokes that follow the font weight) or
// onto the installed Adwaita symbolic icons.
#include "platform/core/Log.h"
#include "platform/ui/Image.h"
#include "platform/ui/SymbolGlyphs.h"

#include <QDir>
#include <QDirIterator>
#include <QFont>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QStandardPaths>
#include <QSvgRenderer>

#include <cmath>
#include <functional>
#include <map>
#include <mutex>

namespace ui::symbols {

namespace symbol_detail {

using Glyph = std::function<void(QPainter &, double stroke)>;

// Glyphs draw in a unit square with y pointing down, and stroke widths are fractions of its side.
// renderMask scales the painter to pixels, so no coordinate here depends on the size asked for.
constexpr double kPi = 3.14159265358979323846;

// Round caps reach half the width past each end point, so a line needs that much room before the
// edge of the square. The colour does not matter, because the finished image keeps only its alpha.
QPen pen(double w) { return QPen(Qt::black, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

// Each inner list is one open polyline, drawn as a path of its own. The painter is left with a
// stroking pen and no brush, so a glyph that fills something afterwards has to set both again.
void lines(QPainter &p, double w, std::initializer_list<std::initializer_list<QPointF>> polylines) {
  p.setPen(pen(w));
  p.setBrush(Qt::NoBrush);
  for (auto &pl : polylines) {
    QPainterPath path;
    bool first = true;
    for (const QPointF &pt : pl) {
      if (first) path.moveTo(pt);
      else path.lineTo(pt);
      first = false;
    }
    p.drawPath(path);
  }
}

// Without a pen the shape keeps its exact outline. Glyphs that want rounded corners set their own
// pen and draw the path directly.
void fillPath(QPainter &p, const QPainterPath &path) {
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::black);
  p.drawPath(path);
}

// Turns text into an outline centred in the unit square and `size` tall. Fonts come in steps, so
// the stroke width picks one: 0.122 gives Bold, 0.108 gives DemiBold, and 0.095 or less gives
// Medium.
QPainterPath textPath(const QString &s, double size, double weightStroke) {
  QFont f(QStringLiteral("Inter"));
  f.setPixelSize(100);
  f.setWeight(weightStroke > 0.12 ? QFont::Bold : weightStroke > 0.1 ? QFont::DemiBold : QFont::Medium);
  QPainterPath path;
  path.addText(0, 0, f, s);
  // The box of the actual outline is used, not the font's line height, so a single character is
  // centred by what is visible.
  const QRectF b = path.boundingRect();
  // The lower limit prevents a division by zero for text that has no outline, such as a space.
  const double scale = size / std::max(b.height(), 1e-6);
  QTransform t;
  // QTransform applies the last call first: the outline's centre moves to the origin, is scaled
  // there, and then moves to the middle of the square. Another order would scale the offset as
  // well.
  t.translate(0.5, 0.5);
  t.scale(scale, scale);
  t.translate(-b.center().x(), -b.center().y());
  return t.map(path);
}

// A glyph scaled about the centre (for symbols inside circles and triangles).
Glyph scaled(Glyph g, double factor, double dy = 0) {
  return [g, factor, dy](QPainter &p, double w) {
    // Saving and restoring keeps the transform, pen and brush of the inner glyph away from the
    // caller. A composition mode set beforehand stays in force inside, which the cut-out glyphs
    // depend on.
    p.save();
    p.translate(0.5, 0.5 + dy);
    p.scale(factor, factor);
    p.translate(-0.5, -0.5);
    // The stroke is divided by the factor because the painter will shrink it again: with factor
    // 0.5, a stroke of 0.085 is passed as 0.17 and ends up 0.085 wide. Inner and outer lines
    // therefore match. Text glyphs see the larger value too and may pick a bolder font: 0.085 /
    // 0.75 is about 0.113, which selects DemiBold.
    g(p, w / factor);
    p.restore();
  };
}

// The three points are one polyline, so the tip is a rounded join and not two separate ends.
Glyph chevron(double dx0, double dy0, double dx1, double dy1, double dx2, double dy2) {
  return [=](QPainter &p, double w) { lines(p, w * 1.1, {{{dx0, dy0}, {dx1, dy1}, {dx2, dy2}}}); };
}

// These constants are initialised at start-up and copied when table() first runs. The table must
// therefore not be asked for during the static initialisation of another source file, when they
// could still be empty.
const Glyph kChevronLeft = chevron(0.64, 0.16, 0.34, 0.5, 0.64, 0.84);
const Glyph kChevronRight = chevron(0.36, 0.16, 0.66, 0.5, 0.36, 0.84);
const Glyph kChevronUp = chevron(0.16, 0.64, 0.5, 0.34, 0.84, 0.64);
const Glyph kChevronDown = chevron(0.16, 0.36, 0.5, 0.66, 0.84, 0.36);
const Glyph kXmark = [](QPainter &p, double w) { lines(p, w * 1.05, {{{0.22, 0.22}, {0.78, 0.78}}, {{0.78, 0.22}, {0.22, 0.78}}}); };
const Glyph kCheckmark = [](QPainter &p, double w) { lines(p, w * 1.05, {{{0.16, 0.54}, {0.4, 0.78}, {0.86, 0.22}}}); };
const Glyph kPlus = [](QPainter &p, double w) { lines(p, w * 1.05, {{{0.5, 0.16}, {0.5, 0.84}}, {{0.16, 0.5}, {0.84, 0.5}}}); };
const Glyph kMinus = [](QPainter &p, double w) { lines(p, w * 1.05, {{{0.16, 0.5}, {0.84, 0.5}}}); };
// The dot is slightly wider than the bar, so it still reads as a dot: a stroke of 0.085 gives a
// bar 0.102 wide and a dot about 0.128 across. Pen and brush are set again since lines() leaves no
// brush.
const Glyph kExclamation = [](QPainter &p, double w) {
  lines(p, w * 1.2, {{{0.5, 0.2}, {0.5, 0.58}}});
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::black);
  p.drawEllipse(QPointF(0.5, 0.79), w * 0.75, w * 0.75);
};
// The same construction upside down, with the dot above the stem.
const Glyph kInfo = [](QPainter &p, double w) {
  lines(p, w * 1.2, {{{0.5, 0.44}, {0.5, 0.8}}});
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::black);
  p.drawEllipse(QPointF(0.5, 0.22), w * 0.8, w * 0.8);
};
// The outline is made at draw time because the font weight depends on the stroke passed in.
Glyph textGlyph(const QString &s, double size) {
  return [s, size](QPainter &p, double w) { fillPath(p, textPath(s, size, w)); };
}
// The arrow is drawn pointing up and turned about the centre. Positive angles turn clockwise with
// y pointing down, so 90 points right and 270 left. A rotation leaves lengths alone, so the stroke
// needs no correction, unlike in scaled().
Glyph arrow(double angleDegrees) {
  return [angleDegrees](QPainter &p, double w) {
    p.save();
    p.translate(0.5, 0.5);
    p.rotate(angleDegrees);
    p.translate(-0.5, -0.5);
    lines(p, w * 1.05, {{{0.5, 0.84}, {0.5, 0.18}}, {{0.22, 0.44}, {0.5, 0.16}, {0.78, 0.44}}});
    p.restore();
  };
}
const Glyph kCircle = [](QPainter &p, double w) {
  p.setPen(pen(w));
  p.setBrush(Qt::NoBrush);
  // Half the stroke is taken off the radius so that the outer edge stays at 0.44 for any weight:
  // 0.085 gives a radius of 0.3975 plus 0.0425 of line.
  p.drawEllipse(QPointF(0.5, 0.5), 0.44 - w / 2, 0.44 - w / 2);
};
// Ignores the weight. In a filled circle just the inner glyph's lines change with it.
const Glyph kCircleFill = [](QPainter &p, double) {
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::black);
  p.drawEllipse(QPointF(0.5, 0.5), 0.45, 0.45);
};
// A filled circle with the inner glyph cut out of it.
Glyph inFilledCircle(Glyph inner, double factor = 0.55) {
  return [inner, factor](QPainter &p, double w) {
    kCircleFill(p, w);
    // Clear erases wherever the inner glyph paints, leaving transparent holes. The normal mode has
    // to come back afterwards, or later drawing with this painter would erase too.
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    scaled(inner, factor)(p, w);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  };
}
// The inner glyph keeps the ring's stroke width, because scaled() compensates for the shrinking.
Glyph inCircle(Glyph inner, double factor = 0.5) {
  return [inner, factor](QPainter &p, double w) {
    kCircle(p, w);
    scaled(inner, factor)(p, w);
  };
}
QPainterPath trianglePath() {
  QPainterPath t;
  t.moveTo(0.5, 0.1);
  t.lineTo(0.94, 0.86);
  t.lineTo(0.06, 0.86);
  t.closeSubpath();
  return t;
}
// The mark sits 0.1 below the centre, where the triangle is wide enough for it: its bar runs from
// 0.45 to 0.64 and its dot is centred at 0.745.
const Glyph kTriangle = [](QPainter &p, double w) {
  p.setPen(pen(w));
  p.setBrush(Qt::NoBrush);
  p.drawPath(trianglePath());
  scaled(kExclamation, 0.5, 0.1)(p, w);
};
const Glyph kTriangleFill = [](QPainter &p, double w) {
  // This outline rounds the corners and grows the shape by 0.04 on each side. Its width is fixed,
  // so the weight changes only the mark that is cut out.
  p.setPen(QPen(Qt::black, 0.08, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::black);
  p.drawPath(trianglePath());
  p.setCompositionMode(QPainter::CompositionMode_Clear);
  scaled(kExclamation, 0.5, 0.1)(p, w);
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
};
const Glyph kPlay = [](QPainter &p, double) {
  QPainterPath t;
  t.moveTo(0.26, 0.14);
  t.lineTo(0.84, 0.5);
  t.lineTo(0.26, 0.86);
  t.closeSubpath();
  // A fixed outline again, for rounded corners. When the glyph is cut out of a circle, the outline
  // is erased as well and belongs to the hole.
  p.setPen(QPen(Qt::black, 0.08, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::black);
  p.drawPath(t);
};
const Glyph kPause = [](QPainter &p, double) {
  QPainterPath b;
  b.addRoundedRect(QRectF(0.22, 0.16, 0.18, 0.68), 0.04, 0.04);
  b.addRoundedRect(QRectF(0.6, 0.16, 0.18, 0.68), 0.04, 0.04);
  fillPath(p, b);
};
const Glyph kStop = [](QPainter &p, double) {
  QPainterPath b;
  b.addRoundedRect(QRectF(0.2, 0.2, 0.6, 0.6), 0.08, 0.08);
  fillPath(p, b);
};
// The ring thickens inward while the dot keeps its radius of 0.24. With the heaviest stroke,
// 0.155, the ring's inner edge is at 0.285, so a gap of 0.045 remains.
const Glyph kRecord = [](QPainter &p, double w) {
  kCircle(p, w);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::black);
  p.drawEllipse(QPointF(0.5, 0.5), 0.24, 0.24);
};
// The cells span 0.14 to 0.44 and 0.56 to 0.86 on both axes. Their outlines use up part of the
// 0.12 between them, hence the slightly thinner pen.
const Glyph kGrid = [](QPainter &p, double w) {
  p.setPen(pen(w * 0.9));
  p.setBrush(Qt::NoBrush);
  for (double x : {0.14, 0.56})
    for (double y : {0.14, 0.56}) p.drawRoundedRect(QRectF(x, y, 0.3, 0.3), 0.06, 0.06);
};
const Glyph kGridFill = [](QPainter &p, double) {
  QPainterPath b;
  for (double x : {0.12, 0.55})
    for (double y : {0.12, 0.55}) b.addRoundedRect(QRectF(x, y, 0.33, 0.33), 0.07, 0.07);
  fillPath(p, b);
};
// The dots grow with the weight from a small base size: a stroke of 0.085 gives a radius of
// 0.0965, with centres 0.3 apart.
const Glyph kEllipsis = [](QPainter &p, double w) {
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::black);
  for (double x : {0.2, 0.5, 0.8}) p.drawEllipse(QPointF(x, 0.5), w * 0.9 + 0.02, w * 0.9 + 0.02);
};
// Alternates outer and inner corners at equal angles, beginning at the top with the default
// rotation. Five points make ten corners, 36 degrees apart.
QPainterPath starPath(int points, double outer, double inner, double rotation = -90) {
  QPainterPath s;
  for (int i = 0; i < points * 2; ++i) {
    const double r = i % 2 ? inner : outer;
    const double a = (rotation + i * 180.0 / points) * kPi / 180;
    // The centre is a little below the middle because a five-pointed star reaches less far down
    // than up: with a radius of 0.46 it runs from 0.06 to about 0.89.
    const QPointF pt(0.5 + r * std::cos(a), 0.52 + r * std::sin(a));
    if (i == 0) s.moveTo(pt);
    else s.lineTo(pt);
  }
  s.closeSubpath();
  return s;
}
const Glyph kStarFill = [](QPainter &p, double) {
  p.setPen(QPen(Qt::black, 0.05, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::black);
  p.drawPath(starPath(5, 0.46, 0.2));
};
// Starts and ends at the bottom tip, with two curves for each half that meet in the notch at (0.5,
// 0.28). The halves mirror each other about x = 0.5, so a change to one side needs its twin on the
// other.
const Glyph kHeartFill = [](QPainter &p, double) {
  QPainterPath h;
  h.moveTo(0.5, 0.86);
  h.cubicTo(0.1, 0.58, 0.04, 0.4, 0.1, 0.26);
  h.cubicTo(0.18, 0.1, 0.42, 0.08, 0.5, 0.28);
  h.cubicTo(0.58, 0.08, 0.82, 0.1, 0.9, 0.26);
  h.cubicTo(0.96, 0.4, 0.9, 0.58, 0.5, 0.86);
  fillPath(p, h);
};
const Glyph kDropFill = [](QPainter &p, double) {
  QPainterPath d;
  d.moveTo(0.5, 0.08);
  d.cubicTo(0.64, 0.3, 0.8, 0.46, 0.8, 0.62);
  // Angle 0 on this rectangle is the point (0.8, 0.62), exactly where the curve before it ends,
  // and -180 sweeps clockwise through the bottom to (0.2, 0.62). If the points differed, arcTo
  // would add a straight joining line.
  d.arcTo(QRectF(0.2, 0.32, 0.6, 0.6), 0, -180);
  d.cubicTo(0.2, 0.46, 0.36, 0.3, 0.5, 0.08);
  fillPath(p, d);
};
// One outline serves both the filled and the stroked bolt, so the two stay the same shape.
QPainterPath boltPath() {
  QPainterPath b;
  b.moveTo(0.58, 0.06);
  b.lineTo(0.2, 0.56);
  b.lineTo(0.46, 0.56);
  b.lineTo(0.4, 0.94);
  b.lineTo(0.8, 0.42);
  b.lineTo(0.53, 0.42);
  b.closeSubpath();
  return b;
}
const Glyph kBoltFill = [](QPainter &p, double) {
  p.setPen(QPen(Qt::black, 0.04, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::black);
  p.drawPath(boltPath());
};
const Glyph kBolt = [](QPainter &p, double w) {
  p.setPen(pen(w * 0.8));
  p.setBrush(Qt::NoBrush);
  p.drawPath(boltPath());
};
// Closed by returning to its starting point at the top. The filled and the stroked flame both use
// it.
QPainterPath flamePath() {
  QPainterPath f;
  f.moveTo(0.5, 0.06);
  f.cubicTo(0.56, 0.3, 0.82, 0.42, 0.82, 0.64);
  f.cubicTo(0.82, 0.82, 0.68, 0.94, 0.5, 0.94);
  f.cubicTo(0.32, 0.94, 0.18, 0.82, 0.18, 0.64);
  f.cubicTo(0.18, 0.5, 0.28, 0.4, 0.34, 0.34);
  f.cubicTo(0.36, 0.46, 0.42, 0.52, 0.46, 0.52);
  f.cubicTo(0.42, 0.36, 0.44, 0.2, 0.5, 0.06);
  return f;
}
const Glyph kFlameFill = [](QPainter &p, double) { fillPath(p, flamePath()); };
const Glyph kFlame = [](QPainter &p, double w) {
  p.setPen(pen(w * 0.8));
  p.setBrush(Qt::NoBrush);
  p.drawPath(flamePath());
};
// Four tips lie at distance r from the centre. The control points sit at just 0.12 r on the
// diagonals, which pulls the sides inward and makes the tips narrow.
QPainterPath sparklePath(QPointF c, double r) {
  QPainterPath s;
  s.moveTo(c.x(), c.y() - r);
  s.quadTo(c.x() + r * 0.12, c.y() - r * 0.12, c.x() + r, c.y());
  s.quadTo(c.x() + r * 0.12, c.y() + r * 0.12, c.x(), c.y() + r);
  s.quadTo(c.x() - r * 0.12, c.y() + r * 0.12, c.x() - r, c.y());
  s.quadTo(c.x() - r * 0.12, c.y() - r * 0.12, c.x(), c.y() - r);
  return s;
}
const Glyph kSparkle = [](QPainter &p, double) { fillPath(p, sparklePath({0.5, 0.5}, 0.44)); };
// The three stars are parts of one path, and QPainterPath fills by the odd-even rule by default.
// Areas covered twice would come out empty, so the stars have to stay apart.
const Glyph kSparkles = [](QPainter &p, double) {
  QPainterPath s = sparklePath({0.42, 0.56}, 0.34);
  s.addPath(sparklePath({0.8, 0.2}, 0.16));
  s.addPath(sparklePath({0.82, 0.8}, 0.12));
  fillPath(p, s);
};
// Each side is one polyline that bends to the centre, so the two meet at (0.5, 0.5) and form the
// neck. The sand is filled last, with its own pen and brush settings.
const Glyph kHourglass = [](QPainter &p, double w) {
  lines(p, w, {{{0.24, 0.12}, {0.76, 0.12}}, {{0.24, 0.88}, {0.76, 0.88}},
               {{0.3, 0.12}, {0.3, 0.24}, {0.5, 0.5}, {0.3, 0.76}, {0.3, 0.88}},
               {{0.7, 0.12}, {0.7, 0.24}, {0.5, 0.5}, {0.7, 0.76}, {0.7, 0.88}}});
  QPainterPath sand;
  sand.moveTo(0.36, 0.84);
  sand.lineTo(0.5, 0.64);
  sand.lineTo(0.64, 0.84);
  sand.closeSubpath();
  fillPath(p, sand);
};
const Glyph kWaveform = [](QPainter &p, double w) {
  const double heights[] = {0.2, 0.44, 0.7, 0.36, 0.56, 0.26};
  // The count must match the heights above. A step of 0.144 puts the six bars between 0.14 and
  // 0.86, each centred on the middle line.
  for (int i = 0; i < 6; ++i) {
    const double x = 0.14 + i * 0.144, h = heights[i];
    lines(p, w, {{{x, 0.5 - h / 2}, {x, 0.5 + h / 2}}});
  }
};
const Glyph kViewfinder = [](QPainter &p, double w) {
  lines(p, w, {{{0.12, 0.32}, {0.12, 0.12}, {0.32, 0.12}}, {{0.68, 0.12}, {0.88, 0.12}, {0.88, 0.32}},
               {{0.88, 0.68}, {0.88, 0.88}, {0.68, 0.88}}, {{0.32, 0.88}, {0.12, 0.88}, {0.12, 0.68}}});
};
// Subtracts a second circle, shifted up and to the right, from the first. The crescent is what
// remains, a real shape and not something painted over, so its inside is transparent.
const Glyph kMoonFill = [](QPainter &p, double) {
  QPainterPath outer;
  outer.addEllipse(QPointF(0.5, 0.5), 0.42, 0.42);
  QPainterPath bite;
  bite.addEllipse(QPointF(0.72, 0.34), 0.34, 0.34);
  fillPath(p, outer.subtracted(bite));
};
// The open disc has a smaller radius because its stroke adds to it: 0.18 plus half of 0.085 is
// about 0.22, still short of the rays, which start at 0.32.
Glyph sun(bool filled) {
  return [filled](QPainter &p, double w) {
    if (filled) {
      p.setPen(Qt::NoPen);
      p.setBrush(Qt::black);
      p.drawEllipse(QPointF(0.5, 0.5), 0.2, 0.2);
    } else {
      p.setPen(pen(w));
      p.setBrush(Qt::NoBrush);
      p.drawEllipse(QPointF(0.5, 0.5), 0.18, 0.18);
    }
    // Set for both variants, as the filled branch has switched the pen off and the rays would not
    // be drawn.
    p.setPen(pen(w));
    for (int i = 0; i < 8; ++i) {
      const double a = i * kPi / 4;
      p.drawLine(QPointF(0.5 + 0.32 * std::cos(a), 0.5 + 0.32 * std::sin(a)),
                 QPointF(0.5 + 0.44 * std::cos(a), 0.5 + 0.44 * std::sin(a)));
    }
  };
}
const Glyph kChevronUpDown = [](QPainter &p, double w) {
  lines(p, w, {{{0.3, 0.38}, {0.5, 0.18}, {0.7, 0.38}}, {{0.3, 0.62}, {0.5, 0.82}, {0.7, 0.62}}});
};
const Glyph kLines3 = [](QPainter &p, double w) {
  lines(p, w, {{{0.16, 0.26}, {0.84, 0.26}}, {{0.16, 0.5}, {0.84, 0.5}}, {{0.16, 0.74}, {0.84, 0.74}}});
};
const Glyph kCode = [](QPainter &p, double w) {
  lines(p, w, {{{0.3, 0.26}, {0.08, 0.5}, {0.3, 0.74}}, {{0.7, 0.26}, {0.92, 0.5}, {0.7, 0.74}}, {{0.58, 0.16}, {0.42, 0.84}}});
};

// The first triangle's tip at x = 0.5 reaches slightly into the second, which starts at 0.48.
// Odd-even filling leaves that sliver empty, and the 0.06 outline covers it.
const Glyph kForward = [](QPainter &p, double) {
  QPainterPath t;
  for (double x : {0.1, 0.48}) {
    t.moveTo(x, 0.22);
    t.lineTo(x + 0.4, 0.5);
    t.lineTo(x, 0.78);
    t.closeSubpath();
  }
  p.setPen(QPen(Qt::black, 0.06, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::black);
  p.drawPath(t);
};
const Glyph kOctagonXFill = [](QPainter &p, double w) {
  QPainterPath o;
  for (int i = 0; i < 8; ++i) {
    // Starting at 22.5 degrees puts flat sides at the top, bottom, left and right, where starting
    // at 0 would put corners. The sides lie about 0.425 from the centre, and the outline brings
    // them to 0.45, the radius of the filled circle.
    const double a = (22.5 + i * 45) * kPi / 180;
    const QPointF pt(0.5 + 0.46 * std::cos(a), 0.5 + 0.46 * std::sin(a));
    if (i == 0) o.moveTo(pt);
    else o.lineTo(pt);
  }
  o.closeSubpath();
  p.setPen(QPen(Qt::black, 0.05, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::black);
  p.drawPath(o);
  p.setCompositionMode(QPainter::CompositionMode_Clear);
  scaled(kXmark, 0.5)(p, w);
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
};

// An entry fills one of the two fields: a drawing function, or the name of a theme icon. Readers
// test glyph first and treat an empty one as a theme entry.
struct Entry {
  Glyph glyph;
  QString theme;
};

// Built on the first call and never changed afterwards. C++ makes that initialisation thread-safe,
// so callers can read the reference without a lock.
const std::map<QString, Entry> &table() {
  static const std::map<QString, Entry> t = [] {
    std::map<QString, Entry> m;
    // Assignment through operator[] means that a name listed twice keeps its later entry, with no
    // warning. The same holds for icon().
    auto g = [&](const char *name, Glyph glyph) { m[QString::fromLatin1(name)] = {std::move(glyph), {}}; };
    auto icon = [&](const char *name, const char *theme) { m[QString::fromLatin1(name)] = {{}, QString::fromLatin1(theme)}; };
    // The second argument is the height of the character in the unit square. Inside a circle it is
    // multiplied by that factor: 0.62 at 0.9 gives about 0.56, and 0.72 at 0.75 gives 0.54.
    const Glyph question = textGlyph(QStringLiteral("?"), 0.62);
    const Glyph dollar = textGlyph(QStringLiteral("$"), 0.72);

    g("chevron.left", kChevronLeft);
    g("chevron.backward", kChevronLeft);
    g("chevron.right", kChevronRight);
    g("chevron.forward", kChevronRight);
    g("chevron.up", kChevronUp);
    g("chevron.down", kChevronDown);
    g("chevron.up.chevron.down", kChevronUpDown);
    g("chevron.left.forwardslash.chevron.right", kCode);
    g("xmark", kXmark);
    g("checkmark", kCheckmark);
    g("plus", kPlus);
    g("minus", kMinus);
    g("number", [](QPainter &p, double w) {
      lines(p, w, {{{0.40, 0.16}, {0.32, 0.84}}, {{0.68, 0.16}, {0.60, 0.84}}, {{0.2, 0.37}, {0.82, 0.37}},
                   {{0.18, 0.63}, {0.80, 0.63}}});
    });
    g("circle", kCircle);
    g("circle.fill", kCircleFill);
    g("xmark.circle", inCircle(kXmark));
    // The second argument scales the inner glyph, chosen per symbol because the glyphs fill their
    // own squares to different degrees.
    g("xmark.circle.fill", inFilledCircle(kXmark, 0.48));
    g("checkmark.circle", inCircle(kCheckmark));
    g("checkmark.circle.fill", inFilledCircle(kCheckmark));
    g("plus.circle", inCircle(kPlus));
    g("plus.circle.fill", inFilledCircle(kPlus));
    g("minus.circle", inCircle(kMinus));
    g("minus.circle.fill", inFilledCircle(kMinus));
    g("exclamationmark.circle", inCircle(kExclamation, 0.6));
    g("exclamationmark.circle.fill", inFilledCircle(kExclamation, 0.62));
    g("exclamationmark.triangle", kTriangle);
    g("exclamationmark.triangle.fill", kTriangleFill);
    g("info.circle", inCircle(kInfo, 0.6));
    g("info.circle.fill", inFilledCircle(kInfo, 0.62));
    g("questionmark.circle", inCircle(question, 0.9));
    g("questionmark.circle.fill", inFilledCircle(question, 0.9));
    g("arrow.up", arrow(0));
    g("arrow.right", arrow(90));
    g("arrow.down", arrow(180));
    g("arrow.left", arrow(270));
    g("arrow.up.circle", inCircle(arrow(0), 0.55));
    g("arrow.up.circle.fill", inFilledCircle(arrow(0), 0.58));
    g("arrow.down.circle", inCircle(arrow(180), 0.55));
    g("arrow.down.circle.fill", inFilledCircle(arrow(180), 0.58));
    g("arrow.right.circle", inCircle(arrow(90), 0.55));
    g("arrow.left.circle", inCircle(arrow(270), 0.55));
    g("play.fill", kPlay);
    g("play.circle.fill", inFilledCircle(kPlay, 0.5));
    g("pause.fill", kPause);
    g("stop.fill", kStop);
    g("stop.circle", inCircle(kStop, 0.6));
    g("stop.circle.fill", inFilledCircle(kStop, 0.6));
    g("record.circle", kRecord);
    // Cutting a filled circle out of a filled circle leaves a thick ring: the hole has a radius of
    // 0.45 * 0.55, about 0.25. It does not change with the weight.
    g("record.circle.fill", inFilledCircle(kCircleFill, 0.55));
    g("square.grid.2x2", kGrid);
    g("square.grid.2x2.fill", kGridFill);
    g("ellipsis", kEllipsis);
    g("line.3.horizontal", kLines3);
    g("star.fill", kStarFill);
    g("heart.fill", kHeartFill);
    g("drop.fill", kDropFill);
    g("bolt", kBolt);
    g("bolt.fill", kBoltFill);
    g("flame", kFlame);
    g("flame.fill", kFlameFill);
    g("sparkle", kSparkle);
    g("sparkles", kSparkles);
    g("hourglass", kHourglass);
    g("waveform", kWaveform);
    g("viewfinder", kViewfinder);
    g("moon.fill", kMoonFill);
    g("sun.max", sun(false));
    g("sun.max.fill", sun(true));
    g("forward.circle.fill", inFilledCircle(kForward, 0.55));
    g("xmark.octagon.fill", kOctagonXFill);
    g("dollarsign", dollar);
    g("dollarsign.circle", inCircle(dollar, 0.75));
    g("dollarsign.circle.fill", inFilledCircle(dollar, 0.75));

    // Theme names go without the "-symbolic.svg" ending, which themeIconPath adds. Several symbols
    // may share one icon and then look alike, so a badge or a slash in the symbol's name may have
    // no visible counterpart.
    icon("house.fill", "go-home");
    icon("person.fill", "avatar-default");
    icon("person.crop.circle", "avatar-default");
    icon("person.crop.circle.fill", "avatar-default");
    icon("person.crop.circle.badge.checkmark", "avatar-default");
    icon("person.crop.circle.badge.plus", "contact-new");
    icon("person.crop.circle.badge.xmark", "avatar-default");
    icon("person.badge.plus", "contact-new");
    icon("person.badge.minus", "avatar-default");
    icon("person.badge.keyplate.fill", "dialog-password");
    icon("person.fill.xmark", "avatar-default");
    icon("person.2.fill", "system-users");
    icon("bell.fill", "preferences-system-notifications");
    icon("bell.badge", "preferences-system-notifications");
    icon("bell.badge.fill", "preferences-system-notifications");
    icon("bell.slash.fill", "notifications-disabled");
    icon("lock.fill", "changes-prevent");
    icon("lock.badge.clock.fill", "changes-prevent");
    icon("lock.open", "changes-allow");
    icon("lock.open.fill", "changes-allow");
    icon("lock.open.rotation", "changes-allow");
    icon("lock.slash", "changes-allow");
    icon("lock.shield", "security-high");
    icon("lock.shield.fill", "security-high");
    icon("key.fill", "dialog-password");
    icon("key.horizontal.fill", "dialog-password");
    icon("key.slash", "dialog-password");
    icon("trash", "user-trash");
    icon("trash.fill", "user-trash");
    icon("doc.on.doc", "edit-copy");
    icon("doc.on.clipboard", "edit-paste");
    icon("doc.text", "text-x-generic");
    icon("doc.text.fill", "text-x-generic");
    icon("scroll", "text-x-generic");
    icon("square.and.arrow.up", "send-to");
    icon("square.and.arrow.down", "document-save");
    icon("magnifyingglass", "system-search");
    icon("sparkle.magnifyingglass", "system-search");
    icon("waveform.badge.magnifyingglass", "system-search");
    icon("gearshape", "emblem-system");
    icon("slider.horizontal.3", "emblem-system");
    icon("switch.2", "emblem-system");
    icon("wrench.and.screwdriver", "emblem-system");
    icon("hammer.fill", "applications-engineering");
    icon("ladybug", "applications-engineering");
    icon("stethoscope", "applications-engineering");
    icon("testtube.2", "applications-science");
    icon("flask.fill", "applications-science");
    icon("brain.head.profile", "applications-science");
    icon("pills.fill", "applications-science");
    icon("calendar", "x-office-calendar");
    icon("calendar.badge.minus", "x-office-calendar");
    icon("clock", "document-open-recent");
    icon("clock.arrow.circlepath", "document-open-recent");
    icon("timer", "alarm");
    icon("alarm.fill", "alarm");
    icon("camera.fill", "camera-photo");
    icon("camera.viewfinder", "camera-photo");
    icon("camera.macro", "camera-photo");
    icon("video.fill", "camera-video");
    icon("film", "video-x-generic");
    icon("film.stack", "video-x-generic");
    icon("play.rectangle.fill", "video-x-generic");
    icon("mic.fill", "audio-input-microphone");
    icon("photo", "image-x-generic");
    icon("photo.fill", "image-x-generic");
    icon("photo.on.rectangle", "image-x-generic");
    icon("photo.on.rectangle.angled", "image-x-generic");
    icon("photo.badge.exclamationmark", "image-missing");
    icon("location.fill", "find-location");
    icon("mappin", "mark-location");
    icon("mappin.circle", "mark-location");
    icon("mappin.circle.fill", "mark-location");
    icon("mappin.and.ellipse", "mark-location");
    icon("wifi.slash", "network-wireless-offline");
    icon("icloud.and.arrow.up", "network-transmit");
    icon("exclamationmark.icloud", "network-error");
    icon("cloud.fill", "weather-overcast");
    icon("moon.stars", "weather-clear-night");
    icon("moon.stars.fill", "weather-clear-night");
    icon("moon.zzz.fill", "weather-clear-night");
    icon("moonphase.first.quarter", "weather-clear-night");
    icon("bed.double.fill", "night-light");
    icon("sleep", "night-light");
    icon("sunrise.fill", "daytime-sunrise");
    icon("sun.horizon", "daytime-sunset");
    icon("heart.text.square.fill", "emote-love");
    icon("bubble.left.and.bubble.right", "chat-message-new");
    icon("text.bubble", "chat-message-new");
    icon("phone.bubble.fill", "chat-message-new");
    icon("paperplane", "mail-send");
    icon("tray", "mail-read");
    icon("arrow.clockwise", "view-refresh");
    icon("arrow.clockwise.circle", "view-refresh");
    icon("arrow.triangle.2.circlepath", "view-refresh");
    icon("arrow.trianglehead.2.clockwise", "view-refresh");
    icon("arrow.uturn.forward", "edit-redo");
    icon("arrow.uturn.left.circle", "edit-undo");
    icon("arrow.up.forward.square", "go-jump");
    icon("arrow.up.forward.circle", "go-jump");
    icon("arrow.up.right", "go-jump");
    icon("list.bullet.rectangle", "view-list-bullet");
    icon("text.alignleft", "format-justify-left");
    icon("rectangle.stack", "view-paged");
    icon("square.stack.3d.up", "view-paged");
    icon("circle.hexagongrid", "view-app-grid");
    icon("square.dashed", "edit-select-all");
    icon("shield.lefthalf.filled", "security-medium");
    icon("checkmark.shield.fill", "security-high");
    icon("shield.slash", "security-low");
    icon("shield.slash.fill", "security-low");
    icon("checkmark.seal.fill", "emblem-ok");
    icon("checkmark.rectangle", "checkbox-checked");
    icon("cpu", "computer");
    icon("laptopcomputer", "computer");
    icon("macos", "computer");
    icon("vision.pro", "computer");
    icon("iphone", "phone");
    icon("iphone.gen3.badge.play", "phone");
    icon("hand", "action-unavailable");
    icon("hand.raised", "action-unavailable");
    icon("hand.raised.fill", "action-unavailable");
    icon("hand.point.right.fill", "go-next");
    icon("figure.walk", "preferences-desktop-accessibility");
    icon("figure.walk.motion", "preferences-desktop-accessibility");
    icon("figure.run", "preferences-desktop-accessibility");
    icon("figure.mind.and.body", "preferences-desktop-accessibility");
    icon("shoeprints.fill", "preferences-desktop-accessibility");
    icon("fork.knife", "emoji-food");
    icon("fork.knife.circle.fill", "emoji-food");
    icon("leaf.fill", "emoji-nature");
    icon("leaf.circle", "emoji-nature");
    icon("leaf", "emoji-nature");
    icon("seal", "emblem-ok");
    icon("shippingbox", "package-x-generic");
    icon("dumbbell.fill", "emoji-activities");
    icon("mouth.fill", "face-smile");
    icon("book.fill", "accessories-dictionary");
    icon("book.closed", "accessories-dictionary");
    icon("briefcase.fill", "emoji-objects");
    icon("tent.fill", "emoji-travel");
    icon("signature", "document-edit");
    icon("pencil.line", "document-edit");
    icon("pencil", "document-edit");
    icon("eye.slash", "view-conceal");
    icon("eye", "view-reveal");
    icon("app.info", "dialog-information");
    icon("globe", "web-browser");
    // The position in the list has no meaning, since the map sorts by name.
    g("waveform.path.ecg", kWaveform);
    return m;
  }();
  return t;
}

// The installed symbolic icon for a theme name (empty when none), each name
// looked up once. The lookup tries the name in each of the theme's folders
// rather than listing every icon the theme has: a start needs one or two.
QString themeIconPath(const QString &name) {
  // The folder list is made once per process, so a folder added to the theme later is not noticed
  // until a restart.
  static const QStringList folders = [] {
    QStringList roots = QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons/Adwaita"),
                                                  QStandardPaths::LocateDirectory);
    // The usual system folder is added in case the data paths do not include it. If they do, the
    // contains() test below drops the duplicate.
    roots << QStringLiteral("/usr/share/icons/Adwaita");
    QStringList out;
    for (const QString &root : roots) {
      const QString scalable = root + QStringLiteral("/scalable");
      if (!QFileInfo(scalable).isDir() || out.contains(scalable)) continue;
      // The folder itself goes in ahead of its subfolders, and earlier roots stay ahead of later
      // ones. The search stops at its first hit, so this order decides which copy of an icon wins.
      out << scalable;
      QDirIterator it(scalable, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
      while (it.hasNext()) out << it.next();
    }
    return out;
  }();
  static std::mutex mutex;
  static QHash<QString, QString> found;
  // Guards the map of results. It is held during the file checks too, so two threads do not search
  // for the same name at once.
  const std::lock_guard lock(mutex);
  if (const auto it = found.constFind(name); it != found.cend()) return *it;
  QString path;
  for (const QString &folder : folders) {
    // For "go-home" this looks for a file named go-home-symbolic.svg in the folder.
    const QString candidate = folder + QLatin1Char('/') + name + QStringLiteral("-symbolic.svg");
    if (QFileInfo(candidate).isFile()) {
      path = candidate;
      break;
    }
  }
  // A failed search is stored as well, as an empty path, so a missing icon costs one pass over the
  // folders. An icon installed later is not found by the running process.
  found.insert(name, path);
  return path;
}

// Widths are fractions of the symbol's side: regular is 0.085, about 2 pixels in a 24 pixel
// symbol. textPath compares these numbers with its own limits, so changing them can also change
// the font weight of text glyphs.
double strokeFor(Font::Weight w) {
  switch (w) {
    case Font::Weight::ultraLight: return 0.045;
    case Font::Weight::thin: return 0.055;
    case Font::Weight::light: return 0.07;
    case Font::Weight::regular: return 0.085;
    case Font::Weight::medium: return 0.095;
    case Font::Weight::semibold: return 0.108;
    case Font::Weight::bold: return 0.122;
    case Font::Weight::heavy: return 0.14;
    case Font::Weight::black: return 0.155;
  }
  // Reached for a value that is none of the named weights, which is then drawn as regular.
  return 0.085;
}

// Draws one symbol without any caching. The result is a null image when the name is unknown, the
// theme icon is not installed or its file cannot be parsed.
QImage renderMask(const QString &name, int px, Font::Weight weight) {
  const auto &t = table();
  auto it = t.find(name);
  if (it == t.end()) return {};
  QImage img(px, px, QImage::Format_ARGB32_Premultiplied);
  // A new QImage has undefined contents, so it must be cleared before anything is drawn over it.
  img.fill(Qt::transparent);
  if (it->second.glyph) {
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // From here on the square from 0 to 1 covers the whole image, and the stroke width scales
    // along with it.
    p.scale(px, px);
    it->second.glyph(p, strokeFor(weight));
  } else {
    const QString path = themeIconPath(it->second.theme);
    if (path.isEmpty()) return {};
    QSvgRenderer svg(path);
    if (!svg.isValid()) return {};
    // Heavier weights thicken the icon's lines by drawing it a little offset.
    const int steps = std::max(0, int(weight) - int(Font::Weight::regular));
    // Each step above regular moves the copies by another 1.2 percent of the size: two steps at 50
    // pixels make 1.2 pixels.
    const double spread = px * 0.012 * steps;
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The icon is inset by 6 percent on each side, which equals five steps of spread, so the
    // shifted copies are not cut off at the border.
    const QRectF box(px * 0.06, px * 0.06, px * 0.88, px * 0.88);
    // Regular and lighter weights draw the icon once, as it is. The icon can be thickened but not
    // thinned.
    if (spread <= 0) {
      svg.render(&p, box);
    } else {
      // Copies shifted in eight directions widen the lines about equally all round, and the last
      // copy, drawn in place, fills the middle.
      for (int i = 0; i < 8; ++i) {
        const double a = i * kPi / 4;
        svg.render(&p, box.translated(spread * std::cos(a), spread * std::sin(a)));
      }
      svg.render(&p, box);
    }
  }
  // The painters above have ended with their blocks, so the drawing is complete here. Dropping the
  // colour leaves a mask that can be tinted.
  return img.convertToFormat(QImage::Format_Alpha8);
}

}  // namespace symbol_detail

QImage mask(const QString &name, int pixels, Font::Weight weight) {
  struct Key {
    QString name;
    int px;
    int weight;
    // Compares all three fields. Leaving one out would make different sizes or weights share a
    // cached image.
    bool operator<(const Key &o) const { return std::tie(name, px, weight) < std::tie(o.name, o.px, o.weight); }
  };
  static std::map<Key, QImage> cache;
  static std::mutex mutex;
  // Held while rendering as well, so other callers wait and the same mask is not drawn twice.
  // themeIconPath takes its own lock inside this one, so code holding that lock must not call
  // mask().
  std::lock_guard lock(mutex);
  const Key key{name, pixels, int(weight)};
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  // The cache is emptied in one go once it holds more than 2000 masks, which keeps it bounded
  // without tracking use. Images already handed out stay valid, since QImage shares its data by
  // reference count.
  if (cache.size() > 2000) cache.clear();
  QImage img = symbol_detail::renderMask(name, pixels, weight);
  // Null results are stored too, so an unknown name is not rendered again on each request.
  cache.emplace(key, img);
  return img;
}

bool has(const QString &name) {
  const auto &t = symbol_detail::table();
  auto it = t.find(name);
  if (it == t.end()) return false;
  // A drawn glyph is always available, while a theme entry counts only if its icon is installed.
  // The first question about an icon therefore reads the disk, and later ones use the stored
  // answer.
  return it->second.glyph || !symbol_detail::themeIconPath(it->second.theme).isEmpty();
}

// Lists the table in sorted order, including names whose theme icon may not be installed. Use
// has() to find out whether a name can be shown.
QStringList names() {
  QStringList out;
  for (const auto &[name, entry] : symbol_detail::table()) out << name;
  return out;
}

QString themeIconFor(const QString &name) {
  const auto &t = symbol_detail::table();
  auto it = t.find(name);
  // The result is empty in two cases, an unknown name and a symbol drawn here, so it cannot serve
  // as a test for whether a name exists.
  return it == t.end() ? QString() : it->second.theme;
}

}  // namespace ui::symbols
