#include "DayFilterStatistics.h"

#include "Filter/FilterStatusTimeline.h"
#include "Social/DaySpanIndex.h"

#include "filter-model/src/FilterPlatforms.h"

#include "platform/core/Calendar.h"

#include <algorithm>
#include <optional>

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

// The browser guard's pseudo-devices left out.
struct WithoutGuard {
  std::vector<FilterStatusEvent> events;
  std::vector<FilterDeviceShareStatus> devices;
};

WithoutGuard withoutGuard(const std::vector<FilterStatusEvent> &events,
                          const std::vector<FilterDeviceShareStatus> &devices) {
  WithoutGuard w;
  for (const auto &d : devices)
    if (!isChromeGuard(d.platform, d.deviceId)) w.devices.push_back(d);
  w.events.reserve(events.size());
  for (const auto &e : events)
    if (!isChromeGuard(e.platform, e.deviceId)) w.events.push_back(e);
  return w;
}

}  // namespace day_filter_detail

double dayFilterOffSeconds(const std::vector<FilterStatusEvent> &events, platform::Date day, platform::Date now,
                           const std::vector<FilterDeviceShareStatus> &devices) {
  namespace d = day_filter_detail;
  const auto window = d::elapsedWindow(day, now);
  if (!window) return 0;
  const d::WithoutGuard own = d::withoutGuard(events, devices);
  double off = 0;
  for (const auto &[id, list] :
       groupFilterEventsByDevice(FilterStatusTimeline::eventsForEnrolledDevices(own.events, own.devices)))
    for (const auto &i : FilterStatusTimeline::intervals(list, window->start, window->end))
      if (!i.isOn) off += i.end.timeIntervalSince(i.start);
  return std::max(0.0, off);
}

double dayFilterCoverage(const std::vector<FilterStatusEvent> &events, platform::Date day, platform::Date now,
                         const std::vector<FilterDeviceShareStatus> &devices) {
  if (!day_filter_detail::elapsedWindow(day, now)) return 0;
  return DayFilterCoverage(events, devices)(day, now);
}

DayFilterCoverage::DayFilterCoverage(const std::vector<FilterStatusEvent> &events,
                                     const std::vector<FilterDeviceShareStatus> &devices) {
  day_filter_detail::WithoutGuard own = day_filter_detail::withoutGuard(events, devices);
  events_ = std::move(own.events);
  // Enrolled devices only, a retired one up to its retirement (every device with no list).
  grouped_ = std::make_unique<FilterStatusTimeline::EventsByDevice>(events_, own.devices);
}

DayFilterCoverage::~DayFilterCoverage() = default;

double DayFilterCoverage::operator()(platform::Date day, platform::Date now) const {
  const auto window = day_filter_detail::elapsedWindow(day, now);
  if (!window) return 0;
  const auto stretches = FilterStatusTimeline::accountIntervals(grouped_->ready(), window->start, window->end);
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
