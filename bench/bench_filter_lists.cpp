// The filter page's site lists at size. Importing a 100,000-line text into
// Blocked (goal: 1 s), and what one keystroke in the Blocked list's search
// costs with 50,000 rows (goal: 5 ms): rows and site count (kept from the last
// keystroke while the set is unchanged) plus the search over them; and one
// edit of those rows (goal: 16 ms): the rows that changed remade, not all. The
// enabled catalogue services are large: 40 of 2,000 names each.
// Frames (goal: 8 ms each): the Blocked list page with those 50,000 rows, of
// which the lazy list builds, lays out and paints only the visible ones, still
// and while scrolling; and the catalogue page with 100 services and their logos.
// A frame is a window's redraw: a pass from the root, layout, and painting the
// whole window at 2 pixels a point, cleared first.
#include <benchmark/benchmark.h>

#include "BenchFrames.h"
#include "GuiBenchmarkMain.h"
#include "tests/support/FilterListStandIn.h"

#include "Filter/Screens/FilterCatalogPage.h"
#include "Filter/Screens/FilterSiteListPage.h"
#include "Filter/FilterSiteListRows.h"

#include "FilterAppGroupStore.h"
#include "FilterCatalog.h"

#include "platform/ui/Context.h"
#include "platform/ui/Host.h"
#include "platform/ui/Navigation.h"

#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace {

QString name(int i, const char *tld) { return QStringLiteral("site%1.example%2.%3").arg(i).arg(i % 97).arg(tld); }

// A catalogue as the app's seed: by default 40 services of 2,000 names each.
struct Catalogue {
  QTemporaryDir dir;
  explicit Catalogue(int services = 40, int namesEach = 2000) {
    vantry::FilterCatalog c;
    c.version = 7;
    const char *categories[] = {"Social", "Video", "News", "Shopping", "Games"};
    for (int b = 0; b < services; ++b) {
      vantry::FilterBlockBundle bundle;
      bundle.id = QStringLiteral("service%1").arg(b);
      bundle.displayName = QStringLiteral("Service %1").arg(b);
      bundle.category = QString::fromLatin1(categories[b % 5]);
      for (int i = 0; i < namesEach; ++i) bundle.domains.push_back(name(b * namesEach + i, "svc"));
      c.bundles.push_back(bundle);
    }
    vantry::setFilterAppGroupSuitePath(dir.filePath(QStringLiteral("suite.json")));
    QFile f(dir.filePath(QStringLiteral("seed.json")));
    f.open(QIODevice::WriteOnly);
    f.write(c.encode());
    f.close();
    vantry::FilterCatalog::setSeedPathsForTesting({dir.filePath(QStringLiteral("seed.json"))});
    vantry::FilterCatalog::resetCacheForTesting();
  }
  static vantry::FilterBlockSet enabledSet() {
    vantry::FilterBlockSet set;
    for (int b = 0; b < 40; ++b) set.enabledBundleIds.push_back(QStringLiteral("service%1").arg(b));
    return set;
  }
};

void BM_ImportBlocked100k(benchmark::State &state) {
  Catalogue catalogue;
  QString text = QStringLiteral("# Vantry blocked list\n");
  for (int i = 0; i < int(state.range(0)); ++i) {
    // Some names repeat the services', some are children of names before them.
    if (i % 10 == 3) text += QStringLiteral("www.") + name(i, "svc") + QLatin1Char('\n');
    else if (i % 10 == 7) text += QStringLiteral("m.") + name(i - 1, "com") + QLatin1Char('\n');
    else text += name(i, "com") + QLatin1Char('\n');
  }
  const vantry::FilterBlockSet base = Catalogue::enabledSet();
  for (auto _ : state) {
    vantry::FilterBlockSet set = base;
    const auto names = vantry::parseFilterListText(text);
    const auto counts = set.importDomains(names, vantry::FilterListSide::blocked, platform::Date::now());
    benchmark::DoNotOptimize(counts);
  }
}

