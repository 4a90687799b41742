// The completion history: each user's completion days, kept in
// Documents/habit_completion_days.json as an object from user id to that user's
// days. So far only what sign-out needs exists: the loaded user, clearing the
// published days, and writing the whole file.
#pragma once

#include <QJsonObject>
#include <QString>

namespace vantry {

class HabitCompletionHistory {
 public:
  static constexpr const char *kFileName = "habit_completion_days.json";
  static HabitCompletionHistory &shared();
  static QString storeFilePath();

  // Whose days are loaded; empty while none are.
  QString userId;

  // Publishes an empty list of days.
  void clearDays();
  // Writes the whole user-id-keyed object atomically; a failure leaves the file as it was.
  void writeStoreFile(const QJsonObject &byUser);

 private:
  HabitCompletionHistory() = default;
};

}  // namespace vantry
