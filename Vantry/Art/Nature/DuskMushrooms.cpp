// The mushroom log: caps on a mossy log, tall and faintly lit when done.
#include "Art/Nature/DuskSceneKit.h"

#include <cmath>

namespace vantry::dusk {

// Fills a scene's slots with lambdas that work out all geometry from the habit and the frame,
// keeping no state between calls. The still slot paints the log; the draw, target and label slots
// each take a mushroom's column from mushroomX, so cap, tap area and caption line up. mushroom()
// turns the growth level into sizes for both drawing and tapping, so the tap area grows with the
// cap. mushroomX centres each habit in an equal share of the width, then shifts it by up to 7
// either way: at width 300 with 3 habits, index 0 lands between 43 and 57.
double mushroomX(int index, int count, QSizeF size) {
  return (index + 0.5) * size.width() / std::max(count, 1) + (duskHash(index, 7.2) - 0.5) * 14;
}

namespace {

constexpr double kCapGrow = 2.2;

double logLine(QSizeF size) { return 0.7 * size.height(); }

ui::Path capShape(const QRectF &r) {
  const double rw = r.width(), rh = r.height();
  ui::Path p;
  p.move({r.left(), r.bottom()});
  p.addCurve({r.center().x(), r.top()}, {r.left(), r.bottom() - 0.9 * rh}, {r.center().x() - 0.28 * rw, r.top()});
  p.addCurve({r.right(), r.bottom()}, {r.center().x() + 0.28 * rw, r.top()}, {r.right(), r.bottom() - 0.9 * rh});
  // The control point sits 0.18 of the height above the rim, so the underside itself arches up by
  // half of that, 0.09.
  p.addQuadCurve({r.left(), r.bottom()}, {r.center().x(), r.bottom() - 0.18 * rh});
  p.closeSubpath();
  return p;
}

struct Mushroom {
  double G, s, a, b, c, T;
};

// Even at level 0 a mushroom keeps some size: s is 0.38 and b is 30.84, against 1 and 42 at level
// 1. The hash of the id varies a between habits, and T is the full height from foot to cap top.
Mushroom mushroom(const DuskHabit &h, const NatureFrame &f) {
  Mushroom m;
  m.G = f.level(h, kCapGrow);
  m.s = 0.38 + 0.62 * m.G;
  m.a = m.s * (20 + 12 * duskHash(h.id, 2.6));
  m.b = 24 + 18 * m.s;
  m.c = 0.52 * m.b;
  m.T = m.a + m.c;
  return m;
}

}  // namespace

void fillMushrooms(NatureScene &s) {
  s.background = DuskBackground{{}, colorFromHex(u"201D18"), colorFromHex(u"110F0B")};
  s.drawStill = [](ui::GraphicsContext &g, const NatureFrame &f) {
    const double w = f.size.width(), L = logLine(f.size);
    g.fill(ui::Path::roundedRect({-20, L, w + 40, 52}, 24), colorFromHex(u"251C12"));
    for (int k = 0; k < 5; ++k) {
      const double y = L + 10 + 9 * k;
      ui::Path line;
      line.move({0, y});
      line.addQuadCurve({w, y + 2}, {0.5 * w, k % 2 == 0 ? y - 4 : y + 4});
      g.stroke(line, colorFromHex(u"392C1C").opacity(0.55), 1);
    }
    const QRectF end(w - 46, L + 4, 40, 44);
    g.fill(ui::Path::ellipse(end), colorFromHex(u"31261A"));
    // The face is 40 by 44, so the inset of 18 leaves an innermost ring of 4 by 8; a larger one
    // soon has no width left.
    for (double d : {6.0, 12.0, 18.0})
      g.stroke(ui::Path::ellipse(end.adjusted(d, d, -d, -d)), colorFromHex(u"463522").opacity(0.6), 1);
    for (int k = 0; k < 4; ++k)
      g.fill(ui::Path::ellipse({duskHash(k, 13.7) * w - 26, L - 5, 52, 12}), colorFromHex(u"44543A").opacity(0.5));
  };
  s.draw = [](ui::GraphicsContext &g, const NatureFrame &f) {
    static const ui::Color stem = colorFromHex(u"CFC4A6");
    const double foot = logLine(f.size) + 2;
    for (const DuskHabit &h : f.habits) {
      const Mushroom m = mushroom(h, f);
      const double x = mushroomX(duskIndexOf(f.habits, h), f.count(), f.size);
      // The stem runs 0.3 of the cap height up behind the cap, which covers the gap its arched
      // underside would otherwise leave.
      const double sw = 3 + 7 * m.s, sh = m.a + 0.3 * m.c;
      g.fill(ui::Path::roundedRect({x - 0.5 * sw, foot - sh, sw, sh}, 0.5 * std::min(sw, sh)), stem.opacity(0.35 + 0.35 * m.G));
      const QRectF cap(x - 0.5 * m.b, foot - m.a - m.c, m.b, m.c);
      const ui::Path capAt = capShape(cap);
      {
        // The glow's blur is kept per growth step: a cap easing in re-blurs
        // sixteen times, not every frame.
        const double step = std::round(m.G * 16) / 16, sb = 24 + 18 * (0.38 + 0.62 * step), sc = 0.52 * sb;
        glowAt(g, {x, foot - m.a - 0.5 * m.c + 3}, capShape({-0.5 * sb, -0.5 * sc, sb, sc}), h.tint, 9, 0.35 * m.G,
               m.G > 0 && m.G < 1);
      }
      g.fill(capAt, ui::ShapeStyle::linear(ui::Gradient{h.tint.opacity(0.35 + 0.6 * m.G), h.tint.opacity(0.22 + 0.5 * m.G)},
                                           cap.topLeft(), cap.bottomLeft()));
      g.stroke(capAt, h.tint.opacity(0.35 + 0.45 * m.G), 0.8);
      if (m.G > 0) {
        double widths[3], total = 2 * 0.12 * m.b;
        // Starting from the two gaps, the loop stores each spot's width and adds it to the total,
        // so the row can be centred on x. Multiplying the id by 7 keeps the three keys of one
        // habit apart from those of the next.
        for (int k = 0; k < 3; ++k) total += widths[k] = 0.1 * m.b + 2 * duskHash(double(k + 7 * h.id), 8.3);
        double left = x - 0.5 * total;
        const double cy = cap.center().y() - 0.06 * m.b;
        for (double sw2 : widths) {
          g.fill(ui::Path::ellipse({left, cy - 0.05 * m.b, sw2, 0.1 * m.b}), ui::Color::white().opacity(0.2 * m.G));
          left += sw2 + 0.12 * m.b;
        }
      }
    }
  };
  s.target = [](const DuskHabit &h, const NatureFrame &f, std::function<void()> toggle) {
    const Mushroom m = mushroom(h, f);
    const double x = mushroomX(duskIndexOf(f.habits, h), f.count(), f.size);
    // The foot is the same 2 below the log line as in the draw slot; half of T above it centres
    // the target on the whole mushroom, with 10 to spare on each side.
    return target(h, {m.b + 20, m.T + 20}, ui::Rectangle(), {x, logLine(f.size) + 2 - 0.5 * m.T}, std::move(toggle));
  };
  s.label = [](const DuskHabit &h, const NatureFrame &f) -> std::optional<NatureLabel> {
    return caption(h, {mushroomX(duskIndexOf(f.habits, h), f.count(), f.size), logLine(f.size) + 68});
  };
}

}  // namespace vantry::dusk
