// A day as 24 hourly records of what the sensor hub saw (steps, sites,
// unlocks, recordings, away), the raw material of every day picture and of
// the hourly night reading. Built by the health side from the hub's hourly
// buckets (Health/ActivityProtoDay.h); here only the values and their readings.
#pragma once

#include <QString>
#include <optional>
#include <vector>

namespace vantry {

struct ProtoHour {
  int hour = 0;  // 0–23, its place in the day
  bool hasData = false;
  qint64 steps = 0;
  std::optional<qint64> phoneDomains;
  std::optional<qint64> computerDomains;
  std::optional<qint64> queryCount;
  std::vector<QString> domains;
  std::vector<QString> recordings;  // one name per recording made in the hour
  std::optional<qint64> peakPhoneDomains;
  std::optional<qint64> unlockedSeconds;
  std::optional<qint64> remotePhoneUnlockedSeconds;
  std::optional<qint64> remotePhoneDomains;
  std::optional<qint64> computerUnlockedSeconds;
  std::optional<bool> isAway;

  // This phone, another phone or a computer unlocked for a minute or more.
  bool unlockedAMinute() const;
  // More than 20 steps or a minute's unlock (with data), a recording, or away.
  bool isActive() const;
  bool operator==(const ProtoHour &) const = default;
};

struct ProtoDay {
  std::vector<ProtoHour> hours;  // 24, hour i at position i

  // Hours 0–23 without data.
  static ProtoDay empty();
  std::optional<int> firstActiveHour() const;
  std::optional<int> lastActiveHour() const;
};

}  // namespace vantry
