/*
 * Draws the habits as petals of one flower around a heart that shows the percent done. body()
 * turns the timeline's date into seconds and passes them with the measured size to frame(), which
 * rebuilds the drawing from those and the current list. Petal taps change the list through the
 * binding, so the next frame shows the result. The percent text and the petal placement are shared
 * with the day drawings.
 */
#include "BloomRadialView.h"

#include "Art/SceneKit/ArtMath.h"
#include "Art/SceneKit/BloomDay.h"

#include "Kit/ColorHex.h"

#include "platform/ui/ForEach.h"
#include "platform/ui/GeometryReader.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"
#include "platform/ui/TimelineView.h"

#include <cmath>
#include <numbers>

namespace vantry {

// Rounds to the nearest whole number and adds no percent sign: 1 of 3 gives 33, 2 of 3 gives 67. A
// count of 0 is divided as 1, so an empty list gives 0.
QString bloomPercentText(int doneCount, int count) {
  const double f = double(doneCount) / std::max(count, 1);
  return QString::asprintf("%lld", static_cast<long long>(std::llround(f * 100)));
}

ui::View radialPetal(ui::View petal, QSizeF size, double tapOpenness, double lift, double degrees,
                     std::function<void()> onTap, const QString &identifier) {
  // The order matters. The offset moves the petal up without moving the point it turns about, so
  // the rotation swings it around the flower's centre; turned first, the petals would be lifted
  // side by side. The tap shape is set before both, so it travels with the petal.
  return petal.frame(size.width(), size.height())
      .contentShape(ui::AnyShape(BloomPetalShape(tapOpenness)))
      .onTapGesture(std::move(onTap))
      .accessibilityIdentifier(identifier)
      .offset(0, -lift)
      .rotationEffect(ui::Angle::degrees(degrees));
}

namespace {

ui::View heart(double d, double f, int doneCount, int count) {
  static const ui::Color pale = colorFromHex(u"FFE8B0");
  static const ui::Color gold = colorFromHex(u"E8A83E");
  static const ui::Color umber = colorFromHex(u"7A4E12");
  static const ui::Color ink = colorFromHex(u"2A1A05");
  static const ui::Color glow = colorFromHex(u"FFC55C");
  // The circle ends at 0.5 d, before the gradient's fade ends at 0.72 d, so the disc keeps a
  // visible edge. The shadow's opacity rises from 0.35 to 0.9 as f goes from 0 to 1.
  return ui::ZStack({
             ui::Circle().fill(ui::ShapeStyle::radial(ui::Gradient{pale, gold.opacity(0.85), umber.opacity(0)},
                                                      ui::UnitPoint::center(), 1, 0.72 * d)),
             ui::VStack(ui::HorizontalAlignment::center(), 1,
                        {
                            ui::Text(bloomPercentText(doneCount, count))
                                .font(ui::Font::system(0.34 * d, ui::Font::Weight::thin, ui::Font::Design::rounded))
                                .foregroundColor(ink),
                            ui::Text(QStringLiteral("today"))
                                .font(ui::Font::system(0.1 * d, ui::Font::Weight::medium, ui::Font::Design::rounded))
                                .tracking(2)
                                .foregroundColor(ink.opacity(0.6)),
                        }),
         })
      .frame(d, d)
      .shadow(glow.opacity(0.55 * f + 0.35), 26);
}

}  // namespace

ui::View BloomRadialView::body() const {
  // The closures outlive this call, so they hold a copy of the view and not a pointer to it.
  const BloomRadialView self = *this;
  return ui::TimelineView(ui::TimelineSchedule::animation(1.0 / 30), [self](const ui::TimelineContext &c) {
    const double t = bloomSeconds(c.date);
    return ui::GeometryReader([self, t](const ui::GeometryProxy &g) { return self.frame(g.size(), t); });
  });
}

ui::View BloomRadialView::frame(QSizeF size, double t) const {
  const double w = size.width(), h = size.height();
  const double m = std::min(w, h);
  const double breathe = 1 + 0.015 * std::sin(0.75 * t);
  const std::vector<BloomHabit> list = habits.get();
  // Keeps the divisions below valid for an empty list; the heart is still given the true size.
  const int n = std::max(int(list.size()), 1);
  const int doneCount = int(std::count_if(list.begin(), list.end(), [](const BloomHabit &b) { return b.done; }));
  const double f = double(doneCount) / n;
  const double pw = 0.235 * m, ph = 0.335 * m;
  const ui::Binding<std::vector<BloomHabit>> binding = habits;

  ui::View petals = ui::ForEach(list, [](const BloomHabit &b) { return b.id; }, [=](const BloomHabit &b) {
    const int i = bloomIndexOf(list, b);
    const double o = b.done ? 1 : 0.22;
    const double sway = 1.4 * std::sin(1.31 * i + 0.55 * t);
    // The phase repeats every 6.25 seconds and starts 0.19 later for each next petal, so they do
    // not move in unison; the last value swings between 0.7 and 1. With eight habits, index 2
    // points to 90 degrees plus at most 1.4 of sway.
    return radialPetal(
        BloomPetalView{{}, b.hue, o, b.done, art::fract(0.19 * i + 0.16 * t), 0.85 + 0.15 * std::sin(0.9 * t + i)},
        {pw, ph}, std::max(o, 0.6), 0.5 * ph + 0.045 * m, double(i) / n * 360 + sway,
        [binding, id = b.id] { toggleBloomHabit(id, binding, 1.7, 0.72); },
        QStringLiteral("bloom-petal-%1").arg(b.id));
  });
  ui::View flower = ui::ZStack({petals, heart(0.24 * m, f, doneCount, int(list.size()))})
                        .scaleEffect(breathe)
                        .position(0.5 * w, 0.46 * h);

  // The petals' outer end plus 18 points, so a name clears its tip.
  const double r = 0.335 * m + 0.045 * m + 18;
  ui::View labels = ui::ZStack({ui::ForEach(list, [](const BloomHabit &b) { return b.id; }, [=](const BloomHabit &b) {
    const int i = bloomIndexOf(list, b);
    // Uses the flower's centre and breathing but not the petal's sway, so names drift in and out
    // without rocking.
    const QPointF p = art::clockPoint({0.5 * w, 0.46 * h}, r * breathe, double(i) / n * 2 * std::numbers::pi);
    return ui::View(BloomWhisper{{}, b.name, 10, b.done ? 0.45 : 0.22}).position(p.x(), p.y());
  })});

  return ui::ZStack({
      BloomNightBackground{{}, ui::UnitPoint{0.5, 0.46}},
      BloomStarsView{{}, t, 46},
      flower,
      labels.allowsHitTesting(false),
      ui::VStack(ui::HorizontalAlignment::center(), 0,
                 {
                     // The date line stands still: kept as a raster.
                     BloomWhisper{{}, todayDateLine(), 11, 0.32}.drawingGroup().padding(ui::Edge::top, 18),
                     ui::Spacer(),
                 })
          .allowsHitTesting(false),
  });
}

}  // namespace vantry
