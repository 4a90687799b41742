#include "DayFilterStatistics.h"

#include "Filter/FilterStatusTimeline.h"
#include "Verification/DaySpanIndex.h"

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

// Equal text; one string's data (a held copy shares the caller's) needs no compare.
bool sameText(const QString &a, const QString &b) {
  return a.size() == b.size() && (a.constData() == b.constData() || a == b);
}

bool sameEvent(const FilterStatusEvent &a, const FilterStatusEvent &b) {
  return a.at == b.at && a.isOn == b.isOn && a.endsCoverage == b.endsCoverage && sameText(a.deviceId, b.deviceId) &&
         sameText(a.platform, b.platform) && a.reason.has_value() == b.reason.has_value() &&
         (!a.reason || sameText(*a.reason, *b.reason));
}

// One history grouped by device and put in timeline order, with what it was made from.
struct ReadyHistory {
  std::vector<FilterStatusEvent> events;  // the caller's, copied (their strings shared)
  std::vector<FilterDeviceShareStatus> devices;
  std::vector<FilterStatusEvent> own;  // the events less the guard's, when no device is listed
  std::unique_ptr<FilterStatusTimeline::EventsByDevice> byDevice;  // points into `events` or `own`

  bool isOf(const std::vector<FilterStatusEvent> &e, const std::vector<FilterDeviceShareStatus> &d) const {
    return events.size() == e.size() && devices == d &&
           std::equal(events.begin(), events.end(), e.begin(), sameEvent);
  }
};

// The friends page scores the same people's histories again and again, and
// grouping and sorting a history is most of a score's work: the last few
// histories stay ready, per thread. A history is found by its content.
const FilterStatusTimeline::EventsByDevice &readyHistory(const std::vector<FilterStatusEvent> &events,
                                                         const std::vector<FilterDeviceShareStatus> &devices) {
  constexpr size_t kKept = 4;
  thread_local std::vector<std::unique_ptr<ReadyHistory>> kept;  // most recently used first
  for (auto it = kept.begin(); it != kept.end(); ++it) {
    if (!(*it)->isOf(events, devices)) continue;
    std::rotate(kept.begin(), it, it + 1);
    return *kept.front()->byDevice;
  }
  auto ready = std::make_unique<ReadyHistory>();
  ready->events = events;
  ready->devices = devices;
  std::vector<FilterDeviceShareStatus> enrolled;
  for (const auto &device : devices)
    if (!isChromeGuard(device.platform, device.deviceId)) enrolled.push_back(device);
  // With devices listed, the guard's events fall out with the unlisted ones.
  if (enrolled.empty())
    for (const auto &e : ready->events)
      if (!isChromeGuard(e.platform, e.deviceId)) ready->own.push_back(e);
  ready->byDevice = std::make_unique<FilterStatusTimeline::EventsByDevice>(enrolled.empty() ? ready->own : ready->events, enrolled);
  if (kept.size() == kKept) kept.pop_back();
  kept.insert(kept.begin(), std::move(ready));
  return *kept.front()->byDevice;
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
  const FilterStatusTimeline::EventsByDevice &byDevice = d::readyHistory(events, devices);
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
