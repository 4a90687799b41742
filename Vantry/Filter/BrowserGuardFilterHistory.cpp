/*
 * Merges three sources of guard state, namely the local report and history file, the lists passed
 * in, and rows from the backend, into device statuses and events. The local data takes the place
 * of entries under this computer's guard id when the lists describe this computer and the report
 * is available; remote entries then fill in guard devices not yet present. Where there are events
 * but no status, a status is derived from the events. The lists are taken by value or const
 * reference and returned as new ones, so a caller must use the result.
 */
#include "BrowserGuardFilterHistory.h"

#include "Filter/BrowserGuardHistory.h"

#include "filter-model/src/FilterPlatforms.h"

#include <algorithm>
#include <map>
#include <set>

namespace vantry {

using BrowserGuardLiveness::Status;

namespace {
const QString kChrome = QStringLiteral("chrome");

// A guard status from one device's events: the latest (greatest time, first met
// on a tie) gives the state, the earliest the enrolment.
FilterDeviceShareStatus statusFromGuardEvents(const QString &id, const std::vector<const FilterStatusEvent *> &own,
                                              bool defaultPlatform) {
  // The list must not be empty, as front() would be undefined; both callers make sure of it.
  const FilterStatusEvent *latest = own.front();
  const FilterStatusEvent *earliest = own.front();
  for (const FilterStatusEvent *e : own) {
    // The strict comparison keeps the first of several events with the same time, so the order of
    // the input decides a tie.
    if (latest->at < e->at) latest = e;
    if (e->at < earliest->at) earliest = e;
  }
  FilterDeviceShareStatus s;
  s.deviceId = id;
  s.platform = defaultPlatform && latest->platform.isEmpty() ? kChrome : latest->platform;
  s.isOn = latest->isOn;
  if (!latest->isOn) s.lastOffAt = latest->at;
  s.lastEventAt = latest->at;
  s.enrolledAt = earliest->at;
  return s;
}

std::vector<const FilterStatusEvent *> eventsOf(const QString &id, const FilterEvents &events, bool guardsOnly) {
  std::vector<const FilterStatusEvent *> own;
  // The result points into the caller's list, which must outlive it and stay unchanged while it is
  // used.
  for (const FilterStatusEvent &e : events)
    if (e.deviceId == id && (!guardsOnly || isChromeGuardDevice(e))) own.push_back(&e);
  return own;
}
}  // namespace

QString chromeGuardDeviceId() { return chromeGuardDeviceID(); }

bool isChromeGuardDevice(const QString &platform, const QString &deviceId, const QString &guardId) {
  // Either sign is enough: a platform of " Chrome " matches after trimming and lowercasing, and
  // this computer's guard id matches whatever its platform says.
  return platform.trimmed().toLower() == kChrome || deviceId == guardId;
}
bool isChromeGuardDevice(const FilterDeviceShareStatus &d) {
  return isChromeGuardDevice(d.platform, d.deviceId, chromeGuardDeviceId());
}
bool isChromeGuardDevice(const FilterStatusEvent &e) {
  return isChromeGuardDevice(e.platform, e.deviceId, chromeGuardDeviceId());
}

std::pair<FilterDevices, FilterEvents> excludeChromeGuardDevices(const FilterDevices &devices, const FilterEvents &events) {
  const QString guard = chromeGuardDeviceId();
  std::pair<FilterDevices, FilterEvents> out;
  for (const auto &d : devices)
    if (!isChromeGuardDevice(d.platform, d.deviceId, guard)) out.first.push_back(d);
  for (const auto &e : events)
    if (!isChromeGuardDevice(e.platform, e.deviceId, guard)) out.second.push_back(e);
  return out;
}

FilterEvents chromeGuardLocalEvents() {
  const QString guard = chromeGuardDeviceId();
  FilterEvents out;
  for (const BrowserGuardHistory::Event &e : BrowserGuardHistory::loadAll())
    out.push_back(FilterStatusEvent{guard, kChrome, e.at, e.isOn, e.reason, std::nullopt});
  return out;
}

FilterDevices chromeGuardLocalStatus(FilterDevices devices, const BrowserGuardReport &report) {
  const auto history = BrowserGuardHistory::loadAll();
  bool isOn = false;
  if (report.status == Status::protected_) isOn = true;
  else if (report.status == Status::idle) isOn = !history.empty() && history.back().isOn;
  std::optional<platform::Date> reference = report.lastBeat;
  // The last beat wins over the last recorded change. With neither, the status has no event time.
  if (!reference && !history.empty()) reference = history.back().at;
  FilterDeviceShareStatus s;
  s.deviceId = chromeGuardDeviceId();
  s.platform = kChrome;
  s.isOn = isOn;
  if (!isOn) s.lastOffAt = reference;
  s.lastEventAt = reference;
  if (!history.empty()) s.enrolledAt = history.front().at;
  auto it = std::find_if(devices.begin(), devices.end(), [&](const auto &d) { return d.deviceId == s.deviceId; });
  if (it != devices.end()) *it = s;
  else devices.push_back(s);
  return devices;
}

FilterDevices withChromeGuardDeviceStatus(FilterDevices devices, bool isSelf, const BrowserGuardReport &report,
                                          const FilterDevices &remoteDevices) {
  const QString guard = chromeGuardDeviceId();
  if (isSelf && report.status != Status::unavailable) {
    // The old entry is removed and rebuilt from local data. When the report is unavailable this
    // step is skipped, so a remote row for the same id can still be added below.
    std::erase_if(devices, [&](const auto &d) { return d.deviceId == guard; });
    for (auto &d : chromeGuardLocalStatus({}, report)) devices.push_back(d);
  }
  std::set<QString> seen;
  for (const auto &d : devices) seen.insert(d.deviceId);
  for (const auto &d : remoteDevices)
    if (isChromeGuardDevice(d.platform, d.deviceId, guard) && seen.insert(d.deviceId).second) devices.push_back(d);
  return devices;
}

FilterEvents withChromeGuardEvents(FilterEvents events, bool isSelf, const BrowserGuardReport &report,
                                   const FilterEvents &remoteEvents) {
  const QString guard = chromeGuardDeviceId();
  bool replaced = false;
  if (isSelf && report.status != Status::unavailable) {
    const FilterEvents local = chromeGuardLocalEvents();
    // An empty local history leaves the given events for this guard in place, so they are not
    // erased with nothing to replace them.
    if (!local.empty()) {
      std::erase_if(events, [&](const auto &e) { return e.deviceId == guard; });
      events.insert(events.end(), local.begin(), local.end());
      replaced = true;
    }
  }
  std::set<QString> seen;
  for (const auto &e : events) seen.insert(e.deviceId);
  for (const auto &e : remoteEvents) {
    // The set is deliberately not extended inside this loop: a remote device with three events
    // must get all three through, not just its first.
    if (!isChromeGuardDevice(e.platform, e.deviceId, guard) || seen.count(e.deviceId)) continue;
    if (replaced && e.deviceId == guard) continue;
    events.push_back(e);
  }
  return events;
}

FilterDevices withChromeGuardHistory(FilterDevices devices, const FilterEvents &events) {
  std::set<QString> seen;
  for (const auto &d : devices) seen.insert(d.deviceId);
  std::set<QString> ids;  // sorted ascending
  for (const auto &e : events)
    if (isChromeGuardDevice(e)) ids.insert(e.deviceId);
  for (const QString &id : ids) {
    // A status already in the list takes precedence over one derived from events.
    if (!seen.insert(id).second) continue;
    devices.push_back(statusFromGuardEvents(id, eventsOf(id, events, true), true));
  }
  return devices;
}

std::optional<FilterDeviceShareStatus> chromeGuardStatusFromEvents(const QString &deviceId, const FilterEvents &events) {
  // Takes the events of this id whatever their platform, and the status copies the latest event's
  // platform even if it is empty.
  const auto own = eventsOf(deviceId, events, false);
  if (own.empty()) return std::nullopt;
  return statusFromGuardEvents(deviceId, own, false);
}

std::pair<FilterDevices, FilterEvents> chromeGuardStatusesAndEvents(const std::vector<ChromeGuardRow> &rows) {
  // The map orders the output by device id, whatever the order of the rows.
  std::map<QString, std::vector<ChromeGuardRow>> groups;
  for (const ChromeGuardRow &r : rows) groups[r.deviceId].push_back(r);
  std::pair<FilterDevices, FilterEvents> out;
  for (auto &[id, group] : groups) {
    std::stable_sort(group.begin(), group.end(), [](const ChromeGuardRow &a, const ChromeGuardRow &b) {
      return a.at != b.at ? a.at < b.at : (!a.isOn && b.isOn);
    });
    FilterEvents own;
    for (const ChromeGuardRow &r : group) {
      // A run of equal states shrinks to its first row: on at 1, on at 2, off at 3 and on at 4
      // give events at 1, 3 and 4. The derived status therefore dates from the last change and not
      // from the last row.
      if (!own.empty() && own.back().isOn == r.isOn) continue;
      own.push_back(FilterStatusEvent{id, r.platform.isEmpty() ? kChrome : r.platform, r.at, r.isOn,
                                      r.isOn ? std::nullopt : r.reason, std::nullopt});
    }
    if (auto s = chromeGuardStatusFromEvents(id, own)) out.first.push_back(*s);
    out.second.insert(out.second.end(), own.begin(), own.end());
  }
  return out;
}

}  // namespace vantry
