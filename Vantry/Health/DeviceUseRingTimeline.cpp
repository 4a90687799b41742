/*
 * Lays one calendar day out as equal slots and joins neighbouring slots into runs for drawing.
 * Traffic blocks and step counts go into slots(), which places each block by its start and
 * condenses a slot's blocks into one reading per device. The run builders then walk that vector in
 * time order: deviceRuns follows the slot's leading device, stepRuns follows steps, and useRuns
 * follows one given device. mergeBlock stands apart and folds repeated reports of a block into one
 * map entry.
 */
#include "DeviceUseRingTimeline.h"

#include "filter-model/src/FilterPlatforms.h"

#include "platform/core/Calendar.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <span>

namespace vantry {

namespace {
// A missing tally differs from zero: it loses to any present value, and two missing ones stay
// missing.
std::optional<qint64> largerTally(std::optional<qint64> a, std::optional<qint64> b) {
  if (!a) return b;
  if (!b) return a;
  return std::max(*a, *b);
}

// The start in Unix seconds as the block's id writes it.
QString startText(const FilterRemoteTrafficBlock &block) { return block.id().mid(block.deviceId.size() + 1); }

// Resolved platforms of the day's devices, asked once per device and platform text.
class ResolvedPlatforms {
 public:
  struct Entry {
    QString deviceId;
    // The text exactly as the block gave it, possibly none; together with the id it is the lookup
    // key.
    std::optional<QString> platform;
    QString resolved;
    bool mobile = false;  // the block's own platform text names a phone (its resolved one may not)
    int device = 0;       // the device's place among the day's devices in id order, once ranked
  };
  // Returns a position and not a reference, since a later push_back may move the entries.
  std::size_t index(const FilterRemoteTrafficBlock &b) {
    for (std::size_t i = 0; i < seen_.size(); ++i)
      if (seen_[i].deviceId == b.deviceId && seen_[i].platform == b.platform) return i;
    seen_.push_back({b.deviceId, b.platform, resolvedFilterPlatform(b.platform, b.deviceId), isMobileFilterPlatform(b.platform)});
    return seen_.size() - 1;
  }
  const Entry &operator[](std::size_t i) const { return seen_[i]; }
  // Numbers the devices seen so far by id, so slots order readings without comparing texts.
  void rankDevices() {
    // Entries sharing a device id share a rank even when their platform texts differ: ids a, b, a
    // in order of arrival get ranks 0, 1, 0.
    std::vector<std::size_t> order(seen_.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) { return seen_[x].deviceId < seen_[y].deviceId; });
    int rank = -1;
    const QString *previous = nullptr;
    for (std::size_t i : order) {
      if (!previous || seen_[i].deviceId != *previous) ++rank;
      seen_[i].device = rank;
      previous = &seen_[i].deviceId;
    }
  }

