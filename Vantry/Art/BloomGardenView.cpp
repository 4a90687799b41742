#include "BloomGardenView.h"

#include "Art/SceneKit/ArtMath.h"
#include "Art/SceneKit/BloomDay.h"
#include "BloomRadialView.h"

#include "Kit/ColorHex.h"

#include "platform/ui/Canvas.h"
#include "platform/ui/ForEach.h"
#include "platform/ui/Hashable.h"
#include "platform/ui/GeometryReader.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/TimelineView.h"

#include <cmath>

namespace vantry {

QPointF bloomQuadPoint(QPointF from, QPointF control, QPointF to, double u) {
  return (1 - u) * (1 - u) * from + 2 * (1 - u) * u * control + u * u * to;
}

BloomStemGeometry bloomStemGeometry(int id, int index, int count, double width, double height, double t,
                                    double swayAmplitude) {
  const int n = std::max(count, 1);
  const double slot = width / n;
  const int i = index;
  const double seed = id * 127.1;
  const double baseX = slot * (i + 0.5) + 0.25 * slot * (bloomNoise(seed, 2057.22) - 0.5);
  const double baseY = height - 24;
  const double stemH = (0.3 + 0.2 * bloomNoise(seed, 1028.61)) * height + (i % 2 == 0 ? 0.07 * height : 0);
  const double lean = (bloomNoise(seed, 2742.96) - 0.5) * slot * 0.5;
  const double sway = std::sin(1.7 * i + 0.5 * t) * swayAmplitude;
  return {{baseX, baseY},
          {baseX + 0.2 * lean - 0.6 * sway, baseY - 0.45 * stemH},
          {baseX + lean + sway, baseY - stemH},
          std::clamp(0.85 * slot, 40.0, 74.0)};
}

BloomStemGeometry BloomGardenView::stemGeometry(const BloomHabit &habit, const std::vector<BloomHabit> &list,
                                                double width, double height, double t) {
  return bloomStemGeometry(habit.id, bloomIndexOf(list, habit), int(list.size()), width, height, t, habit.done ? 5 : 3);
}

void drawBloomStem(ui::GraphicsContext &g, const BloomStemGeometry &s, int id, const ui::Color &low,
                   const ui::Color &high, const ui::Color &leafColor) {
  static const ui::StrokeStyle stemStroke{2.4, ui::LineCap::round, ui::LineJoin::miter, 10};
  ui::Path stem;
  stem.move(s.base);
  stem.addQuadCurve(s.head, s.control);
  // The gradient runs straight up from the base to the head's height rather
  // than along the leaning chord: on a stem that leans a few degrees the
  // colours differ by a hundredth of a step, and Qt fills an upright gradient
  // a row at a time (a slanted one costs a stem's worth of pixel arithmetic,
  // four times the whole stroke).
  g.stroke(stem, ui::ShapeStyle::linear(ui::Gradient{low, high}, s.base, QPointF(s.base.x(), s.head.y())), stemStroke);
  const double seed = id * 127.1;
  const double u = 0.45 + 0.15 * bloomNoise(seed, 685.74);
  // The leaf rides the swaying stem by fractions of a pixel: placed at
  // sixteenths of a device pixel (no one sees the step), the kit keeps its
  // picture instead of filling it again each frame.
  const double steps = 16 * art::canvasScale(g);
  const QPointF at = bloomQuadPoint(s.base, s.control, s.head, u);
  const QPointF L(std::round(at.x() * steps) / steps, std::round(at.y() * steps) / steps);
  const double side = bloomNoise(seed, 1714.35) > 0.5 ? 1 : -1;
  ui::Path leaf;
  leaf.move(L);
  leaf.addCurve({L.x() + 16 * side, L.y() - 7}, {L.x() + 5 * side, L.y() - 8}, {L.x() + 12 * side, L.y() - 10});
  leaf.addCurve(L, {L.x() + 12 * side, L.y() - 1}, {L.x() + 5 * side, L.y() + 1});
  leaf.closeSubpath();
  g.fill(leaf, leafColor);
}

namespace {

// A lit head's halo: a disc of its glow fading from `strength` at the centre
// to nothing at its edge, 1.15 S out. Its strength pulses every frame, so the
// disc is kept at full strength and laid down at the pulse's opacity (the
// kit's blit lays a faint-edged image down at part opacity quicker than Qt
// fills the gradient).
void drawPulsingHalo(ui::GraphicsContext &g, QSizeF size, const ui::Color &glow, double S, double strength) {
  const double scale = art::canvasScale(g);
  const ui::Color::Rgba c = glow.components();
  std::uint64_t key = ui::mixHash(0x4a10ULL, std::uint64_t(std::llround(S * 1e4)));
  key = ui::mixHash(key, (std::uint64_t(std::llround(c.r * 1023)) << 20) | (std::uint64_t(std::llround(c.g * 1023)) << 10) |
                             std::uint64_t(std::llround(c.b * 1023)));
  const QRectF all({0, 0}, size);
  const QImage &disc = art::stillImage(key, size, scale, g.environment(), [&](ui::GraphicsContext &d) {
    d.fill(ui::Path::ellipse(all),
           ui::ShapeStyle::radial(ui::Gradient{glow, glow.opacity(0)}, all.center(), 1, 1.15 * S));
  });
  art::drawSprite(g, {disc, all}, scale, strength);
}

ui::View flowerHead(const BloomHabit &b, int i, double S, double t) {
  static const ui::Color pale = colorFromHex(u"FFE8B0");
  static const ui::Color amber = colorFromHex(u"C98A2E");
  ui::Views layers;
  layers.push_back(FlowerHeadGlow{{}, FlowerHeadGlow::Look::night, b.hue, {}, S, b.done}.frame(2.3 * S, 2.3 * S));
  layers.push_back(ui::when(b.done, [&] {
    return ui::Canvas([glow = b.hue.glow(), S, strength = 0.3 + 0.08 * std::sin(0.9 * t + i)](ui::GraphicsContext &g, QSizeF size) {
             drawPulsingHalo(g, size, glow, S, strength);
           })
        .frame(2.3 * S, 2.3 * S);
  }));
  layers.push_back(FlowerHeadPetals{{}, b.hue, S, b.done, 0.31 * i + 0.15 * t}.frame(2.3 * S, 2.3 * S));
  layers.push_back(ui::Circle()
                       .fill(ui::ShapeStyle::radial(ui::Gradient{pale, amber}, ui::UnitPoint::center(), 0, 0.1 * S))
                       .frame(0.18 * S, 0.18 * S)
                       .opacity(b.done ? 1 : 0.25));
  return ui::ZStack(std::move(layers)).frame(2.3 * S, 2.3 * S);
}

}  // namespace

ui::View BloomGardenView::body() const {
  const BloomGardenView self = *this;
  return ui::TimelineView(ui::TimelineSchedule::animation(1.0 / 30), [self](const ui::TimelineContext &c) {
    const double t = bloomSeconds(c.date);
    return ui::GeometryReader([self, t](const ui::GeometryProxy &g) { return self.frame(g.size(), t); });
  });
}

ui::View BloomGardenView::frame(QSizeF size, double t) const {
  static const ui::Color mist = colorFromHex(u"0A1408");
  static const ui::Color stemLow = colorFromHex(u"16301C");
  static const ui::Color stemHigh = colorFromHex(u"2E5A34");
  const double W = size.width(), H = size.height();
  const std::vector<BloomHabit> list = habits.get();
  const ui::Binding<std::vector<BloomHabit>> binding = habits;
  const int doneCount = int(std::count_if(list.begin(), list.end(), [](const BloomHabit &b) { return b.done; }));

  ui::View stems = ui::Canvas([list, W, H, t](ui::GraphicsContext &g, QSizeF) {
    // A glow on the ground moves by fractions of a pixel as its stem sways:
    // at sixteenths of a device pixel (no one sees the step) the kit keeps its
    // picture instead of filling the wide curve again each frame.
    const double steps = 16 * art::canvasScale(g);
    for (const BloomHabit &b : list) {
      const BloomStemGeometry s = stemGeometry(b, list, W, H, t);
      if (b.done) {
        const double left = std::round((s.head.x() - 1.1 * s.size) * steps) / steps;
        g.fill(ui::Path::ellipse({left, H - 34, 2.2 * s.size, 18}), b.hue.glow().opacity(0.1));
      }
      drawBloomStem(g, s, b.id, stemLow, stemHigh, stemHigh.opacity(0.75));
    }
  });

  ui::View heads = ui::ZStack({ui::ForEach(list, [](const BloomHabit &b) { return b.id; }, [=](const BloomHabit &b) {
    const int i = bloomIndexOf(list, b);
    const BloomStemGeometry s = stemGeometry(b, list, W, H, t);
    return flowerHead(b, i, s.size, t)
        .contentShape(ui::Circle().inset(-8))
        .onTapGesture([binding, id = b.id] { toggleBloomHabit(id, binding, 1.9, 0.78); })
        .accessibilityIdentifier(QStringLiteral("bloom-flower-%1").arg(b.id))
        .scaleEffect(1 + 0.02 * std::sin(0.9 * i + 0.8 * t))
        .position(s.head.x(), s.head.y());
  })});

  ui::View labels = ui::ZStack({ui::ForEach(list, [](const BloomHabit &b) { return b.id; }, [=](const BloomHabit &b) {
    const BloomStemGeometry s = stemGeometry(b, list, W, H, t);
    // Names stand still: each is kept as a raster.
    return ui::View(BloomWhisper{{}, b.name, 9, b.done ? 0.42 : 0.2}).drawingGroup().position(s.base.x(), H - 16);
  })});

  ui::View header = ui::VStack(ui::HorizontalAlignment::center(), 0,
                               {
                                   ui::HStack(ui::VerticalAlignment::center(), 8,
                                              {
                                                  BloomWhisper{{}, todayDateLine(), 11, 0.32},
                                                  ui::Spacer(),
                                                  BloomWhisper{{},
                                                               QStringLiteral("%1 of %2 alight")
                                                                   .arg(doneCount)
                                                                   .arg(list.size()),
                                                               10,
                                                               0.26},
                                              })
                                       .padding(ui::EdgeInsets(18, 22, 0, 22))
                                       .drawingGroup(),
                                   ui::Spacer(),
                               });

  return ui::ZStack({
      BloomNightBackground{{}, ui::UnitPoint{0.5, 0.9}},
      BloomStarsView{{}, t, 46},
      // The mist is clear above 0.72 of the height: only the band below is
      // filled, not the whole window again.
      ui::Canvas([](ui::GraphicsContext &g, QSizeF size) {
        const double top = 0.72 * size.height();
        ui::Path band;
        band.addRect(QRectF(0, top, size.width(), size.height() - top));
        g.fill(band, ui::ShapeStyle::linear(ui::Gradient{mist.opacity(0), mist.opacity(0.85)},
                                            QPointF(0.5 * size.width(), top),
                                            QPointF(0.5 * size.width(), size.height())));
      })
          .ignoresSafeArea()
          .allowsHitTesting(false),
      stems.allowsHitTesting(false),
      heads,
      labels.allowsHitTesting(false),
      header.allowsHitTesting(false),
  });
}

}  // namespace vantry
