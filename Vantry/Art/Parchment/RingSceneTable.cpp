/*
 * Lists the ring scenes with their titles, captions and drawing functions, and supplies the small
 * shapes and context helpers for such drawings. A stored number passes through ringSceneAt to
 * become a scene, and ringScene then finds its row by position. The helpers share one convention:
 * clock angles start at twelve and run clockwise, with y growing downwards. Those that clip or
 * move the canvas work on a copy of the context, so the caller's own stays unchanged.
 */
#include "RingScenes.h"

#include "Art/LeafPath.h"
#include "Art/SceneKit/BloomPetal.h"
#include "Art/SceneKit/NameRing.h"

#include <algorithm>
#include <cmath>

namespace vantry {

const std::array<RingSceneEntry, kRingSceneCount> &ringSceneTable() {
  // The rows have to follow the order of the enum's values, because ringScene uses the value as an
  // index. A row out of place would give a scene another one's title and drawing. The table is
  // built once, on the first call, and callers share it by reference.
  static const std::array<RingSceneEntry, kRingSceneCount> table{{
      {RingScene::bloom, "The bloom gauge", "one flower — each petal fills to its fraction", ring_scenes::drawRingBloom},
      {RingScene::moons, "The moons", "a phase per habit; half sleep is a half moon", ring_scenes::drawRingMoons},
      {RingScene::sunrise, "Sunrises", "each sun climbs its horizon by its share", ring_scenes::drawRingSunrises},
      {RingScene::butterflies, "The butterflies", "one wing per half — sleep can fly on one", ring_scenes::drawRingButterflies},
      {RingScene::droplets, "The droplets", "drops holding exactly their share of water", ring_scenes::drawRingDroplets},
      {RingScene::honeycomb, "The honeycomb", "cells filling with honey to the brim", ring_scenes::drawRingHoneycomb},
      {RingScene::grapes, "The grapes", "a cluster ripening berry by berry", ring_scenes::drawRingGrapes},
      {RingScene::lotus, "The lotus fans", "petal fans inked petal by petal", ring_scenes::drawRingLotus},
      {RingScene::sprouts, "The sprouts", "seed, sprout, leaves, flower — by fraction", ring_scenes::drawRingSprouts},
      {RingScene::acorns, "The acorns", "acorns filling under their caps", ring_scenes::drawRingAcorns},
      {RingScene::slices, "The orchard slices", "fruit slices sweeping full, wedge by wedge", ring_scenes::drawRingSlices},
      {RingScene::leaves, "The leaf gauge", "sap rising base-to-tip in one leaf each", ring_scenes::drawRingLeaves},
      {RingScene::rings, "The ring discs", "growth rings inked outward by share", ring_scenes::drawRingRings},
      {RingScene::shells, "The little shells", "spirals winding as far as the day did", ring_scenes::drawRingShells},
      {RingScene::pinecones, "The pinecones", "scales browning row by row", ring_scenes::drawRingPinecones},
      {RingScene::ladybirds, "The ladybirds", "spots landing one per fifth", ring_scenes::drawRingLadybirds},
      {RingScene::eggs, "The hatchlings", "cracks spreading until something hatches", ring_scenes::drawRingEggs},
      {RingScene::cairns, "The cairns", "stones stacked as far as the day got", ring_scenes::drawRingCairns},
      {RingScene::tides, "The tide wells", "round wells holding today's water line", ring_scenes::drawRingTides},
      {RingScene::trellis, "The trellis", "a vine winding up its pole by its share", ring_scenes::drawRingTrellis},
  }};
  return table;
}

// There is no range check here, so a number from outside has to go through ringSceneAt first.
const RingSceneEntry &ringScene(RingScene scene) { return ringSceneTable()[std::size_t(scene)]; }

std::optional<RingScene> ringSceneAt(int raw) {
  // -1 and kRingSceneCount both give an empty result; the last valid number is kRingSceneCount -
  // 1.
  if (raw < 0 || raw >= kRingSceneCount) return std::nullopt;
  return RingScene(raw);
}

namespace ring_scenes {

// Angle, position and size all come from the item's index and the count, so each element of a ring
// must be made with the same count.
Element element(const PaperGeom &geom, const RingItem &item, int count) {
  const double a = ringAngle(item.index, count);
  return {item.index, a, ringPoint(geom, item.index, count), ringElementSize(geom.R, count)};
}

// A unit vector for a clock angle: 0 gives (0, -1), straight up, and pi / 2 gives (1, 0), to the
// right.
QPointF dir(double phi) { return {std::sin(phi), -std::cos(phi)}; }

ui::Path circle(QPointF centre, double r) { return ui::Path::ellipse({centre.x() - r, centre.y() - r, 2 * r, 2 * r}); }

ui::Path line(QPointF a, QPointF b) {
  ui::Path p;
  p.move(a);
  p.addLine(b);
  return p;
}

ui::Path petal(const QRectF &rect, double p) { return BloomPetalShape(p).path(rect); }

ui::Path leaf(QPointF q, double psi, double length, double k) { return leafPath(q.x(), q.y(), psi, length, k); }

void fillToLevel(ui::GraphicsContext &g, const ui::Path &shape, const QRectF &bounds, double f, const ui::Color &color) {
  // Measured up from the bottom edge: f = 0.25 in bounds 40 high fills the lowest 10. The cap
  // keeps a fraction above 1 from rising past the top; negative values are not caught.
  const double level = std::min(f, 1.0) * bounds.height();
  ui::GraphicsContext c = g;
  // Clipping cuts the plain rectangle to the shape's outline. The share is one of height, not of
  // area, so a narrow foot looks less full than its number.
  c.clip(shape);
  c.fill(ui::Path(QRectF(bounds.left(), bounds.bottom() - level, bounds.width(), level)), color);
}

ui::GraphicsContext frameAt(const ui::GraphicsContext &g, QPointF at, double angle) {
  ui::GraphicsContext c = g;
  // Moving before turning makes the returned context rotate about the given point, so callers can
  // draw around (0, 0).
  c.translateBy(at.x(), at.y());
  c.rotate(ui::Angle::ofRadians(angle));
  return c;
}

void levelLine(ui::GraphicsContext &g, const ui::Path &shape, const QRectF &rect, double y, double inset,
               const ui::Color &color, double width) {
  ui::GraphicsContext c = g;
  c.clip(shape);
  // The inset shortens the line at both ends, and the clip trims whatever still crosses the
  // outline where the shape is narrower than its rectangle.
  c.stroke(line({rect.left() + inset, y}, {rect.right() - inset, y}), color, width);
}

ui::Path pointedBelow(const QRectF &r, double lift) {
  ui::Path p;
  p.move(r.topLeft());
  // The control points stand on the side edges, lift above the bottom. With lift 0 both curves
  // arrive level and the bottom is round; a larger lift makes them meet in a sharper point.
  // Closing the path adds the straight top edge.
  p.addQuadCurve({r.center().x(), r.bottom()}, {r.left(), r.bottom() - lift});
  p.addQuadCurve(r.topRight(), {r.right(), r.bottom() - lift});
  p.closeSubpath();
  return p;
}

ui::Path clockSweep(QPointF centre, double r, double q) {
  ui::Path p;
  // An open arc with no lines to the centre: q = 0.25 runs from twelve to three o'clock, and q = 1
  // goes all the way round.
  p.addArc(centre, r, ui::Angle::degrees(-90), ui::Angle::degrees(-90 + 360 * q), false);
  return p;
}

}  // namespace ring_scenes

}  // namespace vantry
