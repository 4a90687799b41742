// The traffic tally: per fifteen-minute block the queries, the distinct sites
// (at most 100, never leaving the daemon) and the seconds somebody used the
// machine, rolled up into blocks that wait for the app to fetch and acknowledge them.
#include "PacketTunnelProvider.h"

#include "FilterAppGroupStore.h"
#include "FilterIdleTime.h"

#include <cmath>

namespace vantry {

void PacketTunnelProvider::probeUnlock(double intervalSeconds) {
  if (isStopping) return;
  std::optional<double> idle = options_.idleSeconds ? options_.idleSeconds() : std::nullopt;
  if (!idle || std::isnan(*idle) || *idle < 0 || *idle >= 604800) {
    const auto hid = hidIdleTime();
    if (!hid) return;  // no reading at all: the sample is absent
    idle = double(*hid) / 1e9;
  }
  const bool unlocked = *idle < 15;
  const platform::Date block = FilterTrafficBlock::blockStart(platform::Date::now());
  const qint64 seconds = unlocked ? qint64(intervalSeconds) : 0;
  onDiag([this, block, seconds] { addUnlockedSeconds(block, seconds); });
}

void PacketTunnelProvider::addUnlockedSeconds(platform::Date blockStart, qint64 seconds) {
  unlockedTally[blockStart] += seconds;
}

void PacketTunnelProvider::rollUpTraffic() {
  if (!trafficCoverageCursor) return;
  const platform::Date now = platform::Date::now();
  // Every block the tunnel was up in gets a record, even without a query.
  for (platform::Date b = FilterTrafficBlock::blockStart(*trafficCoverageCursor); b <= now;
       b = b.addingTimeInterval(FilterTrafficBlock::kBlockSeconds))
    trafficTally.try_emplace(b);
  trafficCoverageCursor = now;

  std::vector<FilterTrafficBlock> blocks;
  for (const auto &[start, sites] : trafficTally) {
    FilterTrafficBlock block;
    block.start = start;
    block.distinctDomainCount = qint64(sites.size());
    const auto queries = trafficQueryTally.find(start);
    block.totalQueryCount = queries != trafficQueryTally.end() ? queries->second : 0;
    const auto unlocked = unlockedTally.find(start);
    if (unlocked != unlockedTally.end()) block.unlockedSeconds = unlocked->second;
    blocks.push_back(block);
  }
  // The blocks stay unsent in memory either way; a write the disk refused is evidence lost.
  if (!mergeSavedTrafficBlocks(blocks, filterAppGroupDefaults()))
    evidenceWriteFailed(QStringLiteral("traffic blocks: cannot write ") + filterAppGroupSuitePath());
  for (const FilterTrafficBlock &block : blocks) unsentTrafficBlocks[block.start] = block;

  const platform::Date unsentCutoff = now.addingTimeInterval(-259200);
  std::erase_if(unsentTrafficBlocks, [&](const auto &entry) { return entry.first < unsentCutoff; });
  const platform::Date tallyCutoff = now.addingTimeInterval(-1800);
  std::erase_if(trafficTally, [&](const auto &entry) { return entry.first <= tallyCutoff; });
  std::erase_if(trafficQueryTally, [&](const auto &entry) { return entry.first <= tallyCutoff; });
  lastQueryTally_ = nullptr;
  std::erase_if(unlockedTally, [&](const auto &entry) { return entry.first <= tallyCutoff; });
}

}  // namespace vantry
