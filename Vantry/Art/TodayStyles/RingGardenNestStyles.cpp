// The ring garden and the nest: one centred figure above a small account of
// every habit.
#include "TodayStylesA.h"

#include "Art/SceneKit/TodayPalette.h"
#include "Kit/ColorHex.h"

#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"

#include <algorithm>

namespace vantry {

namespace {

// This repeats the hex value of nightBlue in the quiet hours file. Each helper is local to its
// file, so a change of the night's colour has to be made in both.
ui::Color sleepBlue() { return colorFromHex(u"5C6B8A"); }

// An arc from 12 o'clock clockwise, never shorter than 0.04 of the ring.
ui::View gardenArc(double fraction, const ui::Color &color, double diameter) {
  // The upper limit is applied first and the lower one after it: 1.3 becomes 1, while 0 and
  // negative values become 0.04, an arc of 14.4 degrees. Callers can therefore pass 0 for a
  // missing measure and still get a mark on the ring.
  const double t = std::max(std::min(fraction, 1.0), 0.04);
  return ui::Circle()
      .trim(0, t)
      .stroke(color, ui::StrokeStyle{.lineWidth = 6, .cap = ui::LineCap::round})
      .frame(diameter, diameter)
      .rotationEffect(ui::Angle::ofRadians(-M_PI / 2));
}

// The share changes the opacity alone, from 0.2 to 0.8, and the circle stays 18 wide. A long value
// is held to one line and may shrink to half size, so the marks stay level in their row.
ui::View gardenMark(const HabitTodaySnapshot &h, HabitSpan span) {
  return ui::VStack(ui::HorizontalAlignment::center(), 6.0,
                    {
                        ui::Circle().fill(todayKindColor(h.kind).opacity(0.2 + 0.6 * h.share(span))).frame(18.0, 18.0),
                        htText(todayKindShortName(h.kind), htRounded(9), htInkFaint()),
                        htText(span == HabitSpan::today ? h.todayValue : h.percentText(span),
                               htRounded(10, ui::Font::Weight::medium), htInkSoft())
                            .lineLimit(1)
                            .minimumScaleFactor(0.5),
                    })
      .frameMaxWidth();
}

// Used for today only; over a longer span the nest's rows show the percentage instead. Sleep shows
// both of its clocks and tech use adds its on or off state, since one value would not tell the
// whole reading.
QString nestTodayText(const HabitTodaySnapshot &h) {
  // The index is the measure's place, 0 for bed and 1 for wake. A measure that is missing and one
  // without a clock both reach htShortClock as none.
  auto clock = [&h](std::size_t i) {
    const HabitTodayMeasure *m = htMeasure(&h, i);
    return htShortClock(m ? m->clock : std::nullopt);
  };
  switch (h.kind) {
    case HabitTodayKind::sleep: return clock(0) + QStringLiteral(" / ") + clock(1);
    case HabitTodayKind::techUse: return h.todayValue + u' ' + htOnOff(h);
    default: return h.todayValue;
  }
}

}  // namespace

// Sleep is the figure in the middle and the other habits are the marks beneath it. The rings are
// stacked in the order they are pushed: guide circles first, then arcs, then the text.
ui::View HTRingGardenView::body() const {
  const HabitTodaySnapshot *sleep = data.habit(HabitTodayKind::sleep);
  ui::Views rings;
  // The guide circles measure 90, 134 and 178 across. The arcs below, at 110 and 150, fall in the
  // gaps between them, so a change to either set of numbers must keep the other in view.
  for (int i = 0; i < 3; ++i)
    rings.push_back(ui::Circle()
                        .stroke(htStone().opacity(0.25), ui::StrokeStyle{.lineWidth = 1, .cap = ui::LineCap::butt})
                        .frame(90.0 + 44 * i, 90.0 + 44 * i));
  const ui::Color arcColor = sleepBlue().opacity(0.7);
  if (span == HabitSpan::today) {
    const HabitTodayMeasure *bed = htMeasure(sleep, 0), *wake = htMeasure(sleep, 1);
    // Bed takes the outer arc and wake the inner one, which is fainter because the extra 0.7 comes
    // on top of the colour's own opacity. A missing end passes 0 and so shows the shortest arc.
    rings.push_back(gardenArc(bed ? bed->fraction : 0, arcColor, 150));
    rings.push_back(gardenArc(wake ? wake->fraction : 0, arcColor, 110).opacity(0.7));
    rings.push_back(ui::VStack(ui::HorizontalAlignment::center(), 2.0,
                               {
                                   ui::Text(htClockDigits(bed ? bed->clock : std::nullopt))
                                       .font(htRounded(13, ui::Font::Weight::medium)),
                                   ui::Text(htClockDigits(wake ? wake->clock : std::nullopt))
                                       .font(htRounded(13, ui::Font::Weight::medium)),
                               })
                        .foregroundColor(htInk()));
  } else {
    // A longer span has one share for the whole night, hence one arc and one figure. Without a
    // sleep habit that is the shortest arc around the dash.
    rings.push_back(gardenArc(sleep ? sleep->share(span) : 0, arcColor, 150));
    rings.push_back(
        htText(sleep ? sleep->percentText(span) : htDash(), htRounded(22, ui::Font::Weight::medium), htInk()));
  }
  ui::Views marks;
  for (const auto &h : data.habits)
    if (h.kind != HabitTodayKind::sleep) marks.push_back(gardenMark(h, span).id(rawValue(h.kind)));
  return ui::VStack(ui::HorizontalAlignment::center(), 28.0,
                    {
                        ui::Spacer(16),
                        ui::ZStack(ui::Alignment::center(), rings).frame(std::nullopt, 200.0),
                        ui::HStack(ui::VerticalAlignment::center(), 14.0, marks).padding(ui::Edges::horizontal(), 12),
                        ui::Spacer(16),
                    });
}

// Each pass adds one egg and one row for the same habit, so the eggs from left to right match the
// rows from top to bottom.
ui::View HTNestView::body() const {
  const auto capsule = ui::Capsule(ui::RoundedCornerStyle::continuous);
  ui::Views eggs, rows;
  // The size is cast to int before 1 is taken off, so an empty list gives -1 and the loop does not
  // run. Subtracting from the unsigned size would wrap around.
  const int last = int(data.habits.size()) - 1;
  for (int i = 0; i <= last; ++i) {
    const auto &h = data.habits[std::size_t(i)];
    const ui::Color c = todayKindColor(h.kind);
    const bool big = h.kind == HabitTodayKind::sleep;
    // The first and last eggs sit 8 lower than the rest, which curves the row; a single egg is
    // both first and last and is lowered too. The share moves the fill from 0.18 to 0.68, while
    // the size depends on the kind alone.
    eggs.push_back(ui::Ellipse()
                       .fill(c.opacity(0.18 + 0.5 * h.share(span)))
                       .overlay(ui::Ellipse().strokeBorder(c.opacity(0.3), 1))
                       .frame(big ? 36.0 : 26.0, big ? 46.0 : 34.0)
                       .offset(0, i == 0 || i == last ? 8 : 0)
                       .id(rawValue(h.kind)));
    rows.push_back(ui::HStack(ui::VerticalAlignment::center(), std::nullopt,
                              {
                                  ui::Circle().fill(c.opacity(0.5)).frame(6.0, 6.0),
                                  htText(todayKindTitle(h.kind), htRounded(12), htInkSoft()),
                                  ui::Spacer(),
                                  htText(span == HabitSpan::today ? nestTodayText(h) : h.percentText(span),
                                         htRounded(12, ui::Font::Weight::medium), htInk()),
                              })
                       .id(rawValue(h.kind)));
  }
  // Order matters here: the rim and the sand come first and the eggs last, so the eggs lie on top
  // of the nest.
  ui::View nest = ui::ZStack(ui::Alignment::center(),
                             {
                                 capsule.stroke(htStone().opacity(0.4), 2).frame(280.0, 90.0).offset(0, 28),
                                 capsule.fill(htSand().opacity(0.5)).frame(260.0, 70.0).offset(0, 32),
                                 ui::HStack(ui::VerticalAlignment::bottom(), 8.0, eggs).padding(ui::Edges::horizontal(), 36),
                             })
                      .frame(std::nullopt, 140.0);
  return ui::VStack(ui::HorizontalAlignment::center(), 24.0,
                    {
                        ui::Spacer(28),
                        std::move(nest),
                        ui::VStack(ui::HorizontalAlignment::center(), 8.0, rows)
                            .padding(ui::Edges::horizontal(), 40)
                            .padding(ui::Edge::top, 12),
                        ui::Spacer(20),
                    });
}

}  // namespace vantry
