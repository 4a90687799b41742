// A day as 24 hourly records of what the sensor hub saw (steps, sites,
// unlocks, recordings, away), the raw material of every day picture and of
// the hourly night reading. Built by the health side from the hub's hourly
// buckets (Health/ActivityProtoDay.h); here only the values and their readings.
#pragma once

#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace vantry {

// (first hour, length) pairs of consecutive hours; a run still open after the
// last hour ends at 24.
using HourRuns = std::vector<std::pair<int, int>>;

// The runs of hours (in list order) that pass `test`. Lengths come from hour
// numbers, not from counting entries.
template <class Hour, class Test>
HourRuns hourRuns(const std::vector<Hour> &hours, Test test) {
  HourRuns runs;
  std::optional<int> open;
  for (const Hour &h : hours) {
    if (test(h)) {
      if (!open) open = h.hour;
    } else if (open) {
      runs.emplace_back(*open, h.hour - *open);
      open.reset();
    }
  }
  if (open) runs.emplace_back(*open, 24 - *open);
  return runs;
}

struct ProtoDay;

struct ProtoHour {
  // The character of an hour, in this order; each has a fixed colour
  // (DayViews/DayArtKit.h, kindColor).
  enum class Kind { habit, phone, computer, walking, background, quiet, asleep, future };

  int hour = 0;  // 0–23, its place in the day
  bool hasData = false;
  qint64 steps = 0;
  std::optional<qint64> phoneDomains{};
  std::optional<qint64> computerDomains{};
  std::optional<qint64> queryCount{};
  std::vector<QString> domains{};
  std::vector<QString> recordings{};  // one name per recording made in the hour
  std::optional<qint64> peakPhoneDomains{};
  std::optional<qint64> unlockedSeconds{};
  std::optional<qint64> remotePhoneUnlockedSeconds{};
  std::optional<qint64> remotePhoneDomains{};
  std::optional<qint64> computerUnlockedSeconds{};
  std::optional<bool> isAway{};

  // This phone, another phone or a computer unlocked for a minute or more.
  bool unlockedAMinute() const;
  // More than 20 steps or a minute's unlock (with data), a recording, or away.
  bool isActive() const;
  // What happened in the hour, without looking at the rest of the day.
  Kind baseKind() const;
  // Inactive hours with data are asleep outside the day's waking span, quiet inside it.
  Kind kind(const ProtoDay &day) const;
  // How full the hour was, 0...1; a recording makes it at least 0.45.
  double intensity() const;
  // Up to four short facts: steps, sites, computer sites, recordings, two domains.
  std::vector<QString> chips() const;
  bool operator==(const ProtoHour &) const = default;
};

struct ProtoDay {
  std::vector<ProtoHour> hours;  // 24, hour i at position i
  bool operator==(const ProtoDay &) const = default;

  // Hours 0–23 without data.
  static ProtoDay empty();
  // The example day shown when a day has no active hour: built once.
  static const ProtoDay &sample();
  std::optional<int> firstActiveHour() const;
  std::optional<int> lastActiveHour() const;
  // Hours with data that are active or lie inside the waking span.
  int activeHours() const;
  template <class Test>
  HourRuns runs(Test test) const {
    return hourRuns(hours, test);
  }
};

}  // namespace vantry
