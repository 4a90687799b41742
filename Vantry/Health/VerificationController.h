// The sensor hub: the current location and its place name, the pedometer, this
// machine's filter use and the other devices' day rows turned into activity
// buckets per day, one-minute pedometer events and the last night's sleep
// verdict. One per process (shared); every cache is process-wide. Main thread
// only; pedometer handlers run on the pedometer's side and hand back to main.
#pragma once

#include "ActivityBucket.h"
#include "SleepAdherenceResult.h"

#include "filter-model/src/FilterRemoteTrafficBlock.h"
#include "filter-model/src/FilterTrafficBlock.h"

#include "platform/core/Date.h"
#include "platform/core/Observable.h"
#include "platform/system/CurrentLocation.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace platform {
class Pedometer;
struct Error;
}  // namespace platform

namespace vantry {

struct DeviceDayRow;
struct HomeCrossing;

// The location service's answer about this app, numbered as the hub reports it.
enum class LocationAuthorizationStatus { notDetermined = 0, restricted = 1, denied = 2, authorizedAlways = 3,
                                         authorizedWhenInUse = 4 };

class VerificationController : public platform::ObservableObject {
 public:
  using Buckets = std::vector<ActivityBucket>;
  using DayBuckets = std::map<platform::Date, Buckets>;              // keyed by local start of day
  using StepsByIndex = std::map<int, qint64>;                        // hour 0–23 or quarter 0–95
  using DayRemoteBlocks = std::map<platform::Date, std::vector<FilterRemoteTrafficBlock>>;
  using DayRemoteSteps = std::map<platform::Date, StepsByIndex>;
  using RangeCompletion = std::function<void(Buckets)>;

  static VerificationController &shared();
  static void resetSharedForTesting();

  VerificationController();
  ~VerificationController() override;
  VerificationController(const VerificationController &) = delete;
  VerificationController &operator=(const VerificationController &) = delete;

  // ---- Published state
  platform::Published<LocationAuthorizationStatus> locationStatus{this, LocationAuthorizationStatus::notDetermined};
  platform::Published<std::optional<platform::LocationFix>> currentLocation{this};
  platform::Published<QString> locationName{this, QStringLiteral("Unknown")};

  platform::Published<Buckets> activityBuckets{this};  // today at bucketIntervalMinutes
  platform::Published<bool> isLoadingBuckets{this, false};
  platform::Published<int> bucketIntervalMinutes{this, 10};
  platform::Published<DayBuckets> dailyHourlyBuckets{this};   // 24 per day
  platform::Published<DayBuckets> dailyDetailBuckets{this};   // 48 per day
  platform::Published<DayBuckets> dailyQuarterBuckets{this};  // 96 per day (92/100 on clock-change days)

  platform::Published<std::optional<SleepAdherenceResult>> latestSleepResult{this};
  platform::Published<bool> isEvaluatingSleep{this, false};

  platform::Published<DayRemoteBlocks> dailyRemoteBlocks{this};
  platform::Published<DayRemoteSteps> dailyRemoteSteps{this};         // hour → steps
  platform::Published<DayRemoteSteps> dailyRemoteStepsQuarter{this};  // quarter → steps

  platform::Published<std::vector<PedometerEvent>> pedometerEvents{this};
  platform::Published<bool> isLoadingEvents{this, false};
  platform::Published<std::optional<qint64>> eventsBucketIndex{this};

  // The day's quarter-hour buckets once loaded (keyed by the day's start); none before.
  std::optional<Buckets> quarterBuckets(platform::Date dayStart) const;
  // The other devices' fifteen-minute use blocks of the day that starts at `dayStart`.
  std::vector<FilterRemoteTrafficBlock> remoteBlocks(platform::Date dayStart) const;

  // Every step query of the hub goes through this pedometer.
  platform::Pedometer &pedometer() { return *pedometer_; }

  // ---- Location
  // Asks the location service for this app (the desktop may prompt); the answer sets the status.
  void requestLocationAuthorization();
  // One location; the place picker asks for it.
  void requestLocation();
  // The service's answer: a position means authorized, an access error denied, anything else
  // (no service, no fix) leaves a grant and is otherwise not determined; then the location or the error line.
  void locationAnswered(const platform::Result<platform::LocationFix> &result, bool reportError);
  void locationAuthorizationChanged(LocationAuthorizationStatus status);
  void didUpdateLocations(const std::vector<platform::LocationFix> &locations);
  // Writes "Location error: " and the description to standard output; nothing else.
  void didFailWithError(const platform::Error &error);
  // The place name of the current location, from the app's reverse geocoder.
  void refreshLocationName();

