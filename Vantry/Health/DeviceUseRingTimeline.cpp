#include "DeviceUseRingTimeline.h"

#include "filter-model/src/FilterPlatforms.h"

#include "platform/core/Calendar.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace vantry {

namespace {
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
  const QString &of(const FilterRemoteTrafficBlock &b) { return entry(b).resolved; }
  // The block's own platform text names a phone (its resolved one may not).
  bool isMobile(const FilterRemoteTrafficBlock &b) { return entry(b).mobile; }

 private:
  struct Entry {
    QString deviceId;
    std::optional<QString> platform;
    QString resolved;
    bool mobile = false;
  };
  const Entry &entry(const FilterRemoteTrafficBlock &b) {
    for (const Entry &e : seen_)
      if (e.deviceId == b.deviceId && e.platform == b.platform) return e;
    seen_.push_back({b.deviceId, b.platform, resolvedFilterPlatform(b.platform, b.deviceId), isMobileFilterPlatform(b.platform)});
    return seen_.back();
  }
  std::vector<Entry> seen_;
};

std::vector<DeviceUseRingTimeline::DeviceReading> readingsOf(const std::vector<const FilterRemoteTrafficBlock *> &blocks,
                                                             ResolvedPlatforms &platforms) {
  std::vector<DeviceUseRingTimeline::DeviceReading> readings;
  for (const FilterRemoteTrafficBlock *b : blocks) {
    const QString &platform = platforms.of(*b);
    auto it = std::find_if(readings.begin(), readings.end(), [&](const auto &r) { return r.deviceId == b->deviceId; });
    if (it == readings.end()) {
      readings.push_back({b->deviceId, platform, b->unlockedSeconds});
      continue;
    }
    it->platform = platform;
    it->unlockedSeconds = largerTally(it->unlockedSeconds, b->unlockedSeconds);
  }
  std::sort(readings.begin(), readings.end(), [](const auto &a, const auto &b) { return a.deviceId < b.deviceId; });
  return readings;
}

// Walks the slots, a slot for which `extends` holds joining the current run.
template <typename Extends>
std::vector<DeviceUseRingTimeline::Run> runsWhere(const std::vector<DeviceUseRingTimeline::Slot> &slots, Extends extends) {
  std::vector<DeviceUseRingTimeline::Run> runs;
  std::vector<DeviceUseRingTimeline::Slot> current;
  const auto emit = [&] {
    if (current.empty()) return;
    runs.push_back({current.front().start, current.back().end, std::move(current)});
    current.clear();
  };
  for (const auto &slot : slots) {
    if (extends(slot)) current.push_back(slot);
    else emit();
  }
  emit();
  return runs;
}
}  // namespace

namespace DeviceUseRingTimeline {

QString DeviceRun::id() const {
  FilterRemoteTrafficBlock at;
  at.deviceId = deviceId;
  at.blockStart = run.start;
  return at.id();
}

int slotIndex(platform::Date date, platform::Date dayStart) {
  const double since = std::max(date, dayStart).timeIntervalSince(dayStart);
  return std::max(0, int(std::floor(since / slotSeconds)));
}

int hourOfDay(platform::Date date, platform::Date dayStart, platform::Date dayEnd) {
  if (dayEnd.timeIntervalSince(dayStart) == 86400 && !(date < dayStart) && date < dayEnd)
    return int(std::floor(date.timeIntervalSince(dayStart) / 3600));
  return platform::Calendar::components(date).hour;
}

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
    if (r.unlockedSeconds && *r.unlockedSeconds >= inUseSeconds) active.push_back(r);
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
  const double first = std::floor(S.timeIntervalSince1970() / slotSeconds) * slotSeconds;
  const double endUnix = E.timeIntervalSince1970();
  const int count = int(std::ceil((endUnix - first) / slotSeconds));

  // A block joins the slot whose start equals its own exactly.
  std::vector<std::vector<const FilterRemoteTrafficBlock *>> grouped(std::size_t(std::max(0, count)));
  for (const FilterRemoteTrafficBlock &b : blocks) {
    const double start = b.blockStart.timeIntervalSince1970();
    if (!(start < endUnix) || !(start + slotSeconds > S.timeIntervalSince1970())) continue;
    const double k = (start - first) / slotSeconds;
    if (k < 0 || k != std::floor(k) || k >= count) continue;
    grouped[std::size_t(k)].push_back(&b);
  }

