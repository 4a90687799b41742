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

#include "Art/Galleries/ArtGalleries.h"
#include "Art/BloomGardenView.h"
#include "Art/BloomRadialView.h"
#include "Art/DayViews/DayViewPages.h"
#include "Art/DayViews/FirefliesRadarViews.h"
#include "Art/DayViews/RaysGlassShelfViews.h"
#include "Art/IconPageScaffold.h"
#include "Art/Nature/FiftyGallery.h"
#include "Art/IconPages.h"
#include "Art/Nature/DuskScenes.h"
#include "Art/ObjectStyles.h"
#include "Art/Parchment/PaperScenes.h"
#include "Art/Parchment/RingScaffold.h"
#include "Art/Parchment/RoundScenes.h"

#include "platform/ui/DisplayList.h"
#include "platform/ui/Navigation.h"

#include <QFile>

#include <unistd.h>

#include <algorithm>
#include <memory>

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
// Nothing on it moves, so a frame is a whole redraw, as its first frame is.
void BM_CalendarGlyphGalleryFrame(benchmark::State &state) {
  startClocks();
  ui::Host host(ui::NavigationStack(vantry::CalendarDayProgressGalleryView{}));
  host.setSize({860, 900});
  measureFrames(state, host, {860, 900}, 2);
}

// An object gallery's page with eight habits that are always easing: every
// 1.6 s each habit changes again (`next` gives its new fraction), so every frame
// draws all eight mid-change. The page is the gallery's own (its slots, drawing
// and tap layer); the header above it is left out.
void measureChangingPage(
    benchmark::State &state, std::vector<vantry::PaperHabit> habits, double (*next)(double),
    const std::function<ui::View(const std::vector<vantry::PaperHabit> &, const vantry::RingTransitions &)> &build) {
  startClocks();
  vantry::RingTransitions transitions;
  const auto page = [&] { return build(habits, transitions); };
  const auto change = [&] {
    for (const vantry::PaperHabit &h : std::vector<vantry::PaperHabit>(habits))
      vantry::applyHabitFraction(habits, transitions, h.id, next(h.fraction), platform::Date::now());
  };
  change();
  ui::Host host(page());
  host.setSize({860, 900});
  int n = 0;
  measureFrames(state, host, {860, 900}, 2, [&] {
    stepClocks();
    if (++n % 48 == 0) {
      change();
      host.setRoot(page());
    }
  });
}

void measureSlotPage(benchmark::State &state, std::vector<vantry::PaperHabit> habits, vantry::IconPageLayout layout,
                     vantry::IconPageRender render, double (*next)(double)) {
  measureChangingPage(state, std::move(habits), next, [&](const auto &list, const auto &changes) {
    vantry::IconPageScaffold p;
    p.layout = layout;
    p.render = render;
    p.tapReach = 110;
    p.habits = list;
    p.transitions = changes;
    return ui::View(p);
  });
}

// The ring gallery's bloom (its scaffold without the header): eight petals
// easing between 0.1 and full, their levels, names, marks and the centre figure.
void BM_RingBloomFrame(benchmark::State &state) {
  measureChangingPage(state, vantry::PaperHabit::samples(8), [](double f) { return f >= 0.5 ? 0.1 : 1.0; },
                      [](const auto &list, const auto &changes) {
                        return ui::View(vantry::RingScaffold{{}, list, changes, {}, false, vantry::ring_scenes::drawRingBloom});
                      });
}

// Each pack habit flips between done and not done: every frame cross-fades all eight.
void measurePacksPage(benchmark::State &state, int packId) {
  const vantry::ObjectPackSpec &pack = vantry::HabitObjectPacksGalleryView::packWithId(packId);
  measureSlotPage(
      state, vantry::HabitObjectPacksGalleryView::packSamples(8),
      [](QSizeF size, int n) { return vantry::HabitObjectPacksGalleryView::packSlotCenters(n, size.width(), size.height()); },
      [&pack](ui::GraphicsContext &g, QSizeF size, const std::vector<vantry::RingItem> &items, double t) {
        vantry::HabitObjectPacksGalleryView::drawPage(g, size, pack, items, t);
      },
      [](double f) { return 1 - f; });
}

void BM_PacksPixelFrame(benchmark::State &state) { measurePacksPage(state, 12); }
void BM_PacksHalftoneFrame(benchmark::State &state) { measurePacksPage(state, 15); }
void BM_PacksLongShadowFrame(benchmark::State &state) { measurePacksPage(state, 6); }

