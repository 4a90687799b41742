// When the hub fills today's blocks and its per-day caches, and from which
// sources: this machine's pedometer and filter use, the other devices' day
// rows (cache first, then the backend) and the away marks.
#include "VerificationController.h"

#include "ActivityBucketSteps.h"
#include "Habits/MotionAccessGate.h"

#include "Backend/RemoteDataCache.h"
#include "Filter/FilterUptimeService.h"

#include "filter-model/src/DeviceDayRow.h"

#include "platform/core/Async.h"
#include "platform/core/Calendar.h"
#include "platform/core/UserDefaults.h"
#include "platform/system/Pedometer.h"

#include <QCoroTask>

namespace vantry {

namespace {

using platform::Date;
using Buckets = VerificationController::Buckets;

bool stepsReadable() { return platform::Pedometer::isStepCountingAvailable() && motionAccessAllowed(); }

// An empty id counts as signed out, so no day rows are saved or read under it.
std::optional<QString> signedInUserId() {
  std::optional<QString> id = platform::UserDefaults::standard().string(QStringLiteral("user_id"));
  if (id && id->isEmpty()) return std::nullopt;
  return id;
}

bool isToday(Date dayStart) { return platform::Calendar::isSameDay(dayStart, platform::Clock::now()); }

// Tests for the key alone: a day whose entry is an empty list counts as held.
template <class Map>
bool holds(const platform::Published<Map> &map, Date key) {
  return map.get().count(key) > 0;
}


// The UTC days that overlap the local day [s, n), the other devices' rows saved, then applied.
QCoro::Task<> fetchOtherDeviceDays(std::shared_ptr<VerificationController *> self, Date s, Date n) {
  const QString firstDay = deviceDayText(s);
  // The end n is exclusive. One second less keeps the last day right when n falls exactly on a UTC
  // midnight, which would otherwise ask for one day more.
  const QString lastDay = deviceDayText(n.addingTimeInterval(-1));
  const std::optional<std::vector<DeviceDayRow>> rows = co_await FilterUptimeService::shared().fetchDeviceDays(
      firstDay, lastDay, FilterUptimeService::DeviceDayScope::otherDevices, std::nullopt);
  // The hub may have gone during the wait, so the pointer is checked again. A failed fetch writes
  // nothing and leaves earlier data in place.
  if (!rows || !*self) co_return;
  // An empty answer is kept too: the day is known to have nothing from elsewhere.
  if (const std::optional<QString> user = signedInUserId())
    RemoteDataCache::shared().saveList(*rows, VerificationController::otherDevicesCacheKey(s), *user,
                                       [](const DeviceDayRow &row) { return row.toJson(); });
  (*self)->applyOtherDeviceRows(*rows, s, n);
}

}  // namespace

// Builds the hourly list itself instead of using loadRangeBuckets, because applyHourlySteps needs
// the raw counts of this machine for the upload.
void VerificationController::loadHourlyBuckets(Date day) {
  const Date s = platform::Calendar::startOfDay(day);
  const Date now = platform::Clock::now();
  Buckets templates(24);
  for (int i = 0; i < 24; ++i) {
    ActivityBucket &t = templates[size_t(i)];
    t.index = i;
    t.start = s.addingTimeInterval(i * 3600.0);
    t.end = t.start.addingTimeInterval(3600.0);
    t.hasData = t.start < now;
  }
  const auto self = self_;
  // Keeps its own copy of the templates, since the local list is gone by the time late answers
  // arrive.
  auto apply = [self, templates, s](std::vector<qint64> steps) {
    if (*self) (*self)->applyHourlySteps(steps, templates, s);
  };
  // Without a pedometer the day is still built: zero steps, filled from the other sources.
  if (stepsReadable()) {
    runStepQueries(templates, now, std::move(apply));
    return;
  }
  platform::onMain([apply = std::move(apply)] { apply(std::vector<qint64>(24, 0)); });
}

// Merges on a copy: local use, remote use, remote steps, then away marks. The templates and steps
// stay as the pedometer gave them, so the upload at the end is free of other devices' counts.
void VerificationController::applyHourlySteps(const std::vector<qint64> &steps, const Buckets &templates, Date s) {
  Buckets buckets = withLocalTrafficBlocks(bucketsWithSteps(templates, steps));
  buckets = mergeBlocksIntoBuckets(std::move(buckets), dayEntryOr(dailyRemoteBlocks.get(), s), &applyRemoteTrafficBlocks);
  buckets = mergeRemoteHourlySteps(std::move(buckets), dayEntryOr(dailyRemoteSteps.get(), s));
  buckets = markAwayForSignedInUser(std::move(buckets));
  setDayEntry(dailyHourlyBuckets, s, std::move(buckets));
  // Only this machine's own counts go up.
  StepPairs hours = stepPairsWithData(templates, steps);
  if (!hours.empty()) platform::detach(uploadHourSteps(std::move(hours)));
}

void VerificationController::loadActivityBuckets(int blockMinutes) {
  // Stops before any state changes, so the blocks shown stay as they were. The per-day loads go on
  // with zero steps instead.
  if (!stepsReadable()) return;
  // At least 1, since the day's 1440 minutes are divided by it: 15 gives 96 blocks, 50 gives 28,
  // and more than 1440 gives none.
  const int size = std::max(blockMinutes, 1);
  bucketIntervalMinutes.setIfChanged(size);
  const Date now = platform::Clock::now();
  const Date today = platform::Calendar::startOfDay(now);
  // A remainder of the day too short for a whole block gets none.
  const int count = size <= 1440 ? 1440 / size : 0;
  isLoadingBuckets.setIfChanged(true);
  Buckets templates(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    ActivityBucket &t = templates[size_t(i)];
    t.index = i;
    t.start = today.addingTimeInterval(double(i) * size * 60.0);
    t.end = t.start.addingTimeInterval(size * 60.0);
    t.hasData = t.start < now;
  }
  const auto self = self_;
  const auto shared = std::make_shared<Buckets>(std::move(templates));
  runStepQueries(*shared, now, [self, shared](std::vector<qint64> steps) {
    if (*self) (*self)->applyActivityBucketSteps(steps, std::move(*shared));
  });
}

void VerificationController::applyActivityBucketSteps(const std::vector<qint64> &steps, Buckets templates) {
  // Today's blocks show this machine only: the other devices are not merged here.
  activityBuckets.setIfChanged(
      markAwayForSignedInUser(withLocalTrafficBlocks(bucketsWithSteps(std::move(templates), steps))));
  // Lowered after the blocks are set, so whoever watches the flag finds the new blocks in place.
  isLoadingBuckets.setIfChanged(false);
}

// The end comes from the calendar, not from adding 24 hours, so a day with a clock change gets its
// real length: 92 quarters for 23 hours, 100 for 25. The completion runs only while the hub
// exists.
void VerificationController::loadDayBuckets(Date day, int minutes, std::function<void(Buckets, Date)> completion) {
  const Date s = platform::Calendar::startOfDay(day);
  const Date next = platform::Calendar::addingDays(s, 1);
  const auto self = self_;
  loadRangeBuckets(s, next, minutes, [self, s, completion = std::move(completion)](Buckets buckets) {
    if (*self) completion(std::move(buckets), s);
  });
}

void VerificationController::loadQuarterBuckets(Date day) {
  // Capturing this is sound because loadDayBuckets checks that the hub is alive before it calls
  // the completion. The half-hour load below relies on the same check.
  loadDayBuckets(day, 15, [this](Buckets buckets, Date s) { storeQuarterBuckets(std::move(buckets), s); });
}

void VerificationController::loadDetailBuckets(Date day) {
  loadDayBuckets(day, 30, [this](Buckets buckets, Date s) { storeDetailBuckets(std::move(buckets), s); });
}

// Brings one day up to date. Past days load what is not held yet; today is still growing, so it is
// loaded on each call. The quarter list is left to ensureQuarterBuckets, as it is not needed for
// every day.
void VerificationController::loadDay(Date day) {
  const Date s = platform::Calendar::startOfDay(day);
  const bool today = isToday(s);
  // Comes first so that rows from the cache are in the remote maps before the buckets are stored.
  // For a past day, cached rows also make the fetch below unnecessary.
  loadOtherDeviceDaysFromCache(s);
  if (today || !holds(dailyHourlyBuckets, s)) loadHourlyBuckets(s);
  if (today || !holds(dailyDetailBuckets, s)) loadDetailBuckets(s);
  if (today || !holds(dailyRemoteBlocks, s) || !holds(dailyRemoteSteps, s)) loadOtherDeviceDays(s);
}

// Today and the given number of days before it: 2 loads three days, and a negative count loads
// today alone.
void VerificationController::preloadRecentDays(int count) {
  const Date today = platform::Calendar::startOfDay(platform::Clock::now());
  for (int i = 0; i <= std::max(count, 0); ++i) loadDay(platform::Calendar::addingDays(today, -i));
}

// Works outwards from the day, so the nearest days are requested first. A radius of 0 or less
// loads the day alone.
void VerificationController::preloadDaysAround(Date day, int radius) {
  const Date s = platform::Calendar::startOfDay(day);
  loadDay(s);
  for (int i = 1; i <= radius; ++i) {
    loadDay(platform::Calendar::addingDays(s, -i));
    loadDay(platform::Calendar::addingDays(s, i));
  }
}

// A past day is loaded once; today is read again on each call.
void VerificationController::ensureQuarterBuckets(Date day) {
  const Date s = platform::Calendar::startOfDay(day);
  if (holds(dailyQuarterBuckets, s) && !isToday(s)) return;
  loadQuarterBuckets(s);
}

// A night starts on the evening before, so the quarters of the previous day are needed as well.
void VerificationController::ensureNightQuarterBuckets(Date day) {
  const Date s = platform::Calendar::startOfDay(day);
  ensureQuarterBuckets(s);
  ensureQuarterBuckets(platform::Calendar::addingDays(s, -1));
}

void VerificationController::loadOtherDeviceDays(Date day) {
  const Date s = platform::Calendar::startOfDay(day);
  const Date n = platform::Calendar::addingDays(s, 1);
  loadOtherDeviceDaysFromCache(s);
  // Gets the shared pointer, not this, because the detached fetch can outlast the hub.
  platform::detach(fetchOtherDeviceDays(self_, s, n));
}

void VerificationController::loadOtherDeviceDaysFromCache(Date s) {
  // Does nothing once both maps hold the day, so older cached rows cannot replace fetched ones.
  if (holds(dailyRemoteBlocks, s) && holds(dailyRemoteSteps, s)) return;
  const std::optional<QString> user = signedInUserId();
  if (!user) return;
  const std::optional<std::vector<DeviceDayRow>> rows = RemoteDataCache::shared().readList<DeviceDayRow>(
      otherDevicesCacheKey(s), *user, [](const QJsonValue &v) { return DeviceDayRow::fromJson(v); });
  // An empty cached list leaves the day counted as not loaded.
  if (rows && !rows->empty()) applyOtherDeviceRows(*rows, s, std::nullopt);
}

// Computes the marks anew for today's blocks and all cached days from the current crossings,
// without asking the pedometer or the backend again.
void VerificationController::refreshAwayMarks() {
  activityBuckets = markAwayForSignedInUser(activityBuckets.get());
  for (platform::Published<DayBuckets> *cache : {&dailyHourlyBuckets, &dailyDetailBuckets, &dailyQuarterBuckets})
    cache->mutate([](DayBuckets &m) {
      // Each list is moved out, marked and put back under the same key, so no day is added or
      // lost.
      for (auto &entry : m) entry.second = markAwayForSignedInUser(std::move(entry.second));
    });
}

}  // namespace vantry
