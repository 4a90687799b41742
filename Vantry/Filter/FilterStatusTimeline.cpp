/*
 * Turns raw on/off events into stretches of time, per device and for the whole account. Events are
 * put in the order of precedes(), DeviceEvents reduces them to the changes that count, and its
 * intervals() cuts those to a window and smooths out brief offs. accountIntervals() overlays the
 * devices' stretches and counts how many are on out of those with a known state, which onShare()
 * condenses to one number. EventsByDevice prepares the same data once for repeated windows, and
 * segments(), quietSince() and daySummaryText() shape a day for display.
 */
#include "FilterStatusTimeline.h"

#include "FilterDurationText.h"

#include "platform/core/DateFormat.h"

#include <QHash>

#include <algorithm>
#include <map>
#include <numeric>

namespace vantry {

// Position alone decides: a fail-open stop goes if anything follows it, whatever the device or
// state, so the input has to be one device's events in time order. On, fail-open, on becomes on,
// on; a fail-open stop in last place is kept, since it is still the current state.
std::vector<FilterStatusEvent> droppingFailOpenEvents(const std::vector<FilterStatusEvent> &events) {
  if (events.size() < 2) return events;
  std::vector<FilterStatusEvent> kept;
  kept.reserve(events.size());
  for (size_t i = 0; i < events.size(); ++i) {
    const FilterStatusEvent &e = events[i];
    const bool superseded = i + 1 < events.size();
    if (superseded && !e.isOn && e.reason && *e.reason == QLatin1String("failOpen")) continue;
    kept.push_back(e);
  }
  return kept;
}

namespace FilterStatusTimeline {
namespace {

bool countsAsChange(const FilterStatusEvent &e) {
  // Tested first because a retirement event is an off without a reason and would otherwise count
  // as a real stop.
  if (endsCoverage(e)) return false;
  // An on counts whatever its reason, and so does an off that carries no reason.
  return e.isOn || !isSystemCausedStop(e.reason);
}

}  // namespace

bool precedes(const FilterStatusEvent &a, const FilterStatusEvent &b) {
  if (a.at != b.at) return a.at < b.at;
  // With an off and an on at the same instant, the on comes last and so decides the state from
  // there. Two equal events give false both ways, as a sort comparison requires.
  return !a.isOn && b.isOn;
}

std::vector<FilterStatusEvent> sortedEvents(std::vector<FilterStatusEvent> events) {
  std::stable_sort(events.begin(), events.end(), precedes);
  return events;
}

// Exact, case-sensitive matches. "failOpen" is not among them: whether such a stop counts depends
// on what follows it, which the callers work out by position.
bool isSystemCausedStop(const std::optional<QString> &reason) {
  if (!reason) return false;
  return *reason == QLatin1String("systemReboot") || *reason == QLatin1String("systemLogout") ||
         *reason == QLatin1String("systemUpdate") || *reason == QLatin1String("providerFailed");
}

namespace {

using EventRefs = std::vector<const FilterStatusEvent *>;

bool precedesRef(const FilterStatusEvent *a, const FilterStatusEvent *b) { return precedes(*a, *b); }

EventRefs refsInOrder(const std::vector<FilterStatusEvent> &events, bool presorted);

}  // namespace

// The pointers made here are needed only during construction; the object keeps times and states,
// so `events` need not outlive it.
DeviceEvents::DeviceEvents(const std::vector<FilterStatusEvent> &events, bool presorted)
    : DeviceEvents(refsInOrder(events, presorted)) {}

DeviceEvents::DeviceEvents(const std::vector<const FilterStatusEvent *> &sorted) {
  EventRefs counted;
  counted.reserve(sorted.size());
  for (const FilterStatusEvent *e : sorted) {
    // The input is in time order, so the first coverage end met is the earliest, and later ones
    // are ignored.
    if (endsCoverage(*e) && !coverageEnd_) coverageEnd_ = e->at;
    if (countsAsChange(*e)) counted.push_back(e);
  }
  // A fail-open stop that a later event superseded is no change.
  counted_.reserve(counted.size());
  // Runs over the already filtered list, so only a counted change can supersede a fail-open stop.
  // On, fail-open, then a system reboot leaves the fail-open stop last, and the device stays off.
  for (size_t i = 0; i < counted.size(); ++i) {
    const FilterStatusEvent &e = *counted[i];
    if (i + 1 < counted.size() && !e.isOn && e.reason && *e.reason == QLatin1String("failOpen")) continue;
    counted_.emplace_back(e.at, e.isOn);
  }
}

// With on at 100, off at 500 and on at 530, the window 0 to 1000 first gives on [100, 500), off
// [500, 530) and on [530, 1000). The off lasts 30 seconds, so merging leaves one on stretch [100,
// 1000).
std::vector<Interval> DeviceEvents::intervals(platform::Date from, platform::Date to) const {
  if (!(from < to) || counted_.empty()) return {};
  // A device claims nothing before its first counted event.
  const platform::Date start = std::max(counted_.front().first, from);
  if (!(start < to)) return {};
  // A retired device's last state must not run on to the end of the window. If it retired at or
  // before `start`, nothing is left and the result is empty.
  const platform::Date end = coverageEnd_ ? std::min(*coverageEnd_, to) : to;
  if (!(start < end)) return {};
  // The changes are in time order: the state at the start is the last one at or before it.
  const auto after = std::upper_bound(counted_.begin(), counted_.end(), start,
                                      [](platform::Date t, const auto &c) { return t < c.first; });
  // `start` is never earlier than the first counted change, so `after` is past the beginning and
  // std::prev is valid.
  bool state = std::prev(after)->second;
  std::vector<Interval> built;
  platform::Date cursor = start;
  for (auto it = after; it != counted_.end() && it->first < end; ++it) {
    // A repeat of the current state, such as a second on, does not split the stretch.
    if (it->second == state) continue;
    built.push_back({cursor, it->first, state});
    cursor = it->first;
    state = it->second;
  }
  built.push_back({cursor, end, state});
  // An off and an on at one instant leave a zero-length off in `built`, which this step absorbs.
  // Lengths are measured after clipping to the window.
  return mergingBriefOffs(built);
}

namespace {

EventRefs refsInOrder(const std::vector<FilterStatusEvent> &events, bool presorted) {
  EventRefs refs;
  refs.reserve(events.size());
  for (const auto &e : events) refs.push_back(&e);
  if (!presorted) std::stable_sort(refs.begin(), refs.end(), precedesRef);
  return refs;
}

}  // namespace

namespace {

// The order of precedes(), stable, over plain keys: a page's week sorts tens of thousands.
void sortInTimelineOrder(std::vector<const FilterStatusEvent *> &refs) {
  struct Key {
    double at;
    bool isOn;
    quint32 position;
    const FilterStatusEvent *event;
  };
  std::vector<Key> keys;
  keys.reserve(refs.size());
  for (const FilterStatusEvent *e : refs)
    keys.push_back({e->at.timeIntervalSinceReferenceDate(), e->isOn, quint32(keys.size()), e});
  // std::sort is not stable, so the original position breaks the last ties and gives the result a
  // stable sort would.
  std::sort(keys.begin(), keys.end(), [](const Key &a, const Key &b) {
    if (a.at != b.at) return a.at < b.at;
    if (a.isOn != b.isOn) return !a.isOn;
    return a.position < b.position;
  });
  for (size_t i = 0; i < keys.size(); ++i) refs[i] = keys[i].event;
}

}  // namespace

EventsByDevice::EventsByDevice(const std::vector<FilterStatusEvent> &events,
                               const std::vector<FilterDeviceShareStatus> &devices) {
  // Ids are interned once: each event costs one hash lookup, not a walk of string compares.
  QHash<QString, qsizetype> slot;
  std::vector<QString> found;
  // Returns the id's slot, adding one if needed. `found` and `events_` grow together, so one slot
  // number indexes both.
  const auto slotOf = [&](const QString &id) {
    const auto it = slot.constFind(id);
    if (it != slot.constEnd()) return *it;
    found.push_back(id);
    events_.emplace_back();
    return slot.insert(id, qsizetype(found.size()) - 1).value();
  };
  // Listed devices get their slots first. With a non-empty list the event loop below only looks
  // ids up and adds none, which drops the events of devices not listed.
  for (const auto &d : devices) slotOf(d.deviceId);
  if (devices.empty())
    for (const auto &e : events) events_[size_t(slotOf(e.deviceId))].push_back(&e);
  else
    for (const auto &e : events) {
      const auto it = slot.constFind(e.deviceId);
      if (it != slot.constEnd()) events_[size_t(*it)].push_back(&e);
    }
  // Allocated once at full size because events_ keeps pointers to the elements; a container that
  // grew could move them.
  retirements_ = std::make_unique<FilterStatusEvent[]>(devices.size());
  for (size_t i = 0; i < devices.size(); ++i) {
    const auto &d = devices[i];
    if (!d.retiredAt) continue;
    // An off with no reason and endsCoverage set: DeviceEvents takes it as the coverage end and
    // not as a change.
    retirements_[i] = {d.deviceId, d.platform, *d.retiredAt, false, std::nullopt, true};
    events_[size_t(slot.value(d.deviceId))].push_back(&retirements_[i]);
  }
  // Ascending ids; a device with no event has no group.
  std::vector<size_t> order(found.size());
  std::iota(order.begin(), order.end(), size_t(0));
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return found[a] < found[b]; });
  std::vector<std::vector<const FilterStatusEvent *>> grouped;
  for (size_t i : order) {
    if (events_[i].empty()) continue;
    // Sorted only now, after the retirement was appended at the back, so that it lands at its
    // proper time.
    sortInTimelineOrder(events_[i]);
    // ids_, events_ and ready_ run in parallel: one index names the same device in each, and
    // indexOf() returns that index.
    ids_.push_back(found[i]);
    grouped.push_back(std::move(events_[i]));
  }
  events_ = std::move(grouped);
  ready_.reserve(events_.size());
  for (const auto &refs : events_) ready_.emplace_back(refs);
}

