/*
 * Lays habits out around a circle and labels them. Angle, element size and label drop all derive
 * from the same habit count, so they agree only when callers pass one count throughout. Drawing
 * the names computes a shared drop, then places and draws each label in turn.
 */
#include "NameRing.h"

#include "Art/SceneKit/ArtMath.h"
#include "Art/SceneKit/PaperPalette.h"

#include "platform/ui/Text.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vantry {

QPointF nameRingPoint(QPointF centre, double radius, double angle, double drop, QSizeF size, LabelBounds bounds) {
  return clampLabelPoint(art::clockPoint(centre, radius, angle) + QPointF(0, drop), size, bounds);
}

// The half step centres the habit in its sector: with four habits, index 0 sits at 45° and index 3
// at 315°. ringSlots keeps a count of 0 from dividing by zero.
double ringAngle(int index, int count) { return 2 * std::numbers::pi * (index + 0.5) / ringSlots(count); }

QPointF ringPoint(const PaperGeom &geom, int index, int count) {
  return art::clockPoint(geom.c, geom.R, ringAngle(index, count));
}

double ringElementSize(double R, int count) {
  // The 0.3 R cap wins up to six habits; from seven the arc share is smaller, about 0.236 R for
  // eight.
  return std::min(2 * std::numbers::pi * R / ringSlots(count) * 0.3, 0.3 * R);
}

std::optional<int> ringSectorAt(const PaperGeom &geom, QPointF tap, int count) {
  if (count < 1) return std::nullopt;
  return art::sectorAt(geom.c, tap, count);
}

void drawRingLabel(ui::GraphicsContext &g, const RingItem &item, QPointF at) {
  const auto rounded = [](double size, ui::Font::Weight weight) {
    return ui::Font::system(size, weight, ui::Font::Design::rounded);
  };
  const double f = item.fraction;
  g.draw(ui::Text(item.habit.name)
             .font(rounded(12, ui::Font::Weight::semibold))
             .foregroundColor(PaperPalette::ink().opacity(f > 0.01 ? 0.85 : 0.55)),
         at);
  if (const std::optional<QString> mark = statusMark(item.habit.kind, f))
    g.draw(ui::Text(*mark).font(rounded(10, ui::Font::Weight::medium)).foregroundColor(item.habit.tint.opacity(0.95)),
           at + QPointF(0, 13));
}

void drawRingNames(ui::GraphicsContext &g, const PaperGeom &geom, const std::vector<RingItem> &items) {
  const int n = int(items.size());
  const double drop = ringElementSize(geom.R, n) + 18;
  // The angle comes from the item's own index, not its place in the list.
  for (const RingItem &item : items)
    drawRingLabel(g, item, nameRingPoint(geom.c, geom.R, ringAngle(item.index, n), drop, geom.size, kRingLabelBounds));
}

}  // namespace vantry
