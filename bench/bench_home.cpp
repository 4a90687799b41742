// Frame cost of the habits tab on one core: the home page with twelve habits
// (one per built-in template) at 860 x 900 with one, two and four columns.
// A frame is what a window does when anything on the page changes: a pass
// (rebuilding the tree from the root, where views whose inputs are unchanged
// keep what they built, layout, lifecycle) and painting
// the whole window at 2 pixels a point, cleared first. Steady: the same page
// frame after frame, as when a timeline tick or a published change redraws it;
// caches warmed by the first frames count, as they do on screen. The goal is
// 4 ms of CPU time on one core.
// The process runs in a temporary home so the habit stores never touch yours.
#include <benchmark/benchmark.h>

#include "BenchFrames.h"
#include "GuiBenchmarkMain.h"

#include "Art/ClayStillStore.h"
#include "BenchHabits.h"
#include "Habits/BuiltInHabitTemplates.h"
#include "Habits/HabitController.h"
#include "Habits/Screens/HomeView.h"

#include "platform/core/UserDefaults.h"
#include "platform/ui/Clock.h"
#include "platform/ui/Host.h"

#include <QCoreApplication>

namespace {

void BM_HomeGridFrame(benchmark::State &state) {
  platform::UserDefaults::standard().set(QStringLiteral("habits.gridColumns"), qint64(state.range(0)));
  vantry::HabitController::shared().habits.set(twelveHabits());
  ui::clock::useFake(true);
  ui::Host host(vantry::HomeView{});
  host.setSize({860, 900});
  host.update();
  // The page shows its clay stills: every one loaded before the frames are timed.
  std::vector<vantry::HabitObjectKind> kinds(vantry::HabitObjectKinds::allCases.begin(),
                                             vantry::HabitObjectKinds::allCases.end());
  vantry::ClayStillStore::shared().prewarm(kinds);
  std::vector<QString> stills;
  for (vantry::HabitObjectKind kind : kinds)
    for (const QString &name : vantry::ClayStillStore::stillNames(kind)) stills.push_back(name);
  while (!vantry::ClayStillStore::shared().isSettled(stills))
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
  ui::clock::advance(1.0);  // past the reveal
  host.update();
  FrameSurface surface(host, {860, 900});
  host.update();
  surface.paint();  // warm caches: text layouts, symbols
  const auto keptBefore = host.keptSubtreeCount();
  for (auto _ : state) {
    host.invalidate();
    host.update();
    surface.paint();
    benchmark::ClobberMemory();
  }
  // Cells whose subtree a frame kept instead of building (all twelve when nothing changed).
  state.counters["kept"] = double(host.keptSubtreeCount() - keptBefore) / double(state.iterations());
}

}  // namespace

// CPU time of the whole process, as Qt's raster engine hands large fills to
// its thread pool; run under `taskset -c N` for one core.
BENCHMARK(BM_HomeGridFrame)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

int main(int argc, char **argv) { return runGuiBenchmarksInTemporaryHome(argc, argv); }
