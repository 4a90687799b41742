/*
 * Converts points in time to and from Unix milliseconds, QDateTime and ISO 8601 text, and holds
 * the clock that now() reads. While `fixed` is set, now() returns it; otherwise it reads the
 * system clock. advance() and useSystem() change the clock first and then, with the mutex
 * released, let the pending timers react. Text is written from the millisecond count and read back
 * through a strict regular expression.
 */
#include "Date.h"

#include "ClockTimers.h"

#include <QMutex>
#include <QRegularExpression>
#include <QTimeZone>

#include <atomic>
#include <chrono>
#include <cmath>
#include <optional>
#include <utility>

namespace platform {

Date Date::fromQDateTime(const QDateTime &dt) {
  return fromUnixSeconds(double(dt.toMSecsSinceEpoch()) / 1000.0);
}

QDateTime Date::toQDateTime() const {
  return QDateTime::fromMSecsSinceEpoch(toMSecsSinceEpoch(), Qt::UTC);
}

qint64 Date::toMSecsSinceEpoch() const {
  // Rounds to the nearest millisecond: the double may sit a hair below a whole one, and truncating
  // would lose it. Halves go up before 1970 too: -1.5 gives -1.
  return qint64(std::floor(timeIntervalSince1970() * 1000.0 + 0.5));
}

Date Date::now() { return Clock::now(); }

namespace Clock {
namespace {
QMutex mutex;
std::optional<Date> fixed;
// Mirrors `fixed` being set: the system clock's readers (a packet read each)
// take no lock while no test has fixed the time.
std::atomic<bool> anyFixed{false};
}  // namespace

Date now() {
  if (anyFixed.load(std::memory_order_acquire)) {
    QMutexLocker lock(&mutex);
    // Checked again under the lock: useSystem() may have cleared it since the flag was read, and
    // then the system time is the answer.
    if (fixed) return *fixed;
  }
  // Whole milliseconds, as QDateTime gives them, without its extra calls.
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::system_clock::now().time_since_epoch());
  return Date::fromUnixSeconds(double(ms.count()) / 1000.0);
}
// Fires no timers itself: those due by the new time wait for the next advance() or for
// useSystem().
void setFixed(Date d) {
  QMutexLocker lock(&mutex);
  fixed = d;
  anyFixed.store(true, std::memory_order_release);
}
void advance(double seconds) {
  {
    QMutexLocker lock(&mutex);
    if (fixed) fixed = fixed->addingTimeInterval(seconds);
  }
  // Called after the unlock, since the timer code and the callbacks call now(), which takes this
  // mutex.
  detail::fireDueTimers();
}
void useSystem() {
  std::optional<Date> was;
  {
    QMutexLocker lock(&mutex);
    was = std::exchange(fixed, std::nullopt);
    anyFixed.store(false, std::memory_order_release);
  }
  if (was) detail::releaseFixedTimers(*was);
}
bool isFixed() {
  QMutexLocker lock(&mutex);
  return fixed.has_value();
}
}  // namespace Clock

namespace Iso8601 {

namespace {
// Reports and dumps write tens of thousands of these: digits straight from the
// civil date (days since 1970 to year, month, day), no QDateTime pattern walk.
std::optional<QString> fastFormat(qint64 ms, bool fractionalSeconds) {
  const qint64 dayMs = 86400000;
  qint64 days = ms / dayMs, inDay = ms % dayMs;
  // Division rounds toward zero, so -1 ms gives day 0 and -1; this makes it day -1 and 86399999,
  // which is 1969-12-31T23:59:59.999.
  if (inDay < 0) {
    inDay += dayMs;
    --days;
  }
  // Years are counted from 1 March, so a leap day comes last, in eras of 400 years (146097 days).
  // Day 19782 gives z 739250, era 5, doe 8765, yoe 23, doy 365 and mp 11: 29 February. The year is
  // 23 + 2000, plus 1 because January and February belong to the next calendar year: 2024.
  const qint64 z = days + 719468;
  const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
  const qint64 doe = z - era * 146097;
  const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const qint64 mp = (5 * doy + 2) / 153;
  const int day = int(doy - (153 * mp + 2) / 5 + 1);
  const int month = int(mp < 10 ? mp + 3 : mp - 9);
  const qint64 year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  if (year < 0 || year > 9999) return std::nullopt;
  char buf[24];
  const auto put = [&buf](int at, qint64 value, int digits) {
    for (int i = digits - 1; i >= 0; --i, value /= 10) buf[at + i] = char('0' + value % 10);
  };
  put(0, year, 4);
  buf[4] = '-';
  put(5, month, 2);
  buf[7] = '-';
  put(8, day, 2);
  buf[10] = 'T';
  put(11, inDay / 3600000, 2);
  buf[13] = ':';
  put(14, inDay / 60000 % 60, 2);
  buf[16] = ':';
  put(17, inDay / 1000 % 60, 2);
  int n = 19;
  if (fractionalSeconds) {
    buf[19] = '.';
    put(20, inDay % 1000, 3);
    n = 23;
  }
  buf[n++] = 'Z';
  return QString::fromLatin1(buf, n);
}
}  // namespace

QString format(Date d, bool fractionalSeconds) {
  if (auto fast = fastFormat(d.toMSecsSinceEpoch(), fractionalSeconds)) return *fast;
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
    // A zone east of UTC is ahead of it, so the offset is subtracted below: 10:00:00+02:00 gives
    // 7200 and reads as 08:00 UTC.
    offsetSeconds = (zh * 3600 + zm * 60) * (zone[0] == u'-' ? -1 : 1);
  }
  const QDateTime utc(date, QTime(h, mi, s), Qt::UTC);
  double seconds = double(utc.toSecsSinceEpoch()) - offsetSeconds;
  // Putting "0." in front keeps leading zeros: "05" adds 0.05 s, "5" adds 0.5 s.
  if (hasFraction) seconds += (QStringLiteral("0.") + m.captured(7)).toDouble();
  return Date::fromUnixSeconds(seconds);
}

std::optional<Date> parseEither(const QString &text) {
  if (auto d = parse(text, true)) return d;
  return parse(text, false);
}

}  // namespace Iso8601
}  // namespace platform
