/*
 * Turns durations, fractions and dates into the short texts of the filter history. Each function
 * works on its arguments alone, except dayCaption, which also reads the clock. The duration
 * functions round first and then choose a unit, so that a value just under a limit moves up to the
 * next unit, and formatShortDuration leaves its one-decimal cases to formatOneDecimal.
 */
#include "FilterDurationText.h"

#include "platform/core/Calendar.h"
#include "platform/core/DateFormat.h"

#include <algorithm>
#include <cmath>

namespace vantry {

namespace {
const QString kRangeDash = QStringLiteral(" \u2013 ");
}

QString formatDuration(double seconds) {
  // NaN and infinity become 0 and print "0s". Rounding comes before the unit is chosen, so 59.6
  // gives 60 and prints "1 min", never "60s".
  const qint64 s = std::isfinite(seconds) ? qint64(std::llround(seconds)) : 0;
  if (s <= 59) return QString::number(s) + QStringLiteral("s");
  if (s <= 3599) return QString::number(s / 60) + QStringLiteral(" min");
  if (s <= 86399) {
    const qint64 h = s / 3600, m = (s / 60) % 60;
    return m == 0 ? QString::number(h) + QStringLiteral("h")
                  : QString::number(h) + QStringLiteral("h ") + QString::number(m) + QStringLiteral("m");
  }
  // Leftover minutes are dropped, not rounded: 100000 s is 1 day and 27 % 24 = 3 hours, "1d 3h".
  const qint64 d = s / 86400, h = (s / 3600) % 24;
  return h == 0 ? QString::number(d) + QStringLiteral("d")
                : QString::number(d) + QStringLiteral("d ") + QString::number(h) + QStringLiteral("h");
}

QString formatOneDecimal(double value, const QString &unit) {
  const double v = std::round(value * 10) / 10;
  if (v == std::floor(v)) return QString::number(qint64(v)) + unit;
  return QString::number(v, 'f', 1) + unit;
}

QString formatShortDuration(double seconds) {
  // The comparison is false for NaN too, so NaN and negative values both end as "0m".
  const double s = seconds > 0 ? seconds : 0;
  // 29 s rounds to 0 minutes and prints "<1m", while 30 s prints "1m". At 3570 s the 59.5 minutes
  // round to 60, so the hour branch takes over and prints "1h".
  const double m = std::round(s / 60);
  if (m < 1) return s > 0 ? QStringLiteral("<1m") : QStringLiteral("0m");
  if (m <= 59) return QString::number(qint64(m)) + QStringLiteral("m");
  const double h = s / 3600;
  if (h < 24) return h < 10 ? formatOneDecimal(h, QStringLiteral("h")) : QString::number(qint64(std::round(h))) + QStringLiteral("h");
  const double d = s / 86400;
  return d < 10 ? formatOneDecimal(d, QStringLiteral("d")) : QString::number(qint64(std::round(d))) + QStringLiteral("d");
}

QString percentText(double fraction) {
  if (fraction <= 0) return QStringLiteral("0");
  if (fraction >= 1) return QStringLiteral("100");
  // The clamp keeps "0" and "100" for the exact ends: 0.00001 rounds to 0 but prints "0.01", and
  // 0.99999 rounds to 100 but prints "99.99".
  const double p = std::clamp(std::round(fraction * 10000) / 100, 0.01, 99.99);
  return QString::number(p, 'f', 2);
}

QString dayCaption(platform::Date day) {
  // Read once, so both comparisons use the same day even if midnight passes between them.
  const platform::Date now = platform::Date::now();
  if (platform::Calendar::isSameDay(day, now)) return QStringLiteral("Today");
  if (platform::Calendar::isSameDay(day, platform::Calendar::addingDays(now, -1))) return QStringLiteral("Yesterday");
  return platform::DateFormat::fromTemplate(day, QStringLiteral("EEEMMMd"));
}

QString formatTimeRange(platform::Date start, platform::Date end, bool showsDate) {
  if (platform::Calendar::isSameDay(start, end)) {
    const QString r = platform::Format::shortTime(start) + kRangeDash + platform::Format::shortTime(end);
    if (!showsDate) return r;
    return platform::DateFormat::fromTemplate(start, QStringLiteral("MMMd")) + QStringLiteral(", ") + r;
  }
  // A range from 23:30 to midnight lands here, because its end already belongs to the next day.
  return platform::DateFormat::fromTemplate(start, QStringLiteral("MMMdjmm")) + kRangeDash +
         platform::DateFormat::fromTemplate(end, QStringLiteral("MMMdjmm"));
}

QString formatTimeOrDateTime(platform::Date date, platform::Date reference) {
  if (platform::Calendar::isSameDay(date, reference)) return platform::Format::shortTime(date);
  return platform::DateFormat::styled(date, platform::DateFormat::Style::medium, platform::DateFormat::Style::shortStyle);
}

}  // namespace vantry