// The styles page on "The stipple": done habits go back to 0.2, the others to
// done, so the dots gather and scatter on all eight.
void BM_StylesStippleFrame(benchmark::State &state) {
  measureSlotPage(
      state, vantry::PaperHabit::samples(8),
      [](QSizeF size, int n) { return vantry::HabitObjectStylesGalleryView::styleSlotCenters(n, size); },
      [](ui::GraphicsContext &g, QSizeF size, const std::vector<vantry::RingItem> &items, double t) {
        vantry::HabitObjectStylesGalleryView::drawStylePage(g, size, vantry::ObjectStyleSpec::withId(7), items, t);
      },
      [](double f) { return f >= 0.5 ? 0.2 : 1.0; });
}

// A today style's page as its span goes from today to the month and back: a
// frame is the first of a change (a tap on the span's chip, the pass building
// the style afresh from the day's data, the paint). The change before it has
// settled, unmeasured, as it has when a person taps again: a tap every frame
// would keep thirty changes easing at once.
void BM_TodayStyleSpanChange(benchmark::State &state) {
  startClocks();
  const auto style = static_cast<vantry::HabitTodayStyle>(state.range(0));
  ui::testing::Harness h(ui::NavigationStack(vantry::HabitTodayStyleDetailView{{}, style}), {860, 900});
  h.update();
  // The chips are found once: finding walks the whole tree, which no frame does.
  const ui::testing::Element chips[2] = {h.find(QStringLiteral("today-span-2")), h.find(QStringLiteral("today-span-0"))};
  int n = 0;
  measureFrames(state, h.host(), {860, 900}, 2, [&] {
    state.PauseTiming();
    ui::clock::advance(1);
    platform::Clock::advance(1);
    h.update();
    state.ResumeTiming();
    h.tap(chips[n++ % 2]);
    stepClocks();
  });
  state.SetLabel(vantry::todayStyleEntry(style) ? vantry::todayStyleEntry(style)->title.toStdString() : "");
}

// The today gallery on the wall tally for the month, scrolled to the middle
// of its page: header, dots, chips and rows each frame. Its rows fit a window
// 900 points tall, so the window is one a laptop gives (860 x 600) and the
// page is turned half its overflow down; a set-up that leaves the page at its
// top or its end measures something else and fails. Nothing on it moves
// then, so a frame is a whole redraw.
void BM_TodayGalleryScrolledFrame(benchmark::State &state) {
  startClocks();
  const QSize window(860, 600);
  ui::testing::Harness h(ui::NavigationStack(vantry::HabitTodayGalleryView{}), window);
  h.update();
  h.tap(h.find(QStringLiteral("today-span-2")));
  h.advance(1);
  // How far the page reaches below the window.
  const auto reach = [&h] {
    double bottom = 0;
    for (const ui::testing::Element &e : h.findAll([](const ui::testing::Element &) { return true; }))
      if (!e.frame().isEmpty()) bottom = std::max(bottom, e.frame().bottom());
    return bottom;
  };
  const double before = reach(), overflow = before - window.height();
  if (overflow < 40) {
    state.SkipWithError("the today gallery fits its window: nothing to scroll");
    return;
  }
  h.scroll({430, 400}, {0, -overflow / 2}, true);
  h.advance(1);
  // Moved up, and more of the page still below the window.
  const double after = reach();
  if (before - after < 10 || after < window.height() + 10) {
    state.SkipWithError("the today gallery did not stop mid-page");
    return;
  }
  measureFrames(state, h.host(), window, 2);
}

// An icon page of "The objects" with eight habits easing between 0.1 and
// done: every object redraws its steps, names, marks and the caption.
void measureIconPage(benchmark::State &state, int pageId) {
  const vantry::icon_pages::IconPageSpec &spec = vantry::icon_pages::iconPageSpec(pageId);
  measureSlotPage(state, vantry::PaperHabit::samples(8), spec.layout, spec.render,
                  [](double f) { return f >= 0.5 ? 0.1 : 1.0; });
}

void BM_IconPageFrame(benchmark::State &state) { measureIconPage(state, int(state.range(0))); }

// A day view page of the example day as the gallery shows it (the header's
// room above, the page's padding around), moved on by 1/60 s a frame (the
// display rate its timeline follows).
void measureDayPage(benchmark::State &state, ui::View page) {
  startClocks();
  ui::Host host(page.padding(ui::EdgeInsets(150, 24, 28, 24)));
  host.setSize({860, 900});
  measureFrames(state, host, {860, 900}, 2, [] {
    ui::clock::advance(1.0 / 60);
    platform::Clock::advance(1.0 / 60);
  });
}

