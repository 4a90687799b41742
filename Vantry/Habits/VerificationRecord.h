// The stored result of one verification, as the verification calendar keeps it.
#pragma once

#include "platform/core/Date.h"
#include "platform/core/JsonReader.h"

#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>

namespace vantry {

struct VerificationRecord {
  // Starts empty, with no generated id. Two records without ids are therefore equal when their
  // other members match.
  std::optional<QUuid> id;
  platform::Date timestamp;
  QString taskDescription;
  bool isVerified = false;
  QString aiResponse;
  std::optional<QString> imageFileName;

  // Pass the same date form here and to `fromJson`; the JSON doesn't record which one was used.
  QJsonObject toJson(platform::json::DateForm dates) const;
  static std::optional<VerificationRecord> fromJson(const QJsonValue &value, platform::json::DateForm dates,
                                                    QString *error = nullptr);

  bool operator==(const VerificationRecord &) const = default;
};
size_t qHash(const VerificationRecord &r, size_t seed = 0);

}  // namespace vantry