// The binary search relies on ids_ being ascending. A listed device without events has no entry
// and gives nullopt.
std::optional<size_t> EventsByDevice::indexOf(const QString &deviceId) const {
  const auto it = std::lower_bound(ids_.begin(), ids_.end(), deviceId);
  if (it == ids_.end() || *it != deviceId) return std::nullopt;
  return size_t(it - ids_.begin());
}

std::vector<Interval> intervals(const std::vector<FilterStatusEvent> &events, platform::Date from, platform::Date to,
                                bool presorted) {
  if (!(from < to) || events.empty()) return {};
  return DeviceEvents(events, presorted).intervals(from, to);
}

// On [0, 100), off [100, 130), on [130, 200) becomes on [0, 200); an off of exactly 60 seconds
// stays. Joining only moves the end, so the input must be in order and without gaps, as
// DeviceEvents builds it.
std::vector<Interval> mergingBriefOffs(const std::vector<Interval> &input) {
  std::vector<Interval> merged;
  merged.reserve(input.size());
  for (Interval interval : input) {
    if (!interval.isOn && interval.end.timeIntervalSince(interval.start) < kBriefOffSeconds) interval.isOn = true;
    if (!merged.empty() && merged.back().isOn == interval.isOn)
      merged.back().end = interval.end;
    else
      merged.push_back(interval);
  }
  return merged;
}

