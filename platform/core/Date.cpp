#include "Date.h"

#include "ClockTimers.h"

#include <QMutex>
#include <QRegularExpression>
#include <QTimeZone>

#include <cmath>
#include <utility>

namespace platform {

Date Date::fromQDateTime(const QDateTime &dt) {
  return fromUnixSeconds(double(dt.toMSecsSinceEpoch()) / 1000.0);
}

QDateTime Date::toQDateTime() const {
  return QDateTime::fromMSecsSinceEpoch(toMSecsSinceEpoch(), Qt::UTC);
}

qint64 Date::toMSecsSinceEpoch() const {
  return qint64(std::floor(timeIntervalSince1970() * 1000.0 + 0.5));
}

Date Date::now() { return Clock::now(); }

namespace Clock {
namespace {
QMutex mutex;
std::optional<Date> fixed;
}  // namespace

Date now() {
  {
    QMutexLocker lock(&mutex);
    if (fixed) return *fixed;
  }
  return Date::fromUnixSeconds(double(QDateTime::currentMSecsSinceEpoch()) / 1000.0);
}
void setFixed(Date d) {
  QMutexLocker lock(&mutex);
  fixed = d;
}
void advance(double seconds) {
  {
    QMutexLocker lock(&mutex);
    if (fixed) fixed = fixed->addingTimeInterval(seconds);
  }
  detail::fireDueTimers();
}
void useSystem() {
  std::optional<Date> was;
  {
    QMutexLocker lock(&mutex);
    was = std::exchange(fixed, std::nullopt);
  }
  if (was) detail::releaseFixedTimers(*was);
}
bool isFixed() {
  QMutexLocker lock(&mutex);
  return fixed.has_value();
}
}  // namespace Clock

namespace Iso8601 {

QString format(Date d, bool fractionalSeconds) {
  const QDateTime utc = d.toQDateTime();
  return utc.toString(fractionalSeconds ? QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'")
                                        : QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

std::optional<Date> parse(const QString &text, bool fractionalSeconds) {
  static const QRegularExpression re(QStringLiteral(
      "^(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2}):(\\d{2})(?:\\.(\\d{1,9}))?(Z|[+-]\\d{2}:\\d{2})$"));
  const auto m = re.match(text);
  if (!m.hasMatch()) return std::nullopt;
  const bool hasFraction = m.capturedLength(7) > 0;
  if (hasFraction != fractionalSeconds) return std::nullopt;
  const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
  const int h = m.captured(4).toInt(), mi = m.captured(5).toInt(), s = m.captured(6).toInt();
  if (!date.isValid() || h > 23 || mi > 59 || s > 59) return std::nullopt;
  int offsetSeconds = 0;
  const QString zone = m.captured(8);
  if (zone != QStringLiteral("Z")) {
    const int zh = zone.mid(1, 2).toInt(), zm = zone.mid(4, 2).toInt();
    if (zh > 23 || zm > 59) return std::nullopt;
    offsetSeconds = (zh * 3600 + zm * 60) * (zone[0] == u'-' ? -1 : 1);
  }
  const QDateTime utc(date, QTime(h, mi, s), Qt::UTC);
  double seconds = double(utc.toSecsSinceEpoch()) - offsetSeconds;
  if (hasFraction) seconds += (QStringLiteral("0.") + m.captured(7)).toDouble();
  return Date::fromUnixSeconds(seconds);
}

std::optional<Date> parseEither(const QString &text) {
  if (auto d = parse(text, true)) return d;
  return parse(text, false);
}

}  // namespace Iso8601
}  // namespace platform
