/*
 * Turns instants into local calendar values and back, and formats numbers and dates for the
 * default locale. Instants become local date-times through local(); days and wall-clock times
 * become instants again through localDate() or startOf(). Day and month steps are made on the date
 * in between, not by adding 24-hour spans. Both directions use the zone kept by zone(), one copy
 * per thread, and fall back to Qt's local time when it is invalid.
 */
#include "Calendar.h"

#include "DateFormat.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>

#include <atomic>
#include <cmath>
#include <cstdlib>

namespace platform {
namespace {
// Qt's LocalTime goes through mktime/localtime, and glibc re-reads the zone
// file on each of those calls while TZ is unset. Each thread keeps the zone
// instead and takes it again when TZ differs or a zone change was noticed.
std::atomic<unsigned> zoneGeneration{0};

struct Zone {
  QTimeZone tz;
  bool valid = false;  // no zone Qt can name: fall back to LocalTime
};

const Zone &zone() {
  thread_local Zone cached;
  thread_local unsigned generation = ~0u;
  thread_local std::optional<QByteArray> tzVariable;
  const char *tz = std::getenv("TZ");
  const unsigned now = zoneGeneration.load(std::memory_order_acquire);
  // The generation starts at ~0u while the counter starts at 0, so a thread's first call loads the
  // zone even with TZ unset. TZ is compared by content against a copy, since the environment's own
  // buffer may change.
  if (generation != now || tzVariable.has_value() != (tz != nullptr) || (tz && *tzVariable != tz)) {
    generation = now;
    tzVariable = tz ? std::optional<QByteArray>(QByteArray(tz)) : std::nullopt;
    cached.tz = QTimeZone::systemTimeZone();
    cached.valid = cached.tz.isValid();
  }
  return cached;
}

QDateTime local(Date d) {
  const Zone &z = zone();
  if (!z.valid) return QDateTime::fromMSecsSinceEpoch(d.toMSecsSinceEpoch(), Qt::LocalTime);
  return QDateTime::fromMSecsSinceEpoch(d.toMSecsSinceEpoch(), z.tz);
}

int offsetAt(const QTimeZone &tz, qint64 msecs) {
  return tz.offsetFromUtc(QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC));
}

// The earliest instant showing this wall-clock time, as LocalTime resolves a
// repeated hour; nullopt inside a gap.
std::optional<qint64> earliestInstant(const QTimeZone &tz, QDate day, QTime time) {
  const qint64 wall = QDateTime(day, time, Qt::UTC).toMSecsSinceEpoch();
  std::optional<qint64> best;
  // The offsets a day either side cover any change near this wall time.
  for (const qint64 probe : {wall - 86400000LL, wall + 86400000LL}) {
    const int offset = offsetAt(tz, probe);
    const qint64 candidate = wall - qint64(offset) * 1000;
    // A candidate counts only if its own offset is the one it was made with. When clocks go from
    // +2h to +1h at 01:00 UTC, 02:30 gives 00:30 and 01:30 UTC, both hold, and 00:30 wins. Going
    // from +1h to +2h then, neither holds.
    if (offsetAt(tz, candidate) == offset && (!best || candidate < *best)) best = candidate;
  }
  return best;
}

Date fromMSecs(qint64 msecs) { return Date::fromUnixSeconds(double(msecs) / 1000.0); }

Date localDate(QDate day, QTime time) {
  const Zone &z = zone();
  if (!z.valid) return Date::fromQDateTime(QDateTime(day, time, Qt::LocalTime));
  if (const auto at = earliestInstant(z.tz, day, time)) return fromMSecs(*at);
  // Reached only inside a gap, where QDateTime picks the instant.
  return Date::fromQDateTime(QDateTime(day, time, z.tz));
}

// The first valid local instant of a day (a day may begin after a gap).
Date startOf(QDate day) {
  const Zone &z = zone();
  if (!z.valid) return Date::fromQDateTime(day.startOfDay(Qt::LocalTime));
  if (const auto at = earliestInstant(z.tz, day, QTime(0, 0))) return fromMSecs(*at);
  return Date::fromQDateTime(day.startOfDay(z.tz));
}
}  // namespace

