// The Time tab's evidence: its segments and one table per day of its span
// (twelve months back through the end of this month), first from the caches,
// then loaded afresh.
#pragma once

#include "Planning/MonthModel.h"
#include "Planning/TimeDayTables.h"

#include "platform/core/Async.h"
#include "platform/core/Date.h"

#include <QCoroTask>

#include <memory>
#include <optional>
#include <vector>

namespace vantry {

struct TimeEvidence {
  std::shared_ptr<const std::vector<MonthSegment>> segments;
  std::shared_ptr<const TimeDayTables> days;
  bool operator==(const TimeEvidence &) const = default;
};

// The first day of the month twelve months before the one holding `now`.
platform::Date timeSpanStart(platform::Date now);

// What the caches hold for the signed-in user (nothing cached without one),
// with whether any verification records were cached.
struct CachedTimeEvidence {
  TimeEvidence evidence;
  bool hasRecords = false;
};
CachedTimeEvidence timeEvidenceFromCaches(platform::Date spanStart);

// Records, then (with a filter habit) the filter history and device statuses,
// then (with a sleep window) the device days, one after another. None when
// nobody is signed in, or once the token is cancelled.
QCoro::Task<std::optional<TimeEvidence>> loadTimeEvidence(platform::CancellationToken token, platform::Date spanStart);

}  // namespace vantry
