// A local day of device use cut into 15-minute slots (which devices were in
// use, the computers' lookups, the steps) and the stretches the dial draws:
// runs led by one device, runs with steps, runs in which one device was in use.
#pragma once

#include "filter-model/src/FilterRemoteTrafficBlock.h"

#include "platform/core/Date.h"

#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace vantry {

namespace DeviceUseRingTimeline {

// Seconds of use in a slot from which a device counts as in use.
inline constexpr qint64 inUseSeconds = 60;
inline constexpr double slotSeconds = 900;

struct DeviceReading {
  QString deviceId;
  std::optional<QString> platform;  // resolved; empty when unknown
  std::optional<qint64> unlockedSeconds;
  bool operator==(const DeviceReading &) const = default;
};

struct Slot {
  platform::Date start;
  platform::Date end;
  std::optional<qint64> phoneUnlock;
  std::optional<qint64> computerUnlock;
  std::optional<qint64> computerDomains;
  qint64 steps = 0;
  bool hasData = false;      // begun before the builder's now
  bool hasFilterRow = false;  // some block starts here
  std::vector<DeviceReading> readings;  // by device id
  bool operator==(const Slot &) const = default;

  // The readings of devices in use, leading device first; none before the slot began.
  std::vector<DeviceReading> activeReadings() const;
};

struct Run {
  platform::Date start;
  platform::Date end;
  std::vector<Slot> slots;
  bool operator==(const Run &) const = default;
};

struct DeviceRun {
  QString deviceId;
  std::optional<QString> platform;
  Run run;
  bool operator==(const DeviceRun &) const = default;
  QString id() const;
};

// Whole 900-second steps from the day start (a date before it gives 0).
int slotIndex(platform::Date date, platform::Date dayStart);
// The local hour of a moment of the day [dayStart, dayEnd); on a day of 24
// hours it is counted from the start without asking the time zone.
int hourOfDay(platform::Date date, platform::Date dayStart, platform::Date dayEnd);
// Orders readings: more use first, then platform rank, then device id.
bool readingPrecedes(const DeviceReading &a, const DeviceReading &b);

// The local day of `day` (process time zone) in slots: 96, or 92 / 100 on the
// days the clock jumps. Steps by hour are keyed by the local hour, steps by
// slot by slotIndex; an hour with any quarter value is taken from the quarters.
std::vector<Slot> slots(platform::Date day, const std::vector<FilterRemoteTrafficBlock> &blocks,
                        const std::map<int, qint64> &stepsByHour, const std::map<int, qint64> &stepsBySlot,
                        platform::Date now);
std::vector<DeviceRun> deviceRuns(const std::vector<Slot> &slots);
std::vector<Run> stepRuns(const std::vector<Slot> &slots);
std::vector<Run> useRuns(const std::vector<Slot> &slots, const QString &deviceId);

// Keyed by device id, "|" and the block start in Unix seconds ("A|900.0").
using BlockMap = std::map<QString, FilterRemoteTrafficBlock>;
// A repeated key keeps the new block's device and start, the known platform
// and, count by count, the larger value (a present value beats an absent one).
void mergeBlock(const FilterRemoteTrafficBlock &block, BlockMap &map);
}  // namespace DeviceUseRingTimeline

// Each device's blocks in input order, by device id.
std::map<QString, std::vector<FilterRemoteTrafficBlock>> groupTrafficBlocksByDevice(
    const std::vector<FilterRemoteTrafficBlock> &blocks);

}  // namespace vantry
