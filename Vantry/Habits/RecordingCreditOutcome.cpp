#include "RecordingCreditOutcome.h"

#include <cmath>
#include <limits>

namespace vantry {

QString formatMinutesSeconds(double seconds) {
  // Only differences of dates reach here; anything else reads as 0 seconds.
  if (!std::isfinite(seconds) || std::fabs(seconds) > 9.0e15) seconds = 0;
  const qint64 s = qint64(std::round(seconds));
  if (s < 60) return QString::number(s) + u's';
  return QString::number(s / 60) + QStringLiteral("m ") + QString::number(s % 60) + u's';
}

}  // namespace vantry
