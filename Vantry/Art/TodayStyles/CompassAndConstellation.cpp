// The compass (the night at the centre of a dial, the day on its rim) and the
// constellation (two stars for the night, the day as a quiet sky).
#include "Art/TodayStyles/StyleText.h"
#include "Art/TodayStyles/TodayStylesB.h"

#include "platform/ui/Image.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"

#include <cmath>
#include <numbers>

namespace vantry {

using namespace ht;

// Copies every habit but sleep, in the order given. Both views draw the night separately, so
// leaving sleep in would show it twice.
std::vector<HabitTodaySnapshot> htDayHabits(const HabitTodayData &data) {
  std::vector<HabitTodaySnapshot> day;
  for (const HabitTodaySnapshot &h : data.habits)
    if (h.kind != HabitTodayKind::sleep) day.push_back(h);
  return day;
}

// Six places for the six kinds other than sleep, measured from the centre of the sky with y
// pointing down.
std::vector<QPointF> htDefaultStarOffsets() {
  return {{-110, 20}, {-40, 50}, {50, 30}, {110, 55}, {-70, 90}, {20, 100}};
}

namespace {

// One end of the night: its clock, word and whether it held. A missing sleep
// habit or measure gives no clock, an empty word and not kept.
struct NightEnd {
  std::optional<QString> clock;
  QString word;
  bool met = false;
};

// The index follows the order in which sleep's measures are made: 0 is bed, 1 is wake. The fields
// are copied out, so the result does not depend on the pointer into `data`.
NightEnd nightEnd(const HabitTodayData &data, size_t i) {
  const auto sleep = data.habit(HabitTodayKind::sleep);
  if (!sleep || i >= sleep->measures.size()) return {};
  const HabitTodayMeasure &m = sleep->measures[i];
  return {m.clock, m.word, m.met};
}

// A dash for a missing sleep habit keeps it apart from a real 0 %.
QString sleepPercent(const HabitTodayData &data, HabitSpan span) {
  const auto sleep = data.habit(HabitTodayKind::sleep);
  return sleep ? sleep->percentText(span) : htDash();
}

// Clocks belong to one night, so they are shown for today only; week and month give the share of
// nights kept instead.
ui::View compassCentre(const HabitTodayData &data, HabitSpan span) {
  if (span != HabitSpan::today) {
    return ui::VStack(ui::HorizontalAlignment::center(), 4,
                      {
                          label(sleepPercent(data, span), 28, Weight::light, htInk()),
                          label(htTr("nights"), 11, Weight::regular, htInkFaint()),
                      });
  }
  const NightEnd bed = nightEnd(data, 0), wake = nightEnd(data, 1);
  return ui::VStack(ui::HorizontalAlignment::center(), 4,
                    {
                        label(htClockDigits(bed.clock), 20, Weight::light, htInk()),
                        label(bed.word, 11, Weight::regular, htInkSoft()),
                        ui::Rectangle().fill(htStone().opacity(0.4)).frame(28, 1).padding(ui::Edges::vertical(), 4),
                        label(htClockDigits(wake.clock), 20, Weight::light, htInk()),
                        label(wake.word, 11, Weight::regular, htInkSoft()),
                    });
}

// The night's colour is the sleep kind's.
ui::Color nightColor() { return todayKindColor(HabitTodayKind::sleep); }

// Bright changes three things at once, symbol, size (14 against 7) and opacity (0.9 against 0.45),
// so the two states do not differ by colour alone. The callers decide what counts as bright.
ui::View star(bool bright, const ui::Color &color, const QString &value, const QString &name) {
  const ui::View mark = bright ? ui::Image::system(QStringLiteral("sparkle")).font(ui::Font::system(14)).foregroundColor(color.opacity(0.9))
                               : ui::Image::system(QStringLiteral("circle.fill")).font(ui::Font::system(7)).foregroundColor(color.opacity(0.45));
  return ui::VStack(ui::HorizontalAlignment::center(), 4,
                    {
                        mark,
                        label(value, 11, Weight::medium, htInk()),
                        label(name, 9, Weight::regular, htInkFaint()),
                    });
}

}  // namespace

// The rings have radii 110 and 70, and the day's marks sit at radius 100, between them and clear
// of the clocks in the middle.
ui::View htCompassView(const HabitTodayData &data, HabitSpan span) {
  ui::Views dial{
      ui::Circle().stroke(htStone().opacity(0.3), 1).frame(220, 220),
      ui::Circle().stroke(htStone().opacity(0.2), 1).frame(140, 140),
      compassCentre(data, span),
  };
  const std::vector<HabitTodaySnapshot> day = htDayHabits(data);
  // Avoids a zero divisor, though with no day habits the loop below does not run.
  const double n = day.empty() ? 1 : double(day.size());
  for (size_t i = 0; i < day.size(); ++i) {
    const HabitTodaySnapshot &h = day[i];
    // Starts at the top and goes clockwise, since y points down. With six habits the step is 60
    // degrees, so the second is at -30 degrees, offset (86.6, -50).
    const double a = double(i) / n * 2 * std::numbers::pi - std::numbers::pi / 2;
    dial.push_back(ui::VStack(ui::HorizontalAlignment::center(), 2,
                              {
                                  ui::Circle().fill(todayKindColor(h.kind).opacity(0.25 + 0.55 * h.share(span))).frame(12, 12),
                                  label(todayKindShortName(h.kind), 8, Weight::regular, htInkFaint()),
                                  label(spanFigure(h, span, h.todayValue), 9, Weight::medium, htInkSoft()),
                              })
                       .offset(100 * std::cos(a), 100 * std::sin(a)));
  }
  return ui::VStack(ui::HorizontalAlignment::center(), 20,
                    {ui::Spacer(12), ui::ZStack(std::move(dial)).frame(std::nullopt, 260), ui::Spacer(16)});
}

// For today the night is two stars, each bright when its own end was kept; for longer spans it is
// one star judged by share. Day stars take their places from `offsets` by index, and a list longer
// than the table starts again at its first place, so stars would then overlap.
ui::View htConstellationView(const HabitTodayData &data, HabitSpan span, const std::vector<QPointF> &offsets) {
  ui::Views sky;
  if (span == HabitSpan::today) {
    ui::Path line;
    // These ends repeat the offsets of the two night stars below and must be changed together with
    // them. The line is added first so that the stars are drawn over it.
    line.move({-50, -30});
    line.addLine({50, 10});
    sky.push_back(ui::PathShape([line](const QRectF &) { return line; })
                      .stroke(nightColor().opacity(0.35), ui::StrokeStyle{.lineWidth = 1, .dash = {3, 4}})
                      .frame(0, 0));
    const NightEnd bed = nightEnd(data, 0), wake = nightEnd(data, 1);
    sky.push_back(star(bed.met, nightColor(), htClockDigits(bed.clock), bed.word).offset(-50, -30));
    sky.push_back(star(wake.met, nightColor(), htClockDigits(wake.clock), wake.word).offset(50, 10));
  } else {
    const auto sleep = data.habit(HabitTodayKind::sleep);
    // Without a sleep habit the share is 0, which gives a dim star next to sleepPercent's dash.
    const double share = sleep ? sleep->share(span) : 0;
    sky.push_back(star(share > 0.6, nightColor(), sleepPercent(data, span), htTr("nights")).offset(0, -20));
  }
  const std::vector<HabitTodaySnapshot> day = htDayHabits(data);
  for (size_t i = 0; i < day.size(); ++i) {
    const HabitTodaySnapshot &h = day[i];
    // An empty table leaves no place to take: the star sits at the centre.
    const QPointF at = offsets.empty() ? QPointF() : offsets[i % offsets.size()];
    // The limit is strict: a habit at 18 of 30 minutes has a share of exactly 0.6 and stays dim.
    sky.push_back(star(h.share(span) > 0.6, todayKindColor(h.kind), spanFigure(h, span, h.todayValue), todayKindShortName(h.kind))
                      .offset(at));
  }
  return ui::VStack(ui::HorizontalAlignment::center(), 0,
                    {
                        ui::Spacer(24),
                        ui::ZStack(std::move(sky)).frame(std::nullopt, 280),
                        ui::Spacer(20),
                        footnote(htTr("Two stars for the night. The rest of the sky is the day.")),
                    });
}

}  // namespace vantry
