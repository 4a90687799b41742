// Lifecycle of the provider: start, stop with the classification of its
// reason, sleep and wake, the memory status text, the log ring and the timers.
#include "PacketTunnelProvider.h"

#include "FilterProviderStopMarker.h"

#include "FilterAppGroupStore.h"

#include "platform/core/Log.h"

#include <QDateTime>
#include <QFile>

#include <sys/utsname.h>
#include <unistd.h>

namespace vantry {
namespace provider_lifecycle_detail {

QString defaultSystemDescription() {
  utsname u{};
  if (::uname(&u) != 0) return QStringLiteral("linux");
  return QStringLiteral("linux ") + QString::fromLocal8Bit(u.release);
}

// The time of a log line: local wall-clock time with milliseconds.
QString logTime(platform::Date now) {
  return QDateTime::fromMSecsSinceEpoch(now.toMSecsSinceEpoch()).toLocalTime().toString(QStringLiteral("HH:mm:ss.zzz"));
}

}  // namespace provider_lifecycle_detail

namespace pld = provider_lifecycle_detail;

std::shared_ptr<PacketTunnelProvider> PacketTunnelProvider::create(TunnelHost &host, Options options) {
  return std::shared_ptr<PacketTunnelProvider>(new PacketTunnelProvider(host, std::move(options)));
}

PacketTunnelProvider::PacketTunnelProvider(TunnelHost &host, Options options)
    : host_(host), options_(std::move(options)), forwarder_(UpstreamForwarder::Options{options_.socketMark, options_.maxQueriesInFlight}) {
  if (options_.upstreamResolvers.empty()) options_.upstreamResolvers = {"1.1.1.3", "1.0.0.3"};
  if (options_.systemDescription.isEmpty()) options_.systemDescription = pld::defaultSystemDescription();
  upstreamResolvers = options_.upstreamResolvers;
  searchDomains_.store(std::make_shared<const std::vector<std::string>>(options_.searchDomains));
  // Before the first load nothing is enforced, while the change detection
  // already describes the default block set.
  installed_ = std::make_shared<InstalledConfig>();
  packetConfig_.publish(installed_.get());
  const FilterBlockSet &defaults = FilterBlockSet::defaultSet();
  lastAppliedTunneledIPs = defaults.tunneledIPs();
  std::vector<std::string> names;
  for (const QString &n : defaults.blockedDomains()) names.push_back(n.toStdString());
  lastAppliedBlockedDomains = std::make_shared<DomainSuffixSet>(names);
}

PacketTunnelProvider::~PacketTunnelProvider() {
  isStopping = true;
  // The timer and socket threads call in with a plain pointer: end them first;
  // diagQueue then runs what is left while every field still exists.
  utility_.stop();
  forwarder_.stop();
}

// ---- Start, stop, sleep and wake.

void PacketTunnelProvider::startTunnel(StartCompletion completion) {
  const platform::Date started = platform::Date::now();
  onDiag([this, started] { diagStartedAt = started; });
  appendPowerEvidence(QStringLiteral("providerStarting"), powerSnapshot(), std::nullopt, std::nullopt);
  analyzePreviousRun();
  // A beat at once, not only on the first tick: a run that dies in its first
  // seconds is seen as killed by the next start.
  FilterTunnelHeartbeat beat;
  beat.at = beat.upSince = started;
  saveTunnelHeartbeat(beat, filterAppGroupDefaults());
  log(QStringLiteral("startTunnel — provider process up · ") + memoryStatus());
  loadConfig();

  std::weak_ptr<PacketTunnelProvider> weak = weak_from_this();
  host_.setTunnelNetworkSettings(makeTunnelSettings(), [weak, completion](std::optional<QString> error) {
    auto self = weak.lock();
    if (!self) {
      completion(error);
      return;
    }
    if (error) {
      self->log(QStringLiteral("startTunnel FAILED to apply settings: ") + *error);
      completion(error);
      return;
    }
    self->settingsApplied = true;
    self->log(QStringLiteral("tunnel settings applied — ") + self->settingsSummary());
    PacketTunnelProvider *raw = self.get();
    self->onDiag([raw] { raw->trafficCoverageCursor = platform::Date::now(); });
    // Queries are answered while the start is synced to the evidence file
    // (tens of milliseconds on a busy disk); the start completes after both.
    self->armRead();
    self->recordUptimeEvent(FilterEventKind::tunnelStarted, std::nullopt);
    self->startTimers();
    completion(std::nullopt);
  });
}

void PacketTunnelProvider::stopTunnel(int n, std::function<void()> completion) {
  isStopping = true;

  FilterStopReason reason = FilterStopReason::providerFailed;
  bool consultIntent = false;
  switch (n) {
    case 1:
    case 5:
      reason = FilterStopReason::userDisabled;
      consultIntent = true;
      break;
    case 9:
    case 10:
      reason = FilterStopReason::configurationRemoved;
      break;
    default:
      break;
  }
  bool failedOpen = false;
  syncDiag([&] { failedOpen = failingOpen; });
  if (failedOpen) {
    // A provider that gave the tunnel up stops for that reason, not as a failure.
    reason = FilterStopReason::failOpen;
    consultIntent = false;
  }
  if (consultIntent) {
    if (const auto intent = readAppStopIntent(filterAppGroupDefaults())) {
      const double age = platform::Date::now().timeIntervalSince(intent->at);
      const auto named = fromRaw<FilterStopReason>(intent->reason);
      if (age >= 0 && age < 20 && named) reason = *named;
    }
  }

  const FilterPowerEvidence::Snapshot snapshot = powerSnapshot();
  const FilterStopReason resolved =
      (reason == FilterStopReason::userDisabled && snapshot.shuttingDown == true) ? FilterStopReason::systemReboot
                                                                                  : reason;
  appendPowerEvidence(QStringLiteral("providerStopped (stop cause %1)").arg(n), snapshot, rawValue(reason),
                      rawValue(resolved));
  log(QStringLiteral("stopTunnel — reason %1 (stop cause %2: %3) · %4")
          .arg(rawValue(resolved))
          .arg(n)
          .arg(stopCauseName(n), memoryStatus()));
  writeProviderStopMarker({platform::Date::now(), rawValue(resolved)}, filterAppGroupDefaults());
  cancelTimers();
  // A list being taken in holds the provider: it ends here, so that the last
  // reference is the owner's and the provider never ends on that thread
  // while its host is torn down.
  utility_.stop();
  syncDiag([this] { rollUpTraffic(); });
  recordUptimeEvent(FilterEventKind::tunnelStopped, resolved);
  if (completion) completion();
}

void PacketTunnelProvider::sleep(std::function<void()> completion) {
  appendPowerEvidence(QStringLiteral("sleep"), powerSnapshot(), std::nullopt, std::nullopt);
  log(QStringLiteral("sleep — the OS is putting the tunnel to sleep · ") + memoryStatus());
  syncDiag([this] { setSleeping(true); });
  if (completion) completion();
}

void PacketTunnelProvider::wake() {
  appendPowerEvidence(QStringLiteral("wake"), powerSnapshot(), std::nullopt, std::nullopt);
  log(QStringLiteral("wake — back from sleep · ") + memoryStatus());
  onDiag([this] { setSleeping(false); });
}

void PacketTunnelProvider::setSleeping(bool sleeping) {
  isSleeping = sleeping;
  consecutiveUpstreamFailures = 0;
  upstreamFailureStreakStartedAt.reset();
  rollUpTraffic();
}

FilterPowerEvidence::Snapshot PacketTunnelProvider::powerSnapshot() const {
  return FilterPowerEvidence::Snapshot::capture();
}

// ---- Memory status and log.

std::optional<qint64> PacketTunnelProvider::memoryFootprintMiB() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return std::nullopt;
  for (const QByteArray &line : status.readAll().split('\n')) {
    if (!line.startsWith("VmRSS:")) continue;
    bool ok = false;
    const qint64 kib = line.mid(6).trimmed().split(' ').value(0).toLongLong(&ok);
    if (!ok) return std::nullopt;
    return (kib * 1024) >> 20;
  }
  return std::nullopt;
}

