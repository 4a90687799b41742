// One on/off event of one filtered device of a user, as friends see it.
#pragma once

#include "platform/core/Date.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>
#include <unordered_map>
#include <vector>

namespace vantry {

struct FilterStatusEvent {
  QString deviceId;
  QString platform;  // empty when the backend gives none
  platform::Date at;
  bool isOn = false;
  std::optional<QString> reason;     // a stop reason's raw value, for off events
  std::optional<bool> endsCoverage;  // set only on synthetic retirement events

  // deviceId + "@" + the time in seconds since 1970, shortest exact form, always
  // with a fractional part ("…@1709280000.0").
  QString id() const;

  // The cached form: field names as keys, whole-second ISO-8601 times.
  QJsonObject toJson() const;
  static std::optional<FilterStatusEvent> fromJson(const QJsonValue &value, QString *error = nullptr);
  // A reply row of the status-history procedure. False when the row is unreadable
  // (which fails the whole reply); `event` stays empty for a row without a usable time.
  static bool fromHistoryRow(const QJsonValue &row, std::optional<FilterStatusEvent> &event);

  bool operator==(const FilterStatusEvent &) const = default;
};

// Seconds since 1970 in the shortest text that reads back to the same double,
// always with a fractional part ("1709280000.0", "2.25").
QString shortestSecondsText(platform::Date at);

// Each device's events under its exact id (no trimming or case folding), in
// input order; nothing sorted, filtered or de-duplicated. No key order.
std::unordered_map<QString, std::vector<FilterStatusEvent>> groupFilterEventsByDevice(
    const std::vector<FilterStatusEvent> &events);
// The same grouping by reference, for callers that only read: pointers into `events`.
std::unordered_map<QString, std::vector<const FilterStatusEvent *>> groupFilterEventRefsByDevice(
    const std::vector<FilterStatusEvent> &events);

}  // namespace vantry
