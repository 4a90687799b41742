// Blocked-site alerts and record sites at their sizes: rows prepared from
// 5,000 captures (goal 2 ms), and one watcher poll's snapshot of 400 events
// matched against 1,000,000 blocked names (goal 1 ms).
#include "Filter/BlockedDomainWatcher.h"
#include "Filter/RecordingFlowView.h"

#include <benchmark/benchmark.h>

using namespace vantry;

namespace {

const platform::Date kBenchT0 = platform::Date::fromUnixSeconds(1709280000);

void BM_PrepareRows5000Captures(benchmark::State &state) {
  std::vector<CapturedDomain> captures;
  for (int i = 0; i < 5000; ++i)
    captures.push_back({QStringLiteral("www.Site%1.cdn%2.example").arg(i).arg(i % 40), i % 97,
                        kBenchT0.addingTimeInterval(i), kBenchT0.addingTimeInterval(i), CapturedDomain::Kind::site});
  FilterBlockSet set;
  for (int i = 0; i < 2000; i += 3) set.customDomains.push_back(QStringLiteral("site%1.cdn%2.example").arg(i).arg(i % 40));
  for (int i = 1; i < 2000; i += 7) set.allowedDomains.push_back(QStringLiteral("site%1.cdn%2.example").arg(i).arg(i % 40));
  std::map<QString, RecordingFlowView::Dest> destOf;
  for (int i = 0; i < 500; ++i) destOf[QStringLiteral("site%1.cdn%2.example").arg(i * 7).arg((i * 7) % 40)] = RecordingFlowView::Dest::allow;
  FilterNameSet liveBlocked(set.customDomains.begin(), set.customDomains.end());
  const auto lists = RecordingFlowView::Lists::of(set);
  for (auto _ : state) {
    auto prepared = RecordingFlowView::prepareRows(captures, lists, destOf, liveBlocked, {});
    benchmark::DoNotOptimize(prepared);
  }
}
BENCHMARK(BM_PrepareRows5000Captures)->Unit(benchmark::kMillisecond);

void BM_WatcherPoll400EventsAgainstAMillionNames(benchmark::State &state) {
  FilterNameSet listed;
  listed.reserve(1000000);
  for (int i = 0; i < 1000000; ++i) listed.insert(QStringLiteral("blocked%1.example").arg(i));
  std::vector<FilterDiagEvent> events;
  double at = 1;
  BlockedDomainWatcher watcher;
  FilterDiagSnapshot first;
  first.events.push_back(FilterDiagEvent::make(kBenchT0, QStringLiteral("x.example"), FilterDiagEvent::Verdict::blocked, {}));
  watcher.takeHits(first, listed);  // arms the cursor
  for (auto _ : state) {
    state.PauseTiming();
    FilterDiagSnapshot snapshot;
    for (int i = 0; i < 400; ++i, at += 1)
      snapshot.events.push_back(FilterDiagEvent::make(
          kBenchT0.addingTimeInterval(at),
          QStringLiteral("www.a%1.blocked%2.example").arg(i).arg(int(at) * 7919 % 1000000),
          i % 2 ? FilterDiagEvent::Verdict::blocked : FilterDiagEvent::Verdict::forwarded, {}));
    state.ResumeTiming();
    benchmark::DoNotOptimize(watcher.takeHits(snapshot, listed));
  }
}
BENCHMARK(BM_WatcherPoll400EventsAgainstAMillionNames)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
