// The wire row of the table "habits" as the user's own habit service writes and
// reads it, and its place records. Only SupabaseHabitService uses them.
#pragma once

#include "Habits/UserHabit.h"

#include "platform/core/Date.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

namespace vantry {

struct SupabasePlace {
  QString id;
  double latitude = 0;
  double longitude = 0;
  QString name;
  double radius = 0;

  QJsonObject toJson() const;
  static std::optional<SupabasePlace> fromJson(const QJsonValue &value, QString *error = nullptr);
  bool operator==(const SupabasePlace &) const = default;
};

struct SupabaseHabit {
  QString id;
  QString userId;
  QString templateName;
  QString icon;
  QString color;
  QString configValue;
  QString verificationMethodName;
  QString verificationMethodIcon;
  QString verificationMethodType;
  std::optional<qint64> stepGoal;
  std::optional<double> locationLatitude;
  std::optional<double> locationLongitude;
  std::optional<QString> locationName;
  std::optional<double> locationRadius;
  std::optional<std::vector<SupabasePlace>> places;
  bool isCompletedToday = false;
  qint64 streak = 0;
  std::optional<platform::Date> lastCompletedDate;
  platform::Date createdAt;
  std::optional<qint64> todayWaterMl;
  std::optional<platform::Date> todayWaterAt;
  std::optional<std::vector<QString>> supplementsTaken;
  std::optional<platform::Date> supplementsTakenDay;

  static SupabaseHabit fromHabit(const UserHabit &habit, const QUuid &rowId, const QString &userId,
                                 platform::Date createdAt);
  UserHabit asUserHabit() const;

  // Absent step goal, location fields, places and last completion go as null;
  // absent water and supplement fields are left out. Dates in whole seconds, UTC.
  QJsonObject toJson() const;
  // Dates must be internet date-times without a fraction ("Z" or an offset).
  static std::optional<SupabaseHabit> fromJson(const QJsonValue &value, QString *error = nullptr);
};

}  // namespace vantry
