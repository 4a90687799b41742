#include "VTTabGlyph.h"

#include "Kit/ColorHex.h"

#include "platform/ui/Animation.h"
#include "platform/ui/Clock.h"
#include "platform/ui/EffectModifiers.h"
#include "platform/ui/Shapes.h"

#include <QPainterPath>
#include <QPainterPathStroker>
#include <QTransform>

namespace vantry {
namespace tab_glyph_detail {

// Outlines are drawn in a 100 × 100 box: the boolean path operations flatten
// curves at a fixed tolerance, so a larger box keeps them smooth.
QPainterPath strokedLine(const QPainterPath &line, double width) {
  QPainterPathStroker stroker;
  stroker.setWidth(width);
  stroker.setCapStyle(Qt::RoundCap);
  stroker.setJoinStyle(Qt::RoundJoin);
  return stroker.createStroke(line);
}

QPainterPath leaf(QPointF base, QPointF tip, double bulge) {
  const QPointF d = tip - base;
  const QPointF normal(-d.y(), d.x());
  const QPointF mid = (base + tip) / 2;
  QPainterPath p(base);
  p.cubicTo(base + d * 0.15 + normal * bulge, tip - d * 0.25 + normal * bulge * 0.9, tip);
  p.cubicTo(tip - d * 0.3 - normal * bulge * 0.45, mid - normal * bulge * 0.35, base);
  p.closeSubpath();
  return p;
}

QPainterPath person(QPointF head, double radius, double shoulderY, double halfWidth, double bottom) {
  QPainterPath shape;
  shape.addEllipse(head, radius, radius * 1.05);
  const double x = head.x();
  QPainterPath body(QPointF(x - halfWidth, bottom));
  body.cubicTo(QPointF(x - halfWidth, shoulderY - 3), QPointF(x - halfWidth * 0.5, shoulderY - 7),
               QPointF(x, shoulderY - 7));
  body.cubicTo(QPointF(x + halfWidth * 0.5, shoulderY - 7), QPointF(x + halfWidth, shoulderY - 3),
               QPointF(x + halfWidth, bottom));
  body.cubicTo(QPointF(x + halfWidth * 0.4, bottom + 2.5), QPointF(x - halfWidth * 0.4, bottom + 2.5),
               QPointF(x - halfWidth, bottom));
  body.closeSubpath();
  return shape.united(body);
}

// A sprout: stem, two leaves and a line of soil.
QPainterPath habitsOutline() {
  QPainterPath stem(QPointF(50, 88));
  stem.cubicTo(QPointF(49, 74), QPointF(52, 60), QPointF(50.5, 44));
  QPainterPath p = strokedLine(stem, 8.5);
  p = p.united(leaf({49, 63}, {11, 38}, 0.32));
  p = p.united(leaf({51, 50}, {90, 15}, -0.30));
  QPainterPath soil(QPointF(22, 91));
  soil.cubicTo(QPointF(36, 84), QPointF(64, 84), QPointF(78, 91));
  return p.united(strokedLine(soil, 8));
}

// A record button: a ring around a dot, a hair off round like a drawn one.
QPainterPath recordOutline() {
  QPainterPath ring;
  ring.addEllipse(QPointF(50, 50), 43, 42);
  QPainterPath hole;
  hole.addEllipse(QPointF(50.5, 50), 34, 33);
  QPainterPath dot;
  dot.addEllipse(QPointF(50.5, 49.5), 21, 20.5);
  return ring.subtracted(hole).united(dot);
}

QPainterPath friendsOutline() {
  const QPainterPath back = person({68, 30}, 13.5, 61, 24, 84);
  const QPainterPath front = person({37, 39}, 16, 72, 30, 93);
  // A thin gap around the front figure keeps the two apart at tab size.
  const QPainterPath gap = strokedLine(front, 10).united(front);
  return back.subtracted(gap).united(front);
}

QPainterPath accountOutline() { return person({50, 31}, 19, 67, 34, 91); }

const QPainterPath &unitOutline(VTTabGlyphKind kind) {
  static const QPainterPath outlines[4] = {habitsOutline(), recordOutline(), friendsOutline(), accountOutline()};
  return outlines[int(kind)];
}

const ui::Gradient &selectedGradient() {
  static const ui::Gradient g =
      evenGradient({colorFromHex(u"6BA04B"), colorFromHex(u"3D6C44"), colorFromHex(u"194333")});
  return g;
}

const ui::Color &inkColor() {
  static const ui::Color c = colorFromHex(u"241C12");
  return c;
}

}  // namespace tab_glyph_detail

ui::Path VTTabGlyph::outline(VTTabGlyphKind kind, double side) {
  return ui::Path(QTransform::fromScale(side / 100.0, side / 100.0).map(tab_glyph_detail::unitOutline(kind)));
}

ui::View VTTabGlyph::body(ui::Context &ctx) const {
  const ui::State<double> scale = ctx.state<double>(1.0);
  const VTTabGlyphKind k = kind;
  const ui::ShapeStyle style = isSelected ? ui::ShapeStyle(ui::LinearGradient(tab_glyph_detail::selectedGradient(),
                                                                              ui::UnitPoint::top(), ui::UnitPoint::bottom()))
                                          : ui::ShapeStyle(tab_glyph_detail::inkColor());
  return ui::PathShape([k](const QRectF &r) {
           return outline(k, std::min(r.width(), r.height())).offsetBy(r.x(), r.y());
         })
      // Boolean path results are built for the even-odd rule (the record ring's hole).
      .fill(style, ui::FillStyle{.evenOdd = true})
      .frame(size, size)
      .scaleEffect(*scale)
      .onChange(pingCount,
                [scale] {
                  // Replays the ping from wherever the last one left off.
                  ui::withAnimation(ui::Animation::springDuration(0.5, 0.15), [&] { scale.set(pingScale); });
                  ui::clock::schedule(ui::clock::now() + pingRiseSeconds, [scale] {
                    ui::withAnimation(ui::Animation::springDuration(0.5, 0.3), [&] { scale.set(1.0); });
                  });
                })
      .accessibilityHidden(true);
}

}  // namespace vantry