namespace Calendar {

Date startOfDay(Date d) { return startOf(local(d).date()); }

DateComponents components(Date d) {
  const QDateTime dt = local(d);
  DateComponents c;
  c.year = dt.date().year();
  c.month = dt.date().month();
  c.day = dt.date().day();
  c.hour = dt.time().hour();
  c.minute = dt.time().minute();
  c.second = dt.time().second();
  // Qt counts Monday 1 to Sunday 7, so Sunday gives 7 % 7 + 1 = 1 and Monday 2.
  c.weekday = dt.date().dayOfWeek() % 7 + 1;
  // Floor, not truncation, keeps the fraction non-negative before 1970: -0.25 s gives 750000000
  // ns.
  const double whole = std::floor(d.timeIntervalSince1970());
  c.nanosecond = (d.timeIntervalSince1970() - whole) * 1e9;
  return c;
}

std::optional<Date> date(int year, int month, int day, int hour, int minute, int second) {
  const QDate qd(year, month, day);
  const QTime qt(hour, minute, second);
  if (!qd.isValid() || !qt.isValid()) return std::nullopt;
  return localDate(qd, qt);
}

Date addingDays(Date d, int days) {
  const QDateTime dt = local(d);
  return localDate(dt.date().addDays(days), dt.time());
}

// Elapsed time, so the wall clock may shift by more or less across an offset change.
Date addingMinutes(Date d, int minutes) { return d.addingTimeInterval(minutes * 60.0); }

bool isSameDay(Date a, Date b) { return local(a).date() == local(b).date(); }
bool isDateInToday(Date d) { return isSameDay(d, Date::now()); }

int daysBetween(Date from, Date to) {
  // Counts dates, not hours: 23:59 to 00:01 the next day is 1, and the result is negative when to
  // lies on an earlier day.
  return int(local(from).date().daysTo(local(to).date()));
}

int minuteOfDay(Date d) {
  const QTime t = local(d).time();
  return t.hour() * 60 + t.minute();
}

int utcOffsetSeconds(Date d) {
  const Zone &z = zone();
  if (!z.valid) return local(d).offsetFromUtc();
  return offsetAt(z.tz, d.toMSecsSinceEpoch());
}

QString dayKey(Date d) { return local(d).date().toString(QStringLiteral("yyyy-MM-dd")); }

std::optional<Date> dateFromDayKey(const QString &key) {
  static const QRegularExpression re(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
  if (!re.match(key).hasMatch()) return std::nullopt;
  // The pattern checks only the shape; this step refuses days such as 2023-02-30.
  const QDate day = QDate::fromString(key, QStringLiteral("yyyy-MM-dd"));
  if (!day.isValid()) return std::nullopt;
  return startOf(day);
}

Date nextStartOfDay(Date d) { return startOf(local(d).date().addDays(1)); }

int firstWeekday() { return int(QLocale().firstDayOfWeek()) % 7 + 1; }

Date startOfMonth(Date d) {
  const QDate day = local(d).date();
  return startOf(QDate(day.year(), day.month(), 1));
}

int daysInMonth(Date d) { return local(d).date().daysInMonth(); }

Date addingMonths(Date d, int months) {
  const QDateTime dt = local(d);
  // The clamped day is not restored: 31 January plus one month is 28 or 29 February, and one month
  // back from there stays on that day number.
  return localDate(dt.date().addMonths(months), dt.time());
}

Date startOfWeek(Date d) {
  const QDate day = local(d).date();
  const int weekday = day.dayOfWeek() % 7 + 1;
  // Adding 7 keeps the remainder non-negative: a Sunday (1) in a week starting Monday (2) gives 6
  // days back.
  return startOf(day.addDays(-((weekday - firstWeekday() + 7) % 7)));
}

// Only bumps the counter; each thread reloads its own copy at its next zone() call.
void timeZoneMayHaveChanged() { zoneGeneration.fetch_add(1, std::memory_order_acq_rel); }

}  // namespace Calendar

namespace Format {
QString number(double value, int maxFractionDigits, int minFractionDigits) {
  QLocale locale;
  QString s = locale.toString(value, 'f', maxFractionDigits);
  if (maxFractionDigits > minFractionDigits) {
    const QString dec = locale.decimalPoint();
    const int point = s.indexOf(dec);
    if (point >= 0) {
      int end = s.size();
      while (end > point + dec.size() + minFractionDigits && s[end - 1] == u'0') --end;
      // With no minimum, 2.00 trims to "2." and the separator goes too; with a minimum of 1 it
      // stops at "2.0".
      if (end == point + dec.size()) end = point;
      s.truncate(end);
    }
  }
  return s;
}
QString integer(qint64 value) { return QLocale().toString(value); }
QString shortTime(Date d) { return DateFormat::styled(d, DateFormat::Style::none, DateFormat::Style::shortStyle); }
QString mediumDate(Date d) { return DateFormat::styled(d, DateFormat::Style::medium, DateFormat::Style::none); }
}  // namespace Format

}  // namespace platform
