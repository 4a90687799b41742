// One completed habit day, and the day key every completion, entry-log day,
// day report and recording is filed under.
#pragma once

#include "platform/core/Date.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace vantry {

struct HabitCompletionDay {
  QString habitId;  // the habit's UUID text, lower-cased by the history
  QString day;      // "yyyy-MM-dd"
  platform::Date timestamp;

  // "<habitId>|<day>": two records with the same key are the same completed day.
  QString completionKey() const { return habitId + u'|' + day; }

  // Keys "habitId", "day", "timestamp" (ISO-8601, whole seconds, UTC); all required.
  QJsonObject toJson() const;
  static std::optional<HabitCompletionDay> fromJson(const QJsonValue &value, QString *error = nullptr);

  bool operator==(const HabitCompletionDay &) const = default;
};

// "%04d-%02d-%02d" of the date's year, month and day in the current calendar.
QString dayKeyString(platform::Date date);

}  // namespace vantry