// The day shelf: 24 glasses with their waves and bubbles, moved by the one
// timeline they share; the fireflies; the radar's sweep.
void BM_GlassShelfFrame(benchmark::State &state) {
  measureDayPage(state, vantry::GlassShelfView{{}, vantry::ProtoDay::sample(), 4, std::nullopt});
}
void BM_DayFirefliesFrame(benchmark::State &state) {
  measureDayPage(state, vantry::FirefliesView{{}, vantry::ProtoDay::sample(), std::nullopt});
}
void BM_DayRadarFrame(benchmark::State &state) {
  measureDayPage(state, vantry::RadarView{{}, vantry::ProtoDay::sample(), std::nullopt});
}

// A dusk scene (the argument: its place in the gallery) with eight habits,
// half done, every one of them toggled: the clock runs through the toggle's
// duration again and again, so each frame draws eight elements mid-ease.
void BM_DuskSceneMidToggleFrame(benchmark::State &state) {
  startClocks();
  const auto scene = vantry::DuskScene(state.range(0));
  const double duration = vantry::duskSceneSpec(scene).duration;
  std::vector<vantry::DuskHabit> habits = vantry::DuskHabit::samples(8);
  const platform::Date start = platform::Clock::now();
  vantry::NatureScene host = vantry::duskSceneHost(scene, ui::Binding<std::vector<vantry::DuskHabit>>::constant(habits));
  for (vantry::DuskHabit &h : habits) host.initialAnim.toggledAt[h.id] = start;
  ui::Host window(host);
  window.setSize({860, 900});
  int frame = 0;
  measureFrames(state, window, {860, 900}, 2, [&] {
    ui::clock::advance(1.0 / 30);
    platform::Clock::setFixed(start.addingTimeInterval(std::fmod(++frame / 30.0, duration)));
  });
}

// "Day views" turning a page a frame, forward to the last page and back, for
// the example day: the pass that makes the new page, its layout and paint.
// The goal is 16 ms a turn.
void BM_DayViewsPageTurn(benchmark::State &state) {
  startClocks();
  ui::testing::Harness h(ui::NavigationStack(vantry::DayViewsGalleryView{}), {860, 900});
  h.update();
  const QPointF next = h.find(QStringLiteral("day-views-next")).center();
  const QPointF previous = h.find(QStringLiteral("day-views-previous")).center();
  const int last = int(vantry::dayViewPages().size()) - 1;
  int page = 0, step = 1;
  measureFrames(state, h.host(), {860, 900}, 2, [&] {
    if (page + step < 0 || page + step > last) step = -step;
    page += step;
    h.tap(step > 0 ? next : previous);
    stepClocks();
  });
}

// A nature scene with eight habits, half done, every one of them mid-toggle:
// each habit was toggled 0.3 s before the first frame, and the date runs
// through the next second again and again while the timeline ticks on.
template <class SceneView>
void measureNatureScene(benchmark::State &state, auto scene) {
  startClocks();
  const platform::Date start = platform::Clock::now();
  std::vector<vantry::DuskHabit> habits = vantry::DuskHabit::samples(8);
  vantry::DuskAnim anim;
  for (vantry::DuskHabit &h : habits) {
    h.done = h.id % 2 == 0;
    anim.toggledAt[h.id] = start.addingTimeInterval(-0.3);
  }
  ui::Host host(SceneView{{}, scene, ui::Binding<std::vector<vantry::DuskHabit>>::constant(habits), anim});
  host.setSize({860, 900});
  int frame = 0;
  measureFrames(state, host, {860, 900}, 2, [&] {
    ui::clock::advance(1.0 / 30);
    platform::Clock::setFixed(start.addingTimeInterval((++frame % 30) / 30.0));
  });
}
void BM_RoundSceneFrame(benchmark::State &state) {
  measureNatureScene<vantry::RoundSceneView>(state, vantry::RoundScene(state.range(0)));
}
void BM_PaperSceneFrame(benchmark::State &state) {
  measureNatureScene<vantry::PaperSceneView>(state, vantry::PaperScene(state.range(0)));
}

