// Stepping stones: a winding crossing over rippling water, stones wet and bright when done.
#include "Art/Nature/DuskSceneKit.h"

#include "platform/ui/Hashable.h"

#include <cmath>
#include <numbers>

namespace vantry::dusk {

QPointF stonePosition(int index, int count, QSizeF size) {
  const double w = size.width(), h = size.height();
  return cubicPoint({0.22 * w, 0.86 * h}, {0.95 * w, 0.64 * h}, {0.05 * w, 0.36 * h}, {0.78 * w, 0.15 * h},
                    (index + 0.5) / std::max(count, 1));
}

double stoneScale(int index, int count) { return 1 - 0.35 * index / std::max(count, 1); }

namespace {
constexpr double kStoneWet = 2.0;

// `over` laid on the opaque `under` at opacity `a`.
ui::Color mixColor(const ui::Color &under, const ui::Color &over, double a) {
  const ui::Color::Rgba u = under.components(), o = over.components();
  a *= o.a;
  return {u.r + (o.r - u.r) * a, u.g + (o.g - u.g) * a, u.b + (o.b - u.b) * a};
}
}

void fillStones(NatureScene &s) {
  s.background = DuskBackground{{}, colorFromHex(u"1B2226"), colorFromHex(u"0E1417")};
  s.draw = [](ui::GraphicsContext &g, const NatureFrame &f) {
    static const ui::Color line = colorFromHex(u"2E3E46");
    static const ui::Color body = colorFromHex(u"3E4448");
    static const ui::Color rim = colorFromHex(u"14181B");
    const double W = f.size.width(), H = f.size.height();
    // Each line is one sine sliding left: drawn once as a strip a wavelength
    // longer than the page, then copied at its drift to whole pixels (a
    // picture per quarter pixel), which costs a copy rather than a resampling.
    const double period = 2 * std::numbers::pi * 46;
    const QSizeF strip(W + 40 + period + 7, 10);
    for (int j = 0; j < 14; ++j) {
      const double y = (j + 0.5) * H / 14;
      const double d = (14 + 18 * art::hash(127.1 * j + 1028.61)) * f.t;
      const ui::Color color = line.opacity(0.16 + 0.1 * art::hash(127.1 * j + 1028.61 + 561.06));
      drawKept(g, ui::mixHash(0x57011E5ULL, std::uint64_t(j)), QPointF(-20 - std::fmod(d, period), y - 5), QRectF(QPointF(0, 0), strip),
               [&](ui::GraphicsContext &c) {
                 ui::Path wave;
                 for (double x = 0; x <= strip.width(); x += 7) {
                   const QPointF p(x, 5 + 2.6 * std::sin((x - 20) / 46 + 1.7 * j));
                   if (x == 0) wave.move(p);
                   else wave.addLine(p);
                 }
                 c.stroke(wave, color, 1);
               });
    }
    for (const DuskHabit &h : f.habits) {
      const int i = duskIndexOf(f.habits, h);
      const double k = stoneScale(i, f.count()), v = f.level(h, kStoneWet);
      const double sw = 74 * k, sh = 46 * k;
      const double q = std::fmod(0.4 * i + 0.5 * f.t, 1.0);
      const QPointF c = stonePosition(i, f.count(), f.size);
      const ui::Path stone = ui::Path::ellipse({-0.5 * sw, -0.5 * sh, sw, sh});
      glowAt(g, {c.x(), c.y() + 3}, stone, ui::Color::black(), 5, 0.35);
      glowAt(g, c, stone, h.tint, 10, 0.3 * v);
      const double grow = 1.15 + 0.45 * q;
      if (v > 0)
        g.stroke(ui::Path::ellipse({c.x() - 0.5 * sw * grow, c.y() - 0.5 * sh * grow, sw * grow, sh * grow}),
                 h.tint.opacity((1 - q) * 0.3 * v), 1.2);
      const ui::Path at = stone.offsetBy(c.x(), c.y());
      // The grey body, the tint over it and the wet sheen from the top are
      // opaque together: one fill of their mix.
      const ui::Color wet = mixColor(body, h.tint, 0.1 + 0.45 * v);
      if (v > 0)
        g.fill(at, ui::ShapeStyle::linear(ui::Gradient{mixColor(wet, ui::Color::white(), 0.16 * v), wet},
                                          QPointF(c.x(), c.y() - 0.5 * sh), QPointF(c.x(), c.y() + 0.05 * sh)));
      else
        g.fill(at, wet);
      // The rim stays as it is: kept as a picture.
      drawKept(g, ui::mixHash(0x570DE5ULL, std::uint64_t(std::llround(sw * 64))), c, stone.boundingRect().adjusted(-1, -1, 1, 1),
               [&](ui::GraphicsContext &k) { k.stroke(stone, rim.opacity(0.8), 1); });
    }
  };
  s.target = [](const DuskHabit &h, const NatureFrame &f, std::function<void()> toggle) {
    const int i = duskIndexOf(f.habits, h);
    const double k = stoneScale(i, f.count());
    return target(h, {74 * k + 16, 46 * k + 16}, ui::Ellipse(), stonePosition(i, f.count(), f.size), std::move(toggle));
  };
  s.label = [](const DuskHabit &h, const NatureFrame &f) -> std::optional<NatureLabel> {
    const int i = duskIndexOf(f.habits, h);
    static const ui::Color pale = colorFromHex(u"D8DECB");
    return NatureLabel{h.name, 8 * stoneScale(i, f.count()) + 1, pale.opacity(h.done ? 0.55 : 0.25),
                       stonePosition(i, f.count(), f.size)};
  };
}

}  // namespace vantry::dusk
