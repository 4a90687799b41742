// The sensor hub's heaviest day: 1,440 one-minute buckets with steps from a
// pedometer that answers every minute, merged with three days of this
// machine's use blocks, two other devices' blocks and steps, and away marks.
// The goal is 5 ms of main-thread CPU time per load.
#include <benchmark/benchmark.h>

#include "GuiBenchmarkMain.h"

#include "Health/HomePlaceStore.h"
#include "Habits/MotionAccessGate.h"
#include "Health/VerificationController.h"

#include "filter-model/src/FilterAppGroupStore.h"

#include "platform/core/Calendar.h"
#include "platform/core/UserDefaults.h"
#include "platform/system/Pedometer.h"

#include <QCoreApplication>

namespace {

using platform::Date;
using Hub = vantry::VerificationController;

// Answers at once on the asking thread: every handler's cost lands on main.
class MinutePedometer : public platform::Pedometer::Source {
 public:
  bool isStepCountingAvailable() override { return true; }
  void query(Date from, Date to, platform::Pedometer::Handler handler) override {
    platform::PedometerData d;
    d.startDate = from;
    d.endDate = to;
    // Only the start of the range counts: every seventh minute has 40 steps, so a day asked minute
    // by minute has 205 or 206 minutes with steps.
    d.numberOfSteps = qint64(from.timeIntervalSinceReferenceDate() / 60) % 7 == 0 ? 40 : 0;
    handler(d, std::nullopt);
  }
  void startUpdates(const void *, Date, platform::Pedometer::Handler) override {}
  void stopUpdates(const void *) override {}
};

struct Day {
  Date start;
  std::vector<vantry::HomeCrossing> crossings;
};

Day prepare(Hub &hub) {
  Day day;
  // Yesterday is used, so the whole day already lies in the past.
  day.start = platform::Calendar::addingDays(platform::Calendar::startOfDay(Date::now()), -1);
  platform::UserDefaults::standard().set(QString::fromLatin1(vantry::kMotionAccessAllowedKey), true);
  std::vector<vantry::FilterTrafficBlock> local;
  // 288 quarter hours, from 96 before the day's start to 96 after its end, put a full day of
  // blocks on either side.
  for (int q = -96; q < 192; ++q) {
    vantry::FilterTrafficBlock b;
    b.start = day.start.addingTimeInterval(q * 900.0);
    b.distinctDomainCount = q % 9;
    b.totalQueryCount = q % 50;
    b.unlockedSeconds = (q % 4) * 200;
    local.push_back(b);
  }
  vantry::saveTrafficBlocks(local, vantry::filterAppGroupDefaults());
  std::vector<vantry::FilterRemoteTrafficBlock> remote;
  Hub::StepsByIndex quarters, hours;
  for (int q = 0; q < 96; ++q) {
    for (const char *platformName : {"ios", "linux"}) {
      vantry::FilterRemoteTrafficBlock b;
      b.deviceId = QLatin1String(platformName);
      b.platform = QLatin1String(platformName);
      b.blockStart = day.start.addingTimeInterval(q * 900.0);
      b.distinctDomainCount = q % 5;
      b.unlockedSeconds = (q % 3) * 300;
      remote.push_back(b);
    }
    // Every third quarter (0, 3, 6 and so on) has no entry of its own, which leaves gaps beside
    // the hourly figures.
    if (q % 3) quarters[q] = q * 11;
    // Four quarters write the same hour and the last one stays: hour 0 ends with 3 * 30 = 90, hour
    // 23 with 95 * 30 = 2850.
    hours[q / 4] = q * 30;
  }
  // The three maps are keyed by the exact start date, with which the timed handler looks them up
  // again.
  hub.dailyRemoteBlocks.mutate([&](Hub::DayRemoteBlocks &m) { m[day.start] = remote; });
  hub.dailyRemoteSteps.mutate([&](Hub::DayRemoteSteps &m) { m[day.start] = hours; });
  hub.dailyRemoteStepsQuarter.mutate([&](Hub::DayRemoteSteps &m) { m[day.start] = quarters; });
  // One crossing at ten past each hour, alternating in direction, so the away marking has to
  // switch state all day long.
  for (int i = 0; i < 24; ++i) day.crossings.push_back({day.start.addingTimeInterval(i * 3600.0 + 600), i % 2 == 0});
  return day;
}

void BM_OneMinuteDayLoad(benchmark::State &state) {
  platform::Pedometer::setSourceForTesting(std::make_shared<MinutePedometer>());
  Hub hub;
  const Day day = prepare(hub);
  for (auto _ : state) {
    // The handler writes to this local by reference, so the iteration must not end before it has
    // run; the loop below delivers posted events until then.
    bool done = false;
    hub.loadRangeBuckets(day.start, platform::Calendar::addingDays(day.start, 1), 1, [&](Hub::Buckets buckets) {
      const Date s = day.start;
      // The merges are timed with the load, each taking the buckets the previous one returned; the
      // away marks come last, on the merged result.
      buckets = Hub::mergeBlocksIntoBuckets(std::move(buckets), hub.dailyRemoteBlocks.get().at(s),
                                            &Hub::applyRemoteTrafficBlocks);
      buckets = Hub::mergeRemoteSteps(std::move(buckets), hub.dailyRemoteStepsQuarter.get().at(s),
                                      hub.dailyRemoteSteps.get().at(s));
      buckets = Hub::markAwayBuckets(std::move(buckets), day.crossings);
      benchmark::DoNotOptimize(buckets.data());
      done = true;
    });
    while (!done) QCoreApplication::sendPostedEvents();
  }
  platform::Pedometer::setSourceForTesting(nullptr);
}
// Without MeasureProcessCPUTime the library's CPU column covers the main thread alone, which is
// what the goal is set for.
BENCHMARK(BM_OneMinuteDayLoad)->Unit(benchmark::kMillisecond);

}  // namespace

// The temporary home matters here because the preparation writes preferences and traffic blocks to
// the app's stores.
int main(int argc, char **argv) { return runGuiBenchmarksInTemporaryHome(argc, argv); }
