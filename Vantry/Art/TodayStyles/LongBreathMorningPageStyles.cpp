// The long breath and the morning page: nothing but text, with room to breathe.
#include "TodayStylesA.h"

#include "Art/SceneKit/TodayPalette.h"

#include "platform/ui/Stack.h"

namespace vantry {

namespace {

// Builds two text-only pages from the same HabitTodayData and span, both returned inside
// htScrollBody. For today the long breath draws a row per reading from htReadings, while the
// morning page sets sleep's bed and wake times large at the top and gives the other habits a small
// line each. For a week or a month both read the snapshots' percentText instead. The helpers turn
// a reading or a snapshot into text or a row, and nothing is kept between draws.
ui::View breathRow(const QString &name, const QString &figure, bool met, const ui::Color &color) {
  return ui::HStack(ui::VerticalAlignment::firstTextBaseline(), std::nullopt,
                    {
                        htText(name, htRounded(15, ui::Font::Weight::medium), htInk()),
                        ui::Spacer(16),
                        htText(figure, htRounded(15, ui::Font::Weight::semibold), met ? color : htInkSoft()),
                    })
      .padding(ui::Edges::vertical(), 22);
}

QString breathReadingText(const HTReading &r) {
  const auto &m = r.measure;
  // An engaged minutesOff marks a sleep measure. Zero minutes off is still engaged, so a bedtime
  // exactly on plan goes on to the clock text below.
  if (!m.minutesOff) {
    if (r.habit.kind != HabitTodayKind::techUse) return m.value;
    return m.value + QStringLiteral(" \u00B7 ") + htOnOffWord(m.onNow);
  }
  return m.clock ? *m.clock + QStringLiteral(" \u00B7 ") + m.word : m.word;
}

// The caller leaves sleep out, so the today branch needs no bed or wake wording. For a week or a
// month tech use reads like the other kinds, with its title and percent.
QString morningLineText(const HabitTodaySnapshot &h, HabitSpan span) {
  const QString name = todayKindTitle(h.kind).toLower();
  if (span != HabitSpan::today) return name + QStringLiteral("  ") + h.percentText(span);
  const HabitTodayMeasure *first = htMeasure(&h, 0);
  if (h.kind == HabitTodayKind::techUse)
    return htTr("filter  %1 \u00B7 %2").arg(first ? first->value : htDash(), htOnOff(h));
  // A fraction of zero shows the dash even when the measure carries a value, so a habit not yet
  // begun has no figure.
  return name + QStringLiteral("  ") + (first && first->fraction > 0 ? first->value : htDash());
}

}  // namespace

ui::View HTLongBreathView::body() const {
  ui::Views rows{ui::Spacer().frame(std::nullopt, 20.0)};
  if (span == HabitSpan::today) {
    // Sleep gives two readings, bed and wake, so the row id comes from the reading and not from
    // the kind.
    for (const HTReading &r : htReadings(data))
      rows.push_back(breathRow(r.title(), breathReadingText(r), r.measure.met, todayKindColor(r.habit.kind)).id(r.id()));
  } else {
    // The kind's colour needs a share of at least 0.7. Five full days of seven give 0.714 and are
    // coloured; four full and one half give 4.5 / 7 = 0.643 and stay soft.
    for (const auto &h : data.habits)
      rows.push_back(breathRow(todayKindTitle(h.kind), h.percentText(span), h.share(span) >= 0.7,
                               todayKindColor(h.kind))
                         .id(rawValue(h.kind)));
  }
  rows.push_back(ui::Spacer().frame(std::nullopt, 40.0));
  // The side padding lies inside the 480 limit, which leaves at most 480 - 64 = 416 for a row.
  return htScrollBody(ui::VStack(ui::HorizontalAlignment::center(), 0.0, rows)
                          .padding(ui::Edges::horizontal(), 32)
                          .frameMaxWidth(480)
                          .frameMaxWidth());
}

ui::View HTMorningPageView::body() const {
  const HabitTodaySnapshot *sleep = data.habit(HabitTodayKind::sleep);
  ui::Views page;
  const QString heading = span == HabitSpan::today  ? htTr("This morning")
                          : span == HabitSpan::week ? htTr("This Week")
                                                    : htTr("This Month");
  page.push_back(htText(heading, htSerif(28, ui::Font::Weight::regular), htInk()).padding(ui::Edge::bottom, 32));
  auto line = [&page](const QString &text, double size, bool italic, double below) {
    ui::Text t = htText(text, htSerif(size), italic ? htInkSoft() : htInk());
    page.push_back((italic ? t.italic() : t).padding(ui::Edge::bottom, below));
  };
  if (span == HabitSpan::today) {
    // Measure 0 is bed and measure 1 is wake. Sleep is null when the data has no such habit, so
    // both results are tested before use.
    const HabitTodayMeasure *bed = htMeasure(sleep, 0), *wake = htMeasure(sleep, 1);
    line(htTr("to bed  %1").arg(bed && bed->clock ? *bed->clock : htDash()), 22, false, 6);
    line(bed ? bed->word : QString(), 14, true, 22);
    line(htTr("awake  %1").arg(wake && wake->clock ? *wake->clock : htDash()), 22, false, 6);
    line(wake ? wake->word : QString(), 14, true, 40);
  } else {
    line(sleep ? sleep->percentText(span) : htDash(), 40, false, 8);
    line(sleep ? sleep->summaryText(span) : QString(), 14, true, 40);
  }
  // Sleep already fills the top of the page and is skipped here; the rest keep the order of the
  // data.
  for (const auto &h : data.habits)
    if (h.kind != HabitTodayKind::sleep)
      page.push_back(
          htText(morningLineText(h, span), htSerif(15), htInkSoft()).padding(ui::Edge::bottom, 14).id(rawValue(h.kind)));
  // Unlike the long breath, the padding comes after the width limit, so the text itself may use
  // the full 340.
  return htScrollBody(ui::VStack(ui::HorizontalAlignment::leading(), 0.0, page)
                          .frameMaxWidth(340, ui::Alignment::leading())
                          .frameMaxWidth(ui::infinity, ui::Alignment::leading())
                          .padding(ui::EdgeInsets(36, 36, 56, 36)));
}

}  // namespace vantry
