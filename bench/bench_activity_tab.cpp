// Frame cost of the Activity tab on one core: today as 144 ten-minute blocks
// (a morning walked, the rest not begun, a few with the phone in use), the
// three tiles and last night's sleep card, at 860 x 900. A frame is a pass
// from the root (layout and lifecycle) and painting the whole window at 2
// pixels a point, cleared first, the same page frame after frame. The goal is 8 ms.
// The process runs in a temporary home so the stores never touch yours.
#include <benchmark/benchmark.h>

#include "BenchFrames.h"
#include "GuiBenchmarkMain.h"

#include "Habits/HabitController.h"
#include "Health/Screens/ActivityTabView.h"
#include "Health/VerificationController.h"

#include "platform/core/Calendar.h"
#include "platform/ui/Clock.h"
#include "platform/ui/Host.h"

namespace {

std::vector<vantry::ActivityBucket> tenMinuteDay(platform::Date dayStart, platform::Date now) {
  std::vector<vantry::ActivityBucket> list;
  for (int i = 0; i < 144; ++i) {
    vantry::ActivityBucket b;
    b.index = i;
    b.start = dayStart.addingTimeInterval(i * 600.0);
    b.end = b.start.addingTimeInterval(600);
    b.hasData = b.start < now;
    if (b.hasData && i >= 40) b.steps = (i * 37) % 5 == 0 ? 0 : 20 + (i * 53) % 400;
    if (b.hasData && i % 7 == 0) b.remotePhoneUnlockedSeconds = 240;
    list.push_back(b);
  }
  return list;
}

void BM_ActivityTabFrame(benchmark::State &state) {
  const platform::Date dayStart = platform::Calendar::startOfDay(platform::Date::now());
  const platform::Date now = dayStart.addingTimeInterval(15.5 * 3600);
  vantry::UserHabit sleep;
  sleep.templateName = QStringLiteral("Sleep");
  sleep.configValue = QStringLiteral("22:30-07:00");
  sleep.verificationMethod.type = vantry::VerificationType::activity;
  sleep.verificationMethods = {sleep.verificationMethod};
  vantry::HabitController::shared().habits.set({sleep});
  auto &hub = vantry::VerificationController::shared();
  vantry::SleepAdherenceResult night;
  night.hit = true;
  night.windowEnd = dayStart.addingTimeInterval(7 * 3600);
  night.evaluatedBuckets = 51;
  night.trafficBuckets = 20;
  night.fellAsleepAt = dayStart.addingTimeInterval(-80 * 60);
  night.wokeUpAt = dayStart.addingTimeInterval(7 * 3600);
  night.phoneUseMinutes = 4;

  ui::clock::useFake(true);
  ui::Host host(vantry::ActivityTabView{});
  host.setSize({860, 900});
  host.update();
  // After the tab's first load has started: the day as the hub holds it.
  hub.activityBuckets.set(tenMinuteDay(dayStart, now));
  hub.isLoadingBuckets.set(false);
  hub.latestSleepResult.set(night);
  host.update();
  measureFrames(state, host, {860, 900});
}

}  // namespace

// CPU time of the whole process; run under `taskset -c N` for one core.
BENCHMARK(BM_ActivityTabFrame)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

int main(int argc, char **argv) { return runGuiBenchmarksInTemporaryHome(argc, argv); }
