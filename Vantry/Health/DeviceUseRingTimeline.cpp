#include "DeviceUseRingTimeline.h"

#include <algorithm>
#include <cmath>

namespace vantry {

namespace {
std::optional<qint64> largerTally(std::optional<qint64> a, std::optional<qint64> b) {
  if (!a) return b;
  if (!b) return a;
  return std::max(*a, *b);
}
}  // namespace

void DeviceUseRingTimeline::mergeBlock(const FilterRemoteTrafficBlock &block, BlockMap &map) {
  const qint64 unix = qint64(std::floor(block.blockStart.timeIntervalSince1970()));
  const QString key = block.deviceId + QLatin1Char('|') + QString::number(unix);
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

std::map<QString, std::vector<FilterRemoteTrafficBlock>> groupTrafficBlocksByDevice(
    const std::vector<FilterRemoteTrafficBlock> &blocks) {
  std::map<QString, std::vector<FilterRemoteTrafficBlock>> groups;
  for (const FilterRemoteTrafficBlock &b : blocks) groups[b.deviceId].push_back(b);
  return groups;
}

}  // namespace vantry
