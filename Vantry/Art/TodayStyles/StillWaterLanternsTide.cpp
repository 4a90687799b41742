// The still water (a band per habit), the lanterns (a glow per habit) and the
// tide (a vessel filled from the bottom). Today the night splits into bed and
// wake.
#include "Art/TodayStyles/StyleText.h"
#include "Art/TodayStyles/TodayStylesB.h"

#include "platform/ui/GeometryReader.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"

#include <algorithm>

namespace vantry {

using namespace ht;

// Sleep alone has two clocks to show, bed first and wake second, with a space between them. Other
// kinds pass their value through unchanged.
QString htClockPairValue(const HabitTodaySnapshot &h) {
  if (h.kind != HabitTodayKind::sleep) return h.todayValue;
  return htShortClock(clockOf(h, 0)) + QLatin1Char(' ') + htShortClock(clockOf(h, 1));
}

// The words for bed and wake are cut to three letters each to fit under a narrow lantern, so a
// five-letter word loses two and a shorter one stays whole. A missing measure gives the dash, and
// the slash is there in any case.
QString htWordPairValue(const HabitTodaySnapshot &h) {
  if (h.kind != HabitTodayKind::sleep) return h.todayValue;
  const auto word = [&](size_t i) { return i < h.measures.size() ? h.measures[i].word.left(3) : htDash(); };
  return word(0) + QLatin1Char('/') + word(1);
}

namespace {

// The one test for drawing the night in two parts, used by the band, the lantern and the tide.
// Over a week or a month sleep is drawn from its single share like any other habit.
bool sleepSplit(const HabitTodaySnapshot &h, HabitSpan span) {
  return h.kind == HabitTodayKind::sleep && span == HabitSpan::today;
}

// The kept fraction of the night's first or second end; none when it is missing.
std::optional<double> endFraction(const HabitTodaySnapshot &h, size_t i) {
  // Returning none rather than 0 leaves the choice of a default to the caller: the band falls back
  // to its faintest tint, while the lantern's glow falls back to no opacity.
  return i < h.measures.size() ? std::optional(h.measures[i].fraction) : std::nullopt;
}

// Everything that depends on the habit is worked out before the geometry reader. Its callback
// captures these values by copy, so it holds no reference to h, and only the width has to wait for
// layout.
ui::View band(const HabitTodaySnapshot &h, HabitSpan span) {
  const ui::Color tint = todayKindColor(h.kind);
  const bool split = sleepSplit(h, span);
  const double s = h.share(span);
  const std::optional<double> bed = endFraction(h, 0), wake = endFraction(h, 1);
  return ui::GeometryReader([=](const ui::GeometryProxy &g) {
    const double W = g.size().width();
    const ui::View channel = ui::Capsule(ui::RoundedCornerStyle::continuous).fill(tint.opacity(0.1));
    if (split) {
      // Each half takes 0.48 of the width, which leaves room for the gap of 2: at 200 wide, 96 + 2
      // + 96 is 194. The fraction changes the strength and not the length, from 0.25 to 0.7, and a
      // missing end looks the same as a fraction of 0.
      const auto half = [&](std::optional<double> f) {
        return ui::Capsule(ui::RoundedCornerStyle::continuous)
            .fill(tint.opacity(f ? 0.25 + 0.45 * *f : 0.25))
            .frame(W * 0.48, std::nullopt);
      };
      // Both returns are wrapped in ui::View because the callback's return type is deduced and has
      // to be the same on either path.
      return ui::View(ui::ZStack(ui::Alignment::leading(),
                                 {channel, ui::HStack(ui::VerticalAlignment::center(), 2, {half(bed), half(wake)})}));
    }
    // Here the share sets the length as well as the strength. The length is never under 0.06 of
    // the channel, so at 200 wide a share of 0 still shows a stub of 12.
    return ui::View(ui::ZStack(ui::Alignment::leading(),
                               {channel, ui::Capsule(ui::RoundedCornerStyle::continuous)
                                             .fill(tint.opacity(0.2 + 0.55 * s))
                                             .frame(W * std::max(s, 0.06), std::nullopt)}));
  });
}

}  // namespace

ui::View htStillWaterView(const HabitTodayData &data, HabitSpan span) {
  ui::Views rows{ui::Spacer(20)};
  for (const HabitTodaySnapshot &h : data.habits) {
    // The name and the figure have fixed widths of 52 and 64, so the channel between them starts
    // and ends at the same place in every row and the lengths can be compared.
    rows.push_back(
        ui::HStack(ui::VerticalAlignment::center(), 12,
                   {
                       label(todayKindShortName(h.kind), 11, Weight::medium, htInkSoft()).frame(52, std::nullopt, ui::Alignment::trailing()),
                       band(h, span).frame(std::nullopt, 18),
                       oneLine(spanFigure(h, span, htClockPairValue(h)), 11, Weight::semibold, htInk(), 0.5)
                           .frame(64, std::nullopt, ui::Alignment::leading()),
                   })
            .padding(ui::Edges::horizontal(), 20));
  }
  rows.push_back(ui::Spacer(28));
  return ui::VStack(ui::HorizontalAlignment::center(), 10, std::move(rows));
}

ui::View htLanternsView(const HabitTodayData &data, HabitSpan span) {
  ui::Views lanterns;
  for (const HabitTodaySnapshot &h : data.habits) {
    const ui::Color tint = todayKindColor(h.kind);
    const double s = h.share(span);
    // The share raises the glow from 0.12 to 0.67 and its shadow from nothing to 0.25, so an
    // unkept habit keeps a faint disc but casts no light.
    ui::Views light{ui::Circle().fill(tint.opacity(0.12 + 0.55 * s)).frame(36, 36).shadow(tint.opacity(0.25 * s), 8, 0, 2)};
    if (sleepSplit(h, span)) {
      // A fraction of 0.8 gives a small glow of 0.4. A missing end is drawn with no opacity and
      // not left out, so the other glow keeps its place in the pair.
      const auto end = [&](size_t i) { return ui::Circle().fill(tint.opacity(0.5 * endFraction(h, i).value_or(0))).frame(8, 8); };
      light.push_back(ui::HStack(ui::VerticalAlignment::center(), 3, {end(0), end(1)}));
    }
    lanterns.push_back(ui::VStack(ui::HorizontalAlignment::center(), 10,
                                  {
                                      ui::Capsule(ui::RoundedCornerStyle::continuous).fill(htStone().opacity(0.35)).frame(1.5, 28),
                                      ui::ZStack(std::move(light)),
                                      oneLine(todayKindShortName(h.kind), 9, Weight::medium, htInkSoft(), 0.6),
                                      oneLine(spanFigure(h, span, htWordPairValue(h)), 10, Weight::semibold, htInk(), 0.5),
                                  })
                           .frameMaxWidth());
  }
  // The note changes with the span because the two glows are drawn only for today.
  const QString text = span == HabitSpan::today
                           ? htTr("Bright when it held. Sleep carries two glows — bed and wake.")
                           : htTr("Brightness is the share of the span kept.");
  return ui::VStack(ui::HorizontalAlignment::center(), 32,
                    {
                        ui::Spacer(36),
                        ui::HStack(ui::VerticalAlignment::top(), 8, std::move(lanterns)).padding(ui::Edges::horizontal(), 16),
                        ui::Spacer(20),
                        centredFootnote(text, 28),
                    });
}

ui::View htTideView(const HabitTodayData &data, HabitSpan span) {
  ui::Views columns;
  for (const HabitTodaySnapshot &h : data.habits) {
    const double s = h.share(span);
    // The first rectangle is the empty vessel and takes the full frame; the fill comes after it so
    // that it lies on top. A share of 0.5 fills 70 of the 140 at opacity 0.525, and the fill is
    // never lower than 8.
    ui::Views vessel{
        ui::RoundedRectangle(6).fill(htSand().opacity(0.7)),
        ui::RoundedRectangle(6).fill(todayKindColor(h.kind).opacity(0.35 + 0.35 * s)).frame(std::nullopt, std::max(140 * s, 8.0)),
    };
    if (sleepSplit(h, span)) {
      vessel.push_back(ui::VStack(ui::HorizontalAlignment::center(), std::nullopt,
                                  {
                                      ui::Rectangle()
                                          .fill(htGround().opacity(0.5))
                                          .frame(std::nullopt, 1)
                                          .padding(ui::Edge::bottom, 140 * 0.5 * endFraction(h, 0).value_or(0)),
                                      ui::Spacer(),
                                  })
                           .frame(std::nullopt, 140));
    }
    // The bottom alignment makes the fill rise from the floor of the vessel. The frame of 140 has
    // to match the 140 used for the fill's height, or a share of 1 would no longer reach the rim.
    columns.push_back(ui::VStack(ui::HorizontalAlignment::center(), 8,
                                 {
                                     oneLine(spanFigure(h, span, htBedClockValue(h)), 9, Weight::medium, htInk(), 0.5),
                                     ui::ZStack(ui::Alignment::bottom(), std::move(vessel)).frame(std::nullopt, 140),
                                     oneLine(todayKindShortName(h.kind), 9, Weight::regular, htInkSoft(), 0.6),
                                 })
                          .frameMaxWidth());
  }
  return ui::VStack(ui::HorizontalAlignment::center(), 0,
                    {
                        ui::Spacer(16),
                        ui::HStack(ui::VerticalAlignment::bottom(), 8, std::move(columns))
                            .frame(std::nullopt, 200)
                            .padding(ui::Edges::horizontal(), 16),
                        ui::Spacer(20),
                        footnote(htTr("The tide rises with what you kept.")),
                    });
}

}  // namespace vantry
