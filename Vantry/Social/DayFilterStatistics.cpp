#include "DayFilterStatistics.h"

#include "filter-model/src/FilterPlatforms.h"

#include "platform/core/Calendar.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

namespace vantry {
namespace day_filter_detail {

struct Window {
  platform::Date start, end;
  double elapsed() const { return end.timeIntervalSince(start); }
};

std::optional<Window> elapsedWindow(platform::Date day, platform::Date now) {
  const platform::Date start = platform::Calendar::startOfDay(day);
  const platform::Date next = platform::Calendar::nextStartOfDay(start);
  if (!(start < now)) return std::nullopt;
  const Window w{start, std::min(next, now)};
  if (w.elapsed() <= 0) return std::nullopt;
  return w;
}

bool isChromeGuard(const QString &platform, const QString &deviceId) {
  return platform.trimmed().toLower() == QLatin1String("chrome") || deviceId == chromeGuardDeviceID();
}

struct Prepared {
  std::map<QString, std::vector<FilterStatusEvent>> byDevice;  // sorted, off before on at one instant
  std::vector<QString> counted;                                 // the devices that count, in order
};

Prepared prepare(const std::vector<FilterStatusEvent> &events, const std::vector<FilterDeviceShareStatus> &devices) {
  std::vector<FilterDeviceShareStatus> kept;
  for (const auto &d : devices)
    if (!isChromeGuard(d.platform, d.deviceId)) kept.push_back(d);
  Prepared p;
  std::set<QString> known;
  for (const auto &d : kept) known.insert(d.deviceId);
  for (const auto &e : events) {
    if (isChromeGuard(e.platform, e.deviceId)) continue;
    if (!kept.empty() && !known.count(e.deviceId)) continue;
    p.byDevice[e.deviceId].push_back(e);
  }
  for (const auto &d : kept) {
    if (!d.retiredAt) continue;
    FilterStatusEvent end{d.deviceId, d.platform, *d.retiredAt, false, std::nullopt, true};
    p.byDevice[d.deviceId].push_back(end);
  }
  for (auto &[id, list] : p.byDevice)
    std::stable_sort(list.begin(), list.end(), [](const FilterStatusEvent &a, const FilterStatusEvent &b) {
      return a.at != b.at ? a.at < b.at : (!a.isOn && b.isOn);
    });
  if (!kept.empty()) {
    for (const auto &d : kept)
      if (std::find(p.counted.begin(), p.counted.end(), d.deviceId) == p.counted.end()) p.counted.push_back(d.deviceId);
  } else {
    for (const auto &[id, list] : p.byDevice) p.counted.push_back(id);
  }
  return p;
}

// The device's state just after `at`: the last event at or before it; none before its first event.
std::optional<bool> stateAt(const std::vector<FilterStatusEvent> &list, platform::Date at) {
  std::optional<bool> state;
  for (const auto &e : list) {
    if (at < e.at) break;
    state = e.isOn;
  }
  return state;
}

}  // namespace day_filter_detail

double dayFilterOffSeconds(const std::vector<FilterStatusEvent> &events, platform::Date day, platform::Date now,
                           const std::vector<FilterDeviceShareStatus> &devices) {
  namespace d = day_filter_detail;
  const auto window = d::elapsedWindow(day, now);
  if (!window) return 0;
  const d::Prepared p = d::prepare(events, devices);
  double off = 0;
  for (const QString &id : p.counted) {
    const auto it = p.byDevice.find(id);
    if (it == p.byDevice.end()) continue;
    std::optional<bool> state = d::stateAt(it->second, window->start);
    platform::Date cursor = window->start;
    for (const auto &e : it->second) {
      if (!(window->start < e.at)) continue;
      if (!(e.at < window->end)) break;
      if (state && !*state) off += e.at.timeIntervalSince(cursor);
      cursor = e.at;
      state = e.isOn;
    }
    if (state && !*state) off += window->end.timeIntervalSince(cursor);
  }
  return std::max(0.0, off);
}

double dayFilterCoverage(const std::vector<FilterStatusEvent> &events, platform::Date day, platform::Date now,
                         const std::vector<FilterDeviceShareStatus> &devices) {
  namespace d = day_filter_detail;
  const auto window = d::elapsedWindow(day, now);
  if (!window) return 0;
  const d::Prepared p = d::prepare(events, devices);
  // Every instant at which some counted device changes state splits the window.
  std::vector<platform::Date> cuts{window->start, window->end};
  for (const QString &id : p.counted)
    if (const auto it = p.byDevice.find(id); it != p.byDevice.end())
      for (const auto &e : it->second)
        if (window->start < e.at && e.at < window->end) cuts.push_back(e.at);
  std::sort(cuts.begin(), cuts.end());
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
  double covered = 0;
  for (size_t i = 0; i + 1 < cuts.size(); ++i) {
    int on = 0, total = 0;
    for (const QString &id : p.counted) {
      const auto it = p.byDevice.find(id);
      if (it == p.byDevice.end()) continue;
      if (const std::optional<bool> state = d::stateAt(it->second, cuts[i])) {
        ++total;
        on += *state ? 1 : 0;
      }
    }
    if (total > 0) covered += cuts[i + 1].timeIntervalSince(cuts[i]) * on / total;
  }
  return std::clamp(covered / window->elapsed(), 0.0, 1.0);
}

}  // namespace vantry
