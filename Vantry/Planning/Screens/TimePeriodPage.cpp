/*
 * Builds the page for one day, week or month of habit results: a heading, the day rings and a card
 * with one row per habit. The body first pairs each day of the interval with its table, if it has
 * one, then reduces those pairs and the habit segments to one Stats value that the heading and the
 * card share, while the rings read the tables directly. Segments, masks and credits are matched by
 * index, so their order must agree. The static helpers hold the rules and texts, and the functions
 * in the detail namespace only lay out views from them.
 */
#include "TimePeriodPage.h"

#include "Art/HabitDayRing.h"
#include "Habits/SleepGoalSummary.h"
#include "Health/Screens/TechUseDeviceGauge.h"
#include "Kit/ColorHex.h"
#include "Planning/MonthSection.h"

#include "platform/core/Calendar.h"
#include "platform/core/DateFormat.h"
#include "platform/ui/Image.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

#include <cmath>
#include <cstdlib>

namespace vantry {

namespace Cal = platform::Calendar;

// Column 0 is for the dark scheme and column 1 for the light one. The role is used as the row
// index, so the rows must stay in the order of the TimeInk values, and a new role needs a new row.
ui::Color timeColor(TimeInk role, bool dark) {
  static const ui::Color colors[4][2] = {
      {colorFromHex(u"#C4CDB2"), colorFromHex(u"#4A5540")},
      {colorFromHex(u"#A6A18E"), colorFromHex(u"#6F6A58")},
      {colorFromHex(u"#6E6A5C"), colorFromHex(u"#A9A290")},
      {colorFromHex(u"#6F8A62"), colorFromHex(u"#5D7A4F")},
  };
  return colors[int(role)][dark ? 0 : 1];
}

// A missing or non-finite share gives a dash, so that no data does not read as 0%. Otherwise the
// share is rounded to a whole percent, 0.876 to 88%, and is not clamped.
QString percentText(std::optional<double> share) {
  if (!share || !std::isfinite(*share)) return QStringLiteral("\u2014");
  return QStringLiteral("%1%").arg(std::llround(*share * 100));
}

// Lists each day from the start up to but not including the end, so an empty interval gives an
// empty list. A day without an entry is kept with a null table, because the rings still need a
// cell for it. The table pointers refer into the days map and are valid only while that map lives
// unchanged.
std::vector<TimePeriodPage::PeriodDay> TimePeriodPage::periodDays() const {
  std::vector<PeriodDay> list;
  // Steps by calendar day rather than by 24 hours, so a day of 23 or 25 hours does not shift the
  // later keys away from the ones the map is searched for.
  for (platform::Date day = interval.start; day < interval.end; day = Cal::nextStartOfDay(day)) {
    const TimeDayTable *table = nullptr;
    if (days)
      if (const auto it = days->find(day); it != days->end()) table = &it->second;
    list.emplace_back(day, table);
  }
  return list;
}

// Averages per day first and then over the days, so each counted day weighs the same however many
// habits it had. With credits 1.0 and 0.5 on one day and a single 0.0 on the next, the day means
// are 0.75 and 0, and the percent is 0.375 rather than the pooled 0.5. If neither is a filter, the
// first day is full and the second missed.
TimePeriodPage::Stats TimePeriodPage::computeStats(const std::vector<PeriodDay> &days,
                                                   const std::vector<MonthSegment> &segments) {
  const size_t n = segments.size();
  std::vector<int> landed(n, 0), eligible(n, 0);
  std::vector<double> dayCredit(n, 0.0);
  Stats stats;
  double sumOfMeans = 0;
  std::vector<size_t> active;
  for (const auto &[day, table] : days) {
    // Days without a table, future days and days whose mask does not fit the segments count
    // neither for nor against the user. The size check also makes the mask lookups below stay in
    // range.
    if (!table || table->isFuture || table->activeMask.size() != n) continue;
    active.clear();
    for (size_t i = 0; i < n; ++i)
      if (table->activeMask[i]) active.push_back(i);
    // A day with no active habit is not counted, which also keeps the division by active.size()
    // from being by zero.
    if (active.empty()) continue;
    bool allLanded = true;
    double daySum = 0;
    for (const size_t i : active) {
      const double credit = i < table->credits.size() ? table->credits[i] : 0.0;
      ++eligible[i];
      // Overwritten on every counted day, so it ends as the credit of the last one the habit was
      // active on. It is meaningful for a one-day interval, where dayDetail reads it.
      dayCredit[i] = credit;
      daySum += credit;
      // A filter habit needs nearly full credit and a filter that was not off; any other habit
      // lands from half credit. The percent uses the raw credit, so a habit at 0.6 lands yet adds
      // only 0.6 to the day.
      const bool lands = segments[i].isFilter ? !table->filterWasOff && credit >= 0.99 : credit >= 0.5;
      if (lands) ++landed[i];
      else allLanded = false;
    }
    ++stats.counted;
    sumOfMeans += daySum / double(active.size());
    if (allLanded) ++stats.fullDays;
  }
  // With no counted day the percent is left as Stats initialises it, and missedDays comes out as
  // 0.
  if (stats.counted > 0) stats.percent = sumOfMeans / stats.counted;
  stats.missedDays = stats.counted - stats.fullDays;
  // Every segment gets a tally, even with eligible at 0, so the card can still show a row for a
  // habit that was not tracked.
  for (size_t i = 0; i < n; ++i)
    stats.tallies.push_back(HabitTally{int(i), segments[i], landed[i], eligible[i], dayCredit[i]});
  return stats;
}

// Segments keep their order, and a day without a table gives no wedges. A credit missing from the
// table counts as 0, as in computeStats.
std::vector<std::pair<ui::Color, HabitWedgeFill>> TimePeriodPage::wedges(const TimeDayTable *table,
                                                                         const std::vector<MonthSegment> &segments) {
  std::vector<std::pair<ui::Color, HabitWedgeFill>> list;
  if (!table) return list;
  for (size_t i = 0; i < segments.size(); ++i) {
    // Unlike the month calendar, a habit the mask does not cover draws no wedge.
    if (i >= table->activeMask.size() || !table->activeMask[i]) continue;
    const double x = i < table->credits.size() ? table->credits[i] : 0.0;
    list.emplace_back(segments[i].color, creditWedgeFill(x, segments[i].isFilter, table->filterWasOff));
  }
  return list;
}

QString TimePeriodPage::title(TimeScope scope, const DateInterval &interval) {
  if (scope != TimeScope::week) return platform::DateFormat::fromTemplate(interval.start, QStringLiteral("MMMMy"));
  const platform::Date first = interval.start;
  // The interval's end is exclusive, so the last day shown is the one before it. In English, March
  // 9 to an end of March 16 reads as Mar 9 – 15, and March 30 to an end of April 6 as Mar 30 – Apr
  // 5. An empty interval repeats its first day.
  const platform::Date last = interval.end > first ? Cal::startOfDay(Cal::addingDays(interval.end, -1)) : first;
  const auto a = Cal::components(first), b = Cal::components(last);
  const bool sameMonth = a.year == b.year && a.month == b.month;
  return platform::DateFormat::fromTemplate(first, QStringLiteral("MMMd")) + QStringLiteral(" \u2013 ") +
         platform::DateFormat::fromTemplate(last, sameMonth ? QStringLiteral("d") : QStringLiteral("MMMd"));
}

QStringList TimePeriodPage::weekdaySymbols() {
  const QStringList symbols = platform::DateFormat::veryShortWeekdaySymbols();
  // Rotates the names to begin at the calendar's first weekday, which counts from 1: a value of 2
  // moves one name to the end. leadingBlanks uses the same first weekday, and the two must agree
  // for the headings to sit over their days.
  const int f = Cal::firstWeekday() - 1;
  if (f <= 0 || f >= symbols.size()) return symbols;
  return symbols.mid(f) + symbols.mid(0, f);
}

QString TimePeriodPage::tallySummary(int fullDays, int missedDays) {
  const QString perfect =
      fullDays == 1 ? QStringLiteral("1 perfect day") : QStringLiteral("%1 perfect days").arg(fullDays);
  if (missedDays == 0) return perfect + QStringLiteral(" \u2014 every habit, every day so far");
  if (missedDays == 1) return perfect + QStringLiteral(" \u00b7 1 day missed at least one habit");
  return perfect + QStringLiteral(" \u00b7 %1 days missed at least one habit").arg(missedDays);
}

// The difference is in minutes, negative for early and positive for late, and 15 either way is
// still on time. The flag picks the good ink: -16 is called too early but stays good, while 16 is
// too late and is not.
std::pair<QString, bool> TimePeriodPage::sleepTimingLine(int d) {
  if (std::abs(d) <= 15) return {QStringLiteral("On time"), true};
  if (d < -15) return {SleepGoalSummary::minutesText(-d) + QStringLiteral(" too early"), true};
  return {SleepGoalSummary::minutesText(d) + QStringLiteral(" too late"), false};
}

// Adding 7 keeps the difference from going negative: weekday 1 with a first weekday of 2 gives 6
// blanks.
int TimePeriodPage::leadingBlanks(platform::Date monthStart) {
  return (Cal::components(monthStart).weekday - Cal::firstWeekday() + 7) % 7;
}

// The 32 is the page's side padding of 16 twice and the 36 is six gaps of 6 points, so both must
// follow the layout in body and rings. A width of 390 leaves 322, or 46 per cell. Rounding down
// keeps seven cells within the width, and the minimum of 10 covers a width that is zero or very
// small.
double TimePeriodPage::cellSize(double width) { return std::max(10.0, std::floor((width - 32 - 36) / 7)); }


namespace time_period_page_detail {

using Stats = TimePeriodPage::Stats;
using HabitTally = TimePeriodPage::HabitTally;

ui::Font detailFont() { return ui::Font::subheadline().weight(ui::Font::Weight::semibold).monospacedDigit(); }

ui::View detailText(const QString &text, const ui::Color &color) {
  return ui::Text(text).font(detailFont()).foregroundColor(color);
}

// The habit's symbol when there is one of that name, else its picture.
ui::View habitIcon(const MonthSegment &s) {
  const ui::Image image = ui::symbols::has(s.habit.icon) ? ui::Image::system(s.habit.icon) : ui::Image(s.habit.icon);
  return image.font(ui::Font::system(15, ui::Font::Weight::semibold))
      .foregroundColor(s.color)
      .frame(28, 28)
      .background(ui::Circle().fill(s.color.opacity(0.15)));
}

ui::View header(const TimePeriodPage &page, const Stats &stats) {
  const bool dark = page.darkScheme;
  return ui::VStack(
      ui::HorizontalAlignment::leading(), 6.0,
      {ui::Text(TimePeriodPage::title(page.scope, page.interval))
           .font(ui::Font::title2().bold())
           .foregroundColor(timeColor(TimeInk::ink, dark))
           .accessibilityIdentifier(QStringLiteral("time-period-title")),
       ui::HStack(ui::VerticalAlignment::firstTextBaseline(), 8.0,
                  {ui::Text(percentText(stats.percent))
                       .font(ui::Font::system(44, ui::Font::Weight::bold, ui::Font::Design::rounded).monospacedDigit())
                       .foregroundColor(timeColor(TimeInk::ink, dark)),
                   ui::Text(QStringLiteral("of habit goals landed"))
                       .font(ui::Font::subheadline())
                       .foregroundColor(timeColor(TimeInk::muted, dark))}),
       ui::when(stats.counted >= 1, [&] {
         // The guard matters for zero days: tallySummary would see no missed day and praise every
         // day so far.
         return ui::View(ui::Text(TimePeriodPage::tallySummary(stats.fullDays, stats.missedDays))
                             .font(ui::Font::footnote())
                             .foregroundColor(timeColor(TimeInk::muted, dark)));
       })});
}

// Reads page.segments without a null check; body puts an empty list there before any ring is
// built.
ui::View ring(const TimePeriodPage &page, const TimePeriodPage::PeriodDay &day, double size, platform::Date now) {
  const auto &[start, table] = day;
  HabitDayRing ring;
  ring.wedges = TimePeriodPage::wedges(table, *page.segments);
  ring.dayNumber = Cal::components(start).day;
  // The table's own flag decides when there is one; a day without a table is future if it starts
  // after now.
  ring.isFuture = table ? table->isFuture : start > now;
  ring.isToday = Cal::isSameDay(start, now);
  ring.showsTodayOutline = page.scope != TimeScope::day;
  ring.size = size;
  return ui::View(ring).accessibilityLabel(platform::DateFormat::fromTemplate(start, QStringLiteral("MMMd")));
}

ui::View rings(const TimePeriodPage &page, const std::vector<TimePeriodPage::PeriodDay> &days, platform::Date now) {
  const ui::Color faint = timeColor(TimeInk::faint, page.darkScheme);
  const double cell = TimePeriodPage::cellSize(page.width);
  switch (page.scope) {
    case TimeScope::day:
      if (days.empty()) return ui::EmptyView();
      return ui::HStack({ui::Spacer(), ring(page, days.front(), std::min(190.0, page.width * 0.45), now), ui::Spacer()})
          .padding(ui::Edges::vertical(), 8);
    case TimeScope::week: {
      ui::Views cells;
      for (const auto &day : days)
        cells.push_back(ui::VStack(ui::HorizontalAlignment::center(), 4.0,
                                   {ring(page, day, 0.92 * cell, now).frame(cell, cell),
                                    ui::Text(platform::DateFormat::fromTemplate(day.first, QStringLiteral("EEEEE")))
                                        .font(ui::Font::caption2().weight(ui::Font::Weight::semibold))
                                        .foregroundColor(faint)}));
      return ui::HStack(ui::VerticalAlignment::top(), 6.0, std::move(cells))
          .frameMaxWidth()
          .padding(ui::Edges::vertical(), 4);
    }
    case TimeScope::month: break;
  }
  ui::Views heads;
  for (const QString &symbol : TimePeriodPage::weekdaySymbols())
    heads.push_back(ui::Text(symbol)
                        .font(ui::Font::caption2().weight(ui::Font::Weight::semibold))
                        .foregroundColor(faint)
                        .frame(cell, std::nullopt));
  // Seven fixed columns: the lead-in blanks, the days, and blanks closing the last row.
  ui::Views cells;
  // These blanks are cells like the days, so the row split below needs no special first row.
  for (int i = 0; i < TimePeriodPage::leadingBlanks(page.interval.start); ++i)
    cells.push_back(ui::Color::clear().frame(cell, cell));
  for (const auto &day : days) cells.push_back(ring(page, day, 0.92 * cell, now).frame(cell, cell));
  ui::Views rows{ui::HStack(ui::VerticalAlignment::center(), 6.0, std::move(heads))};
  // Cuts the cells into rows of seven. With 6 blanks and 31 days there are 37 cells: five full
  // rows and a sixth with 2 days, filled up with 5 clear cells so that its days stay under their
  // headings.
  for (size_t i = 0; i < cells.size(); i += 7) {
    ui::Views row(cells.begin() + long(i), cells.begin() + long(std::min(cells.size(), i + 7)));
    while (row.size() < 7) row.push_back(ui::Color::clear().frame(cell, cell));
    rows.push_back(ui::HStack(ui::VerticalAlignment::center(), 6.0, std::move(row)));
  }
  return ui::VStack(ui::HorizontalAlignment::center(), 8.0, std::move(rows)).frameMaxWidth();
}

// The day page's trailing detail of one habit, the first case that applies.
ui::View dayDetail(const TimePeriodPage &page, const HabitTally &t, platform::Date now) {
  const bool dark = page.darkScheme;
  const TimeDayTable *table = nullptr;
  if (page.days)
    if (const auto it = page.days->find(page.interval.start); it != page.days->end()) table = &it->second;
  // The order of the checks matters. An untracked habit must leave first, or it would fall through
  // to Missed; a filter or sleep habit with detailed data shows that data whether or not it
  // landed.
  if (t.eligible == 0) return detailText(QStringLiteral("Not tracked yet"), timeColor(TimeInk::faint, dark));
  if (t.segment.isFilter && table) {
    const long long p = std::llround(table->phoneCoverage * 100), c = std::llround(table->computerCoverage * 100);
    return ui::View(TechUseDeviceGauge{{}, table->phoneCoverage, table->computerCoverage, t.segment.color, 34})
        .accessibilityLabel(QStringLiteral("Filter on %1 percent of the day on phone, %2 percent on computer")
                                .arg(p)
                                .arg(c));
  }
  if (t.segment.isSleep && table && table->sleepRead) {
    ui::Views lines;
    for (const int delta : {table->sleepRead->bedDeltaMinutes, table->sleepRead->wakeDeltaMinutes}) {
      const auto [text, good] = TimePeriodPage::sleepTimingLine(delta);
      lines.push_back(detailText(text, timeColor(good ? TimeInk::good : TimeInk::muted, dark)));
    }
    return ui::VStack(ui::HorizontalAlignment::trailing(), 2.0, std::move(lines));
  }
  // This page covers a single day, so landed is either 0 or 1.
  if (t.landed == 1) return detailText(QStringLiteral("Done"), timeColor(TimeInk::good, dark));
  // Today's habit may still be done, so an open one shows nothing instead of Missed. The later
  // cases therefore apply to other days only.
  if (Cal::isSameDay(page.interval.start, now)) return ui::EmptyView();
  // Reached by a sleep habit without timing data that did not land: a credit of 0.3 shows 30%, and
  // one of 0.02 or less counts as Missed.
  if (t.segment.isSleep && t.dayCredit > 0.02)
    return detailText(percentText(t.dayCredit), timeColor(TimeInk::muted, dark));
  return detailText(QStringLiteral("Missed"), timeColor(TimeInk::muted, dark));
}

ui::View periodDetail(const TimePeriodPage &page, const HabitTally &t) {
  const bool dark = page.darkScheme;
  // A dash instead of 0/0 when the habit was active on no counted day.
  if (t.eligible == 0) return detailText(QStringLiteral("\u2014"), timeColor(TimeInk::faint, dark));
  return detailText(QStringLiteral("%1/%2 days").arg(t.landed).arg(t.eligible), timeColor(TimeInk::muted, dark));
}

ui::View tallyCard(const TimePeriodPage &page, const Stats &stats, platform::Date now) {
  const bool dark = page.darkScheme;
  const ui::Color ink = timeColor(TimeInk::ink, dark);
  ui::Views rows;
  for (const HabitTally &t : stats.tallies) {
    // Adding the divider before each row but the first leaves none at the card's edges.
    if (!rows.empty())
      rows.push_back(ui::Divider().foregroundColor(timeColor(TimeInk::faint, dark).opacity(0.35)));
    rows.push_back(ui::HStack(ui::VerticalAlignment::center(), 12.0,
                              {habitIcon(t.segment),
                               ui::Text(t.segment.habit.templateName)
                                   .font(ui::Font::subheadline().weight(ui::Font::Weight::medium))
                                   .foregroundColor(ink)
                                   .lineLimit(1),
                               ui::Spacer(8.0),
                               page.scope == TimeScope::day ? dayDetail(page, t, now) : periodDetail(page, t)})
                       .padding(ui::Edges::vertical(), 10));
  }
  return ui::VStack(ui::HorizontalAlignment::leading(), 0.0, std::move(rows))
      .padding(ui::EdgeInsets(4, 14, 4, 14))
      .background(ui::ShapeStyle(ink.opacity(dark ? 0.08 : 0.05)), ui::AnyShape(ui::RoundedRectangle(14)));
}

}  // namespace time_period_page_detail

ui::View TimePeriodPage::body() const {
  using namespace time_period_page_detail;
  static const std::vector<MonthSegment> none;
  const std::vector<MonthSegment> &list = segments ? *segments : none;
  const std::vector<PeriodDay> period = periodDays();
  const Stats stats = computeStats(period, list);
  // Read once, so every ring and detail agrees on which day is today even if midnight passes while
  // the page is built.
  const platform::Date now = platform::Date::now();
  TimePeriodPage page = *this;
  // The copy gets an empty list in place of null because ring dereferences it; the page then still
  // draws its days, without wedges.
  if (!page.segments) page.segments = std::make_shared<const std::vector<MonthSegment>>();
  // The day scope has no heading, so its stats appear only through the card.
  return ui::ScrollView(ui::verticalAxis, false,
                        ui::VStack(ui::HorizontalAlignment::leading(), 18.0,
                                   {ui::when(scope != TimeScope::day, [&] { return header(page, stats); }),
                                    rings(page, period, now), tallyCard(page, stats, now)})
                            .padding(ui::EdgeInsets(12, 16, 32, 16)))
      .scrollIndicators(ui::ScrollIndicatorVisibility::hidden);
}

}  // namespace vantry
