// The alarm feature's records: one alarm at a clock time with optional repeat
// days, and the sleep schedule's bedtime and wake time. Stored as JSON whose
// every key is required.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>
#include <set>
#include <vector>

namespace vantry {

struct Alarm {
  QUuid id;
  int hour = 0;
  int minute = 0;
  QString label;
  std::set<int> repeatWeekdays;  // 1 = Sunday … 7 = Saturday; empty rings once
  bool isEnabled = false;

  bool operator==(const Alarm &) const = default;
  // The clock time in the locale's short time style.
  QString timeText() const;

  QJsonObject toJson() const;
  static std::optional<Alarm> fromJson(const QJsonValue &value);
};

struct SleepSchedule {
  int bedHour = 22;
  int bedMinute = 30;
  int wakeHour = 7;
  int wakeMinute = 0;
  bool isEnabled = false;

  bool operator==(const SleepSchedule &) const = default;
  QJsonObject toJson() const;
  static std::optional<SleepSchedule> fromJson(const QJsonValue &value);
};

// An id as notification identifiers and the stored records write it.
QString alarmIdText(const QUuid &id);

}  // namespace vantry
