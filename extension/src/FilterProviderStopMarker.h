// The note every orderly stop leaves in the app-group suite, so that the next
// start can tell a clean stop from a process that was killed; and the app's
// short-lived stop intent, which names the reason it wants a stop recorded with.
// Both: {"at": seconds since 2001, "reason": a stop reason's raw text}.
#pragma once

#include "platform/core/Date.h"
#include "platform/core/UserDefaults.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace vantry {

struct FilterProviderStopMarker {
  platform::Date at;
  QString reason;

  bool operator==(const FilterProviderStopMarker &) const = default;
  QJsonObject toJson() const;
  static std::optional<FilterProviderStopMarker> fromJson(const QJsonObject &o);
};

struct FilterAppStopIntent {
  platform::Date at;
  QString reason;

  bool operator==(const FilterAppStopIntent &) const = default;
  QJsonObject toJson() const;
  static std::optional<FilterAppStopIntent> fromJson(const QJsonObject &o);
};

// Under "networkFilter.providerStopMarker"; nothing without a suite.
void writeProviderStopMarker(const FilterProviderStopMarker &marker, platform::UserDefaults *suite);
std::optional<FilterProviderStopMarker> readProviderStopMarker(platform::UserDefaults *suite);
// Under "networkFilter.appStopIntent"; only ever read here.
std::optional<FilterAppStopIntent> readAppStopIntent(platform::UserDefaults *suite);

}  // namespace vantry
