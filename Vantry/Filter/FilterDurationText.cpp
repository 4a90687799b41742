#include "FilterDurationText.h"

#include <cmath>

namespace vantry {

QString formatDuration(double seconds) {
  const qint64 s = std::isfinite(seconds) ? qint64(std::llround(seconds)) : 0;
  if (s <= 59) return QString::number(s) + QStringLiteral("s");
  if (s <= 3599) return QString::number(s / 60) + QStringLiteral(" min");
  if (s <= 86399) {
    const qint64 h = s / 3600, m = (s / 60) % 60;
    return m == 0 ? QString::number(h) + QStringLiteral("h")
                  : QString::number(h) + QStringLiteral("h ") + QString::number(m) + QStringLiteral("m");
  }
  const qint64 d = s / 86400, h = (s / 3600) % 24;
  return h == 0 ? QString::number(d) + QStringLiteral("d")
                : QString::number(d) + QStringLiteral("d ") + QString::number(h) + QStringLiteral("h");
}

}  // namespace vantry
