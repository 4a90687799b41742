// The filter page's site lists at size. Importing a 100,000-line text into
// Blocked (goal: 1 s), and what one keystroke in the Blocked list's search
// costs with 50,000 rows (goal: 5 ms): rows and site count (kept from the last
// keystroke while the set is unchanged) plus the search over them. The
// enabled catalogue services are large: 40 of 2,000 names each.
#include <benchmark/benchmark.h>

#include "GuiBenchmarkMain.h"

#include "Filter/FilterSiteListRows.h"

#include "FilterAppGroupStore.h"
#include "FilterCatalog.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

QString name(int i, const char *tld) { return QStringLiteral("site%1.example%2.%3").arg(i).arg(i % 97).arg(tld); }

// A catalogue of 40 services of 2,000 names each, as the app's seed.
struct Catalogue {
  QTemporaryDir dir;
  Catalogue() {
    vantry::FilterCatalog c;
    for (int b = 0; b < 40; ++b) {
      vantry::FilterBlockBundle bundle;
      bundle.id = QStringLiteral("service%1").arg(b);
      bundle.displayName = QStringLiteral("Service %1").arg(b);
      for (int i = 0; i < 2000; ++i) bundle.domains.push_back(name(b * 2000 + i, "svc"));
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
    const auto shown = vantry::filteredListIndices(*rows.items, search);
    benchmark::DoNotOptimize(shown.size());
    benchmark::DoNotOptimize(rows.siteCount);
  }
}

// The same list made from scratch, as after an edit of the set.
void BM_BlockedRowsAfterEdit50k(benchmark::State &state) {
  Catalogue catalogue;
  vantry::FilterBlockSet set = Catalogue::enabledSet();
  for (int i = 0; i < 50000 - 40; ++i) set.customDomains.push_back(name(i, "com"));
  for (auto _ : state) {
    vantry::FilterSiteListRowsCache cache;
    const auto &rows = cache.rows(set, vantry::FilterListSide::blocked);
    benchmark::DoNotOptimize(rows.siteCount);
  }
}

}  // namespace

BENCHMARK(BM_ImportBlocked100k)->Arg(2000)->Arg(100000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_BlockedSearchKeystroke50k)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_BlockedRowsAfterEdit50k)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

int main(int argc, char **argv) { return runGuiBenchmarks(argc, argv); }