 private:
  std::vector<Entry> seen_;
};

// A block of a slot with its platform entry.
struct Placed {
  const FilterRemoteTrafficBlock *block = nullptr;
  std::size_t entry = 0;
};

// The threshold itself counts as use; a reading with no unlocked tally does not.
bool inUse(const DeviceUseRingTimeline::DeviceReading &r) {
  return r.unlockedSeconds && *r.unlockedSeconds >= DeviceUseRingTimeline::inUseSeconds;
}

// The first of the slot's active readings, found without sorting a copy of them.
const DeviceUseRingTimeline::DeviceReading *leaderOf(const DeviceUseRingTimeline::Slot &slot) {
  // The result points into the slot's own readings, so it is good only while the slot stays in
  // place and unchanged.
  if (!slot.hasData) return nullptr;
  const DeviceUseRingTimeline::DeviceReading *best = nullptr;
  for (const auto &r : slot.readings)
    if (inUse(r) && (!best || DeviceUseRingTimeline::readingPrecedes(r, *best))) best = &r;
  return best;
}

// One reading per device in id order; `here` is reordered by device, each device's blocks kept in input order.
std::vector<DeviceUseRingTimeline::DeviceReading> readingsOf(std::span<Placed> here, const ResolvedPlatforms &platforms) {
  // Ranks must already be assigned, because every entry's device is 0 until rankDevices runs and
  // all blocks would then fold into one reading.
  const auto device = [&](const Placed &p) { return platforms[p.entry].device; };
  // An insertion sort that swaps only on a strictly smaller rank, which keeps one device's blocks
  // in input order.
  for (std::size_t i = 1; i < here.size(); ++i)
    for (std::size_t j = i; j > 0 && device(here[j]) < device(here[j - 1]); --j) std::swap(here[j], here[j - 1]);
  std::vector<DeviceUseRingTimeline::DeviceReading> readings;
  readings.reserve(here.size());
  for (std::size_t i = 0; i < here.size(); ++i) {
    const FilterRemoteTrafficBlock &b = *here[i].block;
    const QString &platform = platforms[here[i].entry].resolved;
    if (i == 0 || device(here[i]) != device(here[i - 1])) {
      readings.push_back({b.deviceId, platform, b.unlockedSeconds});
      continue;
    }
    DeviceUseRingTimeline::DeviceReading &r = readings.back();
    // The device's last block in input order decides the platform, while the unlocked tally is the
    // largest of them and not their sum.
    r.platform = platform;
    r.unlockedSeconds = largerTally(r.unlockedSeconds, b.unlockedSeconds);
  }
  return readings;
}

// A run of the slots [from, to): the slots are copied once, at their final size.
DeviceUseRingTimeline::Run runOf(const std::vector<DeviceUseRingTimeline::Slot> &slots, std::size_t from, std::size_t to) {
  // Needs from < to, as the run's end is read from slot to - 1.
  return {slots[from].start, slots[to - 1].end, {slots.begin() + std::ptrdiff_t(from), slots.begin() + std::ptrdiff_t(to)}};
}

// Walks the slots, a slot for which `extends` holds joining the current run.
template <typename Extends>
std::vector<DeviceUseRingTimeline::Run> runsWhere(const std::vector<DeviceUseRingTimeline::Slot> &slots, Extends extends) {
  std::vector<DeviceUseRingTimeline::Run> runs;
  std::size_t from = 0;
  for (std::size_t i = 0; i < slots.size(); ++i) {
    if (extends(slots[i])) continue;
    if (from < i) runs.push_back(runOf(slots, from, i));
    // The failing slot belongs to no run. If slots 2 to 4 hold and 5 fails, the run is [2, 5) and
    // the next can begin at 6.
    from = i + 1;
  }
  // Closes a run that lasts to the final slot, which no failing slot has ended.
  if (from < slots.size()) runs.push_back(runOf(slots, from, slots.size()));
  return runs;
}
}  // namespace