void BM_BlockedSearchKeystroke50k(benchmark::State &state) {
  Catalogue catalogue;
  vantry::FilterBlockSet set = Catalogue::enabledSet();
  for (int i = 0; i < 50000 - 40; ++i) set.customDomains.push_back(name(i, "com"));
  vantry::FilterSiteListRowsCache cache;
  cache.rows(set, vantry::FilterListSide::blocked);  // the page showed the list before the first keystroke
  const QString typed = QStringLiteral("site12");
  int n = 0;
  for (auto _ : state) {
    const QString search = typed.left(1 + n++ % typed.size());
    const auto &rows = cache.rows(set, vantry::FilterListSide::blocked);
    const auto shown = vantry::filteredListIndices(rows, search);
    benchmark::DoNotOptimize(shown.size());
    benchmark::DoNotOptimize(rows.siteCount);
  }
}

// One edit of the set as the page makes them in turn, and the rows and the
// shown rows again from those before: a name blocked, its removal queued, the
// removal cancelled, the removal queued and landed (the name gone again).
void BM_BlockedRowsAfterEdit50k(benchmark::State &state) {
  Catalogue catalogue;
  vantry::FilterBlockSet set = Catalogue::enabledSet();
  for (int i = 0; i < 50000 - 40; ++i) set.customDomains.push_back(name(i, "com"));
  vantry::FilterSiteListRowsCache cache;
  cache.rows(set, vantry::FilterListSide::blocked);
  cache.shown(QString());
  const QString edited = QStringLiteral("edited.example.org");
  const platform::Date now = platform::Date::now();
  int n = 0;
  for (auto _ : state) {
    switch (n++ % 4) {
      case 0: set.blockDomain(edited); break;
      case 1: set.unblockDomain(edited, now); break;
      case 2: set.cancelDomainEdits(edited); break;
      default:
        set.unblockDomain(edited, now);
        set.landDueEdits(now.addingTimeInterval(2 * 86400));
    }
    const auto &rows = cache.rows(set, vantry::FilterListSide::blocked);
    benchmark::DoNotOptimize(cache.shown(QString())->size());
    benchmark::DoNotOptimize(rows.siteCount);
  }
}

// Frames of a page at 430 x 760; `scrollBy` points of wheel before each frame.
void pageFrames(benchmark::State &state, ui::View page, double scrollBy) {
  ui::Host host(std::move(page));
  const QSize size(430, 760);
  host.setSize(size);
  host.update();
  FrameSurface surface(host, size);
  host.update();
  surface.paint();  // warm caches: text layouts, symbols, logos
  const QPointF middle(215, 500);
  surface.startMeasuring();
  for (auto _ : state) {
    if (scrollBy != 0) host.wheel(middle, QPointF(0, -scrollBy), 0);
    host.invalidate();
    host.update();
    // Without a scroll nothing changes: a redraw of the whole window.
    if (scrollBy != 0) surface.paint(); else surface.paintWhole();
    benchmark::ClobberMemory();
  }
  if (scrollBy != 0) surface.report(state);
}

// Arg 0: the same frame again; arg 1: scrolled by about three rows per frame.
void BM_BlockedListVisibleRowsFrame(benchmark::State &state) {
  Catalogue catalogue;
  auto set = std::make_shared<vantry::FilterBlockSet>(Catalogue::enabledSet());
  for (int i = 0; i < 50000 - 40; ++i) set->customDomains.push_back(name(i, "com"));
  pageFrames(state, vantry_test::FilterListStandIn{{}, set, false}, state.range(0) ? 150 : 0);
}

// 100 services in five categories, every one with a logo (the bench's
// resources), a quarter of them blocked.
void BM_CatalogPageFrame(benchmark::State &state) {
  Catalogue catalogue(100, 20);
  auto set = std::make_shared<vantry::FilterBlockSet>();
  for (int b = 0; b < 100; b += 4) set->enabledBundleIds.push_back(QStringLiteral("service%1").arg(b));
  pageFrames(state, vantry_test::FilterListStandIn{{}, set, true}, 0);
}

}  // namespace

BENCHMARK(BM_ImportBlocked100k)->Arg(2000)->Arg(100000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_BlockedSearchKeystroke50k)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_BlockedRowsAfterEdit50k)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_BlockedListVisibleRowsFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_CatalogPageFrame)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

int main(int argc, char **argv) { return runGuiBenchmarks(argc, argv); }
