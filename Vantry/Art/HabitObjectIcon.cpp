/*
 * Turns a habit kind and a fraction into a drawing whose fill can ease between fractions. The
 * view's body clamps the fraction and wraps a canvas primitive that exposes it as its animatable
 * value; a copy of the canvas is built for an in-between value, and its draw passes that value to
 * drawObject. There the context is copied, moved to the object's centre and given to the drawing
 * picked for the kind, with the halo added last. Drawings and halo share one unit, taken from the
 * canvas size and the kind's frame.
 */
#include "HabitObjectIcon.h"

#include "Art/SceneKit/PaperPalette.h"

#include "platform/ui/Animation.h"
#include "platform/ui/Node.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vantry {
namespace object_icon {

const ui::Color &objectOutlineInk() {
  static const ui::Color c = inkAtOpacity(0.52);
  return c;
}
const ui::Color &objectFaintInk() {
  static const ui::Color c = inkAtOpacity(0.32);
  return c;
}

KindFrame kindFrame(HabitObjectKind kind) {
  switch (kind) {
    case HabitObjectKind::walk: return {1.0, 0.06};
    case HabitObjectKind::sleep: return {1.08, 0.38};
    case HabitObjectKind::exercise: return {1.22, 0.32};
    case HabitObjectKind::techUse: return {1.05, 0};
    case HabitObjectKind::writing: return {1.08, 0.1};
    case HabitObjectKind::reading: return {1.02, 0.08};
    case HabitObjectKind::brushTeeth: return {1.1, 0.1};
    case HabitObjectKind::mindfulness: return {1.02, 0.12};
    case HabitObjectKind::mealPrep: return {1.05, 0.1};
    case HabitObjectKind::water: return {1.0, 0.16};
    case HabitObjectKind::protein: return {1.0, 0.08};
    case HabitObjectKind::supplements: return {1.0, 0.06};
    case HabitObjectKind::other: return {1.0, 0};
  }
  // Reached only by a value that matches no case: plain size, no offset.
  return {1.0, 0};
}

// A sleep icon on a 160 by 104 canvas gets 0.36 · 104 · 1.08, about 40.4 points.
double unit(QSizeF canvas, HabitObjectKind kind) {
  return 0.36 * std::min(canvas.width(), canvas.height()) * kindFrame(kind).sizeFactor;
}

// With n = 4 and f = 0.6 the parts come out as 1, 1, 0.4 and 0, so parts fill one after another,
// not together.
double partProgress(int n, double f, int i) {
  const double p = n * f - i;
  // Negated because a comparison with NaN is false; `p <= 0` would let NaN through.
  if (!(p > 0)) return 0;
  return std::min(p, 1.0);
}

ui::Color outlineColor(const ui::Color &color, double f, double strength) {
  // Exactly half still counts as ink.
  return f > 0.5 ? color.opacity(strength) : objectOutlineInk();
}

namespace {

using Drawing = void (*)(ui::GraphicsContext &, const ui::Color &, double, double);

Drawing drawingOf(HabitObjectKind kind) {
  switch (kind) {
    case HabitObjectKind::walk: return &HabitObjectIcon::drawFootprints;
    case HabitObjectKind::sleep: return &HabitObjectIcon::drawBed;
    case HabitObjectKind::exercise: return &HabitObjectIcon::drawBarbell;
    case HabitObjectKind::techUse: return &HabitObjectIcon::drawPhone;
    case HabitObjectKind::writing: return &HabitObjectIcon::drawPencil;
    case HabitObjectKind::reading: return &HabitObjectIcon::drawBook;
    case HabitObjectKind::brushTeeth: return &HabitObjectIcon::drawToothbrush;
    case HabitObjectKind::mindfulness: return &HabitObjectIcon::drawSprout;
    case HabitObjectKind::water: return &HabitObjectIcon::drawGlass;
    case HabitObjectKind::supplements: return &HabitObjectIcon::drawCapsule;
    case HabitObjectKind::mealPrep:
    case HabitObjectKind::protein:
    case HabitObjectKind::other: return &HabitObjectIcon::drawLeaf;
  }
  return &HabitObjectIcon::drawLeaf;
}

// A canvas whose fraction is its animatable value, so the kit's animation
// eases a new fraction in from the one on screen.
class ObjectIconCanvas final : public ui::Primitive, public ui::Component<ObjectIconCanvas> {
 public:
  ObjectIconCanvas(HabitObjectKind kind, ui::Color color, double fraction)
      : kind_(kind), color_(std::move(color)), fraction_(fraction) {}