std::vector<AccountInterval> accountIntervals(const std::vector<FilterStatusEvent> &events, platform::Date from,
                                              platform::Date to, const std::optional<std::set<QString>> &deviceIds,
                                              bool presorted) {
  if (!(from < to)) return {};
  // Each device's events, in input order, then in timeline order. The sum
  // over devices does not depend on their order.
  auto byDevice = groupFilterEventRefsByDevice(events);
  std::vector<DeviceEvents> devices;
  devices.reserve(byDevice.size());
  for (auto &[id, refs] : byDevice) {
    // No set lets each device through, while an empty set lets none through and the result is
    // empty.
    if (deviceIds && !deviceIds->count(id)) continue;
    // Grouping keeps input order, so a list sorted as a whole yields sorted groups and `presorted`
    // holds for each of them.
    if (!presorted) std::stable_sort(refs.begin(), refs.end(), precedesRef);
    devices.emplace_back(refs);
  }
  return accountIntervals(devices, from, to);
}

// Cuts the window wherever some device's stretch starts or ends and counts each piece. With A on
// [0, 400) and B off [100, 400), the cuts 0, 100, 400 give 1 of 1 on, then 1 of 2.
std::vector<AccountInterval> accountIntervals(const std::vector<DeviceEvents> &prepared, platform::Date from,
                                              platform::Date to) {
  if (!(from < to)) return {};
  // A device without counted events has no known state, which is not off: it does not count.
  std::vector<std::vector<Interval>> devices;
  std::vector<platform::Date> bounds{from, to};
  for (const DeviceEvents &device : prepared) {
    std::vector<Interval> own = device.intervals(from, to);
    if (own.empty()) continue;
    for (const Interval &i : own) {
      if (from < i.start && i.start < to) bounds.push_back(i.start);
      if (from < i.end && i.end < to) bounds.push_back(i.end);
    }
    devices.push_back(std::move(own));
  }
  if (devices.empty()) return {};
  std::sort(bounds.begin(), bounds.end());
  bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());

  // Probes rise with the bounds, so each device's search resumes where it stopped.
  std::vector<size_t> cursor(devices.size(), 0);
  std::vector<AccountInterval> result;
  for (size_t b = 0; b + 1 < bounds.size(); ++b) {
    const platform::Date a = bounds[b], z = bounds[b + 1];
    // No device changes state between neighbouring bounds, so the midpoint speaks for the whole
    // piece and avoids comparing at an edge.
    const platform::Date probe = a.addingTimeInterval(z.timeIntervalSince(a) * 0.5);
    qint64 on = 0, total = 0;
    for (size_t d = 0; d < devices.size(); ++d) {
      const auto &list = devices[d];
      // A reference, so the position carries over to the next piece and each stretch is passed
      // once.
      size_t &i = cursor[d];
      while (i < list.size() && !(probe < list[i].end)) ++i;
      // Fails before the device's first event and after its coverage end; such a device is left
      // out of `total` instead of counting as off.
      if (i < list.size() && !(probe < list[i].start)) {
        ++total;
        on += list[i].isOn ? 1 : 0;
      }
    }
    // Only the counts are compared: if A goes off just as B comes on, both sides read 1 of 2 and
    // become one stretch.
    if (!result.empty() && result.back().onCount == on && result.back().total == total)
      result.back().end = z;
    else
      result.push_back({a, z, on, total});
  }
  return result;
}

