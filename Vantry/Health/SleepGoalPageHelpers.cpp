#include "SleepGoalPageHelpers.h"

#include "platform/core/Calendar.h"
#include "platform/core/DateFormat.h"
#include "platform/core/Log.h"

#include <algorithm>
#include <cmath>

namespace vantry::SleepGoalPageHelpers {

std::optional<NightEdges> readNightEdges(platform::Date, const QString &, const QString &, VerificationController &) {
  // Reads the night's asleep and wake edges from the device-activity buckets.
  platform::notBuiltYet("SleepGoalPageHelpers::readNightEdges");
  return std::nullopt;
}

QString dayTitle(platform::Date day, platform::Date now) {
  if (platform::Calendar::isSameDay(day, now)) return QStringLiteral("Today");
  if (platform::Calendar::isSameDay(day, platform::Calendar::addingDays(now, -1))) return QStringLiteral("Yesterday");
  return platform::DateFormat::fromTemplate(day, QStringLiteral("EEEEMMMd"));
}

QString durationText(double hours) {
  if (!(hours > 0)) return QStringLiteral("\u2014");
  // Held well inside 64 bits before rounding: a damaged length must not overflow.
  const qint64 minutes = std::llround(std::min(hours, 1e12) * 60.0);
  const qint64 h = minutes / 60, m = minutes % 60;
  if (h == 0) return QString::number(m) + u'm';
  if (m == 0) return QString::number(h) + u'h';
  return QString::number(h) + QStringLiteral("h ") + QString::number(m) + u'm';
}

}  // namespace vantry::SleepGoalPageHelpers
