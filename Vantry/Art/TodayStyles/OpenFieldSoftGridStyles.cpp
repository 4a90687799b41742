// The open field and the soft grid: the day as large figures.
#include "TodayStylesA.h"

#include "Art/SceneKit/TodayPalette.h"

#include "platform/ui/Lazy.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"

#include <cmath>

namespace vantry {

namespace {

// Draws the day as large figures in two layouts that share the clock and percent helpers. The open
// field sets three columns, for bed, wake and filter, and gathers the remaining kinds in one small
// line at the bottom; over a week or a month its middle column becomes the mean of those kinds.
// The soft grid gives each habit in the data its own card, filled by gridCardLines. In both,
// today's figures come from the measures or todayValue, and longer spans come from the snapshots'
// shares.
bool isRestOfDay(HabitTodayKind kind) { return kind != HabitTodayKind::sleep && kind != HabitTodayKind::techUse; }

// The figure stays on one line and may shrink to half its size, from 28 down to 14, before it is
// cut. The open width lets neighbouring columns divide the row between them.
ui::View fieldColumn(const QString &value, const QString &note, const QString &label) {
  return ui::VStack(ui::HorizontalAlignment::center(), 8.0,
                    {
                        htText(value, htRounded(28, ui::Font::Weight::light), htInk()).lineLimit(1).minimumScaleFactor(0.5),
                        htText(note, htRounded(12), htInkSoft()),
                        htText(label.toUpper(), htRounded(10, ui::Font::Weight::semibold), htInkFaint()).kerning(1.2),
                    })
      .frameMaxWidth();
}

// Rounds halves away from zero, as percentText does, so 0.786 gives "79%". It also serves the mean
// in the open field, which belongs to no single snapshot.
QString wholePercent(double share) { return QString::number(qint64(std::round(share * 100))) + u'%'; }

// A missing measure and a measure without a clock both reach htClockDigits as an empty optional.
QString clockDigitsOf(const HabitTodayMeasure *m) { return htClockDigits(m ? m->clock : std::nullopt); }

ui::View gridCardLines(const HabitTodaySnapshot &h, HabitSpan span) {
  ui::Views lines{htText(todayKindTitle(h.kind), htRounded(12, ui::Font::Weight::medium), htInkSoft())};
  const bool today = span == HabitSpan::today;
  const HabitTodayMeasure *first = htMeasure(&h, 0), *second = htMeasure(&h, 1);
  // Sleep has two times to show today, so its card takes two smaller figures, bed above wake, with
  // both words beneath. Over a week or a month it falls through to the common branch.
  if (today && h.kind == HabitTodayKind::sleep) {
    lines.push_back(htText(clockDigitsOf(first), htRounded(22, ui::Font::Weight::light), htInk()));
    lines.push_back(htText(clockDigitsOf(second), htRounded(22, ui::Font::Weight::light), htInk()));
    lines.push_back(htText((first ? first->word : QString()) + QStringLiteral(" \u00B7 ") +
                               (second ? second->word : QString()),
                           htRounded(11), htInkFaint()));
  } else if (today && h.kind == HabitTodayKind::techUse) {
    lines.push_back(htText(first ? first->value : htDash(), htRounded(28, ui::Font::Weight::light), htInk()));
    // The choice rests on htOnOff returning exactly "on"; other text reads as off now.
    lines.push_back(htText(htOnOff(h) == u"on" ? htTr("on now") : htTr("off now"), htRounded(11), htInkFaint()));
  } else {
    lines.push_back(htText(today ? h.todayValue : h.percentText(span), htRounded(28, ui::Font::Weight::light), htInk()));
    // Only a longer span has day counts to sum up, so today's card ends with its figure.
    if (!today) lines.push_back(htText(h.summaryText(span), htRounded(11), htInkFaint()));
  }
  return ui::VStack(ui::HorizontalAlignment::leading(), 10.0, lines);
}

}  // namespace

ui::View HTOpenFieldView::body() const {
  const bool today = span == HabitSpan::today;
  const HabitTodaySnapshot *sleep = data.habit(HabitTodayKind::sleep);
  const HabitTodaySnapshot *tech = data.habit(HabitTodayKind::techUse);
  // Both branches fill the same six strings, so the layout below needs span only for the middle
  // label and the rest line.
  QString bedValue, bedNote, middleValue, middleNote, filterValue, filterNote;
  if (today) {
    const HabitTodayMeasure *bed = htMeasure(sleep, 0), *wake = htMeasure(sleep, 1), *filter = htMeasure(tech, 0);
    bedValue = clockDigitsOf(bed);
    bedNote = bed ? bed->word : QString();
    middleValue = clockDigitsOf(wake);
    middleNote = wake ? wake->word : QString();
    filterValue = filter ? filter->value : htDash();
    filterNote = tech && htOnOff(*tech) == u"on" ? htTr("on now") : htTr("off now");
  } else {
    bedValue = sleep ? sleep->percentText(span) : htDash();
    bedNote = sleep ? sleep->summaryText(span) : QString();
    double sum = 0;
    int count = 0;
    // The comma keeps the sum and the count under the one condition, so sleep and tech use enter
    // neither.
    for (const auto &h : data.habits)
      if (isRestOfDay(h.kind)) sum += h.share(span), ++count;
    // A plain mean, each habit weighing the same: shares of 1.0 and 0.5 give 0.75, shown as "75%".
    // With no such habit the divisor is 1 and the figure is "0%", not a division by zero.
    middleValue = wholePercent(sum / std::max(count, 1));
    middleNote = htTr("the rest");
    filterValue = tech ? tech->percentText(span) : htDash();
    filterNote = tech ? tech->summaryText(span) : QString();
  }
  QStringList rest;
  for (const auto &h : data.habits)
    if (isRestOfDay(h.kind))
      rest << todayKindShortName(h.kind) + u' ' + (today ? h.todayValue : wholePercent(h.share(span)));
  // The spacers above and below the columns hold them in the middle of the free height and push
  // the rest line to the bottom.
  return ui::VStack(ui::HorizontalAlignment::center(), 0.0,
                    {
                        ui::Spacer(),
                        ui::HStack(ui::VerticalAlignment::top(), 12.0,
                                   {
                                       fieldColumn(bedValue, bedNote, htTr("bed")),
                                       fieldColumn(middleValue, middleNote, today ? htTr("wake") : htTr("day")),
                                       fieldColumn(filterValue, filterNote, htTr("filter")),
                                   })
                            .padding(ui::Edges::horizontal(), 20),
                        ui::Spacer(),
                        htText(rest.join(QStringLiteral("  \u00B7  ")), htRounded(11), htInkFaint())
                            .multilineTextAlignment(ui::TextAlignment::center)
                            .padding(ui::Edges::horizontal(), 28)
                            .padding(ui::Edge::bottom, 40),
                    });
}

ui::View HTSoftGridView::body() const {
  ui::Views cards;
  // The frame is widened before the padding and background are applied, so the sand fills the
  // whole grid cell and not just the text.
  for (const auto &h : data.habits)
    cards.push_back(gridCardLines(h, span)
                        .frameMaxWidth(ui::infinity, ui::Alignment::leading())
                        .padding(16)
                        .background(ui::RoundedRectangle(14, ui::RoundedCornerStyle::continuous)
                                        .fill(htSand().opacity(0.85)))
                        .id(rawValue(h.kind)));
  // One flexible column description is used twice, which gives two equal columns; the gap of 12
  // between them matches the gap between rows.
  const ui::GridItem column = ui::GridItem::flexible(10, ui::infinity, 12);
  return ui::ScrollView(ui::verticalAxis, true,
                        ui::LazyVGrid({column, column}, ui::HorizontalAlignment::center(), 12.0, cards)
                            .padding(ui::EdgeInsets(24, 20, 40, 20)));
}

}  // namespace vantry
