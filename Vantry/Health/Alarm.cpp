#include "Alarm.h"

#include "Health/AlarmManager.h"

#include "platform/core/Calendar.h"
#include "platform/core/JsonReader.h"

#include <QJsonArray>

namespace vantry {

QString alarmIdText(const QUuid &id) { return id.toString(QUuid::WithoutBraces).toUpper(); }

QString Alarm::timeText() const { return AlarmManager::timeText(hour, minute); }

QJsonObject Alarm::toJson() const {
  QJsonArray days;
  for (int d : repeatWeekdays) days.append(d);
  return {{QStringLiteral("id"), alarmIdText(id)},  {QStringLiteral("hour"), hour},
          {QStringLiteral("minute"), minute},       {QStringLiteral("label"), label},
          {QStringLiteral("repeatWeekdays"), days}, {QStringLiteral("isEnabled"), isEnabled}};
}

std::optional<Alarm> Alarm::fromJson(const QJsonValue &value) {
  platform::json::Reader r = platform::json::Reader::of(value);
  Alarm a;
  a.id = r.uuid(QLatin1String("id"));
  a.hour = int(r.integer(QLatin1String("hour")));
  a.minute = int(r.integer(QLatin1String("minute")));
  a.label = r.string(QLatin1String("label"));
  const QJsonArray days = r.array(QLatin1String("repeatWeekdays"));
  a.isEnabled = r.boolean(QLatin1String("isEnabled"));
  if (!r.ok()) return std::nullopt;
  for (const QJsonValue &d : days) {
    if (!d.isDouble() || d.toDouble() != double(d.toInt())) return std::nullopt;
    a.repeatWeekdays.insert(d.toInt());
  }
  return a;
}

QJsonObject SleepSchedule::toJson() const {
  return {{QStringLiteral("bedHour"), bedHour},   {QStringLiteral("bedMinute"), bedMinute},
          {QStringLiteral("wakeHour"), wakeHour}, {QStringLiteral("wakeMinute"), wakeMinute},
          {QStringLiteral("isEnabled"), isEnabled}};
}

std::optional<SleepSchedule> SleepSchedule::fromJson(const QJsonValue &value) {
  platform::json::Reader r = platform::json::Reader::of(value);
  SleepSchedule s;
  s.bedHour = int(r.integer(QLatin1String("bedHour")));
  s.bedMinute = int(r.integer(QLatin1String("bedMinute")));
  s.wakeHour = int(r.integer(QLatin1String("wakeHour")));
  s.wakeMinute = int(r.integer(QLatin1String("wakeMinute")));
  s.isEnabled = r.boolean(QLatin1String("isEnabled"));
  if (!r.ok()) return std::nullopt;
  return s;
}

}  // namespace vantry
