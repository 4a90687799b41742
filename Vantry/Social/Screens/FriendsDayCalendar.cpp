/*
 * Lays out one month as a grid of tappable days under a row of weekday initials, with arrows that
 * move a month at a time. The static helpers do the date arithmetic and hold no view state; body()
 * reduces shownMonth to its first day and derives the title, the arrows and the cells from it.
 * Taps write back through the bindings, selectedDay for a day and shownMonth for an arrow.
 * Weekdays are numbered from 1 for Sunday, and Qt's Monday-first numbers are converted where
 * QLocale is used.
 */
#include "FriendsDayCalendar.h"

#include "Kit/VTPalette.h"

#include "platform/core/Calendar.h"
#include "platform/core/DateFormat.h"
#include "platform/ui/Button.h"
#include "platform/ui/ForEach.h"
#include "platform/ui/Image.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

#include <QDate>

namespace vantry {

int FriendsDayCalendar::localeFirstWeekday(const QLocale &locale) {
  // Sunday is 7 in Qt and becomes 7 % 7 + 1 = 1; Monday goes from 1 to 2 and Saturday from 6 to 7.
  return int(locale.firstDayOfWeek()) % 7 + 1;  // Qt: 1 Monday … 7 Sunday
}

// Falls back to the date it was given when the first of the month cannot be formed, so callers
// need no empty case.
platform::Date FriendsDayCalendar::monthStart(platform::Date inMonth) {
  const auto c = platform::Calendar::components(inMonth);
  return platform::Calendar::date(c.year, c.month, 1).value_or(inMonth);
}

// Compares months, not days: with an earliest day of 20 April, May can go back and April cannot.
// `start` must already be a month's first day.
bool FriendsDayCalendar::canShowPreviousMonth(platform::Date start, platform::Date earliestDay) {
  return monthStart(earliestDay) < start;
}

// False for the current month itself, so the arrows stop there and do not reach future months.
bool FriendsDayCalendar::canShowNextMonth(platform::Date start, platform::Date now) {
  return start < monthStart(platform::Calendar::startOfDay(now));
}

std::optional<platform::Date> FriendsDayCalendar::steppedMonth(platform::Date start, int delta) {
  const auto c = platform::Calendar::components(start);
  // Counting months from zero makes the year carry by itself: December 2025 plus one is 2025 * 12
  // + 11 + 1 = 24312, which divides into year 2026 and month index 0, January. One step back from
  // there gives 24311, December 2025.
  const int months = c.year * 12 + (c.month - 1) + delta;
  return platform::Calendar::date(months / 12, months % 12 + 1, 1);
}

std::vector<QString> FriendsDayCalendar::weekdayHeaderSymbols(int firstWeekday, const QLocale &locale) {
  std::vector<QString> symbols;
  for (int i = 0; i < 7; ++i) {
    // Wraps round the week: with Monday (2) first, i = 0 gives 2 and i = 6 gives (1 + 6) % 7 + 1 =
    // 1, Sunday.
    const int weekday = (firstWeekday - 1 + i) % 7 + 1;           // 1 Sunday
    const int qtDay = weekday == 1 ? 7 : weekday - 1;              // 1 Monday
    symbols.push_back(locale.standaloneDayName(qtDay, QLocale::NarrowFormat));
  }
  return symbols;
}

std::vector<std::optional<platform::Date>> FriendsDayCalendar::monthCells(platform::Date start, int firstWeekday) {
  const auto c = platform::Calendar::components(start);
  const QDate first(c.year, c.month, 1);
  // QDate serves to check the month and count its days; an invalid month yields no cells at all.
  if (!first.isValid()) return {};
  // The sized constructor makes empty optionals, which are the blanks. A month starting on
  // Wednesday (4) in a week starting on Monday (2) gets 2; one starting on Sunday (1) gets (1 - 2
  // + 7) % 7 = 6. This reads the weekday of `start`, so `start` has to be the first of the month.
  std::vector<std::optional<platform::Date>> cells(size_t((c.weekday - firstWeekday + 7) % 7));
  for (int day = 1; day <= first.daysInMonth(); ++day) cells.push_back(platform::Calendar::date(c.year, c.month, day));
  return cells;
}

QString FriendsDayCalendar::dayAccessibilityLabel(platform::Date day, std::optional<DayCount> count) {
  QString label = platform::DateFormat::fromTemplate(day, QStringLiteral("EEEEMMMMd"));
  if (count && count->total >= 1)
    label += QStringLiteral(", %1 of %2 habits").arg(count->held).arg(count->total);
  return label;
}

namespace day_calendar_detail {

// The rectangular content shape makes the full 36 by 36 frame respond to taps, not just the thin
// chevron.
ui::View monthButton(const QString &symbol, const QString &label, bool enabled, std::function<void()> action) {
  return ui::Button(std::move(action),
                    ui::Image::system(symbol)
                        .font(ui::Font::subheadline().weight(ui::Font::Weight::semibold))
                        .foregroundColor(palette::ink().opacity(enabled ? 0.8 : 0.2))
                        .frame(36, 36)
                        .contentShape(ui::AnyShape(ui::Rectangle())))
      .buttonStyle(ui::PlainButtonStyle())
      .disabled(!enabled)
      .accessibilityLabel(label);
}

}  // namespace day_calendar_detail

ui::View FriendsDayCalendar::body() const {
  namespace d = day_calendar_detail;
  const platform::Date start = monthStart(*shownMonth);
  const platform::Date today = platform::Calendar::startOfDay(platform::Date::now());
  const platform::Date earliest = platform::Calendar::startOfDay(earliestDay);
  const bool canBack = canShowPreviousMonth(start, earliestDay);
  const bool canForward = canShowNextMonth(start, platform::Date::now());
  const auto month = shownMonth;
  // The arrows fire after body() has returned, so the closure holds copies of the binding and the
  // month start. If the target month cannot be formed, the shown month stays as it is.
  const auto step = [month, start](int delta) {
    if (const auto next = steppedMonth(start, delta)) month.set(*next);
  };

  const ui::View header = ui::HStack({
      d::monthButton(QStringLiteral("chevron.left"), QStringLiteral("Previous month"), canBack, [step] { step(-1); }),
      ui::Spacer(),
      ui::Text(platform::DateFormat::fromTemplate(start, QStringLiteral("MMMMy")))
          .font(ui::Font::headline())
          .foregroundColor(palette::ink()),
      ui::Spacer(),
      d::monthButton(QStringLiteral("chevron.right"), QStringLiteral("Next month"), canForward, [step] { step(1); }),
  });

  ui::Views cells;
  int position = 0;
  for (const QString &symbol : weekdayHeaderSymbols(firstWeekday))
    cells.push_back(ui::Text(symbol)
                        .font(ui::Font::caption2().weight(ui::Font::Weight::semibold))
                        .foregroundColor(palette::ink().opacity(0.45))
                        .id(position++));
  position = 0;
  for (const auto &cell : monthCells(start, firstWeekday)) {
    // Header symbols take ids 0 to 6 and day cells start at 100, so the two runs do not collide
    // inside the one grid.
    const int id = 100 + position++;
    if (!cell) {
      // As tall as a day cell's minimum, so a blank holds its place in the row.
      cells.push_back(ui::Color::clear().frame(std::nullopt, 44).id(id));
      continue;
    }
    const platform::Date day = *cell;
    const bool selected = platform::Calendar::isSameDay(day, *selectedDay);
    const bool isToday = platform::Calendar::isSameDay(day, today);
    // Both ends are inclusive: today and the earliest day can be picked.
    const bool enabled = !(today < day) && !(day < earliest);
    std::optional<DayCount> count;
    // The lookup is by exact instant, so the map's keys must be day starts equal to the dates
    // monthCells() makes.
    if (enabled)
      if (const auto it = counts.find(day); it != counts.end()) count = it->second;
    const bool showsCount = count && count->total >= 1;
    const bool allDone = count && count->held == count->total && count->total > 0;

    ui::View ring;
    // Selection wins over today, so a selected today is filled rather than outlined.
    if (selected) ring = ui::Circle().fill(palette::ink());
    else if (isToday) ring = ui::Circle().stroke(palette::ink().opacity(0.5), 1);
    const ui::View number =
        ui::Text(QString::asprintf("%lld", (long long)platform::Calendar::components(day).day))
            .font(ui::Font::subheadline().weight(isToday || selected ? ui::Font::Weight::bold : ui::Font::Weight::regular)
                      .monospacedDigit())
            .foregroundColor(selected ? palette::card() : palette::ink().opacity(enabled ? 1 : 0.3))
            .frame(30, 30)
            .background(ring);
    const ui::View countText =
        ui::Text(showsCount ? QString::asprintf("%lld/%lld", (long long)count->held, (long long)count->total)
                            : QStringLiteral(" "))
            .font(ui::Font::system(9, allDone ? ui::Font::Weight::bold : ui::Font::Weight::medium).monospacedDigit())
            .foregroundColor(allDone ? ui::Color::green() : palette::ink().opacity(0.55));
    ui::FrameLimits limits;
    limits.maxWidth = ui::infinity;
    limits.minHeight = 44;
    const auto select = selectedDay;
    cells.push_back(
        ui::Button([select, day] { select.set(day); },
                   ui::VStack(ui::HorizontalAlignment::center(), 2.0, {number, countText})
                       .frame(limits)
                       .contentShape(ui::AnyShape(ui::Rectangle())))
            .buttonStyle(ui::PlainButtonStyle())
            .disabled(!enabled)
            .accessibilityLabel(dayAccessibilityLabel(day, showsCount ? count : std::nullopt))
            .accessibilityAddTraits(selected ? ui::AccessibilityTrait::selected : ui::AccessibilityTrait::none)
            .id(id));
  }

  // Headers and days flow through the same grid, so `columns` must hold seven items for the days
  // to fall under their weekday.
  return ui::VStack(ui::HorizontalAlignment::center(), 8.0,
                    {header, ui::LazyVGrid(columns, ui::HorizontalAlignment::center(), 4.0, std::move(cells))})
      .accessibilityIdentifier(QStringLiteral("friends-day-calendar"));
}

}  // namespace vantry
