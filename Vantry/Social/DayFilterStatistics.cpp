#include "DayFilterStatistics.h"

#include "Filter/FilterStatusTimeline.h"
#include "Social/DaySpanIndex.h"

#include "filter-model/src/FilterPlatforms.h"

#include "platform/core/Calendar.h"

#include <algorithm>
#include <optional>
#include <set>

namespace vantry {
namespace day_filter_detail {

struct Window {
  platform::Date start, end;
};

std::optional<Window> elapsedWindow(platform::Date day, platform::Date now) {
  const platform::Date start = platform::Calendar::startOfDay(day);
  const platform::Date next = platform::Calendar::nextStartOfDay(start);
  const Window w{start, std::min(next, now)};
  if (!(w.start < w.end)) return std::nullopt;
  return w;
}

bool isChromeGuard(const QString &platform, const QString &deviceId) {
  return platform.trimmed().toLower() == QLatin1String("chrome") || deviceId == chromeGuardDeviceID();
}

// The browser guard's pseudo-devices left out, then the timeline's enrolment filter.
struct Prepared {
  std::vector<FilterStatusEvent> events;
  std::optional<std::set<QString>> deviceIds;  // absent with no device list
};

Prepared prepare(const std::vector<FilterStatusEvent> &events, const std::vector<FilterDeviceShareStatus> &devices) {
  std::vector<FilterDeviceShareStatus> kept;
  for (const auto &d : devices)
    if (!isChromeGuard(d.platform, d.deviceId)) kept.push_back(d);
  std::vector<FilterStatusEvent> own;
  own.reserve(events.size());
  for (const auto &e : events)
    if (!isChromeGuard(e.platform, e.deviceId)) own.push_back(e);
  Prepared p{FilterStatusTimeline::eventsForEnrolledDevices(own, kept), std::nullopt};
  if (!kept.empty()) {
    p.deviceIds.emplace();
    for (const auto &d : kept) p.deviceIds->insert(d.deviceId);
  }
  return p;
}

}  // namespace day_filter_detail

double dayFilterOffSeconds(const std::vector<FilterStatusEvent> &events, platform::Date day, platform::Date now,
                           const std::vector<FilterDeviceShareStatus> &devices) {
  namespace d = day_filter_detail;
  const auto window = d::elapsedWindow(day, now);
  if (!window) return 0;
  const d::Prepared p = d::prepare(events, devices);
  double off = 0;
  for (const auto &[id, list] : groupFilterEventsByDevice(p.events))
    for (const auto &i : FilterStatusTimeline::intervals(list, window->start, window->end))
      if (!i.isOn) off += i.end.timeIntervalSince(i.start);
  return std::max(0.0, off);
}

double dayFilterCoverage(const std::vector<FilterStatusEvent> &events, platform::Date day, platform::Date now,
                         const std::vector<FilterDeviceShareStatus> &devices) {
  namespace d = day_filter_detail;
  const auto window = d::elapsedWindow(day, now);
  if (!window) return 0;
  const d::Prepared p = d::prepare(events, devices);
  const auto stretches = FilterStatusTimeline::accountIntervals(p.events, window->start, window->end, p.deviceIds);
  return FilterStatusTimeline::onShare(stretches, window->start, window->end);
}

std::map<platform::Date, DayFilterStats> filterDayStatsByDay(const std::vector<FilterStatusEvent> &events,
                                                             const std::vector<FilterDeviceShareStatus> &devices,
                                                             const std::vector<platform::Date> &dayStarts,
                                                             platform::Date end) {
  return filterDayStatsByDay(events, devices, DaySpanIndex(dayStarts), end);
}

std::map<platform::Date, DayFilterStats> filterDayStatsByDay(const std::vector<FilterStatusEvent> &events,
                                                             const std::vector<FilterDeviceShareStatus> &devices,
                                                             const DaySpanIndex &days, platform::Date end) {
  namespace d = day_filter_detail;
  std::map<platform::Date, DayFilterStats> stats;
  if (days.spans().empty()) return stats;
  std::vector<FilterDeviceShareStatus> kept;
  for (const auto &device : devices)
    if (!d::isChromeGuard(device.platform, device.deviceId)) kept.push_back(device);
  // With devices listed, the guard's events fall out with the unlisted ones; by
  // reference, so the history is not copied.
  std::vector<FilterStatusEvent> own;
  if (kept.empty())
    for (const auto &e : events)
      if (!d::isChromeGuard(e.platform, e.deviceId)) own.push_back(e);
  const FilterStatusTimeline::EventsByDevice byDevice(kept.empty() ? own : events, kept);
  if (byDevice.ids().empty()) return stats;
  for (const auto &[start, next] : days.spans()) {
    const platform::Date stop = std::min(next, end);
    if (!(start < stop)) continue;
    double off = 0;
    for (const auto &device : byDevice.ready())
      for (const auto &i : device.intervals(start, stop))
        if (!i.isOn) off += i.end.timeIntervalSince(i.start);
    DayFilterStats s;
    s.offSeconds = std::max(0.0, off);
    s.coverage =
        FilterStatusTimeline::onShare(FilterStatusTimeline::accountIntervals(byDevice.ready(), start, stop), start, stop);
    stats[start] = s;
  }
  return stats;
}

}  // namespace vantry
