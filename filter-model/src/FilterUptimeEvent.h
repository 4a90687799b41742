// One lifecycle event of one device. The daemon appends one compact JSON line
// per event to uptime_events.jsonl (dates as ISO-8601 text with whole seconds);
// the app reads the file, remembers uploaded ids and uploads the events.
#pragma once

#include "FilterEventKind.h"
#include "FilterJsonReader.h"
#include "FilterStopReason.h"

#include "platform/core/Date.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>

namespace vantry {

struct FilterUptimeEvent {
  QUuid id;
  QString userId;    // "" when the writer knows no user
  QString deviceId;
  QString platform;  // "macos" for the daemon's own events
  FilterEventKind kind = FilterEventKind::tunnelStarted;
  std::optional<FilterStopReason> stopReason;  // only with tunnelStopped
  platform::Date clientAt;

  bool operator==(const FilterUptimeEvent &) const = default;

  // Keys: id (upper-case UUID; either case read), userId, deviceId, platform,
  // kind, stopReason (only when set), clientAt (in the given date form).
  QJsonObject toJson(filter_json::DateForm dates = filter_json::DateForm::Reference) const;
  static std::optional<FilterUptimeEvent> fromJson(const QJsonObject &o,
                                                   filter_json::DateForm dates = filter_json::DateForm::Reference);

  // One line of uptime_events.jsonl: compact JSON, ISO-8601 clientAt, and a
  // final line feed.
  QByteArray uptimeLine() const;
  static std::optional<FilterUptimeEvent> fromUptimeLine(const QByteArray &line);
};

}  // namespace vantry
