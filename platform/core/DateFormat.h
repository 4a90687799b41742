// Dates as the locale writes them, from templates of fields rather than fixed
// patterns: "EEEE" is the weekday, "MMMMd" the month and day in the locale's
// order, "jmm" the hour and minute with the locale's 12- or 24-hour clock.
// Local time (the TZ of this process); the locale is Qt's default unless given.
#pragma once

#include "Date.h"

#include <QLocale>
#include <QString>
#include <QStringList>

namespace platform::DateFormat {

enum class Style { none, shortStyle, medium, longStyle, full };
enum class Unit { second, minute, hour, day, week, month, year };

// The locale's pattern for a template of fields ("MMMMd" gives "MMMM d" in
// English and "d. MMMM" in German).
QString bestPattern(const QString &fieldTemplate, const QLocale &locale = QLocale());
// A date in the locale's best pattern for a template.
QString fromTemplate(Date d, const QString &fieldTemplate, const QLocale &locale = QLocale());
// A date in the locale's styles; (shortStyle, medium) reads "3/5/24, 2:07:09 PM" in English.
QString styled(Date d, Style date, Style time, const QLocale &locale = QLocale());
// "Today", "Yesterday", "Tomorrow" (in the locale's words) for d's calendar day
// as seen from now's, else the date in `date` style.
QString relativeDay(Date d, Date now, Style date, const QLocale &locale = QLocale());
// "in 5 minutes", "3 days ago": the distance from `now` in its largest whole unit.
QString relative(Date d, Date now, const QLocale &locale = QLocale());
// "9:00 – 9:30": an interval in the best pattern for a template, shared fields written once.
QString interval(Date from, Date to, const QString &fieldTemplate, const QLocale &locale = QLocale());
// The locale's one-letter weekday names, Sunday first ("S", "M", "T", … in English).
QStringList veryShortWeekdaySymbols(const QLocale &locale = QLocale());
// "5 minutes", "1 hour": an amount of one unit, in words.
QString duration(double value, Unit unit, const QLocale &locale = QLocale());

}  // namespace platform::DateFormat
