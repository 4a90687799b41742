/*
 * Draws still images of the habit objects by asset name and can render them to a QImage. keyOf
 * turns a name into a kind and a pose, and drawStill lays down the ground shadow, enlarges the
 * object about that ground and picks a painter. Some painters live here and the rest come from
 * drawClayObject, all sharing the same pen and piece painting. The phone alone has stages between
 * complete and incomplete, told apart by fill and cracks. renderClayStill runs the same drawing
 * through an offscreen host.
 */
#include "ClayStillArt.h"

#include "Art/ClayHabitIcon.h"
#include "Art/ClayObjectDrawings.h"
#include "Art/HabitObjectKindColor.h"

#include "platform/ui/Canvas.h"
#include "platform/ui/Host.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <random>

namespace vantry {
namespace clay_still_detail {

// The two middle poses come only from the tech-use names; techUse gives each its own fill and
// cracks.
enum class Pose { complete, nearComplete, damaged, incomplete };

struct StillKey {
  HabitObjectKind kind = HabitObjectKind::other;
  Pose pose = Pose::complete;
};

// Goes through the kinds and compares generated names, so the naming rule stays in clayStillName.
// A kind without a name can't match, since an empty optional never equals a QString.
std::optional<StillKey> keyOf(const QString &name) {
  for (HabitObjectKind kind : HabitObjectKinds::allCases) {
    if (clayStillName(kind, true) == name) return StillKey{kind, Pose::complete};
    if (clayStillName(kind, false) == name) return StillKey{kind, Pose::incomplete};
  }
  if (name == u"ClayTechUseNearComplete") return StillKey{HabitObjectKind::techUse, Pose::nearComplete};
  if (name == u"ClayTechUseDamaged") return StillKey{HabitObjectKind::techUse, Pose::damaged};
  return std::nullopt;
}

// Lengths in units of the drawing's scale.
struct Units {
  double s;
  QRectF rect(double x, double y, double w, double h) const { return {x * s, y * s, w * s, h * s}; }
  ui::Path rounded(double x, double y, double w, double h, double r) const {
    return ui::Path::roundedRect(rect(x, y, w, h), r * s);
  }
};

// A bowl with three mounds of food that fill in turn.
void mealPrep(ui::GraphicsContext &g, const ClayPen &pen, double c, double tone) {
  const Units u{pen.s};
  for (int i = 0; i < 3; ++i) {
    // The lift raises the middle mound's top by 0.1 while its bottom stays at -0.04 like the
    // others.
    const double x = -0.62 + 0.38 * i, lift = i == 1 ? 0.1 : 0;
    paintClayPiece(g, pen, ui::Path::ellipse(u.rect(x, -0.44 - lift, 0.48, 0.4 + lift)),
                   clayStepLevel(i, 3, c, tone, 0.16));
  }
  ui::Path bowl;
  bowl.move({-0.86 * pen.s, -0.12 * pen.s});
  bowl.addQuadCurve({0, 0.72 * pen.s}, {-0.82 * pen.s, 0.72 * pen.s});
  bowl.addQuadCurve({0.86 * pen.s, -0.12 * pen.s}, {0.82 * pen.s, 0.72 * pen.s});
  bowl.closeSubpath();
  // Bowl and rim come after the mounds and hide their lower ends, so the food seems to sit inside.
  paintClayPiece(g, pen, bowl, tone);
  paintClayPiece(g, pen, u.rounded(-0.92, -0.18, 1.84, 0.14, 0.07), std::max(tone, 0.3));
}

// A bottle around a clear window: the icon's water column shows through it.
// Drawn in the still's own square (side `side`), where the column sits.
void waterBottle(ui::GraphicsContext &g, double side, const ui::Color &color, double c, double tone) {
  // Coordinates here are fractions of the side measured from the canvas corner, so the context
  // must come without the centring that the other painters expect. The scale only sets shadow
  // offset and line width.
  const ClayPen pen{color, side * 0.36};
  const auto r = [side](double l, double t, double rr, double b, double radius) {
    return ui::Path::roundedRect(QRectF(QPointF(l * side, t * side), QPointF(rr * side, b * side)), radius * side);
  };
  // Walls, base and shoulder are separate pieces so that the middle, from 0.456 to 0.542 across,
  // stays unpainted.
  paintClayPiece(g, pen, r(0.38, 0.22, 0.456, 0.76, 0.03), tone);   // left wall
  paintClayPiece(g, pen, r(0.542, 0.22, 0.62, 0.76, 0.03), tone);   // right wall
  paintClayPiece(g, pen, r(0.38, 0.712, 0.62, 0.78, 0.03), tone);   // base
  paintClayPiece(g, pen, r(0.40, 0.19, 0.60, 0.258, 0.02), tone);   // shoulder
  paintClayPiece(g, pen, r(0.44, 0.13, 0.56, 0.19, 0.015), std::max(tone, 0.4));  // cap
  for (int i = 0; i < 3; ++i) {  // drops that gather as the goal nears
    const double level = clayStepLevel(i, 3, c, tone, 0.12);
    const double x = 0.68 + 0.05 * (i % 2), y = 0.36 + 0.14 * i;
    ui::Path drop;
    drop.move({x * side, (y - 0.05) * side});
    drop.addQuadCurve({x * side, (y + 0.035) * side}, {(x + 0.05) * side, (y + 0.02) * side});
    drop.addQuadCurve({x * side, (y - 0.05) * side}, {(x - 0.05) * side, (y + 0.02) * side});
    drop.closeSubpath();
    paintClayPiece(g, pen, drop, level);
  }
}

// A shaker whose bands fill from the bottom.
void protein(ui::GraphicsContext &g, const ClayPen &pen, double c, double tone) {
  const Units u{pen.s};
  paintClayPiece(g, pen, u.rounded(-0.42, -0.55, 0.84, 1.35, 0.14), tone);
  paintClayPiece(g, pen, u.rounded(-0.47, -0.8, 0.94, 0.28, 0.08), std::max(tone, 0.3));
  paintClayPiece(g, pen, u.rounded(-0.12, -0.98, 0.24, 0.2, 0.05), std::max(tone, 0.3));
  // Band 0 is the lowest at 0.52 and each next one sits 0.34 higher, so lighting them in order
  // fills the shaker upward.
  for (int i = 0; i < 3; ++i)
    paintClayPiece(g, pen, u.rounded(-0.3, 0.52 - 0.34 * i, 0.6, 0.2, 0.08), clayStepLevel(i, 3, c, tone, 0.14));
}

// A pill bottle with capsules beside it, lit one by one.
void supplements(ui::GraphicsContext &g, const ClayPen &pen, double c, double tone) {
  const Units u{pen.s};
  paintClayPiece(g, pen, u.rounded(-0.72, -0.48, 0.72, 1.22, 0.12), tone);
  paintClayPiece(g, pen, u.rounded(-0.78, -0.74, 0.84, 0.28, 0.08), std::max(tone, 0.3));
  paintClayPiece(g, pen, u.rounded(-0.6, -0.12, 0.48, 0.42, 0.06), std::min(tone + 0.15, 1.0));  // label
  for (int i = 0; i < 3; ++i) {
    // A new copy for each capsule keeps the moves and turns from adding up. They stack upward from
    // y = 0.58 and lean less each time: 0.55, 0.25, then -0.05 rad.
    ui::GraphicsContext capsule = g;
    capsule.translateBy(0.46 * pen.s, (0.58 - 0.42 * i) * pen.s);
    capsule.rotate(ui::Angle::ofRadians(0.55 - 0.3 * i));
    paintClayPiece(capsule, pen, u.rounded(-0.22, -0.1, 0.44, 0.2, 0.1), clayStepLevel(i, 3, c, tone, 0.16));
  }
}

// Cracks across the phone's body, from a fixed seed so every run draws the same.
void cracks(ui::GraphicsContext &g, const ClayPen &pen, int count, double weight, unsigned seed) {
  std::mt19937 random(seed);
  // Gives a value from 0 to 1, both ends included. Each call advances the shared generator, so
  // adding or removing a call changes the cracks that follow.
  const auto unit = [&random] { return double(random()) / double(std::mt19937::max()); };
  for (int i = 0; i < count; ++i) {
    QPointF p((unit() - 0.5) * 0.8 * pen.s, (unit() - 0.5) * 1.6 * pen.s);
    double heading = unit() * 6.283185307179586;
    ui::Path line;
    line.move(p);
    for (int step = 0; step < 5; ++step) {
      // Each step turns by at most 0.7 rad either way, which makes the line wander instead of
      // doubling back sharply.
      heading += (unit() - 0.5) * 1.4;
      const double length = (0.08 + 0.12 * unit()) * pen.s;
      p += QPointF(std::cos(heading) * length, std::sin(heading) * length);
      // The limits lie 0.02 inside the phone's body. The point itself is clamped, so the next step
      // continues from the edge.
      p.setX(std::clamp(p.x(), -0.46 * pen.s, 0.46 * pen.s));
      p.setY(std::clamp(p.y(), -0.88 * pen.s, 0.88 * pen.s));
      line.addLine(p);
    }
    // Weight drives both darkness and thickness: 0.2 gives an opacity of 0.53 at 0.96 of the pen's
    // width, 1 gives 0.85 at twice the width.
    g.stroke(line, clayOutline().opacity(0.45 + 0.4 * weight), pen.lineWidth() * (0.7 + 1.3 * weight));
  }
}

// The phone at a damage stage: whole, lightly or heavily cracked, or shattered
// with a few shards fallen beside it.
void techUse(ui::GraphicsContext &g, QSizeF size, Pose pose, const ui::Color &color) {
  const ClayObjectPlacement place = clayObjectPlacement(HabitObjectKind::techUse);
  // These fills are whole quarters, so the rounding in the phone's painter leaves them unchanged.
  const double fill = pose == Pose::complete ? 1 : pose == Pose::nearComplete ? 0.75 : pose == Pose::damaged ? 0.5 : 0;
  // drawClayObject does its own centring, so it takes the plain context. The cracks go on top and
  // need the same scale and origin, which are worked out again below; the two must stay in step.
  drawClayObject(g, size, HabitObjectKind::techUse, color, fill);
  const ClayPen pen{color, std::min(size.width(), size.height()) * 0.36 * place.sizeFactor};
  ui::GraphicsContext placed = g;
  placed.translateBy(size.width() / 2, size.height() / 2 + place.drop * pen.s);
  if (pose == Pose::nearComplete) cracks(placed, pen, 2, 0.2, 34101);
  if (pose == Pose::damaged) cracks(placed, pen, 5, 0.6, 34102);
  if (pose != Pose::incomplete) return;
  cracks(placed, pen, 9, 1.0, 34103);
  std::mt19937 random(34104);
  const auto unit = [&random] { return double(random()) / double(std::mt19937::max()); };
  for (int i = 0; i < 4; ++i) {
    // Shards alternate left and right. Their first corner is 0.6 to 0.85 scales from the middle,
    // beyond the body's half width of 0.48, and near the phone's foot.
    const QPointF at((0.6 + 0.25 * unit()) * pen.s * (i % 2 ? 1 : -1), (0.55 + 0.35 * unit()) * pen.s);
    ui::Path shard;
    shard.move(at);
    shard.addLine(at + QPointF(0.14 * pen.s, (0.02 + 0.05 * unit()) * pen.s));
    shard.addLine(at + QPointF((0.04 + 0.05 * unit()) * pen.s, -0.12 * pen.s));
    shard.closeSubpath();
    paintClayPiece(placed, pen, shard, 0.2);
  }
}

// The context is taken by value, so the enlargement below doesn't reach the caller's.
void drawStill(ui::GraphicsContext g, QSizeF size, StillKey key) {
  const double side = std::min(size.width(), size.height());
  const ui::Color color = habitObjectKindColor(key.kind);
  // Only the complete pose counts as progress here; the phone's middle stages don't use this
  // value.
  const double c = key.pose == Pose::complete ? 1 : 0;
  const double tone = 0.22 + 0.78 * c;
  // The ground the clay stands on: a soft shadow in three widening rings.
  for (int i = 0; i < 3; ++i) {
    // The rings overlap, so the shade builds up toward the centre, to about 0.25 where all three
    // lie on one another (1 - 0.91³). They are painted before the enlargement and keep their size.
    const double w = (0.5 + 0.08 * i) * side, h = (0.07 + 0.02 * i) * side;
    ui::GraphicsContext ground = g;
    ground.opacity = 0.09;
    ground.fill(ui::Path::ellipse(QRectF(size.width() / 2 - w / 2, 0.84 * side - h / 2, w, h)), clayShadow());
  }
  // The objects fill more of a still than of the drawn icon's canvas; the water
  // bottle keeps its size, its window lining up with the icon's water column.
  if (key.kind != HabitObjectKind::water) {
    // Scales about the ground point, which stays put while the object grows up and outward from
    // it. A point at half the side's height moves to 0.84 - 1.2 × 0.34 = 0.432.
    g.translateBy(size.width() / 2, 0.84 * side);
    g.scaleBy(1.2, 1.2);
    g.translateBy(-size.width() / 2, -0.84 * side);
  }
  const ClayObjectPlacement place = clayObjectPlacement(key.kind);
  const ClayPen pen{color, side * 0.36 * place.sizeFactor};
  ui::GraphicsContext placed = g;
  placed.translateBy(size.width() / 2, size.height() / 2 + place.drop * pen.s);
  // Painters given `g` position themselves; handing them `placed` would shift the object twice.
  switch (key.kind) {
    case HabitObjectKind::techUse: techUse(g, size, key.pose, color); break;
    case HabitObjectKind::mealPrep: mealPrep(placed, pen, c, tone); break;
    case HabitObjectKind::water: waterBottle(g, side, color, c, tone); break;
    case HabitObjectKind::protein: protein(placed, pen, c, tone); break;
    case HabitObjectKind::supplements: supplements(placed, pen, c, tone); break;
    default: drawClayObject(g, size, key.kind, color, c); break;
  }
}

}  // namespace clay_still_detail

const std::vector<QString> &clayStillAssetNames() {
  static const std::vector<QString> names = [] {
    std::vector<QString> all;
    for (HabitObjectKind kind : HabitObjectKinds::allCases) {
      // `other` is left out before the names are dereferenced. The remaining kinds must each have
      // both names, because dereferencing an empty optional is undefined.
      if (kind == HabitObjectKind::other) continue;
      all.push_back(*clayStillName(kind, true));
      if (kind == HabitObjectKind::techUse) {
        all.push_back(QStringLiteral("ClayTechUseNearComplete"));
        all.push_back(QStringLiteral("ClayTechUseDamaged"));
      }
      all.push_back(*clayStillName(kind, false));
    }
    return all;
  }();
  return names;
}

// An unknown name gives an empty view, which renderClayStill turns into a fully transparent image.
ui::View clayStillDrawing(const QString &name) {
  const std::optional<clay_still_detail::StillKey> key = clay_still_detail::keyOf(name);
  if (!key) return ui::EmptyView();
  return ui::Canvas([key = *key](ui::GraphicsContext &g, QSizeF size) { clay_still_detail::drawStill(g, size, key); });
}

QImage renderClayStill(const QString &name) {
  ui::Host host(clayStillDrawing(name));
  host.setSize(QSizeF(kClayStillPixels, kClayStillPixels));
  host.update();
  QImage image(kClayStillPixels, kClayStillPixels, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds uninitialised pixels, so it has to be cleared before painting over it.
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  host.render(painter);
  // Painting ends here so that the painter has let go of the image before it is returned.
  painter.end();
  return image;
}

}  // namespace vantry
