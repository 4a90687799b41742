/*
 * Splits the rounded distance between two dates greedily from weeks down to seconds, stopping
 * after two units or at the first gap.
 */
#include "RelativeTime.h"

#include <QStringList>

#include <cmath>

namespace platform {

QString relativeTimeText(Date date, Date now) {
  // Rounding comes before splitting, so 59.6 s reads "1 min".
  qint64 left = qint64(std::llround(std::fabs(now.timeIntervalSinceReferenceDate() - date.timeIntervalSinceReferenceDate())));
  struct Unit {
    qint64 seconds;
    const char *one;
    const char *many;
  };
  static const Unit units[] = {{7 * 86400, "wk", "wk"}, {86400, "day", "days"}, {3600, "hr", "hr"},
                               {60, "min", "min"},      {1, "sec", "sec"}};
  QStringList parts;
  for (const Unit &u : units) {
    // For 3605 s, hours give 1 and leave 5; minutes give 0, so the text is "1 hr".
    const qint64 n = left / u.seconds;
    if (n == 0) {
      if (!parts.isEmpty()) break;  // "1 hr, 5 sec" would skip a unit
      continue;
    }
    left -= n * u.seconds;
    parts << QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? u.one : u.many));
    if (parts.size() == 2) break;
  }
  if (parts.isEmpty()) return QStringLiteral("0 sec");
  return parts.join(QStringLiteral(", "));
}

}  // namespace platform
