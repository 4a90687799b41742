// The on/off history of a person's filtered devices: each device's stretches on
// and off, the account's combined stretches, and a device's day as drawn. Pure
// functions of their arguments; every screen and report that reads filter
// history goes through these rules.
#pragma once

#include "Filter/FilterDeviceShareStatus.h"
#include "Filter/FilterStatusEvent.h"

#include "platform/core/Date.h"

#include <QString>

#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace vantry::FilterStatusTimeline {

// One stretch of a device's filter state, the half-open range [start, end).
struct Interval {
  platform::Date start;
  platform::Date end;
  bool isOn = false;
  bool operator==(const Interval &) const = default;
};

// One stretch of an account's combined state; total 0 means nothing is known.
struct AccountInterval {
  platform::Date start;
  platform::Date end;
  qint64 onCount = 0;
  qint64 total = 0;
  bool operator==(const AccountInterval &) const = default;
};

// One drawn stretch of a device's day; an on stretch after the device's last
// report is not confirmed.
struct Segment {
  platform::Date start;
  platform::Date end;
  bool isOn = false;
  bool confirmed = true;
  bool operator==(const Segment &) const = default;
};

// Earliest first; at one instant an off comes before an on; stable otherwise.
bool precedes(const FilterStatusEvent &a, const FilterStatusEvent &b);
std::vector<FilterStatusEvent> sortedEvents(std::vector<FilterStatusEvent> events);

// An off shorter than this is no change of state.
inline constexpr double kBriefOffSeconds = 60;
// A retired device's last report: after it the device reports nothing.
inline bool endsCoverage(const FilterStatusEvent &e) { return e.endsCoverage.value_or(false); }

// A stop the operating system caused on its own (reboot, logout, update, a
// provider teardown on sleep): the configuration stayed armed.
bool isSystemCausedStop(const std::optional<QString> &reason);

// The device's stretches within [from, to). Nothing before its first counted
// event (unrecorded is not off), nothing after a coverage end; OS-caused stops,
// superseded fail-open stops and offs under a minute are no change of state.
std::vector<Interval> intervals(const std::vector<FilterStatusEvent> &events, platform::Date from, platform::Date to,
                                bool presorted = false);

// One device's events made ready once for many windows (a page's seven days):
// the same stretches as intervals(), without sorting and filtering each time.
class DeviceEvents {
 public:
  explicit DeviceEvents(const std::vector<FilterStatusEvent> &events, bool presorted = false);
  // Events already in timeline order, by reference.
  explicit DeviceEvents(const std::vector<const FilterStatusEvent *> &sorted);
  std::vector<Interval> intervals(platform::Date from, platform::Date to) const;

 private:
  std::vector<std::pair<platform::Date, bool>> counted_;  // time and state of each change that counts
  std::optional<platform::Date> coverageEnd_;
};

// The enrolled devices' events (every device's when no device is listed), one
// group per device id in ascending id order, each in timeline order and made
// ready for many windows. Each event's id is looked up once, in a hash; events
// are not copied, so `events` must outlive the groups. A retired device's
// group ends with its coverage end.
class EventsByDevice {
 public:
  EventsByDevice(const std::vector<FilterStatusEvent> &events, const std::vector<FilterDeviceShareStatus> &devices);
  EventsByDevice(const EventsByDevice &) = delete;
  EventsByDevice &operator=(const EventsByDevice &) = delete;

  const std::vector<QString> &ids() const { return ids_; }
  std::optional<size_t> indexOf(const QString &deviceId) const;
  const std::vector<const FilterStatusEvent *> &events(size_t index) const { return events_[index]; }
  const std::vector<DeviceEvents> &ready() const { return ready_; }

 private:
  std::unique_ptr<FilterStatusEvent[]> retirements_;
  std::vector<QString> ids_;
  std::vector<std::vector<const FilterStatusEvent *>> events_;
  std::vector<DeviceEvents> ready_;
};

// The account's stretches over the whole window [from, to), without gaps.
// `deviceIds` absent: every device in `events` counts.
std::vector<AccountInterval> accountIntervals(const std::vector<FilterStatusEvent> &events, platform::Date from,
                                              platform::Date to,
                                              const std::optional<std::set<QString>> &deviceIds = std::nullopt,
                                              bool presorted = false);

// The same over devices made ready once (several windows of one history).
std::vector<AccountInterval> accountIntervals(const std::vector<DeviceEvents> &devices, platform::Date from,
                                              platform::Date to);

// The share of [from, to) the account's filter covered, 0...1: each stretch
// weighs onCount / total; stretches nobody reported count as uncovered.
double onShare(const std::vector<AccountInterval> &stretches, platform::Date from, platform::Date to);

// The events of enrolled devices only, plus a coverage end at each retired
// device's retirement. An empty device list keeps every event. Not re-sorted.
std::vector<FilterStatusEvent> eventsForEnrolledDevices(const std::vector<FilterStatusEvent> &events,
                                                        const std::vector<FilterDeviceShareStatus> &devices);

// The device's stretches split where its last report lies.
std::vector<Segment> segments(const std::vector<Interval> &intervals,
                              const std::optional<platform::Date> &reportedThrough);

// One line for a day: "No data", "Off <total>", "On all day", "Nothing
// reported" (quiet since before the day) or "Quiet since <time>". The
// stretches may be several devices' together.
QString daySummaryText(const std::vector<Interval> &intervals, const std::vector<Segment> &segments,
                       platform::Date dayStart);
// The start of the earliest unconfirmed segment, if any.
std::optional<platform::Date> quietSince(const std::vector<Segment> &segments);

// Offs under 60 s become on, and neighbours of one state join.
std::vector<Interval> mergingBriefOffs(const std::vector<Interval> &intervals);

}  // namespace vantry::FilterStatusTimeline

namespace vantry {

// Less the fail-open stops that a later event superseded.
std::vector<FilterStatusEvent> droppingFailOpenEvents(const std::vector<FilterStatusEvent> &events);

}  // namespace vantry
