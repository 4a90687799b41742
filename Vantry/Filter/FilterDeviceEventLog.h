// One device's filter history explained day by day: a row per report in the
// day with whether it counted and why not, plus the state carried into the day
// and the point where the device stopped confirming it. Pure; any thread.
#pragma once

#include "Filter/FilterStatusEvent.h"
#include "Filter/FilterStatusTimeline.h"

#include "platform/core/Date.h"

#include <QString>

#include <optional>
#include <vector>

namespace vantry::FilterDeviceEventLog {

struct Row {
  enum class NotCountedReason {
    briefOff,           // off for under a minute
    teardown,           // stopped by the operating system
    recoveredFailOpen,  // a fail-open stop a later report superseded
    unchanged,          // repeats the state already in force
    coverageEnd,        // the install was written off
  };
  struct Role {
    enum class Kind { held, counted, quiet, notCounted };
    Kind kind = Kind::counted;
    NotCountedReason reason = NotCountedReason::briefOff;  // read only for notCounted

    static Role held() { return {Kind::held}; }
    static Role counted() { return {Kind::counted}; }
    static Role quiet() { return {Kind::quiet}; }
    static Role notCounted(NotCountedReason why) { return {Kind::notCounted, why}; }
    bool operator==(const Role &o) const {
      return kind == o.kind && (kind != Kind::notCounted || reason == o.reason);
    }
  };

  QString id;
  platform::Date at;
  bool isOn = false;
  Role role;
  std::optional<QString> reason;
  std::optional<platform::Date> pinAt;  // a held row: when its state was reported
  std::optional<double> duration;       // seconds of the off period it stands for

  bool operator==(const Row &) const = default;

  // "Turned on", "Still off", "Stopped by the OS", …
  QString title() const;
  // Why the row counts or not; may be empty. A held row's time is written
  // against the clock's now (the time alone on today's date).
  QString detailText() const;
};

struct Day {
  platform::Date day;  // the start of the day
  QString caption;     // FilterStatusTimeline::daySummaryText
  std::vector<Row> rows;

  bool operator==(const Day &) const = default;

  // What a day without rows says instead; nothing when it has rows.
  std::optional<QString> emptyText() const;
};

// The rows of the window [windowStart, windowEnd): a held row for the state
// carried in, one row per report inside, and a quiet row where the device
// stopped confirming. `events` is the device's whole history in any order;
// `intervals` and `segments` are the timeline's for the same window.
std::vector<Row> rows(const std::vector<FilterStatusEvent> &events,
                      const std::vector<FilterStatusTimeline::Interval> &intervals,
                      const std::vector<FilterStatusTimeline::Segment> &segments, platform::Date windowStart,
                      platform::Date windowEnd);

}  // namespace vantry::FilterDeviceEventLog