  // ---- Day loading. A day argument may be any moment of the day; results arrive later on main.
  void loadActivityBuckets(int blockMinutes);
  void loadHourlyBuckets(platform::Date day);
  void loadQuarterBuckets(platform::Date day);
  void loadDetailBuckets(platform::Date day);
  void loadDayBuckets(platform::Date day, int minutes, std::function<void(Buckets, platform::Date dayStart)> completion);
  // Cached other-device rows, then whatever of the day is missing (today always).
  void loadDay(platform::Date day);
  void preloadRecentDays(int count);
  void preloadDaysAround(platform::Date day, int radius);
  void ensureQuarterBuckets(platform::Date day);
  // Quarter-hour buckets of the day and the day before: a night spans both.
  void ensureNightQuarterBuckets(platform::Date day);
  void loadOtherDeviceDays(platform::Date day);
  void loadOtherDeviceDaysFromCache(platform::Date dayStart);
  // Re-marks away buckets in every cache (the home place changed).
  void refreshAwayMarks();

  // ---- Sleep: last night's window between the bed and wake times ("H:MM"), judged from its buckets.
  // `completion` runs with the verdict's hit only when the verdict is conclusive.
  void evaluateSleep(const QString &bedTime, const QString &wakeTime, int bucketMinutes,
                     std::function<void(bool hit)> completion = {});
  // The last finished window at `now` (bed moment, wake moment); none when bed is not before wake.
  static std::optional<std::pair<platform::Date, platform::Date>> sleepWindow(int bedMinutes, int wakeMinutes,
                                                                              platform::Date now);

  // ---- Buckets over any range with this machine's steps, use blocks and away marks.
  void loadRangeBuckets(platform::Date from, platform::Date to, int minutes, RangeCompletion completion);
  void applyOtherDeviceRows(const std::vector<DeviceDayRow> &rows, platform::Date dayStart,
                            std::optional<platform::Date> dayEnd);
  static QString otherDevicesCacheKey(platform::Date dayStart);

  // Bucket transforms: new lists, inputs untouched.
  template <class Block, class Mapping>
  static Buckets mergeBlocksIntoBuckets(Buckets buckets, const std::vector<Block> &blocks, Mapping mapping) {
    if (blocks.empty()) return buckets;
    for (ActivityBucket &b : buckets) b = mapping(b, blocks);
    return buckets;
  }
  static ActivityBucket applyLocalTrafficBlocks(const ActivityBucket &bucket,
                                                const std::vector<FilterTrafficBlock> &blocks);
  static ActivityBucket applyRemoteTrafficBlocks(const ActivityBucket &bucket,
                                                 const std::vector<FilterRemoteTrafficBlock> &blocks);
  static Buckets mergeRemoteHourlySteps(Buckets buckets, const StepsByIndex &hourly);
  static Buckets mergeRemoteSteps(Buckets buckets, const StepsByIndex &quarters, const StepsByIndex &hourly);
  static Buckets markAwayBuckets(Buckets buckets, const std::vector<HomeCrossing> &crossings);
  static Buckets markAwayForSignedInUser(Buckets buckets);
  // "ios", "visionos" or "android" after trimming blanks and lower-casing.
  static bool isPhonePlatform(const std::optional<QString> &platform);

  // ---- Pedometer events: the one-minute events of one bucket into pedometerEvents.
  void loadPedometerEvents(const ActivityBucket &bucket);

 private:
  void runStepQueries(const Buckets &templates, platform::Date now, std::function<void(std::vector<qint64>)> done);
  void applyHourlySteps(const std::vector<qint64> &steps, const Buckets &templates, platform::Date dayStart);
  void applyActivityBucketSteps(const std::vector<qint64> &steps, Buckets templates);
  void storeDetailBuckets(Buckets buckets, platform::Date dayStart);
  void storeQuarterBuckets(Buckets buckets, platform::Date dayStart);
  void completeSleepEvaluation(const Buckets &buckets, platform::Date bed, platform::Date wake, int minutes,
                               platform::Date startedAt, const std::function<void(bool)> &completion);

  std::unique_ptr<platform::Pedometer> pedometer_;
  // Handlers that outlive the hub check this before touching it.
  std::shared_ptr<VerificationController *> self_;
};

}  // namespace vantry
