// A friend's habit as the friend's rows of "habits" show it, read with an
// explicit column list, and turned into a read-only UserHabit so that views made
// for the user's own habits can show it.
#pragma once

#include "Habits/HabitLocation.h"
#include "Habits/UserHabit.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace vantry {

struct FriendPlace {
  std::optional<QString> id;
  double latitude = 0;
  double longitude = 0;
  std::optional<QString> name;
  std::optional<double> radius;

  QJsonObject toJson() const;
  static std::optional<FriendPlace> fromJson(const QJsonValue &value, QString *error = nullptr);
  bool operator==(const FriendPlace &) const = default;
};

struct FriendHabit {
  QString id;
  QString templateName;
  QString icon;
  QString color;
  bool isCompletedToday = false;
  qint64 streak = 0;
  std::optional<QString> configValue;
  std::optional<QString> createdAt;
  std::optional<QString> lastCompletedDate;
  std::optional<QString> verificationMethodName;
  std::optional<QString> verificationMethodIcon;
  std::optional<QString> verificationMethodType;
  std::optional<qint64> stepGoal;
  std::optional<double> locationLatitude;
  std::optional<double> locationLongitude;
  std::optional<QString> locationName;
  std::optional<double> locationRadius;
  std::optional<std::vector<FriendPlace>> places;

  // The columns the friend read asks for, in the row's order.
  static const QString kSelectColumns;

  UserHabit asUserHabit() const;
  std::vector<HabitLocation> habitLocations() const;
  // (bed time, wake time) as written, for a sleep habit whose goal is "HH:MM-HH:MM".
  std::optional<std::pair<QString, QString>> sleepWindow() const;
  bool isDoneToday() const;

  // The same snake-case keys serve the backend and the cache.
  QJsonObject toJson() const;
  static std::optional<FriendHabit> fromJson(const QJsonValue &value, QString *error = nullptr);
  bool operator==(const FriendHabit &) const = default;
};

}  // namespace vantry
