// Fireflies: resting dim in the grass when undone, risen, glowing and drifting when done.
#include "Art/Nature/DuskSceneKit.h"

#include <cmath>

namespace vantry::dusk {

// Column centre plus a shift keyed by id, at most 15% of the column width for a hash in 0...1, 40
// points above the bottom edge.
QPointF fireflyRest(qint64 id, int index, int count, QSizeF size) {
  const double cw = size.width() / std::max(count, 1);
  const double xc = (index + 0.5) * cw;
  return {xc + (duskHash(id, 5.5) - 0.5) * cw * 0.3, size.height() - 40};
}

// Wanders around the resting x, up to 0.42 of a column either way, so a firefly keeps near its own
// name. With width 400 and count 5 that is 33.6 points. The id sets the height and the phase of
// both sines, so neighbours drift out of step.
QPointF fireflyFlight(qint64 id, int index, int count, QSizeF size, double t) {
  const double cw = size.width() / std::max(count, 1);
  const QPointF a = fireflyRest(id, index, count, size);
  const double y0 = (duskHash(id, 7.7) * 0.22 + 0.28) * size.height();
  const double d1 = std::sin(1.1 * id + 0.31 * t);
  const double d2 = std::sin(2.3 * id + 0.23 * t) * cw;
  return {a.x() + 0.42 * d2, y0 + 20 * d1};
}

namespace {

constexpr double kFireflyRise = 2.2;

// Where a firefly is at one moment. The drawing and the tap target both take it from firefly(), so
// the tap area travels with the light.
struct Firefly {
  QPointF at;
  double radius;
  double level;
};

Firefly firefly(const DuskHabit &h, const NatureFrame &f) {
  const int i = duskIndexOf(f.habits, h);
  const double L = f.level(h, kFireflyRise);
  const QPointF a = fireflyRest(h.id, i, f.count(), f.size);
  const QPointF b = fireflyFlight(h.id, i, f.count(), f.size, f.t);
  // The position uses the clamped level, so a level outside 0...1 cannot carry the firefly past
  // its resting or flight point. The radius takes the raw level: 8 at rest, 14 when risen.
  const double lc = art::clamp01(L);
  return {a + lc * (b - a), 6 * L + 8, L};
}

// Centred on the origin because glowAt moves the context itself; the body's fill offsets the disc
// instead.
ui::Path fireflyDisc(double r) { return ui::Path::ellipse({-r, -r, 2 * r, 2 * r}); }

}  // namespace

void fillFireflies(NatureScene &s) {
  s.background = DuskBackground{{}, colorFromHex(u"20291C"), colorFromHex(u"0D120B")};
  s.draw = [](ui::GraphicsContext &g, const NatureFrame &f) {
    static const ui::Color blade = colorFromHex(u"27341F");
    const double w = f.size.width(), h = f.size.height();
    // Blades come first so the fireflies lie over them. Their shape is hashed from b and is the
    // same in each frame; time moves just the tip, by up to 3 points, while the root stays put.
    for (int b = 0; b < 52; ++b) {
      const double x = duskHash(b, 1.7) * w;
      const double bh = duskHash(b, 2.3) * 74 + 26;
      const double lean = (duskHash(b, 3.1) - 0.5) * 26;
      const double sway = 3 * std::sin(b + 0.5 * f.t);
      ui::Path p;
      p.move({x, h});
      p.addQuadCurve({x + lean + sway, h - bh}, {x + 0.3 * lean, h - 0.5 * bh});
      g.stroke(p, blade.opacity(duskHash(b, 4.9) * 0.45 + 0.45), 1.6);
    }
    for (const DuskHabit &h : f.habits) {
      const Firefly fly = firefly(h, f);
      const int i = duskIndexOf(f.habits, h);
      // A twinkle in 0...1, shifted by index. At level 1 the glow's opacity swings between 0.25
      // and 0.75; at level 0 it is 0 and glowAt returns at once.
      const double q = 0.5 * std::sin(2.1 * i + 1.4 * f.t) + 0.5;
      const double L = fly.level, R = fly.radius;
      // The glow's blur is kept per sixteenth of the rise: a firefly rising
      // re-blurs sixteen times, not every frame (a fifth of a point apart).
      glowAt(g, fly.at, fireflyDisc(6 * std::round(16 * L) / 16 + 8), h.tint, 12, (0.5 * q + 0.25) * L);
      g.fill(fireflyDisc(R).offsetBy(fly.at.x(), fly.at.y()),
             ui::ShapeStyle::radial(ui::Gradient{ui::Color::white().opacity(0.45 * L + 0.35), h.tint.opacity(0.6 * L + 0.35),
                                                 ui::Color::clear()},
                                    fly.at, 0, R));
    }
  };
  s.target = [](const DuskHabit &h, const NatureFrame &f, std::function<void()> toggle) {
    const Firefly fly = firefly(h, f);
    // 16 points of margin around the body: 48 across at rest, 60 when risen.
    const double side = 2 * (fly.radius + 16);
    return target(h, {side, side}, ui::Circle(), fly.at, std::move(toggle));
  };
  // Uses the plain column centre without the id's shift, so names stay evenly spaced and do not
  // follow the flight.
  s.label = [](const DuskHabit &h, const NatureFrame &f) -> std::optional<NatureLabel> {
    const double cw = f.size.width() / f.count();
    return caption(h, {(duskIndexOf(f.habits, h) + 0.5) * cw, f.size.height() - 16});
  };
}

}  // namespace vantry::dusk