// "The fifty" with eight habits, its column scrolled to a position: the rows
// in view (three 420-point scenes or parts of them) redraw on their timelines.
ui::testing::Harness *fiftyWithEightHabits() {
  startClocks();
  auto *h = new ui::testing::Harness(ui::NavigationStack(vantry::HabitNatureFiftyGalleryView{}), {860, 900});
  h->update();
  h->tap(h->find(QStringLiteral("fifty-more")));
  h->update();
  return h;
}
void BM_FiftyFrame(benchmark::State &state) {
  std::unique_ptr<ui::testing::Harness> h(fiftyWithEightHabits());
  for (int moved = 0; moved < state.range(0); moved += 420) {
    h->scroll({430, 600}, {0, -420});
    h->update();
  }
  h->advance(0.5);
  QStringList inView;
  for (int row = 1; row <= 50; ++row) {
    const ui::testing::Element scene = h->find(QStringLiteral("fifty-scene-%1").arg(row));
    if (scene.exists() && scene.frame().intersects(QRectF(0, 0, 860, 900))) inView << QString::number(row);
  }
  measureFrames(state, h->host(), {860, 900}, 2, stepClocks);
  state.SetLabel("rows " + inView.join(QStringLiteral(", ")).toStdString());
}
// One row's scene as its cell draws it (scene and names) on a canvas 860 by
// 420 at 2 pixels a point, with eight habits: where a scroll position's cost goes.
void BM_FiftyRowScene(benchmark::State &state) {
  startClocks();
  const vantry::FiftyScene &scene = vantry::FiftyScene::all()[std::size_t(state.range(0) - 1)];
  vantry::FiftyCell cell{{}, scene, vantry::PaperHabit::samples(8), {},
                         ui::Binding<std::optional<vantry::PaperHabit>>::constant(std::nullopt)};
  const QSizeF size(860, 420);
  QImage image((size * 2).toSize(), QImage::Format_ARGB32_Premultiplied);
  ui::DisplayList list;
  for (auto _ : state) {
    stepClocks();
    list.clear();
    ui::GraphicsContext g(list, ui::EnvironmentValues(), size);
    cell.drawLabels(g, size, platform::Date::now());
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(2, 2);
    list.replay(painter);
  }
  state.SetLabel(scene.title.toStdString());
}

// The resident set in kilobytes.
double residentKilobytes() {
  QFile statm(QStringLiteral("/proc/self/statm"));
  if (!statm.open(QIODevice::ReadOnly)) return 0;
  const QList<QByteArray> fields = statm.readAll().split(' ');
  return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / 1024 : 0;
}
// The column scrolled 420 points a frame from row 1 to the footer and back,
// building rows as they come into view and letting go of those that leave.
// The counters give the resident set after the first and the tenth round trip.
void BM_FiftyScrollRoundTrip(benchmark::State &state) {
  std::unique_ptr<ui::testing::Harness> h(fiftyWithEightHabits());
  int steps = 0;
  while (!h->findText(QString::fromUtf8("· fifty ·")).exists() && steps < 200) {
    h->scroll({430, 600}, {0, -420});
    h->update();
    ++steps;
  }
  for (int i = 0; i < steps + 2; ++i) {
    h->scroll({430, 600}, {0, 420});
    h->update();
  }
  int frame = 0, trips = 0;
  double firstTrip = 0, tenthTrip = 0;
  measureFrames(state, h->host(), {860, 900}, 2, [&] {
    const bool down = (frame / steps) % 2 == 0;
    h->scroll({430, 600}, {0, down ? -420.0 : 420.0});
    stepClocks();
    if (++frame % (2 * steps) == 0) {
      ++trips;
      if (trips == 1) firstTrip = residentKilobytes();
      if (trips == 10) tenthTrip = residentKilobytes();
    }
  });
  state.counters["steps_each_way"] = steps;
  state.counters["rss_kb_first_trip"] = firstTrip;
  state.counters["rss_kb_tenth_trip"] = tenthTrip;
}

}  // namespace

// The sunflower (2), the succulent (4) and the dahlia (5) mid-toggle.
BENCHMARK(BM_RoundSceneFrame)->Arg(2)->Arg(4)->Arg(5)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
// Every parchment scene, the busiest among them.
BENCHMARK(BM_PaperSceneFrame)->DenseRange(0, vantry::kPaperSceneCount - 1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_TodayStyleSpanChange)->DenseRange(0, vantry::kTodayStyleCount - 1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_TodayGalleryScrolledFrame)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_IconPageFrame)->DenseRange(1, 10)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_RingBloomFrame)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_PacksPixelFrame)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_PacksHalftoneFrame)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_PacksLongShadowFrame)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_StylesStippleFrame)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_ObjectIconLabSliderFrame)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_NightGardenFrame)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_RadialBloomFrame)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_CalendarGlyphGalleryFrame)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_DayViewsPageTurn)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_GlassShelfFrame)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_DayFirefliesFrame)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_FiftyFrame)->Arg(0)->Arg(4200)->Arg(12600)->Arg(23100)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_FiftyRowScene)->DenseRange(1, 50)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
// Ten round trips of 2 × steps frames each at the least.
BENCHMARK(BM_FiftyScrollRoundTrip)->Iterations(1600)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_DuskSceneMidToggleFrame)->DenseRange(0, 9)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_DayRadarFrame)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

int main(int argc, char **argv) { return runGuiBenchmarks(argc, argv); }