QString PacketTunnelProvider::memoryStatus() const {
  return options_.systemDescription + QStringLiteral(" · memory %1MB").arg(memoryFootprintMiB().value_or(-1));
}

void PacketTunnelProvider::log(const QString &message) {
  const platform::Date now = platform::Date::now();
  QString leftOut;
  {
    // A flood repeats one line with new numbers: a few of each kind a
    // minute are kept, the rest counted and summed up when the minute is over.
    QString kind = message;
    kind.removeIf([](QChar c) { return c.isDigit(); });
    std::lock_guard lock(logLock);
    if (logKinds_.size() > 512) logKinds_.clear();
    LogKind &k = logKinds_[kind];
    if (!k.windowStart || now.timeIntervalSince(*k.windowStart) >= kLogWindowSeconds) {
      if (k.suppressed)
        leftOut = QStringLiteral("(%1 more lines like this one were left out in the last minute) ").arg(k.suppressed);
      k = LogKind{now, 0, 0};
    }
    if (++k.lines > kLogLinesPerWindow) {
      ++k.suppressed;
      return;
    }
  }
  const QString text = leftOut + message;
  platform::logInfo(QStringLiteral("[VTYFilter] ") + text);
  const QString line = pld::logTime(now) + QLatin1Char(' ') + text;
  std::lock_guard lock(logLock);
  recentLogLines_.push_back(line);
  while (recentLogLines_.size() > 400) recentLogLines_.pop_front();
}

QStringList PacketTunnelProvider::recentLogLines() const {
  std::lock_guard lock(logLock);
  return QStringList(recentLogLines_.begin(), recentLogLines_.end());
}

// ---- Timers. Their work runs on the utility queue with a plain pointer: the
// destructor stops that queue before anything else goes.

void PacketTunnelProvider::startTimers() {
  if (!options_.startTimers) return;
  using std::chrono::seconds;
  trafficFlushTimer = utility_.schedule(seconds(300), seconds(300), [this] {
    if (!isStopping) onDiag([this] { rollUpTraffic(); });
  });
  controlTimer = utility_.schedule(seconds(3), seconds(3), [this] {
    if (!isStopping) controlTick();
  });
  unlockProbeTimer = utility_.schedule(seconds(15), seconds(15), [this] { probeUnlock(15); });
}

void PacketTunnelProvider::cancelTimers() {
  for (int *timer : {&trafficFlushTimer, &controlTimer, &unlockProbeTimer}) {
    if (*timer) utility_.cancel(*timer);
    *timer = 0;
  }
}

void PacketTunnelProvider::syncOnDiagQueue(const std::function<void()> &work) { syncDiag(work); }

}  // namespace vantry