namespace DeviceUseRingTimeline {

// Borrows the block's id() so that a run's id has the same form as that of a block starting at the
// same moment.
QString DeviceRun::id() const {
  FilterRemoteTrafficBlock at;
  at.deviceId = deviceId;
  at.blockStart = run.start;
  return at.id();
}

int slotIndex(platform::Date date, platform::Date dayStart) {
  // Dates before the day start are raised to it and so fall in slot 0.
  const double since = std::max(date, dayStart).timeIntervalSince(dayStart);
  return std::max(0, int(std::floor(since / slotSeconds)));
}

int hourOfDay(platform::Date date, platform::Date dayStart, platform::Date dayEnd) {
  // Dividing elapsed seconds by 3600 gives the clock hour only in a 24-hour day, for example 5400
  // s gives hour 1. Longer or shorter days, and dates outside the day, ask the calendar.
  if (dayEnd.timeIntervalSince(dayStart) == 86400 && !(date < dayStart) && date < dayEnd)
    return int(std::floor(date.timeIntervalSince(dayStart) / 3600));
  return platform::Calendar::components(date).hour;
}

// Longer unlocked time goes first, with a missing tally read as 0; platform order and then id
// settle ties. Readings of different devices therefore never tie, and leaderOf agrees with the
// front of activeReadings.
bool readingPrecedes(const DeviceReading &a, const DeviceReading &b) {
  const qint64 ua = a.unlockedSeconds.value_or(0), ub = b.unlockedSeconds.value_or(0);
  if (ua != ub) return ua > ub;
  const int ra = filterPlatformOrder(a.platform), rb = filterPlatformOrder(b.platform);
  if (ra != rb) return ra < rb;
  return a.deviceId < b.deviceId;
}

std::vector<DeviceReading> Slot::activeReadings() const {
  std::vector<DeviceReading> active;
  if (!hasData) return active;
  for (const DeviceReading &r : readings)
    if (inUse(r)) active.push_back(r);
  std::sort(active.begin(), active.end(), readingPrecedes);
  return active;
}

std::vector<Slot> slots(platform::Date day, const std::vector<FilterRemoteTrafficBlock> &blocks,
                        const std::map<int, qint64> &stepsByHour, const std::map<int, qint64> &stepsBySlot,
                        platform::Date now) {
  const platform::Date S = platform::Calendar::startOfDay(day);
  const platform::Date E = platform::Calendar::nextStartOfDay(S);
  std::vector<Slot> out;
  if (!(S < E)) return out;
  // Slots sit on a grid counted from the Unix epoch, so the first one may begin before the day
  // does when midnight is off that grid.
  const double first = std::floor(S.timeIntervalSince1970() / slotSeconds) * slotSeconds;
  const double endUnix = E.timeIntervalSince1970();
  // Rounding up keeps a last slot that the day's end cuts through. An aligned 24-hour day has 96
  // quarters.
  const int count = int(std::ceil((endUnix - first) / slotSeconds));

  // A block joins the slot whose start equals its own exactly. The blocks of
  // slot k, in input order, are grouped[offsets[k], offsets[k + 1]).
  const std::size_t slotCount = std::size_t(std::max(0, count));
  // A value of -1 marks a block that no slot takes.
  std::vector<int> slotOf(blocks.size(), -1);
  // Counts are stored one place to the right so that the running sum below turns them into start
  // offsets. Slots with 2, 0 and 1 blocks give 0, 2, 0, 1 and then 0, 2, 2, 3.
  std::vector<std::size_t> offsets(slotCount + 1, 0);
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const double start = blocks[i].blockStart.timeIntervalSince1970();
    if (!(start < endUnix) || !(start + slotSeconds > S.timeIntervalSince1970())) continue;
    const double k = (start - first) / slotSeconds;
    // A start off the grid is dropped, not rounded to the nearest slot.
    if (k < 0 || k != std::floor(k) || k >= count) continue;
    slotOf[i] = int(k);
    ++offsets[std::size_t(k) + 1];
  }
  for (std::size_t k = 0; k < slotCount; ++k) offsets[k + 1] += offsets[k];
  ResolvedPlatforms platforms;
  std::vector<Placed> grouped(offsets.back());
  {
    // Write cursors, one per slot, copied so that offsets stays intact for the spans taken later.
    std::vector<std::size_t> next(offsets.begin(), offsets.end() - 1);
    for (std::size_t i = 0; i < blocks.size(); ++i)
      if (slotOf[i] >= 0) grouped[next[std::size_t(slotOf[i])]++] = {&blocks[i], platforms.index(blocks[i])};
  }
  // Must follow the loop that indexes every block and come before readingsOf, which compares these
  // ranks.
  platforms.rankDevices();

  // Steps: quarters as given; an hour without quarters credits its last begun quarter.
  std::map<int, qint64> steps = stepsBySlot;
  if (!stepsByHour.empty()) {
    std::set<int> covered;
    // One quarter entry, even a zero, covers its hour and sets the hourly figure aside: slot 9
    // covers hour 2.
    for (const auto &entry : stepsBySlot) covered.insert(entry.first / 4);
    std::map<int, int> lastBegun;
    for (int k = 0; k < count; ++k) {
      const platform::Date s = platform::Date::fromUnixSeconds(first + slotSeconds * k);
      // Slot starts only rise, so the first one not before now ends the search.
      if (!(s < now)) break;
      // A first slot that begins before midnight is read at midnight, otherwise it would give the
      // previous day's hour.
      const int hour = hourOfDay(std::max(s, S), S, E);
      const int i = slotIndex(s, S);
      auto [it, made] = lastBegun.try_emplace(hour, i);
      // Keeps the latest begun slot of the hour. At 14:20 on an aligned 24-hour day, hour 14 has
      // begun slots 56 and 57, and its steps go to 57.
      if (!made && it->second < i) it->second = i;
    }
    for (const auto &[hour, n] : stepsByHour) {
      if (covered.count(hour)) continue;
      const auto last = lastBegun.find(hour);
      // An hour with no begun slot has nowhere to put its steps, so they are left out.
      if (last == lastBegun.end()) continue;
      const auto at = steps.find(last->second);
      if (at != steps.end()) at->second = std::max(at->second, n);
      else if (n > 0) steps.emplace(last->second, n);
    }
  }

