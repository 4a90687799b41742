// The QA tool's panel: a frame of the home list with 1,000 swipe rows
// (goal: 8 ms), a frame of the mascot held mid-spin (goal: 2 ms), at 2x, and
// a second of the list sheet left open while the mascot's idle cycle runs
// (goal: 20 ms, 2 % of a core), on the UI clock and in a window on the real one,
// and a minute of the sheet left alone in a window (goal: under 1 % of a core).
// Run on one core: taskset -c 2 build-release/bench/bench_shingles_panel
#include "BenchFrames.h"
#include "GuiBenchmarkMain.h"

#include "ShinglesKit/core/GitHubShinglesClient.h"
#include "ShinglesKit/src/ShinglesBannerView.h"
#include "ShinglesKit/src/ShingleSwipeRow.h"
#include "ShinglesKit/src/ShinglesViewModel.h"
#include "ShinglesKit/src/TobbinPlayfulCharacter.h"

#include "platform/ui/Clock.h"
#include "platform/ui/Color.h"
#include "platform/ui/Environment.h"
#include "platform/ui/ForEach.h"
#include "platform/ui/Lazy.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Stack.h"
#include "platform/ui/WindowHost.h"

#include <QEventLoop>
#include <QTimer>

#include <memory>

namespace {

using namespace shingles;

std::shared_ptr<ShinglesViewModel> offlineModel() {
  // Nothing answers there and no token is set: the first sync ends at once.
  qputenv(GitHubShinglesClient::kApiBaseSetting, "http://127.0.0.1:9");
  ShinglesConfig config;
  config.githubRepo = QStringLiteral("bench/panel");
  config.patKey = QStringLiteral("bench_panel_no_token");
  return std::make_shared<ShinglesViewModel>(config);
}

std::vector<ShingleItem> thousandItems() {
  std::vector<ShingleItem> items;
  for (int i = 0; i < 1000; ++i) {
    ShingleItem it;
    it.stableId = QStringLiteral("item-%1").arg(i);
    it.title = QStringLiteral("Item %1: the chart keeps its axis when the week changes").arg(i);
    it.isCritical = i % 7 == 0;
    it.isPendingUpload = i % 11 == 0;
    if (i % 5 == 0) it.verdict = ShingleVerdict::passed();
    if (i % 9 == 0) it.workingOn = QStringLiteral("Fixing");
    if (i % 3 == 0) it.latestCommitCount = i;
    items.push_back(it);
  }
  return items;
}

// The home screen's list: the same rows in the same lazy stack in a scroll view.
void BM_HomeListOfThousandSwipeRows(benchmark::State &state) {
  auto vm = offlineModel();
  ShinglesViewModel *model = vm.get();
  ui::View list = ui::ScrollView(ui::LazyVStack(ui::HorizontalAlignment::leading(), 0,
                                                {ui::ForEach(thousandItems(), [](const ShingleItem &i) { return i.stableId; },
                                                             [model](const ShingleItem &i) {
                                                               return ui::View(ShingleSwipeRow(i, ShingleFolder::human, *model, {}, {}));
                                                             })}));
  ui::Host host(list);
  host.setSize({600, 860});
  host.update();
  measureFrames(state, host, {600, 860}, 2);
}
BENCHMARK(BM_HomeListOfThousandSwipeRows)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The mascot held by a drag at about 50°: the turn in space over both faces.
void BM_MascotFrameMidSpin(benchmark::State &state) {
  TobbinPlayfulCharacter mascot;
  mascot.mood = TobbinMood::fed(4);
  mascot.accessibilityName = QStringLiteral("Tobbin");
  ui::Host host(ui::View(mascot).padding(20));
  host.setSize({160, 160});
  host.update();
  const QPointF centre(80, 80);
  host.pointerPress(centre, 1, 0);
  host.pointerMove(centre + QPointF(20, 0), 1, 0);
  host.pointerMove(centre + QPointF(50, 0), 1, 0);
  host.update();
  measureFrames(state, host, {160, 160}, 2);
}
BENCHMARK(BM_MascotFrameMidSpin)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

// The list sheet open with nothing changing (the mascot rests between changes):
// one iteration is a second of the UI clock run as a window runs it, a frame
// each 1/60 s while the host animates or asks for a pass, each painted into the
// kept picture at 2x.
void BM_ListSheetIdleMascotSecond(benchmark::State &state) {
  ui::clock::useFake(true);
  ShinglesConfig config;
  config.githubRepo = QStringLiteral("bench/panel");
  config.patKey = QStringLiteral("bench_panel_no_token");
  qputenv(GitHubShinglesClient::kApiBaseSetting, "http://127.0.0.1:9");
  // As the app shows it: the banner's panel open over a page.
  ui::Host host(ui::ZStack({ui::View(ui::Color(0.95, 0.94, 0.9)).ignoresSafeArea(),
                            ui::View(ShinglesBannerView{{}, config, {}}).environment<ui::ColorSchemeKey>(ui::ColorScheme::dark)}));
  const QSizeF size(600, 860);
  host.setSize(size);
  host.setDisplayScale(kFrameScale);
  ui::RetainedFrame frame;
  const double step = 1.0 / 60;
  long frames = 0;
  double painted = 0;
  auto runFor = [&](int steps) {
    for (int i = 0; i < steps; ++i) {
      const bool due = host.needsUpdate() || host.isAnimating();
      ui::clock::advance(step);
      if (!due && !host.needsUpdate()) continue;
      host.update();
      frame.update(host, Qt::white, kFrameScale);
      ++frames;
      for (const QRect &r : frame.drawn()) painted += double(r.width()) * r.height();
    }
  };
  host.update();
  frame.update(host, Qt::white, kFrameScale);
  runFor(4 * 60);  // the first sync ends, the caches warm, a whole cycle runs
  frames = 0;
  painted = 0;
  const std::uint64_t passesBefore = host.passCount();
  for (auto _ : state) runFor(60);
  const double seconds = double(state.iterations());
  const double window = size.width() * size.height() * kFrameScale * kFrameScale;
  state.counters["frames_per_s"] = double(frames) / seconds;
  state.counters["passes_per_s"] = double(host.passCount() - passesBefore) / seconds;
  if (frames > 0) state.counters["painted_share"] = painted / (window * double(frames));
  ui::clock::useFake(false);
}
BENCHMARK(BM_ListSheetIdleMascotSecond)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The banner's panel over a page in a window on the real clock, shown and
// settled: the first sync ended, the caches warm.
struct IdleSheetWindow {
  struct FrameCounter : QObject {
    long frames = 0;
    bool eventFilter(QObject *, QEvent *e) override {
      if (e->type() == QEvent::UpdateRequest) ++frames;
      return false;
    }
  };
  ShinglesConfig config = [] {
    ShinglesConfig c;
    c.githubRepo = QStringLiteral("bench/panel");
    c.patKey = QStringLiteral("bench_panel_no_token");
    qputenv(GitHubShinglesClient::kApiBaseSetting, "http://127.0.0.1:9");
    return c;
  }();
  ui::WindowHost window{ui::ZStack({ui::View(ui::Color(0.95, 0.94, 0.9)).ignoresSafeArea(),
                                    ui::View(ShinglesBannerView{{}, config, {}}).environment<ui::ColorSchemeKey>(ui::ColorScheme::dark)})};
  FrameCounter counter;