// For 1 of 1 over 100 seconds and 1 of 2 over 300, the share is (100 + 150) / 400 = 0.625.
// Stretches are not clipped to the window, so they should come from the same one.
double onShare(const std::vector<AccountInterval> &stretches, platform::Date from, platform::Date to) {
  const double elapsed = to.timeIntervalSince(from);
  if (!(elapsed > 0)) return 0;
  double covered = 0;
  for (const AccountInterval &s : stretches)
    if (s.total > 0) covered += s.end.timeIntervalSince(s.start) * double(s.onCount) / double(s.total);
  return std::clamp(covered / elapsed, 0.0, 1.0);
}

std::vector<FilterStatusEvent> eventsForEnrolledDevices(const std::vector<FilterStatusEvent> &events,
                                                        const std::vector<FilterDeviceShareStatus> &devices) {
  if (devices.empty()) return events;
  std::set<QString> enrolled;
  for (const auto &d : devices) enrolled.insert(d.deviceId);
  std::vector<FilterStatusEvent> kept;
  kept.reserve(events.size() + devices.size());
  for (const auto &e : events)
    if (enrolled.count(e.deviceId)) kept.push_back(e);
  // Retirements are appended at the end, out of time order, so the result must not be passed on as
  // presorted.
  for (const auto &d : devices)
    if (d.retiredAt) kept.push_back({d.deviceId, d.platform, *d.retiredAt, false, std::nullopt, true});
  return kept;
}

std::vector<Segment> segments(const std::vector<Interval> &input, const std::optional<platform::Date> &reportedThrough) {
  std::vector<Segment> out;
  out.reserve(input.size() + 1);
  for (const Interval &i : input) {
    // With a last report at 60, on [0, 100) splits into a confirmed [0, 60) and an unconfirmed
    // [60, 100), while on [80, 100) is unconfirmed throughout. Offs stay confirmed, and so does
    // everything when no report time is given.
    if (i.isOn && reportedThrough && *reportedThrough < i.end) {
      if (i.start < *reportedThrough) out.push_back({i.start, *reportedThrough, true, true});
      out.push_back({std::max(*reportedThrough, i.start), i.end, true, false});
    } else {
      out.push_back({i.start, i.end, i.isOn, true});
    }
  }
  return out;
}

// Takes the minimum, not the first match, because segments of several devices need not be in time
// order together.
std::optional<platform::Date> quietSince(const std::vector<Segment> &input) {
  std::optional<platform::Date> earliest;
  for (const Segment &s : input)
    if (!s.confirmed && (!earliest || s.start < *earliest)) earliest = s.start;
  return earliest;
}

QString daySummaryText(const std::vector<Interval> &input, const std::vector<Segment> &drawn, platform::Date dayStart) {
  // Tested first, since an empty day has neither offs nor quiet segments and would otherwise read
  // as on all day.
  if (input.empty()) return QStringLiteral("No data");
  double off = 0;
  for (const Interval &i : input)
    if (!i.isOn) off += i.end.timeIntervalSince(i.start);
  // A recorded off outranks quiet time. Offs of several devices add up, so 600 and 1200 seconds
  // show as 1800 even where they overlap.
  if (off > 0) return QStringLiteral("Off ") + formatDuration(off);
  const auto quiet = quietSince(drawn);
  if (!quiet) return QStringLiteral("On all day");
  if (!(dayStart < *quiet)) return QStringLiteral("Nothing reported");
  return QStringLiteral("Quiet since ") +
         platform::DateFormat::styled(*quiet, platform::DateFormat::Style::none, platform::DateFormat::Style::shortStyle);
}

}  // namespace FilterStatusTimeline
}  // namespace vantry
