// One credited habit-day as friends and the completion calendar read it (a row
// of "verification_records" without its user), and the row the signed-in user
// uploads for such a day.
#pragma once

#include "platform/core/Date.h"
#include "platform/core/JsonReader.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace vantry {

struct FriendVerificationRecord {
  QString id;       // UUID text; readers compare ids case-insensitively
  QString habitId;  // UUID text in either case
  platform::Date timestamp;
  bool isVerified = false;

  // Dates are written in whole seconds (the cache's form).
  QJsonObject toJson() const;
  // Backend rows read dates with or without a fraction; the cache without.
  static std::optional<FriendVerificationRecord> fromJson(
      const QJsonValue &value, platform::json::DateForm dates = platform::json::DateForm::Iso8601,
      QString *error = nullptr);

  bool operator==(const FriendVerificationRecord &) const = default;
};

// The upload form of one credited day (only ever sent).
struct VerificationDayRow {
  QString id;
  QString userId;
  QString habitId;
  platform::Date timestamp;
  bool isVerified = true;

  QJsonObject toJson() const;
};

}  // namespace vantry
