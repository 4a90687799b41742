// One recorded video verification session with its timed readings.
#pragma once

#include "platform/core/Date.h"
#include "platform/core/JsonReader.h"

#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

namespace vantry {

struct TimedReading {
  QUuid id = QUuid::createUuid();
  platform::Date at;
  QString text;

  QJsonObject toJson(platform::json::DateForm dates) const;
  static std::optional<TimedReading> fromJson(const QJsonValue &value, platform::json::DateForm dates,
                                              QString *error = nullptr);

  bool operator==(const TimedReading &) const = default;
};
size_t qHash(const TimedReading &r, size_t seed = 0);

struct VideoVerificationSession {
  QUuid id = QUuid::createUuid();
  platform::Date startedAt;
  platform::Date endedAt;
  std::vector<TimedReading> readings;
  std::optional<QString> summary;

  QJsonObject toJson(platform::json::DateForm dates) const;
  static std::optional<VideoVerificationSession> fromJson(const QJsonValue &value,
                                                          platform::json::DateForm dates,
                                                          QString *error = nullptr);

  bool operator==(const VideoVerificationSession &) const = default;
};
size_t qHash(const VideoVerificationSession &s, size_t seed = 0);

}  // namespace vantry
