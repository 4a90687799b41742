// The current calendar on the local time zone (the TZ of this process), as the
// original's Calendar.current: day starts, "yyyy-MM-dd" day keys, components.
// The zone is kept between calls: a change of TZ is seen at once, a change of
// the system zone once SystemTimeNotices reports it.
#pragma once

#include "Date.h"

#include <QString>

#include <optional>

namespace platform {

struct DateComponents {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  int weekday = 0;     // 1 = Sunday … 7 = Saturday, as the original counts
  double nanosecond = 0;
};

namespace Calendar {
Date startOfDay(Date d);
DateComponents components(Date d);
// Local date from components (hour/minute/second default to 0); nullopt when invalid.
std::optional<Date> date(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
Date addingDays(Date d, int days);  // same wall-clock time, across daylight-saving changes
Date addingMinutes(Date d, int minutes);
bool isSameDay(Date a, Date b);
bool isDateInToday(Date d);
int daysBetween(Date from, Date to);  // whole calendar days between the two days' starts
// Minutes since local midnight.
int minuteOfDay(Date d);
// Seconds the local zone is ahead of UTC at that instant (from the kept zone,
// without asking the C library, which reads the zone file again per call).
int utcOffsetSeconds(Date d);
// "yyyy-MM-dd" of the local day.
QString dayKey(Date d);
// Start of the local day named by a "yyyy-MM-dd" key; nullopt for anything else.
std::optional<Date> dateFromDayKey(const QString &key);
// Next local midnight after d: the calendar-day change.
Date nextStartOfDay(Date d);
// The locale's first day of the week, numbered 1 = Sunday … 7 = Saturday.
int firstWeekday();
// Start of the first day of d's local month, and the number of days in it.
Date startOfMonth(Date d);
int daysInMonth(Date d);
// The same month's day `months` months away (the day clamped to that month's
// length), at the same wall-clock time.
Date addingMonths(Date d, int months);
// Start of the first day of d's week, the week beginning on the locale's first weekday.
Date startOfWeek(Date d);
// Drops the kept zone; SystemTimeNotices calls it when the zone or clock changes.
void timeZoneMayHaveChanged();
}  // namespace Calendar

// Numbers through QLocale; times and dates in the locale's styles (DateFormat.h
// has templates, intervals and relative dates).
namespace Format {
QString number(double value, int maxFractionDigits = 0, int minFractionDigits = 0);
QString integer(qint64 value);  // with the locale's grouping
QString shortTime(Date d);
QString mediumDate(Date d);
}  // namespace Format

}  // namespace platform
