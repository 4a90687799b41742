// The current shared state of one filtered device of a user.
#pragma once

#include "platform/core/Date.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace vantry {

struct FilterDeviceShareStatus {
  QString deviceId;
  QString platform;  // empty when the backend gives none
  bool isOn = false;
  bool signedOut = false;
  std::optional<platform::Date> lastOffAt;
  std::optional<platform::Date> lastEventAt;
  std::optional<platform::Date> enrolledAt;
  std::optional<platform::Date> retiredAt;
  std::optional<QString> name;

  const QString &id() const { return deviceId; }
  bool isRetired() const { return retiredAt.has_value(); }

  // The cached form: field names as keys, whole-second ISO-8601 times.
  QJsonObject toJson() const;
  static std::optional<FilterDeviceShareStatus> fromJson(const QJsonValue &value, QString *error = nullptr);
  // A reply row of the device-statuses procedure: none when a value has the wrong
  // type or a required one is missing; times that do not parse stay absent.
  static std::optional<FilterDeviceShareStatus> fromStatusRow(const QJsonValue &row);

  bool operator==(const FilterDeviceShareStatus &) const = default;
};

}  // namespace vantry
