// The friends page's month grid: pick the day whose scores the page shows;
// each past day carries how many of the user's habits held that day.
#pragma once

#include "platform/core/Date.h"
#include "platform/ui/State.h"
#include "platform/ui/Lazy.h"
#include "platform/ui/View.h"

#include <QLocale>
#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace vantry {

struct FriendsDayCalendar : ui::Component<FriendsDayCalendar> {
  struct DayCount {
    int held = 0;
    int total = 0;
    bool operator==(const DayCount &) const = default;
  };

  ui::Binding<platform::Date> selectedDay;
  ui::Binding<platform::Date> shownMonth;  // any instant in the month on screen
  platform::Date earliestDay;
  std::map<platform::Date, DayCount> counts;  // by day start
  int firstWeekday = 1;                       // 1 Sunday … 7 Saturday
  std::vector<ui::GridItem> columns;

  // The locale's first weekday in the calendar's numbering (1 Sunday).
  static int localeFirstWeekday(const QLocale &locale = QLocale());
  static platform::Date monthStart(platform::Date inMonth);
  static bool canShowPreviousMonth(platform::Date monthStart, platform::Date earliestDay);
  static bool canShowNextMonth(platform::Date monthStart, platform::Date now);
  // The first day of the month `delta` months from the one starting at monthStart.
  static std::optional<platform::Date> steppedMonth(platform::Date monthStart, int delta);
  // Very short weekday names, the first weekday first.
  static std::vector<QString> weekdayHeaderSymbols(int firstWeekday, const QLocale &locale = QLocale());
  // Leading blanks up to the month's first weekday, then one entry per day; no trailing blanks.
  static std::vector<std::optional<platform::Date>> monthCells(platform::Date monthStart, int firstWeekday);
  // "Wednesday, June 10" and ", 3 of 5 habits" when the day has a count.
  static QString dayAccessibilityLabel(platform::Date day, std::optional<DayCount> count);

  ui::View body() const;
};

}  // namespace vantry
