// Blocked-site alerts, record sites and the history's debug text at their
// sizes: rows prepared from 5,000 captures (goal 2 ms), one watcher poll's
// snapshot of 400 events matched against 1,000,000 blocked names (goal 1 ms),
// and the debug dump of 12 devices, 20,000 events and 7 days (goal 100 ms).
#include "Filter/Screens/BlockedDomainWatcher.h"
#include "Filter/Screens/RecordingFlowView.h"
#include "Social/FilterHistoryDebugDump.h"

#include <benchmark/benchmark.h>

using namespace vantry;

namespace {

// 1 March 2024, 08:00 UTC; a fixed start gives each run the same input.
const platform::Date kBenchT0 = platform::Date::fromUnixSeconds(1709280000);

std::vector<CapturedDomain> fiveThousandCaptures() {
  std::vector<CapturedDomain> captures;
  for (int i = 0; i < 5000; ++i)
    captures.push_back({QStringLiteral("www.Site%1.cdn%2.example").arg(i).arg(i % 40), i % 97,
                        kBenchT0.addingTimeInterval(i), kBenchT0.addingTimeInterval(i), CapturedDomain::Kind::site});
  return captures;
}

// Blocks sites 0, 3, 6 up to 1998, 667 names. The cdn number has to follow the captures' i % 40,
// or the names would stop pairing up.
FilterBlockSet blockingEveryThirdSite() {
  FilterBlockSet set;
  for (int i = 0; i < 2000; i += 3) set.customDomains.push_back(QStringLiteral("site%1.cdn%2.example").arg(i).arg(i % 40));
  return set;
}

void BM_PrepareRows5000Captures(benchmark::State &state) {
  const std::vector<CapturedDomain> captures = fiveThousandCaptures();
  FilterBlockSet set = blockingEveryThirdSite();
  // Allows sites 1, 8, 15 and so on. Some are blocked too, site 15 first and then every 21st, so
  // the input has names on both lists.
  for (int i = 1; i < 2000; i += 7) set.allowedDomains.push_back(QStringLiteral("site%1.cdn%2.example").arg(i).arg(i % 40));
  std::map<QString, RecordingFlowView::Dest> destOf;
  // i = 10 gives site70.cdn30.example, the counterpart of capture 70; both numbers must come from
  // i * 7.
  for (int i = 0; i < 500; ++i) destOf[QStringLiteral("site%1.cdn%2.example").arg(i * 7).arg((i * 7) % 40)] = RecordingFlowView::Dest::allow;
  FilterNameSet liveBlocked(set.customDomains.begin(), set.customDomains.end());
  // One Lists serves all iterations and its memo is not reset, unlike in the first-call case.
  const auto lists = RecordingFlowView::Lists::of(set);
  for (auto _ : state) {
    auto prepared = RecordingFlowView::prepareRows(captures, lists, destOf, liveBlocked, {});
    benchmark::DoNotOptimize(prepared);
  }
}
BENCHMARK(BM_PrepareRows5000Captures)->Unit(benchmark::kMillisecond);

// The page's first look at the captures: nothing learnt yet (no goal; the page
// prepares its rows every second, which the case above measures).
void BM_PrepareRows5000CapturesFirstCall(benchmark::State &state) {
  const std::vector<CapturedDomain> captures = fiveThousandCaptures();
  const FilterBlockSet set = blockingEveryThirdSite();
  FilterNameSet liveBlocked(set.customDomains.begin(), set.customDomains.end());
  auto lists = RecordingFlowView::Lists::of(set);
  for (auto _ : state) {
    // The clock stops while the memo is dropped; without the reset, later iterations could reuse
    // what the first one left in it.
    state.PauseTiming();
    lists.memo.reset();
    state.ResumeTiming();
    benchmark::DoNotOptimize(RecordingFlowView::prepareRows(captures, lists, {}, liveBlocked, {}));
  }
}
BENCHMARK(BM_PrepareRows5000CapturesFirstCall)->Unit(benchmark::kMillisecond);

void BM_WatcherPoll400EventsAgainstAMillionNames(benchmark::State &state) {
  FilterNameSet listed;
  listed.reserve(1000000);
  for (int i = 0; i < 1000000; ++i) listed.insert(QStringLiteral("blocked%1.example").arg(i));
  std::vector<FilterDiagEvent> events;
  // Seconds after kBenchT0, carried on across iterations: the first snapshot covers 1 to 400, the
  // next 401 to 800. Starting over would hand the watcher times it has already been given.
  double at = 1;
  BlockedDomainWatcher watcher;
  FilterDiagSnapshot first;
  first.events.push_back(FilterDiagEvent::make(kBenchT0, QStringLiteral("x.example"), FilterDiagEvent::Verdict::blocked, {}));
  watcher.takeHits(first, listed);  // arms the cursor
  for (auto _ : state) {
    state.PauseTiming();
    FilterDiagSnapshot snapshot;
    // Odd events are blocked, even ones forwarded: 200 of each.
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

void BM_DebugDump12Devices20000Events7Days(benchmark::State &state) {
  // The newest event below is at 19999 * 30 + 0.5 = 599,970.5 s, just under 7 days, so all of them
  // lie before now.
  const platform::Date now = kBenchT0.addingTimeInterval(7 * 86400 + 3600 * 15);
  std::vector<FilterDeviceShareStatus> devices;
  for (int d = 0; d < 12; ++d) {
    FilterDeviceShareStatus s;
    s.deviceId = QStringLiteral("device-%1-5f0c2e9a-4b1d-4c8e-9f00-%2").arg(d).arg(d * 7919, 12, 10, QLatin1Char('0'));
    s.platform = d % 3 ? QStringLiteral("macos") : QStringLiteral("ios");
    s.isOn = d % 2;
    s.enrolledAt = kBenchT0;
    s.lastEventAt = now;
    devices.push_back(s);
  }
  // Newest first, as the history procedure returns them: 20,000 toggles over the week.
  std::vector<FilterStatusEvent> history;
  history.reserve(20000);
  // Event i belongs to device i % 12, so i / 12 counts rounds through the devices. Even rounds are
  // off with a reason, odd ones on without: events 0 to 11 off, 12 to 23 on. Each device toggles
  // every 12 * 30 = 360 s.
  for (int i = 20000 - 1; i >= 0; --i) {
    const auto &d = devices[size_t(i % 12)];
    history.push_back({d.deviceId, d.platform, kBenchT0.addingTimeInterval(i * 30.0 + 0.5), bool(i / 12 % 2),
                       i / 12 % 2 ? std::nullopt : std::optional(QStringLiteral("userDisabled")), std::nullopt});
  }
  for (auto _ : state) {
    const QString text = FilterHistoryDebugDump::filterHistoryDebugDump(QStringLiteral("user"), false, QStringLiteral("Name"),
                                                                        devices, history, std::nullopt, now, 7, std::nullopt);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_DebugDump12Devices20000Events7Days)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
