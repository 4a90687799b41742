/*
 * Draws the habits as a meadow of swaying flowers that open when done and are toggled by a tap. A
 * timeline asks for a frame up to thirty times a second, and each frame is rebuilt from the bound
 * list and the time. Stems, flowers and labels are separate layers that get their places from the
 * same stemGeometry call with the same size and time, which keeps a head on its stem. A tap goes
 * back through the binding, so later frames show the change.
 */
#include "BloomDayMeadowView.h"

#include "Art/SceneKit/ArtMath.h"
#include "Art/SceneKit/TodayPalette.h"
#include "BloomRadialView.h"

#include "Kit/ColorHex.h"

#include "platform/ui/Canvas.h"
#include "platform/ui/ForEach.h"
#include "platform/ui/GeometryReader.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/TimelineView.h"

#include <cmath>

namespace vantry {

BloomStemGeometry BloomDayMeadowView::stemGeometry(const BloomDayHabit &habit, const std::vector<BloomDayHabit> &list,
                                                   double width, double height, double t) {
  return bloomStemGeometry(habit.id, bloomIndexOf(list, habit), int(list.size()), width, height, t, habit.done ? 4 : 3);
}

namespace {

ui::View meadowFlower(const BloomDayHabit &x, double S) {
  static const ui::Color pale = colorFromHex(u"EFD9A4");
  // How far the flower is open, used both for the petals' opacity and for their spread. Done, the
  // five petals stand at -144, -72, 0, 72 and 144 degrees; otherwise they close to a bud within
  // about 19 degrees of upright.
  const double o = x.done ? 1.0 : 0.13;
  const double ph = (x.done ? 0.52 : 0.42) * S;
  ui::Views layers;
  layers.push_back(FlowerHeadGlow{{}, FlowerHeadGlow::Look::day, {}, x.tint, S, x.done}.frame(2.3 * S, 2.3 * S));
  for (int k = 0; k < 5; ++k) {
    DayPetalView petal{{}, x.tint, o, x.done};
    // The head's glow is already the bottom layer, so the petals leave out their own.
    petal.drawsGlows = false;
    layers.push_back(
        ui::View(petal).frame(0.34 * S, ph).offset(0, -0.5 * ph).rotationEffect(ui::Angle::degrees((k - 2) * 72 * o)));
  }
  layers.push_back(ui::Circle()
                       .fill(ui::ShapeStyle::radial(ui::Gradient{pale, todayGold()}, ui::UnitPoint::center(), 0, 0.1 * S))
                       .frame(0.18 * S, 0.18 * S)
                       .opacity(x.done ? 1 : 0.3));
  return ui::ZStack(std::move(layers)).frame(2.3 * S, 2.3 * S);
}

}  // namespace

ui::View BloomDayMeadowView::body() const {
  // The closures outlive this call, so they carry a copy of the view instead of a pointer to it.
  const BloomDayMeadowView self = *this;
  return ui::TimelineView(ui::TimelineSchedule::animation(1.0 / 30), [self](const ui::TimelineContext &c) {
    const double t = bloomSeconds(c.date);
    return ui::GeometryReader([self, t](const ui::GeometryProxy &g) { return self.frame(g.size(), t); });
  });
}

ui::View BloomDayMeadowView::frame(QSizeF size, double t) const {
  static const ui::Color stemGreen = colorFromHex(u"6B8153");
  const double W = size.width(), H = size.height();
  // One snapshot serves the whole frame, so the count, stems, flowers and labels agree; the
  // binding is kept only for the taps.
  const std::vector<BloomDayHabit> list = habits.get();
  const ui::Binding<std::vector<BloomDayHabit>> binding = habits;
  const int doneCount = int(std::count_if(list.begin(), list.end(), [](const BloomDayHabit &b) { return b.done; }));

  ui::View stems = ui::Canvas([list, W, H, t](ui::GraphicsContext &g, QSizeF) {
    for (const BloomDayHabit &x : list) {
      drawBloomStem(g, stemGeometry(x, list, W, H, t), x.id, stemGreen, todaySage(), todaySage().opacity(0.75));
    }
  });
  // Keyed by habit id, so a flower keeps its identity although the views are made anew for each
  // frame.
  ui::View flowers = ui::ZStack({ui::ForEach(list, [](const BloomDayHabit &x) { return x.id; }, [=](const BloomDayHabit &x) {
    const int idx = bloomIndexOf(list, x);
    const BloomStemGeometry s = stemGeometry(x, list, W, H, t);
    // The tap circle reaches 8 points beyond the flower, which helps with small heads. The flower
    // breathes by 1.5 percent either way, with a period of about 9 seconds, and the 0.9 per index
    // keeps neighbours out of step. The position is applied last, after the tap shape has been set
    // on the flower's own frame.
    return meadowFlower(x, s.size)
        .contentShape(ui::Circle().inset(-8))
        .onTapGesture([binding, id = x.id] { toggleBloomDayHabit(id, binding, 1.9, 0.78); })
        .accessibilityIdentifier(QStringLiteral("day-bloom-flower-%1").arg(x.id))
        .scaleEffect(1 + 0.015 * std::sin(0.9 * idx + 0.7 * t))
        .position(s.head.x(), s.head.y());
  })});
  ui::View labels = ui::ZStack({ui::ForEach(list, [](const BloomDayHabit &x) { return x.id; }, [=](const BloomDayHabit &x) {
    // The name follows its stem's base sideways but stays 16 points above the bottom edge.
    const BloomStemGeometry s = stemGeometry(x, list, W, H, t);
    return ui::View(DayWhisper{{}, x.name, 9, x.tint.opacity(x.done ? 0.85 : 0.4)}).position(s.base.x(), H - 16);
  })});
  ui::View header =
      ui::VStack(ui::HorizontalAlignment::center(), 0,
                 {
                     ui::HStack(ui::VerticalAlignment::center(), 8,
                                {
                                    DayWhisper{{}, todayDateLine(), 11, todayMutedInk()},
                                    ui::Spacer(),
                                    DayWhisper{{}, QStringLiteral("%1 of %2 in bloom").arg(doneCount).arg(list.size()), 10,
                                               todayStone()},
                                })
                         .padding(ui::EdgeInsets(18, 22, 0, 22)),
                     ui::Spacer(),
                 });
  // Listed from back to front. The labels and header lie over the flowers, so they must let
  // touches through or they would block taps on the flowers beneath.
  return ui::ZStack({
      DayPaperBackground{},
      ui::LinearGradient(ui::Gradient{todaySage().opacity(0), todaySage().opacity(0.28)}, ui::UnitPoint{0.5, 0.7},
                         ui::UnitPoint::bottom())
          .ignoresSafeArea()
          .allowsHitTesting(false),
      stems.allowsHitTesting(false),
      flowers,
      labels.allowsHitTesting(false),
      header.allowsHitTesting(false),
  });
}

}  // namespace vantry
