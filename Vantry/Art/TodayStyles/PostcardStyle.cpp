// The postcard: the day as a short note home, one sentence a habit.
#include "TodayStylesA.h"

#include "Art/SceneKit/TodayPalette.h"

#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"

#include <cmath>

namespace vantry {

namespace {

// "10:35 PM on time", or the dash when the measure or its clock is missing.
QString postcardClockWord(const HabitTodayMeasure *m) {
  return m && m->clock ? *m->clock + u' ' + m->word : htDash();
}

}  // namespace

// The span is settled first. Over a week or a month the sentence is a percent, and only sleep adds
// its counts; for today sleep and tech use have wording of their own, and the other kinds share
// the last part.
QString htPostcardSentence(const HabitTodaySnapshot &h, HabitSpan span) {
  const QString name = todayKindTitle(h.kind);
  const QString sep = QStringLiteral(" \u2014 ");
  if (span != HabitSpan::today) {
    const int half = span == HabitSpan::week ? h.weekHalfDays : h.monthHalfDays;
    const int full = span == HabitSpan::week ? h.weekDaysMet : h.monthDaysMet;
    // Four full and two half nights of seven count as 5 / 7 and read "Sleep — 71% (4 full, 2
    // half)". The percent sign that the first arg brings in is followed by a space, so the later
    // calls don't take it for a place marker.
    if (h.kind == HabitTodayKind::sleep && half > 0)
      return htTr("Sleep \u2014 %1 (%2 full, %3 half)").arg(h.percentText(span)).arg(full).arg(half);
    return name + sep + h.percentText(span);
  }
  const HabitTodayMeasure *first = htMeasure(&h, 0);
  switch (h.kind) {
    case HabitTodayKind::sleep:
      return htTr("Bed %1. Wake %2.").arg(postcardClockWord(first), postcardClockWord(htMeasure(&h, 1)));
    case HabitTodayKind::techUse:
      return htTr("Filter %1 of the day, %2 now.").arg(first ? first->value : htDash(), htOnOff(h));
    default: break;
  }
  // Any progress is told, even when the goal isn't met; only a fraction of zero, or no measure,
  // leads to "not yet".
  if (first && first->fraction > 0) {
    QString line = name + sep + first->value;
    if (first->clock) line += QStringLiteral(" at ") + *first->clock;
    return line + u'.';
  }
  return name + QStringLiteral(" \u2014 not yet.");
}

QString htPostcardClosingLine(const HabitTodayData &data, HabitSpan span) {
  const auto n = data.habits.size();
  if (span == HabitSpan::today) {
    const auto m = data.metHabits().size();
    // All held is tested before none held, and the count is left for the cases between, such as "3
    // of 7 held."
    if (m == n) return htTr("Everything held.");
    if (m == 0) return htTr("Still open.");
    return htTr("%1 of %2 held.").arg(m).arg(n);
  }
  double sum = 0;
  for (const auto &h : data.habits) sum += h.share(span);
  // The divisor is at least 1, so an empty list gives 0% where 0 / 0 would give no number to
  // round.
  const double mean = sum / double(std::max<std::size_t>(n, 1));
  return htTr("%1% overall.").arg(qint64(std::round(mean * 100)));
}

ui::View HTPostcardView::body() const {
  const bool today = span == HabitSpan::today;
  ui::Views lines;
  // Ink softens only for a habit not met today; longer spans keep full ink. The fixed vertical
  // size lets a long sentence wrap at full height.
  for (const auto &h : data.habits)
    lines.push_back(htText(htPostcardSentence(h, span), htSerif(16), !today || h.met ? htInk() : htInkSoft())
                        .fixedSize(false, true)
                        .id(rawValue(h.kind)));
  const QString salutation = today                     ? htTr("Dear you,")
                             : span == HabitSpan::week ? htTr("This week,")
                                                       : htTr("This month,");
  // One shape serves both the fill and the border, so their corners agree.
  const auto card = ui::RoundedRectangle(6, ui::RoundedCornerStyle::continuous);
  // The order of modifiers matters: the padding before the background becomes the card's inner
  // margin, making it at most 360 + 56 = 416 wide, and the padding after it is the space around
  // the card.
  return htScrollBody(
      ui::VStack(ui::HorizontalAlignment::leading(), 28.0,
                 {
                     htText(salutation, htSerif(20), htInk()),
                     ui::VStack(ui::HorizontalAlignment::leading(), 18.0, lines),
                     htText(htPostcardClosingLine(data, span), htSerif(15), htInkSoft())
                         .italic()
                         .padding(ui::Edge::top, 8),
                 })
          .frameMaxWidth(360, ui::Alignment::leading())
          .padding(ui::EdgeInsets(36, 28, 36, 28))
          .background(card.fill(htSand()))
          .overlay(card.strokeBorder(htStone().opacity(0.35), 1))
          .frameMaxWidth()
          .padding(ui::EdgeInsets(40, 28, 60, 28)));
}

}  // namespace vantry
