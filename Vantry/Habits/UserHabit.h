// One habit of the user: name, look and goal, how it is proven, the day's step,
// water, protein and supplement state, completion and streak, its verification
// log and the changes that wait out its edit delay. A plain value; the habit
// controller owns the user's list.
#pragma once

#include "EditDelay.h"
#include "HabitLocation.h"
#include "HabitPendingEdit.h"
#include "ScreenTimeConfig.h"
#include "VerificationAttempt.h"
#include "VerificationMethod.h"

#include "platform/core/Date.h"
#include "platform/core/JsonReader.h"

#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>
#include <utility>
#include <vector>

namespace vantry {

struct UserHabit {
  std::optional<QUuid> id;
  QString templateName;
  QString icon;
  QString color;
  QString configValue;
  VerificationMethod verificationMethod;
  std::vector<VerificationMethod> verificationMethods;
  std::optional<qint64> stepGoal;
  std::vector<HabitLocation> locations;
  std::optional<ScreenTimeConfig> screenTimeConfig;
  bool isCompletedToday = false;
  qint64 streak = 0;
  std::optional<platform::Date> lastCompletedDate;
  std::optional<qint64> todayStepCount;
  std::optional<qint64> bestStepWindowSteps;
  std::optional<platform::Date> bestStepWindowDay;
  std::optional<platform::Date> bestStepWindowEnd;
  // Millilitres, stored under the older key "todayWaterOunces" and never converted.
  std::optional<qint64> todayWaterMilliliters;
  std::optional<platform::Date> todayWaterAt;
  std::optional<qint64> todayProteinGrams;
  std::vector<QString> supplementsTaken;
  std::optional<platform::Date> supplementsTakenDay;
  // Absent and empty are different states.
  std::optional<std::vector<VerificationAttempt>> verificationAttempts;
  std::optional<qint64> meditationMinutes;
  std::optional<QString> meditationTimeOfDay;
  std::optional<QString> verificationDescription;
  std::optional<QString> idealDayPlacement;
  std::optional<bool> syncedWithServer;
  std::optional<platform::Date> startedTrackingAt;
  std::optional<EditDelay> editDelay;
  std::vector<HabitPendingEdit> pendingEdits;

  // Stored form. Dates take the form of the document: ISO-8601 text in the
  // habit store file, reference seconds in the signed-out copy in user defaults.
  QJsonObject toJson(platform::json::DateForm dates) const;
  static std::optional<UserHabit> fromJson(const QJsonValue &value, platform::json::DateForm dates,
                                           QString *error = nullptr);

  // Kind-dependent operations (UserHabitOperations.cpp). "Today" is the
  // current day of the current calendar at the time of the call.
  bool usesVerificationType(VerificationType type) const;
  std::optional<std::pair<QString, QString>> bedWakeWindow() const;
  QString goalText() const;
  void setVerificationMethods(const std::vector<VerificationMethod> &methods);
  void setPrimaryLocation(const std::optional<HabitLocation> &location);
  std::optional<std::pair<platform::Date, platform::Date>> bestStepWindowInterval() const;
  std::optional<QString> bestStepWindowText() const;
  std::vector<QString> supplementsTakenToday() const;
  bool hasTakenSupplementToday(const QString &name) const;
  void setSupplementTaken(const QString &name, bool taken, platform::Date day);
  void fillSupplementsTakenFromCompletion();
  // Days are compared in the current calendar.
  bool reconcileSupplementCompletion(platform::Date day);

  // The sentence the grader checks a recording against (UserHabitTaskDescription.cpp).
  QString imageTaskDescription() const;

  bool operator==(const UserHabit &) const = default;
};
size_t qHash(const UserHabit &h, size_t seed = 0);

}  // namespace vantry
