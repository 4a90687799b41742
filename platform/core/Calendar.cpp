#include "Calendar.h"

#include "DateFormat.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>

#include <cmath>

namespace platform {
namespace {
QDateTime local(Date d) {
  return QDateTime::fromMSecsSinceEpoch(d.toMSecsSinceEpoch(), Qt::LocalTime);
}
// The first valid local instant of a day (a day may begin after a gap).
Date startOf(QDate day) {
  QDateTime dt = day.startOfDay(Qt::LocalTime);
  return Date::fromQDateTime(dt);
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
  c.weekday = dt.date().dayOfWeek() % 7 + 1;
  const double whole = std::floor(d.timeIntervalSince1970());
  c.nanosecond = (d.timeIntervalSince1970() - whole) * 1e9;
  return c;
}

std::optional<Date> date(int year, int month, int day, int hour, int minute, int second) {
  const QDate qd(year, month, day);
  const QTime qt(hour, minute, second);
  if (!qd.isValid() || !qt.isValid()) return std::nullopt;
  return Date::fromQDateTime(QDateTime(qd, qt, Qt::LocalTime));
}

Date addingDays(Date d, int days) {
  const QDateTime dt = local(d);
  return Date::fromQDateTime(QDateTime(dt.date().addDays(days), dt.time(), Qt::LocalTime));
}

Date addingMinutes(Date d, int minutes) { return d.addingTimeInterval(minutes * 60.0); }

bool isSameDay(Date a, Date b) { return local(a).date() == local(b).date(); }
bool isDateInToday(Date d) { return isSameDay(d, Date::now()); }

int daysBetween(Date from, Date to) {
  return int(local(from).date().daysTo(local(to).date()));
}

int minuteOfDay(Date d) {
  const QTime t = local(d).time();
  return t.hour() * 60 + t.minute();
}

QString dayKey(Date d) { return local(d).date().toString(QStringLiteral("yyyy-MM-dd")); }

std::optional<Date> dateFromDayKey(const QString &key) {
  static const QRegularExpression re(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
  if (!re.match(key).hasMatch()) return std::nullopt;
  const QDate day = QDate::fromString(key, QStringLiteral("yyyy-MM-dd"));
  if (!day.isValid()) return std::nullopt;
  return startOf(day);
}

Date nextStartOfDay(Date d) { return startOf(local(d).date().addDays(1)); }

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
