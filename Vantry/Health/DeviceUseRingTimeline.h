// The device-use dial's fifteen-minute tallies gathered from several sources
// (the backend's rows, this computer's own blocks): one entry per device and
// block start, the larger counts winning.
#pragma once

#include "filter-model/src/FilterRemoteTrafficBlock.h"

#include <QString>

#include <map>
#include <vector>

namespace vantry {

namespace DeviceUseRingTimeline {
// Keyed by device id, "|" and the block start in Unix seconds.
using BlockMap = std::map<QString, FilterRemoteTrafficBlock>;
// A repeated key keeps the new block's device and start, the known platform
// and, count by count, the larger value (a present value beats an absent one).
void mergeBlock(const FilterRemoteTrafficBlock &block, BlockMap &map);
}  // namespace DeviceUseRingTimeline

// Each device's blocks in input order, by device id.
std::map<QString, std::vector<FilterRemoteTrafficBlock>> groupTrafficBlocksByDevice(
    const std::vector<FilterRemoteTrafficBlock> &blocks);

}  // namespace vantry
