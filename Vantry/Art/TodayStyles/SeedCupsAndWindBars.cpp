// The seed cups (a sage fill rising in a cup per habit) and the wind bars
// (chimes hanging from a rail, longer for more of the day).
#include "Art/TodayStyles/StyleText.h"
#include "Art/TodayStyles/TodayStylesB.h"

#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"

#include <algorithm>
#include <cmath>

namespace vantry {

using namespace ht;

// Keeps the two numbers for htTimedShare in one place. The result sets both the length and the
// strength of a chime through readingChime.
double htChimeShare(const HTReading &r) { return htTimedShare(r.measure, 0.2, 0.12); }

namespace {

ui::View cup(const HabitTodaySnapshot &h, HabitSpan span) {
  // The one share drives both the height and the strength of the fill. At 0.5 the fill is 39 high
  // with opacity 0.55; at 0.1 the height would be 7.8 and is raised to 10, so an empty cup still
  // shows a little. A full cup is 78 high above 4 of padding, which leaves 8 of the 90 clear at
  // the rim.
  const double share = h.share(span);
  const double w = h.kind == HabitTodayKind::sleep ? 42 : 32;
  return ui::VStack(ui::HorizontalAlignment::center(), 8,
                    {
                        oneLine(spanFigure(h, span, htBedClockValue(h)), 9, Weight::medium, htInk(), 0.5),
                        ui::ZStack(ui::Alignment::bottom(),
                                   {
                                       ui::UnevenRoundedRectangle(4, 12, 12, 4).fill(htSand()).frame(w, 90),
                                       ui::UnevenRoundedRectangle(2, 12, 12, 2)
                                           .fill(htSage().opacity(0.35 + 0.4 * share))
                                           .frame(w - 6, std::max(78 * share, 10.0))
                                           .padding(ui::Edge::bottom, 4),
                                   }),
                        oneLine(todayKindShortName(h.kind), 9, Weight::regular, htInkSoft(), 0.6),
                    })
      .frameMaxWidth();
}

// The common form of a bar, whether it comes from a single reading or from a habit's span. It is
// filled by position, and name and value have the same type, so swapping them would still compile.
struct Chime {
  double share = 0;
  ui::Color color;
  QString name;
  QString value;
};

// A habit with two or more measures needs the measure's own label, or its bars would all carry the
// same name. With a single measure the kind's name is enough.
Chime readingChime(const HTReading &r) {
  const HabitTodayMeasure &m = r.measure;
  return {htChimeShare(r), todayKindColor(r.habit.kind),
          r.habit.measures.size() >= 2 ? m.label : todayKindShortName(r.habit.kind), m.value};
}

// A share of 0.6 gives a bar 84 long. Below about 0.14 the length stays at 20, and only the
// opacity still tells small shares apart.
ui::View bar(const Chime &c) {
  return ui::VStack(ui::HorizontalAlignment::center(), 6,
                    {
                        ui::Capsule(ui::RoundedCornerStyle::continuous).fill(htStone().opacity(0.35)).frame(1.5, 16),
                        ui::RoundedRectangle(3).fill(c.color.opacity(0.35 + 0.4 * c.share)).frame(12, std::max(140 * c.share, 20.0)),
                        oneLine(c.name, 8, Weight::regular, htInkFaint(), 0.5),
                        oneLine(c.value, 9, Weight::medium, htInk(), 0.5),
                    })
      .frameMaxWidth();
}

}  // namespace

ui::View htSeedCupsView(const HabitTodayData &data, HabitSpan span) {
  ui::Views cups;
  for (const HabitTodaySnapshot &h : data.habits) cups.push_back(cup(h, span));
  return ui::VStack(ui::HorizontalAlignment::center(), 28,
                    {
                        ui::Spacer(20),
                        ui::HStack(ui::VerticalAlignment::bottom(), 10, std::move(cups)).padding(ui::Edges::horizontal(), 16),
                        ui::Spacer(16),
                        footnote(htTr("Each cup holds what grew today.")),
                    });
}

// Today each reading hangs as its own bar, so a habit may have several. Over a longer span each
// habit has one, built from its share and percentage.
ui::View htWindBarsView(const HabitTodayData &data, HabitSpan span) {
  ui::Views bars;
  if (span == HabitSpan::today) {
    for (const HTReading &r : htReadings(data)) bars.push_back(bar(readingChime(r)));
  } else {
    for (const HabitTodaySnapshot &h : data.habits)
      bars.push_back(bar({h.share(span), todayKindColor(h.kind), todayKindShortName(h.kind), h.percentText(span)}));
  }
  // The zero spacing lets the threads begin right at the rail, and the top alignment makes bars of
  // unequal length hang from one line.
  return ui::VStack(ui::HorizontalAlignment::center(), 0,
                    {
                        ui::Spacer(16),
                        ui::Rectangle().fill(htStone().opacity(0.4)).frame(std::nullopt, 2).padding(ui::Edges::horizontal(), 24),
                        ui::HStack(ui::VerticalAlignment::top(), 0, std::move(bars)).padding(ui::Edges::horizontal(), 12),
                        ui::Spacer(20),
                        footnote(htTr("Longer held more of the day.")),
                    });
}

}  // namespace vantry