  QSizeF sizeThatFits(ui::Node &, const ui::ProposedSize &p) const override { return p.replacingUnspecified(); }
  void draw(const ui::Node &node, ui::DisplayList &list) const override {
    ui::GraphicsContext g(list, node.env, node.frame.size());
    HabitObjectIcon::drawObject(g, node.frame.size(), kind_, color_, fraction_);
  }
  void animatableData(std::vector<double> &out) const override { out.push_back(fraction_); }
  // Reads back the single value animatableData pushed; the two must keep the same count and order.
  std::shared_ptr<const ui::Primitive> withAnimatableData(const double *v) const override {
    return std::make_shared<ObjectIconCanvas>(kind_, color_, HabitObjectIcon::clampedFraction(v[0]));
  }
  QString debugName() const override { return QStringLiteral("HabitObjectIcon"); }

 private:
  HabitObjectKind kind_;
  ui::Color color_;
  double fraction_;
};

}  // namespace
}  // namespace object_icon

double HabitObjectIcon::clampedFraction(double fraction) {
  if (!(fraction >= 0)) return 0;
  return std::min(fraction, 1.0);
}

ui::View HabitObjectIcon::body() const {
  const double f = clampedFraction(fraction);
  std::optional<ui::Animation> ease;
  if (animated) ease = ui::Animation::easeInOut(easeSeconds);
  // Without `animated` the optional stays empty and no easing is asked for. The icon is hidden
  // from accessibility, so whoever places it supplies the spoken label.
  return ui::View(object_icon::ObjectIconCanvas(kind, color, f)).animation(ease, f).accessibilityHidden();
}

void HabitObjectIcon::drawObject(ui::GraphicsContext &g, QSizeF size, HabitObjectKind kind, const ui::Color &color,
                                 double fraction) {
  const double f = clampedFraction(fraction);
  const double s = object_icon::unit(size, kind);
  ui::GraphicsContext c = g;
  // The offset is multiplied by s, which already holds the kind's size factor: exercise on a
  // 100-point square has s = 43.92 and sits about 14 points low.
  c.translateBy(size.width() / 2, size.height() / 2 + object_icon::kindFrame(kind).verticalOffset * s);
  object_icon::drawingOf(kind)(c, color, s, f);
  // Uses the same moved context, so the rays centre on the object, not the canvas. A drawing must
  // therefore leave the context's transform as it got it.
  if (object_icon::showsHalo(f)) drawSunHalo(c, color, s);
}

void HabitObjectIcon::drawSunHalo(ui::GraphicsContext &g, const ui::Color &color, double unit) {
  ui::StrokeStyle style;
  style.lineWidth = 1.7;
  style.cap = ui::LineCap::round;
  const double r1 = 1.38 * 0.92 * unit, r2 = 1.38 * 1.12 * unit;
  const ui::Color ray = color.opacity(0.9);
  for (int i = 0; i < 8; ++i) {
    // Starts an eighth of a turn's half, 22.5 degrees, past straight up and steps by 45, so the
    // rays straddle the axes.
    const double a = i * std::numbers::pi / 4 - std::numbers::pi / 2 + std::numbers::pi / 8;
    ui::Path p;
    p.move({r1 * std::cos(a), r1 * std::sin(a)});
    p.addLine({r2 * std::cos(a), r2 * std::sin(a)});
    g.stroke(p, ray, style);
  }
}

}  // namespace vantry
