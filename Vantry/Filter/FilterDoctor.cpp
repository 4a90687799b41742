/*
 * Judges the filter's live state and runs single DNS lookups against a deadline. doctorFindings
 * works as a funnel: a filter that isn't on, a missing snapshot or zero packets each end the
 * triage early, and the snapshot's counts are compared only past those gates. For the self-test,
 * selfTestDomains picks the names, dnsProbeExpectation says what the block set should give, and
 * probeDomain runs resolveHost on a thread of its own and reports the answer or the time-out.
 * Nothing is kept between calls.
 */
#include "FilterDoctor.h"

#include "FilterRouteProbe.h"
#include "FirstResult.h"

#include "filter-model/src/FilterBuiltInTables.h"
#include "filter-model/src/FilterDomainRules.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <netdb.h>
#include <sys/socket.h>
#include <thread>

namespace vantry {

namespace {

using Severity = FilterDoctorFinding::Severity;
// In seconds. The test below uses >=, so an age of exactly 30 already counts as stale.
constexpr double kBeaconStale = 30;

// A key absent from the snapshot reads as 0, so the rules treat it like a true zero.
qint64 countOf(const FilterDiagSnapshot &s, const char *key) {
  const auto it = s.counts.find(QString::fromLatin1(key));
  return it == s.counts.end() ? 0 : it->second;
}

}  // namespace

QString severityName(Severity severity) {
  switch (severity) {
    case Severity::bad: return QStringLiteral("bad");
    case Severity::warn: return QStringLiteral("warn");
    case Severity::ok: return QStringLiteral("ok");
    // There is no default label, so a compiler that warns about unhandled enumerators can flag a
    // new severity. info leaves the switch and shares the final return.
    case Severity::info: break;
  }
  return QStringLiteral("info");
}

// Age is judged before traffic, because an old beacon's packet count says nothing about now. A
// beacon 45.8 s old gives one warning that says 45s. One 10 s old goes on to the packet test,
// where any packet at all means no finding. No beacon gives no finding either.
std::vector<FilterDoctorFinding> beaconFindings(const std::optional<FilterTunnelHeartbeat> &beacon, platform::Date now) {
  if (!beacon) return {};
  const double age = now.timeIntervalSince(beacon->at);
  if (age >= kBeaconStale)
    return {{Severity::warn, QStringLiteral("The provider stopped beating"),
             QStringLiteral("Its last beacon was %1s ago (it writes one every few seconds). The extension process is "
                            "not running, whatever the tunnel's status says.")
                 .arg(qint64(age))}};
  if (beacon->totalPackets != 0) return {};
  // Uptime runs to the beacon's own time, not to now: up since 100 and written at 160 gives 60. A
  // start later than the beacon would come out negative, so it is held at 0.
  const qint64 up = std::max<qint64>(0, qint64(beacon->at.timeIntervalSince(beacon->upSince)));
  const QString reads = beacon->readCallbacks ? QString::number(*beacon->readCallbacks) : QStringLiteral("—");
  return {{Severity::bad, QStringLiteral("No traffic is reaching the filter"),
           QStringLiteral("The provider has been up %1s and has been handed 0 packets, so nothing is blocked and "
                          "nothing is recorded. The reads it has been given (%2 callback(s)) say which half is "
                          "broken: none at all means the device isn't routing its DNS into the tunnel; many empty "
                          "ones mean the flow is wedged. Copy the diagnostics and send them.")
               .arg(up)
               .arg(reads)}};
}

std::vector<FilterDoctorFinding> doctorFindings(const FilterDoctorState &state, platform::Date now) {
  std::vector<FilterDoctorFinding> out;
  // Anything but on ends the triage here, since a stopped filter has no traffic to judge. The
  // controller's last error is reported only on this path.
  if (state.runState != FilterRunState::on) {
    out.push_back({Severity::warn, QStringLiteral("Filter is not running"),
                   QStringLiteral("Run state is “") + filterRunStateName(state.runState) +
                       QStringLiteral("”. Nothing is being filtered or blocked by the tunnel right now.")});
    if (state.lastError) out.push_back({Severity::bad, QStringLiteral("Controller error"), *state.lastError});
    return out;
  }
  if (!state.snapshot) {
    out.push_back({Severity::bad, QStringLiteral("Provider is not responding"),
                   state.providerUnreachable
                       ? QStringLiteral("The tunnel claims to be up but the provider doesn't answer IPC. The extension "
                                        "process may have crashed or never launched — every DNS query is then "
                                        "blackholed, which blocks everything.")
                       : QStringLiteral("Waiting for the first diagnostics reply…")});
    // With no reply to judge, the beacon is the remaining evidence. It can add that the provider
    // stopped beating, or that it is up and gets no packets.
    const std::vector<FilterDoctorFinding> beacon = beaconFindings(state.liveness, now);
    out.insert(out.end(), beacon.begin(), beacon.end());
    return out;
  }
  const FilterDiagSnapshot &s = *state.snapshot;
  // Returned alone: with 0 packets the count rules below would have nothing to compare. No finding
  // has been collected yet at this point, so none is lost.
  if (s.totalPackets == 0)
    return {{Severity::bad, QStringLiteral("No packets reach the tunnel"),
             QStringLiteral("The tunnel is up but has seen 0 packets. All DNS is routed to the in-tunnel resolver, so "
                            "if queries never arrive here every lookup times out — blocks everything. This is a "
                            "routing problem (the tunnel's routes / DNS settings), not a block-set problem. Browse "
                            "something, wait a few seconds, and watch this number.")}};
  const qint64 answered = countOf(s, "answered"), forwarded = countOf(s, "forwarded"), blocked = countOf(s, "blocked"),
               noReply = countOf(s, "noReply");
  // blocked and forwarded together stand for the queries that got a verdict, so a sum of 0 despite
  // packets means that no query was recognised.
  if (blocked + forwarded == 0)
    out.push_back({Severity::warn, QStringLiteral("Packets arrive but none are DNS queries"),
                   QStringLiteral("%1 packets seen, but nothing parsed as an IPv4/UDP/53 DNS query (see "
                                  "droppedNonDNS/droppedIPv6/parseFail counts). If browsing fails, DNS may be flowing "
                                  "somewhere the tunnel can't see (encrypted DNS / IPv6).")
                       .arg(s.totalPackets)});
  const QString &upstream = s.upstreamResolver;
  // Silence counts as an outage only from the fourth forwarded query, which leaves room for first
  // lookups still in flight: 3 forwarded with 0 answered raises nothing, 4 with 0 is bad.
  if (forwarded >= 4 && answered == 0) {
    out.push_back({Severity::bad, QStringLiteral("Upstream resolver is unreachable"),
                   QStringLiteral("Allowed queries are forwarded to ") + upstream +
                       QStringLiteral(" but ZERO answers have come back (noReply: %1). Every allowed lookup times "
                                      "out, so the filter appears to block everything. Likely causes: this network "
                                      "can't reach ")
                           .arg(noReply) +
                       upstream +
                       QStringLiteral(" over UDP/53 (an IPv6-only network, a captive portal, or the network blocks "
                                      "outside DNS).")});
  } else {
    // Needs at least one answer and strictly more failures than answers: 3 answered against 5
    // noReply warns, 5 against 5 does not.
    if (answered >= 1 && answered < noReply)
      out.push_back({Severity::warn, QStringLiteral("Most upstream replies are failing"),
                     QStringLiteral("noReply (%1) exceeds answered (%2) — flaky path to ").arg(noReply).arg(answered) +
                         upstream + u'.'});
    // Six packets are the smallest sample this rule accepts: 9 packets with 7 blocked and 0
    // forwarded warns, while 5 packets, all blocked, do not.
    if (blocked >= 1 && forwarded == 0 && s.totalPackets >= 6)
      out.push_back({Severity::warn, QStringLiteral("Every DNS query matches the block set"),
                     QStringLiteral("%1 blocked, 0 forwarded. The loaded config (%2 blocked / %3 allowed) classifies "
                                    "everything it has seen as blocked.")
                         .arg(blocked)
                         .arg(s.loadedBlockedCount)
                         .arg(s.loadedAllowCount)});
  }
  // Sits outside the branches above, so it can join their findings. Its presence also rules out
  // the healthy verdict below.
  if (s.configSource == QLatin1String("default"))
    out.push_back({Severity::warn, QStringLiteral("Provider is enforcing the DEFAULT config"),
                   QStringLiteral("It could read neither providerConfiguration nor the shared folder — your actual "
                                  "lists/mode are not what's being enforced.")});
  if (answered >= 1) {
    // all_of is true for an empty list, which is how a run without findings gets the healthy
    // verdict. A warn or bad raised above leads to the milder note instead: 12 answered against 20
    // noReply gives the warning first, then "Some lookups ARE succeeding".
    const bool onlyInfo =
        std::all_of(out.begin(), out.end(), [](const FilterDoctorFinding &f) { return f.severity == Severity::info; });
    if (onlyInfo)
      out.insert(out.begin(),
                 {Severity::ok, QStringLiteral("Filter looks healthy"),
                  QStringLiteral("Queries are reaching the tunnel, verdicts are applied, and upstream answers are "
                                 "flowing back (%1 answered, %2 blocked). If a specific site misbehaves, probe it "
                                 "below.")
                      .arg(answered)
                      .arg(blocked)});
    else
      out.push_back({Severity::info, QStringLiteral("Some lookups ARE succeeding"),
                     QStringLiteral("%1 answered — the data path works at least part of the time.").arg(answered)});
  }
  return out;
}

std::vector<QString> doctorTunnelLog(const std::vector<QString> &appGroupLog,
                                     const std::optional<FilterDiagSnapshot> &snapshot) {
  std::vector<QString> lines =
      mergeLogLines(appGroupLog, snapshot && snapshot->providerLog ? *snapshot->providerLog : std::vector<QString>{});
  // The sort is stable, so lines that share a 12-character prefix keep their order from the merge.
  std::stable_sort(lines.begin(), lines.end(), [](const QString &a, const QString &b) { return a.left(12) < b.left(12); });
  // Reading from the back gives newest first, and the minimum keeps the end iterator inside a
  // short log: 55 lines yield indices 54 down to 15, 12 lines yield all 12.
  std::vector<QString> newest(lines.rbegin(), lines.rbegin() + std::min<ptrdiff_t>(40, ptrdiff_t(lines.size())));
  return newest;
}

// text is used for resolved and error alone; the other kinds print fixed words. timeout leaves the
// switch for the final return.
QString FilterDNSProbe::Outcome::displayText() const {
  switch (kind) {
    case Kind::resolved: return QStringLiteral("resolved → ") + text;
    case Kind::error: return text;
    case Kind::running: return QStringLiteral("…");
    case Kind::nxdomain: return QStringLiteral("NXDOMAIN (blocked)");
    case Kind::timeout: break;
  }
  return QStringLiteral("TIMED OUT — no DNS answer");
}

// The allow set is asked only after a block match, and it wins: a name matching both sets is
// expected to resolve. Both checks use the normalised name.
QString dnsProbeExpectation(const QString &name, const FilterBlockSet &blockSet) {
  const QString m = normalizeFilterDomain(name);
  const bool blocked = domainMatchesSuffixSet(m, blockSet.blockedDomains());
  if (!blocked) return QStringLiteral("resolve (not blocked)");
  return domainMatchesSuffixSet(m, blockSet.allowedDomainSet()) ? QStringLiteral("resolve (allowed overrides block)")
                                                                  : QStringLiteral("NXDOMAIN (in block list)");
}

std::vector<QString> selfTestDomains(const FilterBlockSet &blockSet) {
  std::vector<QString> names;
  // A linear search instead of a set keeps the order of insertion, which becomes the order of the
  // rows.
  auto add = [&names](const QString &n) {
    if (std::find(names.begin(), names.end(), n) == names.end()) names.push_back(n);
  };
  if (const std::optional<QString> sentinel = blockSet.firstUnblockedSentinel()) add(*sentinel);
  for (const QString &d : alwaysAllowedDomains()) add(d);
  const FilterNameSet blocked = blockSet.blockedDomains();
  // Taking the smallest name makes the pick independent of the set's iteration order. The
  // emptiness test has to come first, because min_element on an empty range returns the end
  // iterator, which must not be dereferenced.
  if (!blocked.isEmpty()) add(*std::min_element(blocked.begin(), blocked.end()));
  return names;
}

FilterDNSProbe::Outcome resolveHost(const QString &name) {
  using Kind = FilterDNSProbe::Outcome::Kind;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  // Fixing the socket type keeps getaddrinfo from listing the same address once per type.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo *found = nullptr;
  const int code = ::getaddrinfo(name.toUtf8().constData(), nullptr, &hints, &found);
  // An unknown name and a name without an IPv4 address both count as NXDOMAIN. This must precede
  // the general test, which would report them as errors.
  if (code == EAI_NONAME || code == EAI_NODATA) return {Kind::nxdomain, {}};
  if (code != 0) return {Kind::error, QString::fromUtf8(::gai_strerror(code))};
  // The question mark stays if the address can't be turned into text; the lookup still counts as
  // resolved.
  FilterDNSProbe::Outcome out{Kind::resolved, QStringLiteral("?")};
  if (found && found->ai_addr) {
    char host[1025] = {};
    // The numeric flag asks for the address in digits, so no reverse lookup is made. Only the
    // first address found is shown.
    if (::getnameinfo(found->ai_addr, found->ai_addrlen, host, sizeof host, nullptr, 0, NI_NUMERICHOST) == 0)
      out.text = QString::fromUtf8(host);
  }
  if (found) ::freeaddrinfo(found);
  return out;
}

QCoro::Task<FilterTimedProbe> probeDomain(QString name, double timeoutSeconds) {
  using Outcome = FilterDNSProbe::Outcome;
  auto state = std::make_shared<FirstResult<Outcome>>();
  QElapsedTimer timer;
  timer.start();
  // The strong references live in this coroutine's frame, and the timer and the thread hold weak
  // ones. A lookup that ends after the probe has returned therefore finds nothing to finish.
  std::weak_ptr<FirstResult<Outcome>> weak = state;
  // Context object for the timer: deleting it after the wait cancels a time-out that hasn't fired
  // yet. The limit is cut to whole milliseconds, so 0.25 s becomes 250.
  auto *guard = new QObject();
  QTimer::singleShot(std::chrono::milliseconds(qint64(timeoutSeconds * 1000)), guard, [weak] {
    if (auto s = weak.lock()) s->finish({Outcome::Kind::timeout, {}});
  });
  // The lookup cannot be interrupted; a lost one ends on its own and is dropped.
  std::thread([weak, host = name] {
    const Outcome outcome = resolveHost(host);
    // The worker hands its outcome to the main thread and does not finish the race itself.
    platform::onMain([weak, outcome] {
      if (auto s = weak.lock()) s->finish(outcome);
    });
  }).detach();
  FirstResult<Outcome>::Awaiter done{state};  // named: GCC 12 mishandles awaiter temporaries
  co_await done;
  delete guard;
  // The clock is read after the wait, so the figure includes the hop back to the main thread.
  co_return FilterTimedProbe{name, state->value(), timer.elapsed()};
}

}  // namespace vantry
