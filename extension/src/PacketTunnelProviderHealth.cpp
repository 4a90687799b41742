// The control timer's tick: now and then a catalogue fetch, the configuration
// load, the app-group capture flag, the deaf check on a silent packet flow,
// and a status line every 20 ticks.
#include "PacketTunnelProvider.h"

#include "FilterAppGroupStore.h"
#include "FilterCatalog.h"
#include "FilterCatalogSync.h"

#include "platform/core/Async.h"

#include <algorithm>

namespace vantry {
namespace provider_health_detail {

// Started on the main thread, where the HTTP client lives; not awaited.
QCoro::Task<> fetchCatalog(std::weak_ptr<PacketTunnelProvider> weak) {
  const bool changed = co_await FilterCatalogSync::fetchLatest(FilterCatalog::current().version, false);
  if (!changed) co_return;
  // The coroutine holds only a weak pointer across the await, so a fetch in flight does not keep a
  // stopped provider alive. If the provider is gone by now, only the log line is lost.
  if (auto self = weak.lock())
    self->log(QStringLiteral("tunnel fetched catalog v%1 — re-applying on the next tick").arg(FilterCatalog::current().version));
}

}  // namespace provider_health_detail

// The catalogue fetch is only started here, never waited for, so the steps after it do not depend
// on its result. checkHeartbeat runs on every tick, while the catalogue check and the status line
// limit themselves.
void PacketTunnelProvider::controlTick() {
  checkCatalog();
  loadConfig();
  checkCaptureFlag();
  checkHeartbeat();
  logStatusIfDue();
}

void PacketTunnelProvider::checkCatalog() {
  const platform::Date now = platform::Date::now();
  if (lastCatalogCheck && now.timeIntervalSince(*lastCatalogCheck) < 900) return;
  // Stamped before the fetch starts, so a failed fetch also waits the full 900 seconds for the
  // next try. The first tick finds no stamp and fetches at once.
  lastCatalogCheck = now;
  std::weak_ptr<PacketTunnelProvider> weak = weak_from_this();
  platform::onMain([weak] { platform::detach(provider_health_detail::fetchCatalog(weak)); });
}

void PacketTunnelProvider::checkCaptureFlag() {
  platform::UserDefaults *suite = openFilterAppGroupSuite();
  const QString key = QString::fromLatin1(FilterAppGroupKeys::kCaptureMode);
  // A missing key is not the same as false: nothing is logged and the last logged value stays as
  // it was.
  if (!suite || !suite->contains(key)) return;
  const bool flag = suite->boolValue(key);
  onDiag([this, flag] {
    // Only changes are logged, and the first reading counts as one: off, off, on, on gives two
    // lines.
    if (lastLoggedCaptureFlag && *lastLoggedCaptureFlag == flag) return;
    lastLoggedCaptureFlag = flag;
    const bool recording = capturing;
    log(QStringLiteral("app-group capture flag is now ") + (flag ? QStringLiteral("ARMED") : QStringLiteral("off")) +
        QStringLiteral(" · this provider is ") + (recording ? QStringLiteral("capturing") : QStringLiteral("NOT capturing")) +
        (flag && !recording ? QStringLiteral(" — a recording armed only through the app group does not reach this "
                                             "provider; it listens to the startCapture IPC")
                            : QString()));
  });
}

// Builds the beat that analyzePreviousRun reads at the next start. That method takes at minus
// upSince as the run time, and the age of at, up to 300 seconds, as the sign of a kill.
void PacketTunnelProvider::checkHeartbeat() {
  const qint64 restarts = readRestarts.load(std::memory_order_relaxed);
  const qint64 callbacks = readCallbacks.load(std::memory_order_relaxed);
  const qint64 empty = readEmptyCallbacks.load(std::memory_order_relaxed);
  onDiag([this, restarts, callbacks, empty] {
    // Without a start time there is no run to describe, so no beat is saved and the deaf check is
    // skipped too.
    if (!diagStartedAt) return;
    FilterTunnelHeartbeat beat;
    beat.at = platform::Date::now();
    beat.upSince = *diagStartedAt;
    beat.totalPackets = diagTotalPackets;
    beat.capturing = capturing;
    beat.readRestarts = restarts;
    beat.readCallbacks = callbacks;
    beat.readEmptyCallbacks = empty;
    checkDeaf(beat);
    // Written off the lock the packet path takes.
    utility_.after(std::chrono::milliseconds(0), [beat] { saveTunnelHeartbeat(beat, filterAppGroupDefaults()); });
  });
}

void PacketTunnelProvider::checkDeaf(const FilterTunnelHeartbeat &heartbeat) {
  // One packet is enough to rule deafness out, and deafReportedAt keeps later ticks from repeating
  // the report.
  if (heartbeat.totalPackets != 0 || isStopping || deafReportedAt) return;
  const double up = heartbeat.at.timeIntervalSince(heartbeat.upSince);
  if (!(up >= 45)) return;
  deafReportedAt = platform::Date::now();
  const qint64 callbacks = readCallbacks.load(std::memory_order_relaxed);
  const qint64 seconds = qint64(up);
  // The callback count separates two cases that both show zero packets: at 0 no read ever
  // returned, above 0 reads returned empty.
  log(QStringLiteral("DEAF: up %1s with zero packets — the read has called back %2 time(s)").arg(seconds).arg(callbacks) +
      (callbacks == 0 ? QStringLiteral(" (NOTHING is being routed into the tunnel — this is a DNS-settings fault, not a "
                                       "packet-flow one)")
                      : QStringLiteral(" with nothing in them (the flow is alive and wedged)")) +
      QStringLiteral(". Not acting on it; nothing this process can do fixes either case."));
  recordDiag(QStringLiteral("packet flow"), FilterDiagEvent::Verdict::noReply, QStringLiteral("no packet in %1s").arg(seconds));
}

void PacketTunnelProvider::logStatusIfDue() {
  // Nineteen ticks return here and the twentieth logs. The counter is reset before the start-time
  // check below, so a skipped line waits another 20 ticks.
  if (++ticksSinceStatusLog < 20) return;
  ticksSinceStatusLog = 0;
  // Load callbacks before armed. With 4 callbacks and 5 armed a read is pending; in the reverse
  // order, a callback and a re-arm between the loads could give 5 and 5 and hide it.
  const qint64 callbacks = readCallbacks.load(std::memory_order_acquire);
  const qint64 empty = readEmptyCallbacks.load(std::memory_order_relaxed);
  const qint64 armed = readsArmed.load(std::memory_order_acquire);
  const bool pending = callbacks < armed;
  // An unreadable footprint shows as -1MB in the line.
  const qint64 footprint = memoryFootprintMiB().value_or(-1);
  const QString resolver = primaryResolver();
  onDiag([=, this] {
    if (!diagStartedAt) return;
    const qint64 minutes = qint64(platform::Date::now().timeIntervalSince(*diagStartedAt) / 60);
    QStringList verdicts;
    std::vector<std::pair<QString, qint64>> counts;
    // The verdict's enum value is the index into diagCounts, so a new verdict needs a slot there
    // as well as an entry in kAllVerdicts.
    for (FilterDiagEvent::Verdict v : FilterDiagEvent::kAllVerdicts)
      if (diagCounts[std::size_t(v)] > 0) counts.emplace_back(rawValue(v), diagCounts[std::size_t(v)]);
    // Pairs sort by name first, which keeps the verdicts in the same order from one status line to
    // the next, whatever their counts.
    std::sort(counts.begin(), counts.end());
    for (const auto &[key, count] : counts) verdicts << key + QLatin1Char(' ') + QString::number(count);
    const QString verdictText = verdicts.isEmpty() ? QStringLiteral("no verdicts yet") : verdicts.join(QStringLiteral(", "));
    log(QStringLiteral("up %1m · packets %2 · reads %3 (%4 empty)").arg(minutes).arg(diagTotalPackets).arg(callbacks).arg(empty) +
        (pending ? QStringLiteral(", one pending") : QString()) + QStringLiteral(" · ") + verdictText +
        QStringLiteral(" · recording ") + (capturing ? QStringLiteral("on") : QStringLiteral("off")) +
        QStringLiteral(" · config %1 (%2 blocked, app group %3) · upstream %4 (streak %5) · memory %6MB")
            .arg(configSource)
            .arg(loadedBlockedCount)
            .arg(appGroupReadable ? QStringLiteral("readable") : QStringLiteral("UNREADABLE"))
            .arg(resolver)
            .arg(consecutiveUpstreamFailures)
            .arg(footprint));
  });
}

}  // namespace vantry
