// When the browser guard went on and off, kept in "browser-guard-history.json"
// so the filter history can show unguarded times across restarts and the status
// history can send them. Only the app process writes it, on the main thread.
#pragma once

#include "BrowserGuardReport.h"

#include "platform/core/Date.h"

#include <QJsonObject>
#include <QString>

#include <optional>
#include <vector>

namespace vantry::BrowserGuardHistory {

inline constexpr const char *kUnguardedReason = "browserUnguarded";
inline constexpr double kKeepSeconds = 1209600;  // 14 days

struct Event {
  platform::Date at;
  bool isOn = false;
  std::optional<QString> reason;
  bool uploaded = false;

  static std::optional<Event> fromReport(const BrowserGuardReport &report, platform::Date now);
  QJsonObject toJson() const;
  static std::optional<Event> fromJson(const QJsonValue &value);
  bool operator==(const Event &) const = default;
};

QString filePath();
// Every stored event; empty when the file is missing or unreadable (an
// unreadable file is moved aside and logged first).
std::vector<Event> loadAll();
// The events not uploaded yet, in file order.
std::vector<Event> load();
void save(const std::vector<Event> &events);
// Appends an event when the report changes the guard's state; prunes to 14 days.
void record(const BrowserGuardReport &report, platform::Date now);
std::vector<Event> eventsToUpload(const std::vector<Event> &events, bool onlyPending);
// Marks the pending events within 1 second of one of the times.
void markUploaded(const std::vector<platform::Date> &times);

}  // namespace vantry::BrowserGuardHistory