  // Steps: quarters as given; an hour without quarters credits its last begun quarter.
  std::map<int, qint64> steps = stepsBySlot;
  if (!stepsByHour.empty()) {
    std::set<int> covered;
    for (const auto &entry : stepsBySlot) covered.insert(entry.first / 4);
    std::map<int, int> lastBegun;
    for (int k = 0; k < count; ++k) {
      const platform::Date s = platform::Date::fromUnixSeconds(first + slotSeconds * k);
      if (!(s < now)) break;
      const int hour = hourOfDay(std::max(s, S), S, E);
      const int i = slotIndex(s, S);
      auto [it, made] = lastBegun.try_emplace(hour, i);
      if (!made && it->second < i) it->second = i;
    }
    for (const auto &[hour, n] : stepsByHour) {
      if (covered.count(hour)) continue;
      const auto last = lastBegun.find(hour);
      if (last == lastBegun.end()) continue;
      const auto at = steps.find(last->second);
      if (at != steps.end()) at->second = std::max(at->second, n);
      else if (n > 0) steps.emplace(last->second, n);
    }
  }

  ResolvedPlatforms platforms;
  out.reserve(std::size_t(std::max(0, count)));
  for (int k = 0; k < count; ++k) {
    Slot slot;
    slot.start = platform::Date::fromUnixSeconds(first + slotSeconds * k);
    slot.end = slot.start.addingTimeInterval(slotSeconds);
    const auto &here = grouped[std::size_t(k)];
    bool anyComputer = false;
    for (const FilterRemoteTrafficBlock *b : here) {
      if (platforms.isMobile(*b)) {
        slot.phoneUnlock = largerTally(slot.phoneUnlock, b->unlockedSeconds);
        continue;
      }
      slot.computerUnlock = largerTally(slot.computerUnlock, b->unlockedSeconds);
      slot.computerDomains = anyComputer ? std::max(*slot.computerDomains, b->distinctDomainCount) : b->distinctDomainCount;
      anyComputer = true;
    }
    const auto stepsHere = steps.find(slotIndex(slot.start, S));
    slot.steps = stepsHere == steps.end() ? 0 : stepsHere->second;
    slot.hasData = slot.start < now;
    slot.hasFilterRow = !here.empty();
    slot.readings = readingsOf(here, platforms);
    out.push_back(std::move(slot));
  }
  return out;
}

std::vector<DeviceRun> deviceRuns(const std::vector<Slot> &slots) {
  std::vector<DeviceRun> runs;
  std::optional<DeviceReading> leader;
  std::vector<Slot> current;
  const auto emit = [&] {
    if (!current.empty()) {
      runs.push_back({leader->deviceId, leader->platform, {current.front().start, current.back().end, std::move(current)}});
      current.clear();
    }
  };
  for (const Slot &slot : slots) {
    const std::vector<DeviceReading> active = slot.activeReadings();
    if (active.empty()) {
      emit();
      leader.reset();
    } else if (leader && active.front().deviceId == leader->deviceId) {
      current.push_back(slot);
    } else {
      emit();
      leader = active.front();
      current.push_back(slot);
    }
  }
  emit();
  return runs;
}

std::vector<Run> stepRuns(const std::vector<Slot> &slots) {
  return runsWhere(slots, [](const Slot &s) { return s.hasData && s.steps > 0; });
}

std::vector<Run> useRuns(const std::vector<Slot> &slots, const QString &deviceId) {
  return runsWhere(slots, [&](const Slot &s) {
    const auto active = s.activeReadings();
    return std::any_of(active.begin(), active.end(), [&](const DeviceReading &r) { return r.deviceId == deviceId; });
  });
}

void mergeBlock(const FilterRemoteTrafficBlock &block, BlockMap &map) {
  const QString key = block.deviceId + QLatin1Char('|') + startText(block);
  const auto it = map.find(key);
  if (it == map.end()) {
    map.emplace(key, block);
    return;
  }
  FilterRemoteTrafficBlock &kept = it->second;
  kept.deviceId = block.deviceId;
  kept.blockStart = block.blockStart;
  if (block.platform) kept.platform = block.platform;
  kept.distinctDomainCount = std::max(kept.distinctDomainCount, block.distinctDomainCount);
  kept.totalQueryCount = largerTally(kept.totalQueryCount, block.totalQueryCount);
  kept.unlockedSeconds = largerTally(kept.unlockedSeconds, block.unlockedSeconds);
}

}  // namespace DeviceUseRingTimeline

std::map<QString, std::vector<FilterRemoteTrafficBlock>> groupTrafficBlocksByDevice(
    const std::vector<FilterRemoteTrafficBlock> &blocks) {
  std::map<QString, std::vector<FilterRemoteTrafficBlock>> groups;
  for (const FilterRemoteTrafficBlock &b : blocks) groups[b.deviceId].push_back(b);
  return groups;
}

}  // namespace vantry
