// Frame and load costs of the time views on one core (run under `taskset -c N`).
// A frame is a pass (rebuilding the tree from the root, layout, lifecycle) and
// painting the whole 860 x 900 window at scale 1, cleared first, frame after
// frame as when a published change redraws it; caches warmed by the first
// frames count, as they do on screen. The goal is 4 ms of CPU time a frame.
// The process runs in a temporary home so the habit stores never touch yours.
#include <benchmark/benchmark.h>

#include "BenchFrames.h"
#include "GuiBenchmarkMain.h"
#include "platform/ui/Clock.h"
#include "platform/ui/Host.h"

// --- the Ideal Day dial
#include "Habits/HabitController.h"
#include "Habits/VerificationType.h"
#include "Planning/IdealDayTabView.h"

namespace {

// A sleep habit and 20 habits placed through the day, several close enough to climb tiers.
std::vector<vantry::UserHabit> idealDayHabits() {
  std::vector<vantry::UserHabit> habits;
  vantry::UserHabit sleep;
  sleep.id = QUuid::createUuid();
  sleep.templateName = QStringLiteral("Sleep");
  sleep.icon = QStringLiteral("bed.double.fill");
  sleep.color = QStringLiteral("#5E5CE6");
  sleep.configValue = QStringLiteral("22:30-07:00");
  sleep.verificationMethod.type = vantry::VerificationType::activity;
  habits.push_back(sleep);
  const char *icons[] = {"book.fill", "figure.walk", "drop.fill", "figure.run", "brain.head.profile"};
  const char *colors[] = {"#7A5C9E", "#6F8A62", "#2E86C1", "#C0392B", "#B9770E"};
  for (int i = 0; i < 20; ++i) {
    vantry::UserHabit h;
    h.id = QUuid::createUuid();
    h.templateName = QStringLiteral("Habit %1").arg(i + 1);
    h.icon = QString::fromLatin1(icons[i % 5]);
    h.color = QString::fromLatin1(colors[i % 5]);
    h.configValue = QStringLiteral("20 min");
    const int minutes = 7 * 60 + i * 47 % 900;
    h.idealDayPlacement = QString::asprintf("%02d:%02d", minutes / 60, minutes % 60);
    habits.push_back(h);
  }
  return habits;
}

void BM_IdealDayDialFrame(benchmark::State &state) {
  vantry::HabitController::shared().habits.set(idealDayHabits());
  ui::clock::useFake(true);
  ui::Host host(vantry::IdealDayTabView{});
  host.setSize({860, 900});
  host.update();
  measureFrames(state, host, {860, 900});
}

}  // namespace

BENCHMARK(BM_IdealDayDialFrame)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
// --- end of the Ideal Day dial

int main(int argc, char **argv) { return runGuiBenchmarksInTemporaryHome(argc, argv); }
