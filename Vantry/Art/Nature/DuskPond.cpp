// The pond: lily pads in two staggered rows, each carrying a lotus that opens when done.
#include "Art/Nature/DuskSceneKit.h"
#include "Art/SceneKit/BloomPetal.h"

#include "platform/ui/Hashable.h"

#include <QTransform>

#include <cmath>

namespace vantry::dusk {

QPointF padAnchor(int index, int count, QSizeF size) {
  const double W = size.width(), H = size.height();
  const double x = (duskHash(index, 3.7) - 0.5) * 20 + (index + 0.5) * W / std::max(count, 1);
  const double row = index % 2 == 0 ? 0.55 : 0.34;
  return {x, H * (duskHash(index, 8.1) * 0.1 + row)};
}

double padSize(int count, QSizeF size) { return std::min(0.9 * size.width() / std::max(count, 1), 86.0); }

namespace {

constexpr double kLotusOpen = 1.8;

// A disc with a 36° wedge cut out towards the right, radius r, around the origin.
ui::Path padShape(double r) {
  ui::Path p;
  p.move({0, 0});
  p.addArc({0, 0}, r, ui::Angle::degrees(18), ui::Angle::degrees(342), false);
  p.closeSubpath();
  return p;
}

QPointF padCentre(const DuskHabit &h, const NatureFrame &f) {
  const int i = duskIndexOf(f.habits, h);
  const QPointF a = padAnchor(i, f.count(), f.size);
  return {a.x(), a.y() + 2 * std::sin(1.4 * i + 0.6 * f.t)};
}

// A pad never changes its shape, only where it floats.
void drawPad(ui::GraphicsContext &g, const DuskHabit &h, QPointF at, double S) {
  static const ui::Color padFill = colorFromHex(u"2C4530");
  static const ui::Color padEdge = colorFromHex(u"3E5C42");
  const double turn = duskHash(h.id, 6.2) * 360;
  const QRectF reach = QTransform().rotate(turn).scale(1, 0.42).mapRect(QRectF(-0.5 * S, -0.5 * S, S, S)).adjusted(-1, -1, 1, 1);
  const std::uint64_t key = ui::mixHash(ui::mixHash(0x90D9ADULL, std::uint64_t(h.id)), std::uint64_t(std::llround(S * 64)));
  drawKept(g, key, at, reach, [&](ui::GraphicsContext &c) {
    c.rotate(ui::Angle::degrees(turn));
    c.scaleBy(1, 0.42);
    const ui::Path pad = padShape(0.5 * S);
    c.fill(pad, padFill);
    c.stroke(pad, padEdge.opacity(0.7), 0.8);
  });
}

void drawPadAndLotus(ui::GraphicsContext &g, const DuskHabit &h, QPointF at, double S, double B) {
  static const ui::Color heart = colorFromHex(u"E9CC7E");
  drawPad(g, h, at, S);
  const QPointF flower(at.x(), at.y() - 0.1 * S);
  const double o = 0.82 * B + 0.18, pw = 0.22 * S, pl = (0.14 * B + 0.34) * S;
  const ui::Path petal = BloomPetalShape(o).path({-0.5 * pw, -pl, pw, pl});
  {
    // The glow's blur is kept per openness step: a flower easing open re-blurs
    // sixteen times, not every frame.
    const double step = std::round(B * 16) / 16, so = 0.82 * step + 0.18, spl = (0.14 * step + 0.34) * S;
    const ui::Path glowPetal = BloomPetalShape(so).path({-0.5 * pw, -spl, pw, spl});
    ui::Path all;
    for (int k = 0; k < 6; ++k) all.addPath(glowPetal.transformed(QTransform().rotate((k - 2.5) * 60 * so)));
    glowAt(g, flower, all, h.tint, 10, 0.35 * B, B > 0 && B < 1);
  }
  // The six petals are one shape turned: its outline is stroked once.
  const ui::Path edge = petal.strokedPath(ui::StrokeStyle{0.7});
  for (int k = 0; k < 6; ++k) {
    ui::GraphicsContext c = g;
    c.translateBy(flower.x(), flower.y());
    c.rotate(ui::Angle::degrees((k - 2.5) * 60 * o));
    c.fill(petal, ui::ShapeStyle::linear(ui::Gradient{h.tint.opacity(0.35 + 0.55 * B), h.tint.opacity(0.2 + 0.55 * B)},
                                         QPointF(0, 0), QPointF(0, -pl)));
    c.fill(edge, h.tint.opacity(0.5 * B + 0.3));
  }
  const double d = 0.045 * S;
  g.fill(ui::Path::ellipse({flower.x() - d, flower.y() - d, 2 * d, 2 * d}), heart.opacity(B));
}

}  // namespace

void fillPond(NatureScene &s) {
  s.background = DuskBackground{{}, colorFromHex(u"15211F"), colorFromHex(u"0A1312")};
  s.draw = [](ui::GraphicsContext &g, const NatureFrame &f) {
    static const double rings[4][3] = {{0, 0.5190384313245886, 0.5873435754399907},
                                       {45, 0.41041152155958116, 0.632356185419485},
                                       {90, 0.7208827433642, 0.7359246143922065},
                                       {135, 0.620613497121667, 0.437047669646563}};
    const double w = f.size.width(), h = f.size.height();
    for (const auto &ring : rings) {
      const double r = std::fmod(10 * f.t + ring[0], 150);
      const double cx = ring[1] * w, cy = ring[2] * h;
      const double a = std::max(0.0, 0.05 * (1 - r / 150));
      // At five per cent white a ring's edge shows no steps: drawn without
      // smoothing, it costs a fraction of a smoothed one.
      if (a > 0)
        g.fill(ui::Path::ellipse({cx - r, cy - 0.35 * r, 2 * r, 0.7 * r}).strokedPath(ui::StrokeStyle{1}), ui::Color::white().opacity(a),
               ui::FillStyle{.antialiased = false});
    }
    const double S = padSize(f.count(), f.size);
    for (const DuskHabit &h : f.habits) drawPadAndLotus(g, h, padCentre(h, f), S, f.level(h, kLotusOpen));
  };
  s.target = [](const DuskHabit &h, const NatureFrame &f, std::function<void()> toggle) {
    const double side = padSize(f.count(), f.size) + 12;
    return target(h, {side, side}, ui::Circle(), padCentre(h, f), std::move(toggle));
  };
  s.label = [](const DuskHabit &h, const NatureFrame &f) -> std::optional<NatureLabel> {
    const QPointF p = padCentre(h, f);
    return caption(h, {p.x(), p.y() + 0.32 * padSize(f.count(), f.size) + 12});
  };
}

}  // namespace vantry::dusk
