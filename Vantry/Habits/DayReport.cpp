/*
 * Writes and reads a day's report as JSON, derives its row id, and converts between points in time
 * and day keys. Each fromJson reads its fields through one Reader and lets finish decide at the
 * end, so a partly read struct is never returned. DayReport hands its date form on to the
 * recordings and naps it contains, which keeps one form throughout a document.
 */
#include "DayReport.h"

#include "Habits/HabitCompletionDay.h"

#include "platform/core/Hash.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QStringList>

#include <cmath>

namespace vantry {
namespace day_report_detail {

// T does not appear in the parameters and cannot be deduced, so each call names it. The reader's
// message is copied only on failure, and error may be null.
template <class T>
bool finish(const platform::json::Reader &r, QString *error) {
  if (r.ok()) return true;
  if (error) *error = r.error();
  return false;
}

}  // namespace day_report_detail

QJsonObject DayRecording::toJson(platform::json::DateForm dates) const {
  QJsonObject o;
  o.insert(QLatin1String("id"), id);
  o.insert(QLatin1String("habit_id"), habitId);
  o.insert(QLatin1String("habit_name"), habitName);
  o.insert(QLatin1String("started_at"), platform::json::dateValue(startedAt, dates));
  o.insert(QLatin1String("ended_at"), platform::json::dateValue(endedAt, dates));
  return o;
}

std::optional<DayRecording> DayRecording::fromJson(const QJsonValue &value, platform::json::DateForm dates,
                                                   QString *error) {
  platform::json::Reader r = platform::json::Reader::of(value, dates);
  // The fields are read without checks in between; if the reader is not ok at the end, d is
  // dropped whole.
  DayRecording d;
  d.id = r.string(QLatin1StringView("id"));
  d.habitId = r.string(QLatin1StringView("habit_id"));
  d.habitName = r.string(QLatin1StringView("habit_name"));
  d.startedAt = r.date(QLatin1StringView("started_at"));
  d.endedAt = r.date(QLatin1StringView("ended_at"));
  if (!day_report_detail::finish<DayRecording>(r, error)) return std::nullopt;
  return d;
}

QJsonObject DayNap::toJson(platform::json::DateForm dates) const {
  QJsonObject o;
  o.insert(QLatin1String("started_at"), platform::json::dateValue(startedAt, dates));
  o.insert(QLatin1String("ended_at"), platform::json::dateValue(endedAt, dates));
  return o;
}

std::optional<DayNap> DayNap::fromJson(const QJsonValue &value, platform::json::DateForm dates, QString *error) {
  platform::json::Reader r = platform::json::Reader::of(value, dates);
  DayNap n;
  n.startedAt = r.date(QLatin1StringView("started_at"));
  n.endedAt = r.date(QLatin1StringView("ended_at"));
  if (!day_report_detail::finish<DayNap>(r, error)) return std::nullopt;
  return n;
}

QJsonObject DayReport::toJson(platform::json::DateForm dates) const {
  QJsonObject o;
  o.insert(QLatin1String("user_id"), userId);
  o.insert(QLatin1String("day"), day);
  QJsonArray recs;
  for (const DayRecording &r : recordings) recs.append(r.toJson(dates));
  o.insert(QLatin1String("recordings"), recs);
  // An unset optional leaves its key out instead of writing null, whereas the two arrays are
  // written even when empty.
  if (sleepStart) o.insert(QLatin1String("sleep_start"), platform::json::dateValue(*sleepStart, dates));
  if (wakeAt) o.insert(QLatin1String("wake_at"), platform::json::dateValue(*wakeAt, dates));
  QJsonArray napList;
  for (const DayNap &n : naps) napList.append(n.toJson(dates));
  o.insert(QLatin1String("naps"), napList);
  if (waterMilliliters) o.insert(QLatin1String("water_oz"), double(*waterMilliliters));
  return o;
}

std::optional<DayReport> DayReport::fromJson(const QJsonValue &value, platform::json::DateForm dates,
                                             QString *error) {
  platform::json::Reader r = platform::json::Reader::of(value, dates);
  DayReport d;
  d.userId = r.string(QLatin1StringView("user_id"));
  d.day = r.string(QLatin1StringView("day"));
  // Captures the date form because the list reader passes its decoder only a value and an error
  // pointer.
  const auto recordingDecoder = [dates](const QJsonValue &v, QString *e) {
    return DayRecording::fromJson(v, dates, e);
  };
  const auto napDecoder = [dates](const QJsonValue &v, QString *e) { return DayNap::fromJson(v, dates, e); };
  // No list becomes an empty vector here; whether that counts as a failure rests with r, which is
  // checked below.
  d.recordings = r.list<DayRecording>(QLatin1StringView("recordings"), recordingDecoder, false)
                     .value_or(std::vector<DayRecording>{});
  d.sleepStart = r.optDate(QLatin1StringView("sleep_start"));
  d.wakeAt = r.optDate(QLatin1StringView("wake_at"));
  d.naps = r.list<DayNap>(QLatin1StringView("naps"), napDecoder, false).value_or(std::vector<DayNap>{});
  d.waterMilliliters = r.optInteger(QLatin1StringView("water_oz"));
  if (!day_report_detail::finish<DayReport>(r, error)) return std::nullopt;
  return d;
}

QString dayReportRowId(const QString &userId, const QString &day) {
  // Lower-casing makes the id independent of the letter case of userId, while day enters as given.
  // The same pair therefore always yields the same row id.
  const QString text = QStringLiteral("vantry.dayreport|") + userId.toLower() + u'|' + day;
  return platform::Hash::uuidTextFromDigest(platform::Hash::sha256(text.toUtf8()), 4, true, true);
}

std::optional<platform::Date> dateFromDayKey(const QString &key) {
  std::vector<int> numbers;
  // Pieces that are not plain numbers are passed over rather than failing the key, so "x-2030-1-5"
  // still reads as 2030, 1, 5. What counts is that exactly three numbers remain, in the order
  // year, month, day.
  for (const QString &piece : key.split(u'-', Qt::SkipEmptyParts)) {
    const qsizetype digitsFrom = piece.startsWith(u'+') ? 1 : 0;
    // Skips a bare "+" and anything over nine digits; 999999999 still fits an int, so toInt below
    // cannot overflow.
    if (piece.size() == digitsFrom || piece.size() - digitsFrom > 9) continue;
    bool digits = true;
    for (qsizetype i = digitsFrom; i < piece.size() && digits; ++i)
      digits = piece.at(i) >= u'0' && piece.at(i) <= u'9';
    if (digits) numbers.push_back(piece.mid(digitsFrom).toInt());
  }
  if (numbers.size() != 3) return std::nullopt;
  const QDate date(numbers[0], numbers[1], numbers[2]);
  // Rejects numbers that form no calendar day, such as month 13 or 30 February.
  if (!date.isValid()) return std::nullopt;
  // The start of the day in local time, unlike utcDayKey, which cuts days in UTC.
  return platform::Date::fromQDateTime(date.startOfDay());
}

QString utcDayKey(platform::Date date) {
  // Rounds down rather than towards zero, so times before 1970 land on their own day: -1 second
  // gives -86400, the day before the epoch, and not 0.
  const qint64 day = qint64(std::floor(date.timeIntervalSince1970() / 86400)) * 86400;
  return QDateTime::fromSecsSinceEpoch(day, Qt::UTC).toString(QStringLiteral("yyyy-MM-dd"));
}

// The first report of the day decides. If it has no water amount the result is none, even if a
// later report for that day has one.
std::optional<qint64> dayReportWaterMilliliters(const std::vector<DayReport> &reports, platform::Date date) {
  const QString key = dayKeyString(date);
  for (const DayReport &r : reports)
    if (r.day == key) return r.waterMilliliters;
  return std::nullopt;
}

}  // namespace vantry
