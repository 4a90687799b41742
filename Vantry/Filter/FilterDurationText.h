// The filter history's short texts: durations, fractions, day captions and
// time ranges. Numbers use ASCII digits and "." whatever the locale; dates and
// times come from the locale's own formats in the local time zone. Pure; any thread.
#pragma once

#include "platform/core/Date.h"

#include <QString>

namespace vantry {

// Exact to the second below a minute, whole minutes below an hour, hours and
// minutes below a day, then days and hours; negative counts as seconds.
QString formatDuration(double seconds);
// One number and a one-letter unit: "<1m", "59m", "1.5h", "10h", "2.3d".
QString formatShortDuration(double seconds);
// At most one decimal, a whole number without one: 2.96 "h" gives "3h".
QString formatOneDecimal(double value, const QString &unit);
// A fraction as a percentage without the sign: "0", "100", else two decimals within 0.01–99.99.
QString percentText(double fraction);
// "Today", "Yesterday", else the abbreviated weekday, month and day.
QString dayCaption(platform::Date day);
// Start " – " end: times only on one day (the date once in front when asked),
// else month, day, hour and minute on both ends.
QString formatTimeRange(platform::Date start, platform::Date end, bool showsDate);
// The time of day on the reference's day, else the date and the time.
QString formatTimeOrDateTime(platform::Date date, platform::Date reference);

}  // namespace vantry
