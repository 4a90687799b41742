// A change to a habit's goal or verification methods that waits out the
// habit's edit delay; stored inside the habit.
#pragma once

#include "HabitGoal.h"
#include "VerificationMethod.h"

#include "platform/core/Date.h"
#include "platform/core/JsonReader.h"

#include <QJsonObject>
#include <QString>

#include <optional>
#include <vector>

namespace vantry {

struct HabitPendingEdit {
  enum class Field { goal, verificationMethods };

  Field field = Field::goal;
  QString fromLabel;
  QString toLabel;
  platform::Date requestedAt;
  platform::Date landsAt;
  std::optional<HabitGoal> goal;
  std::optional<qint64> minutes;
  std::optional<std::vector<VerificationMethod>> methods;

  // A habit keeps at most one waiting edit per field, so the field names it.
  QString id() const { return fieldText(field); }

  static QString fieldText(Field f);
  // The raw values only; the decoder also takes the older "goalMinutes".
  static std::optional<Field> fieldFromText(const QString &text);

  QJsonObject toJson(platform::json::DateForm dates) const;
  static std::optional<HabitPendingEdit> fromJson(const QJsonValue &value, platform::json::DateForm dates,
                                                  QString *error = nullptr);

  bool operator==(const HabitPendingEdit &) const = default;
};
size_t qHash(const HabitPendingEdit &e, size_t seed = 0);

}  // namespace vantry
