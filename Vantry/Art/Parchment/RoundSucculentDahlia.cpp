// The succulent rosette and the dahlia: stacks of petal views, each with its
// blurred shadows (kept by the kit while a petal's shape stays the same).
#include "RoundSceneKit.h"

#include "Art/BloomPetal.h"
#include "Art/PaperKit.h"

#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"

#include <algorithm>
#include <cmath>

namespace vantry {

namespace {

double whorlLength(int i, double R) { return R * std::pow(0.76, i); }

ui::View succulentLeaf(const DuskHabit &h, double g, double s, double angleDegrees) {
  using namespace parchment;
  const double o = 0.55 + 0.4 * g;
  const ui::ShapeStyle flush =
      ui::ShapeStyle::linear(ui::Gradient({hex("44523E").opacity(0.9), h.tint.opacity(0.22 + 0.58 * g)}),
                             ui::UnitPoint::bottom(), ui::UnitPoint::top());
  return BloomPetalShape(o)
      .fill(flush)
      .overlay(BloomPetalShape(o).stroke(h.tint.opacity(0.2 + 0.45 * g), ui::StrokeStyle{.lineWidth = 0.9, .dash = {}}))
      .frame(0.44 * s, s)
      .shadow(ui::Color::black().opacity(0.45), 5, 0, 2)
      .shadow(h.tint.opacity(0.25 * g), 10, 0, 0)
      .offset(0, -s / 2)
      .rotationEffect(ui::Angle::degrees(angleDegrees));
}

}  // namespace

ui::View roundSucculentShapes(const RoundFrame &f) {
  using namespace parchment;
  ui::Views whorls;
  for (int i = 0; i < int(f.habits.size()); ++i) {
    const DuskHabit &h = f.habits[size_t(i)];
    const double g = f.progress(h), s = whorlLength(i, f.R);
    const double beta = 30.0 * (i % 2) + 26.0 * i, sway = 0.6 * std::sin(0.8 * i + 0.5 * f.t);
    ui::Views leaves;
    for (int k = 0; k < 6; ++k) leaves.push_back(succulentLeaf(h, g, s, 60.0 * k + beta + sway));
    whorls.push_back(ui::ZStack(ui::Alignment::center(), std::move(leaves)).scaleEffect(1 + 0.05 * g));
  }
  return ui::ZStack(ui::Alignment::center(), std::move(whorls)).position(f.c.x(), f.c.y());
}

std::optional<int> pickRoundSucculent(QPointF tap, const RoundFrame &f) {
  using namespace parchment;
  const int count = int(f.habits.size());
  if (count == 0) return std::nullopt;
  const double d = std::hypot(tap.x() - f.c.x(), tap.y() - f.c.y());
  for (int i = 0; i < count; ++i) {
    const double outer = whorlLength(i, f.R), inner = i + 1 < count ? whorlLength(i + 1, f.R) : 0;
    if (inner < d && d <= outer) return i;
  }
  return count - 1;
}

QPointF roundSucculentLabel(int i, const RoundFrame &f) {
  using namespace parchment;
  return {f.c.x(), std::max(f.c.y() - whorlLength(i, f.R) + 16, 28.0)};
}

namespace {

double dahliaRing(int i, double R) { return R * std::pow(0.78, i); }
double dahliaInner(int i, int count, double R) { return i + 1 < count ? dahliaRing(i + 1, R) : 0.1 * R; }

ui::View dahliaRingView(const DuskHabit &h, int i, double o, double R, double t) {
  using namespace parchment;
  const double rho = dahliaRing(i, R);
  const int m = std::max(15 - 2 * i, 6);
  const double sway = 0.8 * std::sin(0.9 * i + 0.55 * t);
  const double openness = 0.8 * o + 0.2;
  const ui::ShapeStyle fill = ui::ShapeStyle::linear(
      ui::Gradient({h.tint.opacity(0.58 * o + 0.22), h.tint.opacity(0.52 * o + 0.14)}), ui::UnitPoint::bottom(),
      ui::UnitPoint::top());
  ui::Views petals;
  for (int k = 0; k < m; ++k) {
    petals.push_back(BloomPetalShape(openness)
                         .fill(fill)
                         .overlay(BloomPetalShape(openness).stroke(h.tint.opacity(0.48 * o + 0.22), ui::StrokeStyle{.lineWidth = 0.7, .dash = {}}))
                         .frame(0.74 * 2 * pi * rho / m, 0.46 * rho)
                         .offset(0, -0.77 * rho)
                         .rotationEffect(ui::Angle::degrees(((i % 2) * 0.5 + k) / m * 360 + sway)));
  }
  return ui::ZStack(ui::Alignment::center(), std::move(petals)).shadow(h.tint.opacity(0.2 * o), 12, 0, 0);
}

}  // namespace

ui::View roundDahliaShapes(const RoundFrame &f) {
  using namespace parchment;
  ui::Views layers;
  int done = 0;
  for (int i = 0; i < int(f.habits.size()); ++i) {
    const DuskHabit &h = f.habits[size_t(i)];
    done += h.done ? 1 : 0;
    layers.push_back(dahliaRingView(h, i, f.progress(h), f.R, f.t));
  }
  const double d = double(done) / f.n();
  const ui::ShapeStyle gold = ui::ShapeStyle::radial(
      ui::Gradient({hex("E9CC7E").opacity(0.5 * d + 0.5), hex("8A6A2C").opacity(0.6)}), ui::UnitPoint::center(), 1, 30);
  layers.push_back(ui::Circle()
                       .fill(gold)
                       .frame(56, 56)
                       .overlay(RoundHeartPercent{{}, f.habits, hex("241C10")})
                       .shadow(hex("E9CC7E").opacity(0.25 * d), 14, 0, 0));
  return ui::ZStack(ui::Alignment::center(), std::move(layers)).position(f.c.x(), f.c.y());
}

std::optional<int> pickRoundDahlia(QPointF tap, const RoundFrame &f) {
  using namespace parchment;
  const int count = int(f.habits.size());
  if (count == 0) return std::nullopt;
  const double delta = std::hypot(tap.x() - f.c.x(), tap.y() - f.c.y());
  for (int i = 0; i < count; ++i)
    if (dahliaInner(i, count, f.R) < delta && delta <= dahliaRing(i, f.R)) return i;
  if (delta <= 1.05 * f.R) return 0;
  return std::nullopt;
}

QPointF roundDahliaLabel(int i, const RoundFrame &f) {
  using namespace parchment;
  const int count = int(f.habits.size());
  const double mu = (dahliaRing(i, f.R) + dahliaInner(i, count, f.R)) / 2;
  return {std::max(f.c.x() - 0.7071 * mu, 36.0), std::min(f.c.y() + 0.7071 * mu, f.h() - 26)};
}

}  // namespace vantry
