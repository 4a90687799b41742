// Frame costs of the art galleries' drawings on one core (run under
// `taskset -c N`, Release build). A frame moves the clocks on by 1/30 s (the
// drawings' timeline rate), runs a pass and paints the whole 860 x 900 window
// at 2 pixels a point. The goal is 8 ms of CPU time a frame.
#include <benchmark/benchmark.h>

#include "BenchFrames.h"
#include "GuiBenchmarkMain.h"
#include "platform/core/Date.h"
#include "platform/ui/Clock.h"
#include "platform/ui/Host.h"
#include "platform/ui/Testing.h"

#include "Art/ArtGalleries.h"
#include "Art/BloomGardenView.h"
#include "Art/BloomRadialView.h"
#include "Art/IconPageScaffold.h"
#include "Art/ObjectStyles.h"

#include "platform/ui/Navigation.h"

namespace {

// Both clocks stand still but for the frame step: the UI clock drives the
// timeline, the date its phase.
void startClocks() {
  ui::clock::useFake(true);
  platform::Clock::setFixed(platform::Date::fromReferenceSeconds(800'000'000));
}
void stepClocks() {
  ui::clock::advance(1.0 / 30);
  platform::Clock::advance(1.0 / 30);
}

template <class View>
void measureBloom(benchmark::State &state) {
  startClocks();
  // Eight habits, half of them done: open, glowing flowers beside closed buds.
  std::vector<vantry::BloomHabit> habits = vantry::BloomHabit::samples(8);
  for (vantry::BloomHabit &h : habits) h.done = h.id % 2 == 0;
  ui::Host host(View{{}, ui::Binding<std::vector<vantry::BloomHabit>>::constant(habits)});
  host.setSize({860, 900});
  measureFrames(state, host, {860, 900}, 2, stepClocks);
}

void BM_NightGardenFrame(benchmark::State &state) { measureBloom<vantry::BloomGardenView>(state); }
void BM_RadialBloomFrame(benchmark::State &state) { measureBloom<vantry::BloomRadialView>(state); }

// The object icon lab while its slider moves a step a frame, up to 100 and
// back: every icon redraws at the new percent.
void BM_ObjectIconLabSliderFrame(benchmark::State &state) {
  startClocks();
  ui::testing::Harness h(vantry::HabitObjectIconLabView{}, {860, 900});
  h.update();
  int n = 0;
  measureFrames(state, h.host(), {860, 900}, 2, [&h, &n] {
    const bool up = (n++ / 100) % 2 == 0;
    h.find(QStringLiteral("icon-lab-slider")).performAction(up ? QStringLiteral("Increase") : QStringLiteral("Decrease"));
  });
}

// The calendar glyph gallery as it opens: seven sample days at 56 points and
// the fourteen days of the density grid at 44, with its header and legend.
void BM_CalendarGlyphGalleryFrame(benchmark::State &state) {
  startClocks();
  ui::Host host(ui::NavigationStack(vantry::CalendarDayProgressGalleryView{}));
  host.setSize({860, 900});
  measureFrames(state, host, {860, 900}, 2, stepClocks);
}

// The styles gallery's page on "The stipple" with eight habits, every one of
// them easing: each 1.6 s all eight change again (done ones back to 0.2, the
// others to done), so every frame draws mid-change.
void BM_StylesGalleryStippleFrame(benchmark::State &state) {
  startClocks();
  std::vector<vantry::PaperHabit> habits = vantry::PaperHabit::samples(8);
  vantry::RingTransitions transitions;
  const auto changeAll = [&] {
    for (const vantry::PaperHabit &habit : std::vector<vantry::PaperHabit>(habits))
      vantry::applyHabitFraction(habits, transitions, habit.id, habit.fraction >= 0.5 ? 0.2 : 1.0,
                                 platform::Date::now());
  };
  const auto page = [&] {
    vantry::IconPageScaffold p;
    p.layout = [](QSizeF size, int n) { return vantry::HabitObjectStylesGalleryView::styleSlotCenters(n, size); };
    p.render = [](ui::GraphicsContext &g, QSizeF size, const std::vector<vantry::RingItem> &items, double seconds) {
      vantry::HabitObjectStylesGalleryView::drawStylePage(g, size, vantry::ObjectStyleSpec::withId(7), items, seconds);
    };
    p.tapReach = 110;
    p.habits = habits;
    p.transitions = transitions;
    p.selected = ui::Binding<std::optional<vantry::PaperHabit>>::constant(std::nullopt);
    return p;
  };
  changeAll();
  ui::testing::Harness h(page(), {860, 900});
  int n = 0;
  measureFrames(state, h.host(), {860, 900}, 2, [&] {
    stepClocks();
    if (++n % 48 == 0) {
      changeAll();
      h.setRoot(page());
    }
  });
}

}  // namespace

BENCHMARK(BM_StylesGalleryStippleFrame)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_ObjectIconLabSliderFrame)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_NightGardenFrame)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_RadialBloomFrame)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_CalendarGlyphGalleryFrame)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

int main(int argc, char **argv) { return runGuiBenchmarks(argc, argv); }