  IdleSheetWindow() {
    window.resize(600, 860);
    window.installEventFilter(&counter);
    window.show();
    runFor(4000);
  }
  static void runFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
  }
  // Runs `ms` of the event loop an iteration; the frames and passes asked for, per iteration.
  void measure(benchmark::State &state, int ms, const char *framesName, const char *passesName) {
    const std::uint64_t passesBefore = window.host().passCount();
    const long framesBefore = counter.frames;
    for (auto _ : state) runFor(ms);
    state.counters[framesName] = double(counter.frames - framesBefore) / double(state.iterations());
    state.counters[passesName] = double(window.host().passCount() - passesBefore) / double(state.iterations());
  }
};

// The same in a window on the real clock: a second of the event loop, frames
// coming as the window asks for them; the process's CPU time is the figure.
void BM_ListSheetIdleMascotWindowSecond(benchmark::State &state) {
  IdleSheetWindow sheet;
  sheet.measure(state, 1000, "frames_per_s", "passes_per_s");
}
BENCHMARK(BM_ListSheetIdleMascotWindowSecond)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(5);

// The QA sheet open and left alone for a minute, as a tester leaves it: this
// process's whole CPU time over 60 s of its event loop (goal: under 1 % of one
// core, 600 ms). Nothing changes, so nothing should be drawn.
void BM_QASheetIdleMinute(benchmark::State &state) {
  IdleSheetWindow sheet;
  sheet.measure(state, 60000, "frames_per_min", "passes_per_min");
}
BENCHMARK(BM_QASheetIdleMinute)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(1);

}  // namespace

int main(int argc, char **argv) { return runGuiBenchmarksInTemporaryHome(argc, argv); }
