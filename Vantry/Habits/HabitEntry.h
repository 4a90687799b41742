// One numeric habit entry: a signed amount added to a habit's total for a day.
// The same snake-case form is used in habit_entries.json and in backend rows.
#pragma once

#include "platform/core/Date.h"
#include "platform/core/JsonReader.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace vantry {

struct HabitEntry {
  QString id;       // lower-case UUID text
  QString habitId;  // lower-case UUID text
  QString day;      // "yyyy-MM-dd"
  double amount = 0;
  double target = 0;
  QString deviceId;
  platform::Date createdAt;

  // The local file writes and reads whole-second ISO-8601 dates; backend rows
  // are read with DateForm::Iso8601Lenient (with or without a fraction).
  QJsonObject toJson() const;
  static std::optional<HabitEntry> fromJson(
      const QJsonValue &value, platform::json::DateForm dates = platform::json::DateForm::Iso8601,
      QString *error = nullptr);

  bool operator==(const HabitEntry &) const = default;
};
size_t qHash(const HabitEntry &e, size_t seed = 0);

}  // namespace vantry
