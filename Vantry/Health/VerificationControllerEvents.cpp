// The one-minute pedometer events of one activity block.
#include "VerificationController.h"

#include "Habits/MotionAccessGate.h"
#include "PedometerFanIn.h"

#include "platform/core/Calendar.h"
#include "platform/system/Pedometer.h"

#include <algorithm>

namespace vantry {

namespace {

using platform::Date;

// One query's range. The loop that builds them adds no empty one.
struct MinuteWindow {
  Date start;
  Date end;
};

// Turns one window's answer into an event, or nothing if the query failed or found no steps. The
// window's position becomes the id, so ids are unique within a load but may have gaps.
std::optional<PedometerEvent> eventOf(qint64 position, const std::optional<platform::PedometerData> &data) {
  if (!data || data->numberOfSteps <= 0) return std::nullopt;
  PedometerEvent e;
  e.id = position;
  e.startDate = data->startDate;
  e.endDate = data->endDate;
  e.numberOfSteps = data->numberOfSteps;
  e.distanceMeters = data->distance;
  e.floorsAscended = data->floorsAscended;
  e.floorsDescended = data->floorsDescended;
  e.currentPace = data->currentPace;
  e.currentCadence = data->currentCadence;
  e.averageActivePace = data->averageActivePace;
  return e;
}

}  // namespace

void VerificationController::loadPedometerEvents(const ActivityBucket &bucket) {
  if (!platform::Pedometer::isStepCountingAvailable() || !motionAccessAllowed()) return;
  const Date now = platform::Clock::now();
  const Date limit = std::min(bucket.end, now);
  // Set before any query goes out, because the completion compares it with its own block to tell
  // whether it is still wanted.
  eventsBucketIndex.setIfChanged(bucket.index);
  pedometerEvents.setIfChanged({});
  if (!(limit > bucket.start)) return;
  isLoadingEvents.setIfChanged(true);

  // Cut at every minute from the block's start; the last window ends at the limit.
  std::vector<MinuteWindow> windows;
  // A block from 10:00 to 10:15 opened at 10:03:30 gives four windows, the last 30 seconds long.
  // The check inside ends the loop if the cursor would not advance.
  for (Date cursor = bucket.start; cursor < limit;) {
    const Date end = std::min(limit, platform::Calendar::addingMinutes(cursor, 1));
    if (!(end > cursor)) break;
    windows.push_back({cursor, end});
    cursor = end;
  }
  // The callbacks hold this shared pointer instead of the hub, so they can outlive it and find out
  // that it is gone.
  const auto self = self_;
  const qint64 index = bucket.index;
  const auto fan = PedometerFanIn<std::optional<PedometerEvent>>::start(
      windows.size(), [self, index](std::vector<std::optional<PedometerEvent>> results) {
        VerificationController *hub = *self;
        // A newer load for another block has taken over: these results are dropped.
        if (!hub || hub->eventsBucketIndex.get() != index) return;
        std::vector<PedometerEvent> events;
        for (std::optional<PedometerEvent> &e : results)
          if (e) events.push_back(std::move(*e));
        // Ordered by the pedometer's own start times; events with equal times stay in window
        // order.
        std::stable_sort(events.begin(), events.end(),
                         [](const PedometerEvent &a, const PedometerEvent &b) { return a.startDate < b.startDate; });
        hub->pedometerEvents.setIfChanged(std::move(events));
        hub->isLoadingEvents.setIfChanged(false);
      });
  for (size_t i = 0; i < windows.size(); ++i) {
    fan->enter();
    pedometer_->queryPedometerData(windows[i].start, windows[i].end,
                                   [fan, i](std::optional<platform::PedometerData> data, std::optional<QString>) {
                                     // An empty window stores nothing and its slot is skipped
                                     // later, but leave() must still run or the loading flag would
                                     // stay up.
                                     if (auto event = eventOf(qint64(i), data)) fan->store(i, std::move(event));
                                     fan->leave();
                                   });
  }
  fan->leave();
}

}  // namespace vantry
