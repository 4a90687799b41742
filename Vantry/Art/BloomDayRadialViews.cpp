/*
 * Turns a bound habit list into two animated flower drawings, rebuilt as time passes. Each body()
 * hands a copy of its view to timelineOf, which feeds a time and a measured size to frame().
 * There, petals and labels take their angles from the same list index over the same count, so a
 * name stays beside its petal. A tap writes through the binding, and a later frame() reads the
 * changed list with habits.get().
 */
#include "BloomDayRadialViews.h"

#include "Art/SceneKit/ArtMath.h"
#include "Art/SceneKit/TodayPalette.h"
#include "BloomNight.h"
#include "BloomRadialView.h"

#include "Kit/ColorHex.h"

#include "platform/core/DateFormat.h"
#include "platform/ui/ForEach.h"
#include "platform/ui/GeometryReader.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"
#include "platform/ui/TimelineView.h"

#include <cmath>
#include <numbers>

namespace vantry {

namespace {

int doneCountOf(const std::vector<BloomDayHabit> &list) {
  return int(std::count_if(list.begin(), list.end(), [](const BloomDayHabit &b) { return b.done; }));
}

// The gold heart of the pressed bloom, showing the percent done.
ui::View goldHeart(double d, double f, int doneCount, int count) {
  // Static, so the hex strings are parsed once and not each time a frame rebuilds the heart.
  static const ui::Color pale = colorFromHex(u"EFD9A4");
  static const ui::Color rim = colorFromHex(u"B58530");
  // The gradient is centred above the middle and ends at 0.75 d, while the farthest rim point is
  // 0.65 d away, so its last colour is not fully reached. The outer glow grows with f, from
  // opacity 0.25 with nothing done to 0.6 with everything done.
  return ui::ZStack({
             ui::Circle().fill(
                 ui::ShapeStyle::radial(ui::Gradient{pale, todayGold()}, ui::UnitPoint{0.5, 0.35}, 2, 0.75 * d)),
             ui::Circle().stroke(rim.opacity(0.5), 1),
             ui::VStack(ui::HorizontalAlignment::center(), 1,
                        {
                            ui::Text(bloomPercentText(doneCount, count))
                                .font(ui::Font::system(0.34 * d, ui::Font::Weight::thin, ui::Font::Design::rounded))
                                .foregroundColor(todayInk()),
                            ui::Text(QStringLiteral("today"))
                                .font(ui::Font::system(0.1 * d, ui::Font::Weight::medium, ui::Font::Design::rounded))
                                .tracking(2)
                                .foregroundColor(todayInk().opacity(0.55)),
                        }),
         })
      .frame(d, d)
      .shadow(todayGold().opacity(0.25 + 0.35 * f), 16)
      .shadow(todayInk().opacity(0.15), 3, 0, 2);
}

// A caption centred on a point of a ring: angle clockwise from 12 o'clock.
ui::View ringLabel(const BloomDayHabit &b, double size, QPointF centre, double radius, double angle) {
  // The angle is in radians here, while radialPetal takes degrees; callers scale the same fraction
  // of a turn for both.
  const QPointF p = art::clockPoint(centre, radius, angle);
  return ui::View(DayWhisper{{}, b.name, size, b.tint.opacity(b.done ? 0.85 : 0.4)}).position(p.x(), p.y());
}

// Both closures hold the frame function by value because they run after this call has returned.
ui::View timelineOf(std::function<ui::View(QSizeF, double)> frame) {
  return ui::TimelineView(ui::TimelineSchedule::animation(1.0 / 30), [frame](const ui::TimelineContext &c) {
    const double t = bloomSeconds(c.date);
    return ui::GeometryReader([frame, t](const ui::GeometryProxy &g) { return frame(g.size(), t); });
  });
}

}  // namespace

ui::View BloomDayRadialView::body() const {
  const BloomDayRadialView self = *this;
  return timelineOf([self](QSizeF size, double t) { return self.frame(size, t); });
}

ui::View BloomDayRadialView::frame(QSizeF size, double t) const {
  const double w = size.width(), h = size.height();
  const double m = std::min(w, h);
  // Breathing scale between 0.99 and 1.01, one cycle in about 10.5 seconds.
  const double b = 1 + 0.01 * std::sin(0.6 * t);
  const std::vector<BloomDayHabit> list = habits.get();
  // At least 1, so the divisions by n below hold for an empty list.
  const int n = std::max(int(list.size()), 1);
  const int doneCount = doneCountOf(list);
  const double pw = 0.235 * m, ph = 0.335 * m;
  const ui::Binding<std::vector<BloomDayHabit>> binding = habits;
  const QPointF centre(0.5 * w, 0.46 * h);

  ui::View petals = ui::ForEach(list, [](const BloomDayHabit &x) { return x.id; }, [=](const BloomDayHabit &x) {
    const int idx = bloomIndexOf(list, x);
    const double o = x.done ? 1.0 : 0.22;
    // The lift leaves the petal's inner end 0.045 m from the centre, under the heart, whose radius
    // is 0.12 m. With four habits, index 1 points to 90 degrees, give or take 1 degree of sway.
    // The tap shape keeps an openness of at least 0.6 although an undone petal is drawn at 0.22.
    return radialPetal(DayPetalView{{}, x.tint, o, x.done}, {pw, ph}, std::max(0.6, o), 0.5 * ph + 0.045 * m,
                       double(idx) / n * 360 + std::sin(1.31 * idx + 0.45 * t),
                       [binding, id = x.id] { toggleBloomDayHabit(id, binding, 1.7, 0.72); },
                       QStringLiteral("day-bloom-petal-%1").arg(x.id));
  });
  // Scaled before it is positioned, so the flower breathes about its own middle and not about the
  // view's.
  ui::View flower = ui::ZStack({petals, goldHeart(0.24 * m, double(doneCount) / n, doneCount, int(list.size()))})
                        .scaleEffect(b)
                        .position(centre.x(), centre.y());
  // The petals' outer end, 0.38 m, plus a gap of 18 points: 170 when m is 400. The labels multiply
  // this by b to follow the breathing without their text being scaled.
  const double r = 0.335 * m + 0.045 * m + 18;
  ui::View labels = ui::ZStack({ui::ForEach(list, [](const BloomDayHabit &x) { return x.id; }, [=](const BloomDayHabit &x) {
    return ringLabel(x, 10, centre, r * b, double(bloomIndexOf(list, x)) / n * 2 * std::numbers::pi);
  })});
  // Later entries lie on top. The labels and the date column, which its spacer stretches down the
  // view, refuse hits so that taps reach the petals beneath.
  return ui::ZStack({
      DayPaperBackground{},
      flower,
      labels.allowsHitTesting(false),
      ui::VStack(ui::HorizontalAlignment::center(), 0,
                 {DayWhisper{{}, todayDateLine(), 11, todayMutedInk()}.padding(ui::Edge::top, 18), ui::Spacer()})
          .allowsHitTesting(false),
  });
}

ui::View BloomDayWreathView::body() const {
  const BloomDayWreathView self = *this;
  return timelineOf([self](QSizeF size, double t) { return self.frame(size, t); });
}

ui::View BloomDayWreathView::frame(QSizeF size, double t) const {
  const double w = size.width(), h = size.height();
  const double m = std::min(w, h);
  const double b = 1 + 0.008 * std::sin(0.55 * t);
  // R is the radius at which the petals begin, leaving the middle free for the date; lh is a
  // leaf's length.
  const double R = 0.285 * m, lh = 0.085 * m;
  const std::vector<BloomDayHabit> list = habits.get();
  const int n = std::max(int(list.size()), 1);
  const ui::Binding<std::vector<BloomDayHabit>> binding = habits;
  const QPointF centre(0.5 * w, 0.45 * h);

  // Leaves are counted by n, not by the list, so an empty list still shows one. Each sits half a
  // step past its petal's angle plus 24 degrees: with four habits the first is near 69 degrees,
  // before the second petal at 90. Its inner end reaches 0.2 lh inside R.
  ui::View leaves = ui::ForEach::range(0, n, [=](int j) {
    return BloomPetalShape(0.55)
        .fill(todaySage().opacity(0.55))
        .frame(0.55 * lh, lh)
        .offset(0, -(0.3 * lh + R))
        .rotationEffect(ui::Angle::degrees((j + 0.5) / n * 360 + 24 + 2 * std::sin(2.1 * j + 0.4 * t)));
  });
  ui::View petals = ui::ForEach(list, [](const BloomDayHabit &x) { return x.id; }, [=](const BloomDayHabit &x) {
    const int idx = bloomIndexOf(list, x);
    const double o = x.done ? 1.0 : 0.24;
    // Half the petal's height plus R puts its inner end on the ring: with m at 400 it spans radius
    // 114 to 196.
    return radialPetal(DayPetalView{{}, x.tint, o, x.done}, {0.15 * m, 0.205 * m}, std::max(0.6, o),
                       0.5 * 0.205 * m + R, double(idx) / n * 360 + 1.2 * std::sin(1.31 * idx + 0.45 * t),
                       [binding, id = x.id] { toggleBloomDayHabit(id, binding, 1.7, 0.72); },
                       QStringLiteral("day-bloom-petal-%1").arg(x.id));
  });
  // Read once, so the weekday, day and month cannot fall on different sides of midnight.
  const platform::Date now = platform::Date::now();
  ui::View middle =
      ui::VStack(ui::HorizontalAlignment::center(), 2,
                 {
                     DayWhisper{{}, platform::DateFormat::fromTemplate(now, QStringLiteral("EEEE")), 10, todayMutedInk()},
                     ui::Text(platform::DateFormat::fromTemplate(now, QStringLiteral("d")))
                         .font(ui::Font::system(56, ui::Font::Weight::thin, ui::Font::Design::rounded))
                         .foregroundColor(todayInk()),
                     DayWhisper{{}, platform::DateFormat::fromTemplate(now, QStringLiteral("MMMM")), 10, todayMutedInk()},
                     DayWhisper{{}, QStringLiteral("%1 of %2").arg(doneCountOf(list)).arg(list.size()), 9, todayStone()}
                         .padding(ui::Edge::top, 6),
                 });
  ui::View wreath = ui::ZStack({leaves, petals, middle}).scaleEffect(b).position(centre.x(), centre.y());
  // The petals' outer end plus 16 points; the labels use no sway, so names hold their angle while
  // petals rock.
  const double r = R + 0.205 * m + 16;
  ui::View labels = ui::ZStack({ui::ForEach(list, [](const BloomDayHabit &x) { return x.id; }, [=](const BloomDayHabit &x) {
    return ringLabel(x, 9, centre, r * b, double(bloomIndexOf(list, x)) / n * 2 * std::numbers::pi);
  })});
  return ui::ZStack({DayPaperBackground{}, wreath, labels.allowsHitTesting(false)});
}

}  // namespace vantry
