// The clay tablets (a tinted slab with a short carving per habit), the moss
// beds (a sage patch per habit) and the empty room (three large figures and a
// quiet line for the rest).
#include "Art/TodayStyles/StyleText.h"
#include "Art/TodayStyles/TodayStylesB.h"

#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"

#include <cmath>

namespace vantry {

using namespace ht;

namespace {

// Halves away from zero, as every percent of the styles.
QString percent(double share) { return QString::number(std::llround(share * 100)) + QLatin1Char('%'); }

// On only when the first measure says so; no measures or an unknown state both count as off. The
// empty check has to come first, because front() on an empty vector is undefined.
bool filterOn(const HabitTodaySnapshot &h) { return !h.measures.empty() && h.measures.front().onNow.value_or(false); }

QString onOff(bool on) { return on ? QStringLiteral("on") : QStringLiteral("off"); }

// Copies every habit but sleep and tech use, in the data's order. The empty room takes both its
// foot line and its average from this list, so the two always speak of the same habits.
std::vector<HabitTodaySnapshot> restHabits(const HabitTodayData &data) {
  std::vector<HabitTodaySnapshot> rest;
  for (const HabitTodaySnapshot &h : data.habits)
    if (h.kind != HabitTodayKind::sleep && h.kind != HabitTodayKind::techUse) rest.push_back(h);
  return rest;
}

}  // namespace

// Today shows the day's own values; a longer span shows the percent, with a count of full and half
// nights added for sleep.
QString htTabletText(const HabitTodaySnapshot &h, HabitSpan span) {
  const QString dot = QStringLiteral(" · ");
  if (span != HabitSpan::today) {
    // Today is already excluded here, so whatever is not the week is the month; the same flag
    // picks both the half and the full count, which keeps them from mixing spans.
    const bool week = span == HabitSpan::week;
    const int halves = week ? h.weekHalfDays : h.monthHalfDays;
    // Half days are told for sleep alone, and only when there are some; otherwise the percent
    // stands by itself.
    if (h.kind != HabitTodayKind::sleep || halves <= 0) return h.percentText(span);
    const int full = week ? h.weekDaysMet : h.monthDaysMet;
    // With 4 full nights and 2 halves the piece after the dot reads "4f 2h".
    return h.percentText(span) + dot + QStringLiteral("%1f %2h").arg(full).arg(halves);
  }
  if (h.kind == HabitTodayKind::techUse) return h.todayValue + dot + onOff(filterOn(h));
  // The tablets have room for the clocks as they stand, with AM and PM, unlike the leaves' short
  // form. Either side falls back to a dash when its measure or its clock is missing.
  if (h.kind == HabitTodayKind::sleep)
    return ht::clockOf(h, 0).value_or(htDash()) + dot + ht::clockOf(h, 1).value_or(htDash());
  return h.todayValue;
}

// Today each habit gives its own value, otherwise its share as a whole percent, so 0.5 reads
// "50%". Three spaces part the habits because a single one already stands between name and figure.
// With no other habits the line is empty.
QString htEmptyRoomRestLine(const HabitTodayData &data, HabitSpan span) {
  QStringList pieces;
  for (const HabitTodaySnapshot &h : restHabits(data))
    pieces << todayKindShortName(h.kind).toLower() + QLatin1Char(' ') + (span == HabitSpan::today ? h.todayValue : percent(h.share(span)));
  return pieces.join(QStringLiteral("   "));
}

// Each slab's tint grows from 0.12 at nothing kept to 0.40 at a full share. Title and carving
// align on their first baselines, so a carving that wraps still starts level with its title.
ui::View htClayTabletsView(const HabitTodayData &data, HabitSpan span) {
  ui::Views tablets;
  for (const HabitTodaySnapshot &h : data.habits) {
    tablets.push_back(ui::HStack(ui::VerticalAlignment::firstTextBaseline(), std::nullopt,
                                 {
                                     label(todayKindTitle(h.kind), 14, Weight::medium, htInk()),
                                     ui::Spacer(12),
                                     label(htTabletText(h, span), 14, Weight::regular, htInkSoft())
                                         .multilineTextAlignment(ui::TextAlignment::trailing),
                                 })
                          .padding(ui::EdgeInsets(16, 18, 16, 18))
                          .background(ui::RoundedRectangle(12).fill(htSage().opacity(0.12 + 0.28 * h.share(span)))));
  }
  // The order of the frames matters: the first caps the column at 400 points, the second widens
  // the area around it and centres the column there. The side padding lies inside the cap, so a
  // slab is at most 344 wide.
  return htScrollBody(
                        ui::VStack(ui::HorizontalAlignment::center(), 12, std::move(tablets))
                            .padding(ui::EdgeInsets(28, 28, 48, 28))
                            .frame(ui::FrameLimits{.maxWidth = 400})
                            .frameMaxWidth());
}

ui::View htMossBedsView(const HabitTodayData &data, HabitSpan span) {
  ui::Views rows{ui::Spacer(20)};
  for (const HabitTodaySnapshot &h : data.habits) {
    const double share = h.share(span);
    // A share of 0.5 gives a patch 80 by 21 points. At zero a pale patch of 40 by 16 remains, so
    // every habit keeps its bed.
    const double w = 40 + 80 * share, height = 16 + 10 * share;
    // Name and figure have fixed widths of 52 and 72, and the patch is held to the leading edge of
    // what is left. That starts all patches at the same place, so their lengths can be compared
    // down the rows.
    rows.push_back(ui::HStack(ui::VerticalAlignment::center(), 14,
                              {
                                  label(todayKindShortName(h.kind), 12, Weight::medium, htInkSoft()).frame(52, std::nullopt, ui::Alignment::trailing()),
                                  ui::ZStack({
                                                 ui::Capsule(ui::RoundedCornerStyle::continuous).fill(htSage().opacity(0.2 + 0.55 * share)).frame(w, height),
                                                 ui::Capsule(ui::RoundedCornerStyle::continuous).strokeBorder(htSage().opacity(0.25), 1).frame(w, height),
                                             })
                                      .frame(ui::FrameLimits{.maxWidth = ui::infinity, .alignment = ui::Alignment::leading()}),
                                  oneLine(spanFigure(h, span, htTodayGlance(h)), 12, Weight::semibold, htInk(), 0.5)
                                      .frame(72, std::nullopt, ui::Alignment::leading()),
                              })
                       .padding(ui::Edges::horizontal(), 24));
  }
  rows.push_back(ui::Spacer(24));
  rows.push_back(footnote(htTr("Moss grows where the day was kept.")));
  return ui::VStack(ui::HorizontalAlignment::center(), 18, std::move(rows));
}

namespace {

// Raises the name to capitals itself, so callers pass it in lower case.
ui::View block(const QString &name, const QString &figure, const QString &note) {
  return ui::VStack(ui::HorizontalAlignment::center(), 6,
                    {
                        ui::Text(name.toUpper())
                            .font(ui::Font::system(10, Weight::semibold, ui::Font::Design::rounded))
                            .kerning(2)
                            .foregroundColor(htInkFaint()),
                        label(figure, 40, Weight::ultraLight, htInk()),
                        label(note, 13, Weight::regular, htInkSoft()),
                    });
}

}  // namespace

// Builds three blocks whatever the data holds: bed, wake and filter for today; nights, filter and
// the average of the rest for a longer span. Missing habits become dashes, so the layout doesn't
// shift.
ui::View htEmptyRoomView(const HabitTodayData &data, HabitSpan span) {
  const auto sleep = data.habit(HabitTodayKind::sleep);
  const auto tech = data.habit(HabitTodayKind::techUse);
  ui::Views blocks;
  if (span == HabitSpan::today) {
    // The order of sleep's measures carries the meaning: the first is taken as bed, the second as
    // wake. Each block is pushed even when its measure is missing, with a dash for the clock and
    // an empty note.
    for (size_t i : {size_t(0), size_t(1)}) {
      const bool has = sleep && i < sleep->measures.size();
      blocks.push_back(block(i == 0 ? QStringLiteral("bed") : QStringLiteral("wake"),
                             htClockDigits(has ? sleep->measures[i].clock : std::nullopt),
                             has ? sleep->measures[i].word : QString()));
    }
    // Guards both uses below: front() needs a measure, and the && keeps the missing habit from
    // being dereferenced. Without a filter the block shows a dash over "off".
    const bool hasFilter = tech && !tech->measures.empty();
    blocks.push_back(block(QStringLiteral("filter"), hasFilter ? tech->measures.front().value : htDash(),
                           onOff(hasFilter && filterOn(*tech))));
  } else {
    // Generic, so it takes the lookup's result as it comes and tests it before use; an absent
    // habit yields a dash here and an empty note from the next one.
    const auto figure = [&](const auto &h) { return h ? h->percentText(span) : htDash(); };
    const auto summary = [&](const auto &h) { return h ? h->summaryText(span) : QString(); };
    blocks.push_back(block(QStringLiteral("nights"), figure(sleep), summary(sleep)));
    blocks.push_back(block(QStringLiteral("filter"), figure(tech), summary(tech)));
    const std::vector<HabitTodaySnapshot> rest = restHabits(data);
    // A plain mean in which each habit weighs the same: shares of 0.5, 1 and 0.3 sum to 1.8 and
    // show 60%. Dividing by at least 1 makes an empty list read 0%, where 0/0 would hand a NaN to
    // the rounding.
    double sum = 0;
    for (const HabitTodaySnapshot &h : rest) sum += h.share(span);
    blocks.push_back(block(QStringLiteral("the rest"), percent(sum / double(std::max<size_t>(rest.size(), 1))),
                           QStringLiteral("average")));
  }
  // The two open spacers share the free height and centre the blocks above the foot line.
  return ui::VStack(ui::HorizontalAlignment::center(), 0,
                    {
                        ui::Spacer(),
                        ui::VStack(ui::HorizontalAlignment::center(), 36, std::move(blocks)),
                        ui::Spacer(),
                        label(htEmptyRoomRestLine(data, span), 11, Weight::regular, htInkFaint())
                            .multilineTextAlignment(ui::TextAlignment::center)
                            .padding(ui::EdgeInsets(0, 36, 44, 36)),
                    });
}

}  // namespace vantry
