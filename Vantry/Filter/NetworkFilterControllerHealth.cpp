// The health watch (a deaf daemon, a filter that does not block, DNS dead
// through the filter and the emergency fail-open), and the probes, network
// checks and status rows it and the diagnostics use.
#include "NetworkFilterController.h"

#include "FilterOffAlert.h"
#include "FilterUptimeService.h"

#include "filter-model/src/FilterAppGroupStore.h"
#include "filter-model/src/FilterBuiltInTables.h"

#include "platform/core/Async.h"
#include "platform/core/Log.h"
#include "platform/core/UserDefaults.h"
#include "platform/system/FilterService.h"

#include <QTcpSocket>

#include <coroutine>
#include <memory>
#include <netdb.h>
#include <sys/socket.h>
#include <thread>

namespace vantry {

namespace {

// Times in this block are in seconds. A heartbeat older than this says nothing about the daemon
// now, so the deaf check ignores it.
constexpr double kHeartbeatFresh = 30;
// How long a daemon may run with no packet counted before that is taken as a fault and not just a
// quiet start.
constexpr double kDeafUptime = 180;
// Counted from the moment of connection, not from the start of the watchdog, so a filter that
// connected long ago is probed at once.
constexpr double kWatchdogGrace = 30;
constexpr int kWatchdogAttempts = 3;
constexpr double kWatchdogPause = 10;
constexpr double kRawProbeTimeout = 4;
constexpr double kResolveTimeout = 5;

// Both the opening of deafSentence and the mark by which checkTunnelLiveness knows its own message
// again. The sentence must keep starting with this text, or the message would stay up after
// traffic returns.
const QString kDeafStart = QStringLiteral("The filter is running, but none of your traffic is reaching it");

// Uptime as of the heartbeat, not as of now, so it covers just the span the packet count speaks
// for. A start time later than the heartbeat, as after a clock change, gives 0 and not a negative
// span.
double upSeconds(const FilterTunnelHeartbeat &h) { return std::max(0.0, h.at.timeIntervalSince(h.upSince)); }

// One wait for a result that arrives on the main thread; the first result wins.
template <class T>
struct MainThreadResult {
  // Stays empty until a result is in. Whoever fills it checks that it is empty first, which is how
  // the first result wins. It is touched on the main thread only, so it needs no lock.
  std::optional<T> value;
  bool ended = false;  // the waiter may go on
  std::coroutine_handle<> waiter;
  // The handle is taken out before it is resumed, so a second call finds none and cannot resume
  // the coroutine twice. A call that comes before anyone waits just sets the flag.
  void end() {
    ended = true;
    if (auto h = std::exchange(waiter, {})) h.resume();
  }
  struct Awaiter {
    // Shares ownership, so the state outlives whichever of the waiter, the timer and the callback
    // finishes last.
    std::shared_ptr<MainThreadResult> state;
    // True when the end came before the wait began; suspending then would leave the coroutine with
    // nobody to resume it.
    bool await_ready() const noexcept { return state->ended; }
    void await_suspend(std::coroutine_handle<> h) { state->waiter = h; }
    void await_resume() const noexcept {}
  };
};

// Settles the outcome at the time limit but does not call end(): the waiter goes on only when the
// lookup itself returns. An answer after 7 s therefore still reads as inconclusive, and the probe
// returns at 7 s, not at 5.
QCoro::Task<> resolveTimer(std::shared_ptr<MainThreadResult<NetworkFilterController::ProbeResult>> state,
                           platform::CancellationToken token) {
  // No co_await inside a larger expression (GCC 12 frees its temporaries early).
  const bool slept = co_await platform::sleepOnClock(kResolveTimeout, token);
  if (slept && !state->value) state->value = NetworkFilterController::ProbeResult::inconclusive;
}

// Unlike resolveTimer this one also ends the wait, because the socket can be dropped at any moment
// while a running lookup cannot.
QCoro::Task<> rawProbeTimer(std::shared_ptr<MainThreadResult<bool>> state, double timeout,
                            platform::CancellationToken token) {
  const bool slept = co_await platform::sleepOnClock(timeout, token);
  if (slept && !state->value) {
    state->value = false;
    state->end();
  }
}

// The saved set's first unblocked sentinel: resolving a large set takes
// seconds, so it is worked out on the encoding queue, never the main thread.
std::optional<QString> savedSetSentinel() { return loadFilterBlockSet(filterAppGroupDefaults()).firstUnblockedSentinel(); }

}  // namespace

// ---- Liveness.

bool NetworkFilterController::tunnelIsDeaf(const std::optional<FilterTunnelHeartbeat> &heartbeat, platform::Date now) {
  // Needs a fresh heartbeat, no packets and enough uptime together. A heartbeat 10 s old, written
  // 200 s after the start with 0 packets, is deaf; the same one read 31 s after it was written is
  // not, since the daemon may have stopped by then.
  return heartbeat && now.timeIntervalSince(heartbeat->at) < kHeartbeatFresh && heartbeat->totalPackets == 0 &&
         upSeconds(*heartbeat) >= kDeafUptime;
}

QString NetworkFilterController::deafSentence(const FilterTunnelHeartbeat &heartbeat) {
  // Whole minutes, rounded down and shown as at least 1: 200 s gives 3, 100 s gives 1. A heartbeat
  // that has seen packets also gives 1.
  const qint64 minutes = heartbeat.totalPackets <= 0 ? qint64(upSeconds(heartbeat) / 60) : 0;
  const qint64 shown = minutes < 2 ? 1 : minutes;
  return kDeafStart + QStringLiteral(" — it has been running ") + QString::number(shown) +
         (shown == 1 ? QStringLiteral(" minute") : QStringLiteral(" minutes")) +
         QStringLiteral(
             " without seeing a single lookup, so nothing is being blocked and nothing can be recorded. Turn the "
             "filter off and back on; if it comes straight back, restart the computer and tell us.");
}

void NetworkFilterController::checkTunnelLiveness() {
  const std::optional<FilterTunnelHeartbeat> heartbeat = loadTunnelHeartbeat(filterAppGroupDefaults());
  // Set only on a change, so an unchanged heartbeat is not published again.
  if (heartbeat != tunnelLiveness.get()) tunnelLiveness.set(heartbeat);
  // Must follow the update above, since tunnelIsDeaf() reads the published heartbeat. A heartbeat
  // that passes is never empty, so the dereference holds.
  if (tunnelIsDeaf()) lastError.set(deafSentence(*tunnelLiveness.get()));
  else if (lastError.get() && lastError.get()->startsWith(kDeafStart)) lastError.set(std::nullopt);
}

// ---- Checks after an enable.

QString NetworkFilterController::filterExtensionBundleIdentifier() { return QStringLiteral("sievegate.service"); }

QString NetworkFilterController::privateRelayHost() { return mandatoryBlockedHosts().front(); }

QCoro::Task<> NetworkFilterController::checkEnforcementAfterEnable() {
  // Taken before the first wait and compared after the waits: a reset in between bumps the
  // counter, and this run must then leave the published state alone.
  const int generation = generation_;
  co_await platform::sleepOnClock(2);
  if (generation != generation_) co_return;
  if (runState.get() == FilterRunState::on) {
    const ProbeResult result = co_await probeHost(privateRelayHost());
    if (generation != generation_) co_return;
    // Only a real answer proves that nothing is blocked. An inconclusive lookup raises no message
    // here and is left to the watchdog.
    if (result == ProbeResult::resolved)
      lastError.set(QStringLiteral(
          "Filter is on but not blocking anything — traffic isn't being filtered. Try turning it off and on again."));
  }
  // Called whatever the run state is, as the watchdog returns by itself unless the filter is on
  // and connected.
  co_await runBlackoutWatchdog();
}

QCoro::Task<> NetworkFilterController::checkNeverConnected() {
  const int generation = generation_;
  co_await platform::sleepOnClock(8);
  // Gives up when the filter was removed or switched off meanwhile, or did connect even briefly.
  // An error already shown is kept, as it may name the cause more closely.
  if (generation != generation_ || !installed_ || !enabled_ || sawConnectedSinceEnable_ || lastError.get()) co_return;
  const QString unit = filterExtensionBundleIdentifier();
  platform::logWarning(QStringLiteral("[VTYFilter] tunnel never reached connected; status=") +
                       vpnStatusDisplayName(int(service().status())) + QStringLiteral(" provider=") + unit +
                       QStringLiteral(" embedded=none"));
  lastError.set(QStringLiteral("The filter turned on but its filter service never started, so it was switched "
                               "straight back off. This computer has no running Sievegate service; the app asked "
                               "the system for ") +
                unit + QStringLiteral("."));
}

// ---- The blackout watchdog and the fail-open.

QString NetworkFilterController::failOpenSentence(const std::optional<QString> &userDetail) {
  return QStringLiteral(
             "The filter stopped answering DNS, so it was turned off automatically to protect your connection.") +
         (userDetail ? QStringLiteral(" ") + *userDetail : QString()) +
         QStringLiteral(" This is logged as a filter failure, not a forfeit. Turn it back on when you're ready.");
}

QCoro::Task<> NetworkFilterController::runBlackoutWatchdog() {
  // One run at a time. There is no wait between this test and setting the flag below, so two
  // callers on the main thread cannot both pass.
  if (blackoutCheckInFlight_) co_return;
  const std::optional<platform::Date> connected = installed_ ? service().connectedDate() : std::nullopt;
  if (runState.get() != FilterRunState::on || !connected) co_return;
  blackoutCheckInFlight_ = true;
  const int generation = generation_;
  // The same connection: still on, and connected at the same moment.
  auto sameConnection = [this, connected, generation] {
    // The connection moment tells a restart apart: a filter that went off and on again during a
    // wait is on too, but has a new date and is due its own grace time.
    return generation == generation_ && runState.get() == FilterRunState::on && installed_ &&
           service().connectedDate() == connected;
  };
  // What is left of the grace time: connected 12 s ago leaves 18 s to wait, connected 40 s ago
  // gives -10 and no wait.
  const double grace = kWatchdogGrace - platform::Clock::now().timeIntervalSince(*connected);
  if (grace > 0) co_await platform::sleepOnClock(grace);

  const std::optional<QString> sentinel = co_await platform::runOn(encodingQueue(), &savedSetSentinel);
  // With no unblocked name to probe, a failed lookup would prove nothing. The loop below is then
  // not entered, but the flag at the end is still cleared.
  if (!sentinel) {
    platform::logInfo(QStringLiteral(
        "[VTYFilter] blackout watchdog skipped: every health sentinel is on the user's block list"));
  }
  // At most three rounds with a pause between them, so one lost lookup does not switch the filter
  // off. One good lookup ends the run.
  for (int attempt = 0; sentinel; ++attempt) {
    if (!sameConnection()) break;
    // One result per statement: GCC 12 mishandles co_await inside larger expressions.
    const ProbeResult result = co_await probeHost(*sentinel);
    // A blocked result counts as a failure like a missing answer, because the sentinel was picked
    // for not being on the saved list.
    if (result == ProbeResult::resolved) break;
    // The network itself is down: not the filter's fault.
    const bool reachable = co_await rawInternetReachable(kRawProbeTimeout);
    if (!reachable) break;
    if (attempt + 1 < kWatchdogAttempts) {
      co_await platform::sleepOnClock(kWatchdogPause);
      continue;
    }
    // Asked again because the probes of the last round took time; the filter may have been stopped
    // or restarted since the round began.
    if (sameConnection()) {
      co_await emergencyFailOpen(
          QStringLiteral("internet reachable by IP but ") + *sentinel + QStringLiteral(" won't resolve while the filter is on"),
          QStringLiteral("It couldn't look up ") + *sentinel + QStringLiteral(", which isn't on your block list."));
    } else {
      platform::logInfo(QStringLiteral("[VTYFilter] blackout watchdog: ") + *sentinel +
                        QStringLiteral(" won't resolve but the tunnel was restarted recently — leaving it to the "
                                       "provider's own fail-open"));
    }
    break;
  }
  // A run from before a reset leaves the flag alone, as it may by now belong to a newer run.
  if (generation == generation_) blackoutCheckInFlight_ = false;
}

// Turns the filter off without the user's doing and records the stop as a failure. The two texts
// are separate: logDetail goes to the log, userDetail into the sentence on the page.
QCoro::Task<> NetworkFilterController::emergencyFailOpen(QString logDetail, std::optional<QString> userDetail) {
  if (!installed_) co_return;
  platform::logWarning(QStringLiteral("[VTYFilter] EMERGENCY FAIL-OPEN: ") + logDetail);
  postFilterOffAlert(FilterStopReason::failOpen, filterAppGroupDefaults(), platform::Clock::now());
  // Still enabled, no longer on demand: the unit stays installed and does not come back by itself.
  QString ignored;
  // Saved before the stop, so that on demand is already off when the daemon goes down. The result
  // is not looked at: the stop must go ahead even when the save fails.
  service().save(platform::FilterServiceConfig{true, false}, &ignored);
  co_await service().stopDaemon();
  // After the stop, so a slow upload cannot prolong the time without DNS.
  co_await FilterUptimeService::shared().uploadEvent(uptimeEvent(FilterEventKind::tunnelStopped, FilterStopReason::failOpen));
  updateRunState();
  // Set last, so this sentence replaces whatever an earlier check left there.
  lastError.set(failOpenSentence(userDetail));
}

// ---- Probes.

QCoro::Task<NetworkFilterController::ProbeResult> NetworkFilterController::probeHost(QString host) {
  using State = MainThreadResult<ProbeResult>;
  // Shared by this coroutine, the timer and the lookup thread. The thread itself never writes to
  // it but posts its result to the main thread.
  auto state = std::make_shared<State>();
  platform::CancellationToken timer;
  platform::detach(resolveTimer(state, timer));
  // A name of several labels goes absolute: with a search domain the resolver
  // would otherwise ask again with it appended after the filter's NXDOMAIN, and
  // read that answer. A single label (localhost) stays as the hosts file has it.
  const QByteArray name = host.endsWith(u'.') || !host.contains(u'.') ? host.toUtf8() : host.toUtf8() + '.';
  // The lookup may hang past the timer; the probe returns only once it ended.
  std::thread([state, timer, name] {
    addrinfo hints{};
    // IPv4 only, so a machine without IPv6 answers does not change the outcome. The socket type
    // keeps the resolver from listing an address once per type.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    const int code = ::getaddrinfo(name.constData(), nullptr, &hints, &found);
    if (found) ::freeaddrinfo(found);
    // The resolver gives the same code for a name that does not exist as for one the filter
    // refuses, so blocked means something only for names known to exist. Other failures, such as a
    // temporary one (EAI_AGAIN), are inconclusive.
    const ProbeResult result = code == 0                                   ? ProbeResult::resolved
                               : (code == EAI_NONAME || code == EAI_NODATA) ? ProbeResult::blocked
                                                                            : ProbeResult::inconclusive;
    platform::onMain([state, timer, result] {
      // Does nothing when the timer has already settled on inconclusive, but the wait must still
      // be ended below.
      if (!state->value) state->value = result;
      timer.cancel();
      state->end();
    });
  }).detach();
  State::Awaiter ended{state};  // named: GCC 12 mishandles awaiter temporaries
  co_await ended;
  co_return state->value.value_or(ProbeResult::inconclusive);
}

std::pair<QString, quint16> NetworkFilterController::rawProbeTarget() {
  const platform::UserDefaults &defaults = platform::UserDefaults::standard();
  return {defaults.string(QStringLiteral("networkFilter.rawProbeHost")).value_or(QStringLiteral("17.253.144.10")),
          quint16(defaults.integer(QStringLiteral("networkFilter.rawProbePort"), 443))};
}

QCoro::Task<bool> NetworkFilterController::rawInternetReachable(double timeoutSeconds) {
  using State = MainThreadResult<bool>;
  auto state = std::make_shared<State>();
  auto *socket = new QTcpSocket();
  platform::CancellationToken timer;
  // Both signals come through here. The first call settles the value, and a later signal or one
  // after the timeout returns at once.
  auto finish = [state, timer](bool reachable) {
    if (state->value) return;
    state->value = reachable;
    timer.cancel();
    // Resumed later: the socket is still inside its own signal and must not be torn down from there.
    platform::onMain([state] { state->end(); });
  };
  // Connected before connectToHost, so an early failure is not missed. A refused connection counts
  // as unreachable, just like a timeout.
  QObject::connect(socket, &QTcpSocket::connected, socket, [finish] { finish(true); });
  QObject::connect(socket, &QTcpSocket::errorOccurred, socket, [finish] { finish(false); });
  const std::pair<QString, quint16> target = rawProbeTarget();  // no structured binding in a coroutine (GCC 12)
  socket->connectToHost(target.first, target.second);
  platform::detach(rawProbeTimer(state, timeoutSeconds, timer));
  State::Awaiter ended{state};
  co_await ended;
  // Cuts the signal handlers first, so that aborting a connection still under way cannot call back
  // into finish.
  socket->disconnect();
  socket->abort();
  socket->deleteLater();
  co_return state->value.value_or(false);
}

QString NetworkFilterController::probeOutcomeText(ProbeResult result) {
  switch (result) {
    case ProbeResult::resolved: return QStringLiteral("resolved");
    case ProbeResult::blocked: return QStringLiteral("blocked (NXDOMAIN)");
    // Leaves the switch for the text below, which thus covers each inconclusive result, a resolver
    // error as well as a timeout.
    case ProbeResult::inconclusive: break;
  }
  return QStringLiteral("no answer (timeout)");
}

// ---- Network checks and status rows.

QCoro::Task<std::vector<NetworkFilterController::NetCheck>> NetworkFilterController::runNetworkChecks() {
  // Read once before the probes, which may take many seconds. The last row is judged by this state
  // even if the filter is switched in between.
  const bool wasOn = runState.get() == FilterRunState::on;
  std::vector<NetCheck> rows;
  const bool reachable = co_await rawInternetReachable(kRawProbeTimeout);
  rows.push_back({QStringLiteral("Internet by raw IP (bypasses tunnel + DNS)"),
                  reachable ? QStringLiteral("reachable") : QStringLiteral("UNREACHABLE — network itself is down"),
                  reachable});
  const std::optional<QString> sentinel = co_await platform::runOn(encodingQueue(), &savedSetSentinel);
  // The same sentinel the watchdog uses, so this row shows what the watchdog would see. Without
  // one the row has no verdict, which is neither a pass nor a failure.
  if (sentinel) {
    const ProbeResult result = co_await probeHost(*sentinel);
    rows.push_back({QStringLiteral("Resolve ") + *sentinel + QStringLiteral(" (normal internet)"),
                    probeOutcomeText(result), result == ProbeResult::resolved});
  } else {
    rows.push_back({QStringLiteral("Resolve normal internet"),
                    QStringLiteral("skipped — your block list covers every domain we probe with"), std::nullopt});
  }
  for (const QString &domain : alwaysAllowedDomains()) {
    const ProbeResult result = co_await probeHost(domain);
    rows.push_back({QStringLiteral("Resolve ") + domain + QStringLiteral(" (our backend — always allowed)"),
                    probeOutcomeText(result), result == ProbeResult::resolved});
  }
  const ProbeResult relay = co_await probeHost(privateRelayHost());
  QString note;
  std::optional<bool> pass;
  // The verdict turns around here: with the filter on, only blocked passes, and no answer fails
  // just as resolving does. With it off there is no verdict.
  if (wasOn) {
    note = relay == ProbeResult::blocked ? QStringLiteral(" — filter is enforcing")
                                         : QStringLiteral(" — should be blocked while the filter is on!");
    pass = relay == ProbeResult::blocked;
  } else {
    note = QStringLiteral(" — filter off, so resolving is expected");
  }
  rows.push_back({QStringLiteral("Resolve ") + privateRelayHost() + QStringLiteral(" (always-blocked sentinel)"),
                  probeOutcomeText(relay) + note, pass});
  co_return rows;
}

std::vector<std::pair<QString, QString>> NetworkFilterController::statusRows() {
  std::optional<platform::FilterServiceConfig> config;
  QString error;
  // The configuration is loaded anew, not taken from the last refresh. Not installed, a failed
  // load and a load that finds nothing all give the same single row.
  if (!installed_ || !service().load(&config, &error) || !config)
    return {{QStringLiteral("VPN configuration"), QStringLiteral("none saved (not installed)")}};
  auto yesNo = [](bool b) { return b ? QStringLiteral("yes") : QStringLiteral("no"); };
  return {{QStringLiteral("Config enabled"), yesNo(config->enabled)},
          {QStringLiteral("On-demand"), yesNo(config->onDemand)},
          {QStringLiteral("Session status"), vpnStatusDisplayName(int(service().status()))},
          {QStringLiteral("Provider unit"), filterExtensionBundleIdentifier()},
          {QStringLiteral("Daemon in app bundle"), QStringLiteral("n/a (system service)")}};
}

}  // namespace vantry
