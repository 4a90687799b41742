// The browser guard as a filter device of its own (platform "chrome") in the
// filter history: recognising guard devices, dropping them from coverage, and
// merging this computer's local guard state and history with the guard rows
// kept on the backend. Pure functions over lists; the local ones read the guard
// history file and the filter device id.
#pragma once

#include "Filter/FilterDeviceShareStatus.h"
#include "Filter/FilterStatusEvent.h"
#include "Filter/BrowserGuardReport.h"

#include "platform/core/Date.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace vantry {

using FilterDevices = std::vector<FilterDeviceShareStatus>;
using FilterEvents = std::vector<FilterStatusEvent>;

// sha256UUIDString("vantry.filter.chrome/" + the filter device id).
QString chromeGuardDeviceId();
bool isChromeGuardDevice(const QString &platform, const QString &deviceId, const QString &guardId);
bool isChromeGuardDevice(const FilterDeviceShareStatus &device);
bool isChromeGuardDevice(const FilterStatusEvent &event);

std::pair<FilterDevices, FilterEvents> excludeChromeGuardDevices(const FilterDevices &devices, const FilterEvents &events);
FilterEvents chromeGuardLocalEvents();
FilterDevices chromeGuardLocalStatus(FilterDevices devices, const BrowserGuardReport &report);
FilterDevices withChromeGuardDeviceStatus(FilterDevices devices, bool isSelf, const BrowserGuardReport &report,
                                          const FilterDevices &remoteDevices);
FilterEvents withChromeGuardEvents(FilterEvents events, bool isSelf, const BrowserGuardReport &report,
                                   const FilterEvents &remoteEvents);
FilterDevices withChromeGuardHistory(FilterDevices devices, const FilterEvents &events);

// One guard row of the backend.
struct ChromeGuardRow {
  QString deviceId;
  QString platform;
  platform::Date at;
  bool isOn = false;
  std::optional<QString> reason;
};
std::pair<FilterDevices, FilterEvents> chromeGuardStatusesAndEvents(const std::vector<ChromeGuardRow> &rows);
std::optional<FilterDeviceShareStatus> chromeGuardStatusFromEvents(const QString &deviceId, const FilterEvents &events);

}  // namespace vantry
