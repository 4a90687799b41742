// The sensor hub's own steps between its loaders: templates filled with step
// counts, this machine's use merged in, and step uploads.
#pragma once

#include "ActivityBucket.h"

#include "platform/core/Observable.h"

#include <QCoroTask>

#include <utility>
#include <vector>

namespace vantry {

using StepPairs = std::vector<std::pair<platform::Date, qint64>>;

std::vector<ActivityBucket> bucketsWithSteps(std::vector<ActivityBucket> templates, const std::vector<qint64> &steps);
// (start, steps) of each begun template whose count is above 0, in order.
StepPairs stepPairsWithData(const std::vector<ActivityBucket> &templates, const std::vector<qint64> &steps);
std::vector<ActivityBucket> withLocalTrafficBlocks(std::vector<ActivityBucket> buckets);
// Hour rows, then day rows of this machine's steps.
QCoro::Task<> uploadHourSteps(StepPairs hours);

// A per-day map's entry, or an empty one.
template <class Map>
typename Map::mapped_type dayEntryOr(const Map &map, platform::Date dayStart) {
  const auto it = map.find(dayStart);
  return it == map.end() ? typename Map::mapped_type{} : it->second;
}

// Stores a day's entry, telling observers only when it differs from the one
// held: a page that reloads its days whenever the hub changes would otherwise
// never settle.
template <class Map>
void setDayEntry(platform::Published<Map> &published, platform::Date dayStart, typename Map::mapped_type value) {
  const Map &held = published.get();
  if (const auto it = held.find(dayStart); it != held.end() && it->second == value) return;
  published.mutate([&](Map &m) { m[dayStart] = std::move(value); });
}

}  // namespace vantry