  out.reserve(slotCount);
  for (int k = 0; k < count; ++k) {
    Slot slot;
    slot.start = platform::Date::fromUnixSeconds(first + slotSeconds * k);
    slot.end = slot.start.addingTimeInterval(slotSeconds);
    // A view into grouped, not a copy. Slot ranges do not overlap, so the reordering in readingsOf
    // leaves the other slots' blocks alone.
    const std::span<Placed> here(grouped.data() + offsets[std::size_t(k)],
                                 offsets[std::size_t(k) + 1] - offsets[std::size_t(k)]);
    bool anyComputer = false;
    for (const Placed &p : here) {
      const FilterRemoteTrafficBlock *b = p.block;
      if (platforms[p.entry].mobile) {
        slot.phoneUnlock = largerTally(slot.phoneUnlock, b->unlockedSeconds);
        continue;
      }
      slot.computerUnlock = largerTally(slot.computerUnlock, b->unlockedSeconds);
      // The first computer block sets the count, and only later ones compare with it, so the
      // dereference always finds a value.
      slot.computerDomains = anyComputer ? std::max(*slot.computerDomains, b->distinctDomainCount) : b->distinctDomainCount;
      anyComputer = true;
    }
    const auto stepsHere = steps.find(slotIndex(slot.start, S));
    slot.steps = stepsHere == steps.end() ? 0 : stepsHere->second;
    // A slot starting exactly at now has no data yet. Its blocks are still recorded, but the
    // leader and run code pass over it.
    slot.hasData = slot.start < now;
    slot.hasFilterRow = !here.empty();
    slot.readings = readingsOf(here, platforms);
    out.push_back(std::move(slot));
  }
  return out;
}

// A run lasts while the same device leads, and a slot without a leader ends it and is left out.
// Leaders A, A, none, B give A over [0, 2) and B over [3, 4).
std::vector<DeviceRun> deviceRuns(const std::vector<Slot> &slots) {
  std::vector<DeviceRun> runs;
  const DeviceReading *leader = nullptr;  // of the run's first slot
  std::size_t from = 0;
  const auto emit = [&](std::size_t to) {
    // The platform comes from the run's first slot, even if a later reading of the device names
    // another.
    if (leader && from < to) runs.push_back({leader->deviceId, leader->platform, runOf(slots, from, to)});
  };
  for (std::size_t i = 0; i < slots.size(); ++i) {
    const DeviceReading *lead = leaderOf(slots[i]);
    if (lead && leader && lead->deviceId == leader->deviceId) continue;
    emit(i);
    leader = lead;
    from = i;
  }
  // Emits the run still open at the end of the day.
  emit(slots.size());
  return runs;
}

std::vector<Run> stepRuns(const std::vector<Slot> &slots) {
  return runsWhere(slots, [](const Slot &s) { return s.hasData && s.steps > 0; });
}

// The device need only be in use, not lead the slot, so runs of two devices may overlap here,
// unlike those of deviceRuns.
std::vector<Run> useRuns(const std::vector<Slot> &slots, const QString &deviceId) {
  return runsWhere(slots, [&](const Slot &s) {
    return s.hasData &&
           std::any_of(s.readings.begin(), s.readings.end(), [&](const DeviceReading &r) { return r.deviceId == deviceId && inUse(r); });
  });
}

void mergeBlock(const FilterRemoteTrafficBlock &block, BlockMap &map) {
  // The start is taken from the block's id text, so blocks match when device and written start
  // agree.
  const QString key = block.deviceId + QLatin1Char('|') + startText(block);
  const auto it = map.find(key);
  if (it == map.end()) {
    map.emplace(key, block);
    return;
  }
  FilterRemoteTrafficBlock &kept = it->second;
  kept.deviceId = block.deviceId;
  kept.blockStart = block.blockStart;
  // A later platform text replaces the earlier one, but a block without one does not erase it.
  if (block.platform) kept.platform = block.platform;
  // Tallies take the larger value and are never added, so merging the same block twice changes
  // nothing: 12 and 9 domains stay 12.
  kept.distinctDomainCount = std::max(kept.distinctDomainCount, block.distinctDomainCount);
  kept.totalQueryCount = largerTally(kept.totalQueryCount, block.totalQueryCount);
  kept.unlockedSeconds = largerTally(kept.unlockedSeconds, block.unlockedSeconds);
}

}  // namespace DeviceUseRingTimeline

std::map<QString, std::vector<FilterRemoteTrafficBlock>> groupTrafficBlocksByDevice(
    const std::vector<FilterRemoteTrafficBlock> &blocks) {
  std::map<QString, std::vector<FilterRemoteTrafficBlock>> groups;
  // Blocks are copied, and each group keeps the input order.
  for (const FilterRemoteTrafficBlock &b : blocks) groups[b.deviceId].push_back(b);
  return groups;
}

}  // namespace vantry
