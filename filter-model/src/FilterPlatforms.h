// Platform keys of filter devices ("ios", "macos", "visionos", "android",
// "chrome" for a machine's browser-guard pseudo-device) and the display names
// of the account's computers. Keys are compared trimmed (spaces and tabs) and lower-cased.
#pragma once

#include "platform/core/Date.h"

#include <QString>

#include <optional>
#include <vector>

namespace vantry {

// "chrome", "macos", the key unchanged, or "".
QString resolvedFilterPlatform(const std::optional<QString> &platform, const std::optional<QString> &deviceId);
QString filterPlatformLabel(const std::optional<QString> &platform);
QString filterPlatformSymbol(const std::optional<QString> &platform);
int filterPlatformOrder(const std::optional<QString> &platform);
bool isMobileFilterPlatform(const std::optional<QString> &platform);

// This machine's device id as it was at first use, and its browser guard's id.
QString thisMacFilterDeviceID();
QString chromeGuardDeviceID();

struct FilterDeviceRow {
  QString deviceId;
  QString platform;
  std::optional<QString> name;
  std::optional<platform::Date> enrolledAt;
};
// Names the computers among the rows ("Mac 1", "Mac 2" … when unnamed and
// more than one) in the process-wide table. This machine, unnamed, gets no
// entry: it is "This Linux computer", never a Mac.
void rememberFilterDeviceNames(const std::vector<FilterDeviceRow> &rows);
std::optional<QString> filterDeviceName(const QString &deviceId);
// What a page calls a device: its remembered name, "This Linux computer" for
// this machine (whose wire platform is "macos"), else its platform's label.
QString filterDeviceDisplayName(const QString &deviceId, const std::optional<QString> &platform);
// The same without the remembered names.
QString filterDeviceLabel(const QString &deviceId, const std::optional<QString> &platform);

// Tests: forget the cached ids and the name table.
void resetFilterPlatformsForTesting();

}  // namespace vantry
