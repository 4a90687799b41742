/*
 * Probes whether DNS traffic reaches the filter's tunnel and turns the findings into report text.
 * reachabilityLines sends a hand-built query to the IPv4 and then the IPv6 resolver, compares
 * provider packet counts around the first, and ends with a lookup of a random name through the
 * controller. The line builders take plain values and do no I/O, while the coroutines gather those
 * values. verdictSentence then reads the finished lines back, looking for a fixed phrase, so
 * wording and logic are tied together there. The log helpers at the end work on text lines alone.
 */
#include "FilterRouteProbe.h"

#include "FirstResult.h"

#include "filter-model/src/FilterProviderMessage.h"

#include "platform/core/Async.h"
#include "platform/core/DateFormat.h"
#include "platform/core/UserDefaults.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QRandomGenerator>
#include <QSet>
#include <QTimer>
#include <QUdpSocket>

#include <algorithm>
#include <memory>

namespace vantry {

QString filterRunStateName(FilterRunState state) {
  switch (state) {
    case FilterRunState::notInstalled: return QStringLiteral("Not set up");
    case FilterRunState::disabled: return QStringLiteral("Off");
    case FilterRunState::connecting: return QStringLiteral("Turning on…");
    case FilterRunState::on: return QStringLiteral("On");
    // Leaves the switch for the shared return, which also gives the function a result for a value
    // outside the enumerators.
    case FilterRunState::disconnecting: break;
  }
  return QStringLiteral("Turning off…");
}

namespace FilterRouteProbe {

namespace {

constexpr quint16 kQueryId = 0x7A11;
constexpr double kProbeTimeout = 3;
constexpr std::chrono::milliseconds kFreshNamePause{700};
constexpr double kBeaconAlive = 30;
const QString kProbeDomain = QStringLiteral("probe.vantry.example.com");
// Serves as a marker as well as text: freshNameLines writes it and mentionsTunnelNeverSaw searches
// for it. Both must keep using this constant, or the verdict loses that case.
const QString kNeverSaw = QStringLiteral("the tunnel never saw it");

qint64 elapsedMs(const QElapsedTimer &timer) { return timer.elapsed(); }

// Reads a setting as trimmed text; a missing or blank value gives the fallback, so an emptied
// setting acts like one that was never set.
QString fixed(const QString &key, const QString &fallback) {
  const std::optional<QString> value = platform::UserDefaults::standard().string(key);
  return value && !value->trimmed().isEmpty() ? value->trimmed() : fallback;
}

}  // namespace

Target target() {
  const qint64 port = platform::UserDefaults::standard().integer(QStringLiteral("filterDiagnostics.resolverPort"), 53);
  return {fixed(QStringLiteral("filterDiagnostics.resolverIPv4"), QStringLiteral("10.13.37.1")),
          fixed(QStringLiteral("filterDiagnostics.resolverIPv6"), QStringLiteral("fd00:13:37::1")),
          port > 0 && port <= 65535 ? quint16(port) : quint16(53),
          fixed(QStringLiteral("filterDiagnostics.probeHost"), NetworkFilterController::privateRelayHost())};
}

// Builds the packet in DNS wire format: a 12-byte header, the name as length-prefixed labels, a
// zero byte, then type and class. For "a.com" that is 12 + (1+1) + (1+3) + 1 + 4 = 23 bytes.
QByteArray queryMessage(const QString &host) {
  QByteArray m;
  // DNS numbers go high byte first, so the id 0x7A11 is sent as 7A 11 whatever the machine's own
  // byte order.
  auto put16 = [&m](quint16 v) {
    m.append(char(v >> 8));
    m.append(char(v & 0xFF));
  };
  put16(kQueryId);
  put16(0x0100);
  // The four counts follow the flags: one question, then no answer, authority or additional
  // records. They must agree with what is appended below.
  put16(1);
  put16(0);
  put16(0);
  put16(0);
  for (const QString &label : host.split(u'.', Qt::SkipEmptyParts)) {
    // A label's length has to fit in six bits, because the top two bits of that byte mark
    // compression pointers; hence the cut at 63 bytes. Empty labels are skipped, so a trailing dot
    // in the host does not end the name early.
    const QByteArray bytes = label.toUtf8().left(63);
    m.append(char(bytes.size()));
    m.append(bytes);
  }
  m.append('\0');
  put16(1);
  put16(1);
  return m;
}

QString rcodeName(quint8 rcode) {
  switch (rcode) {
    case 0: return QStringLiteral("NOERROR (it answered — NOT blocked)");
    case 2: return QStringLiteral("SERVFAIL");
    case 3: return QStringLiteral("NXDOMAIN (blocked, which is correct)");
    default: break;
  }
  return QString::number(rcode);
}

QueryResult readReply(const QByteArray &reply) {
  // Byte 3 is read next, so a shorter datagram counts as no answer instead of being indexed past
  // its end.
  if (reply.size() < 4) return {QueryResult::Kind::noAnswer, {}};
  // The upper four bits hold other flags and are masked off: 0x83 becomes 3, which reads as
  // NXDOMAIN.
  return {QueryResult::Kind::answered, rcodeName(quint8(reply.at(3)) & 0x0F)};
}

// Reply, time-out and send failure compete to finish one shared state, and the coroutine waits on
// that state. Failures come back as a QueryResult with a text, so callers need no separate error
// path.
QCoro::Task<QueryResult> query(QString host, QString server, quint16 port, double timeoutSeconds) {
  auto state = std::make_shared<FirstResult<QueryResult>>();
  auto *socket = new QUdpSocket();
  // Finishing can happen inside the socket's own readyRead handler, so deletion is deferred with
  // deleteLater. Disconnecting first stops further signals from arriving in the meantime.
  state->onFinish = [socket] {
    socket->disconnect();
    socket->deleteLater();
  };
  // Only a literal address parses. A host name gives a null address and ends as a failure, without
  // any lookup.
  const QHostAddress address(server);
  if (address.isNull()) {
    state->finish({QueryResult::Kind::failed, QStringLiteral("not an IP address: ") + server});
  } else if (!socket->bind(address.protocol() == QAbstractSocket::IPv6Protocol ? QHostAddress::AnyIPv6
                                                                                 : QHostAddress::AnyIPv4,
                           0)) {
    state->finish({QueryResult::Kind::failed, socket->errorString()});
  } else {
    // The handlers hold weak references, so a late datagram or timer does not keep the state alive
    // and finds nothing to finish once it is gone.
    std::weak_ptr<FirstResult<QueryResult>> weak = state;
    QObject::connect(socket, &QUdpSocket::readyRead, socket, [weak, socket, address] {
      while (socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket->receiveDatagram();
        if (!datagram.senderAddress().isEqual(address, QHostAddress::ConvertV4MappedToIPv4)) continue;
        if (auto s = weak.lock()) s->finish(readReply(datagram.data()));
        return;
      }
    });
    // The socket is the timer's context object, so deleting the socket also cancels the pending
    // time-out. A time-out of 3 seconds becomes 3000 ms.
    QTimer::singleShot(std::chrono::milliseconds(qint64(timeoutSeconds * 1000)), socket, [weak] {
      if (auto s = weak.lock()) s->finish({QueryResult::Kind::noAnswer, {}});
    });
    // Sending comes last, when the reply handler and the time-out are already in place.
    if (socket->writeDatagram(queryMessage(host), address, port) < 0)
      state->finish({QueryResult::Kind::failed, socket->errorString()});
  }
  FirstResult<QueryResult>::Awaiter done{state};  // named: GCC 12 mishandles awaiter temporaries
  // A bad address, failed bind or failed send has already finished the state by the time this wait
  // begins.
  co_await done;
  co_return state->value();
}

std::vector<QString> ipv4Lines(const QString &server, const QueryResult &result, qint64 ms,
                               std::optional<bool> arrived) {
  const QString head = QStringLiteral("DNS sent straight to the tunnel (") + server + QStringLiteral("): ");
  switch (result.kind) {
    case QueryResult::Kind::answered:
      return {head + QStringLiteral("ANSWERED in %1ms, rcode %2.").arg(ms).arg(result.text),
              QStringLiteral("  → the IPv4 packet flow works. If the tunnel still reads 0 packets from normal browsing, "
                             "the device is not sending its DNS to us — that is a DNS-settings fault, not a packet "
                             "fault.")};
    case QueryResult::Kind::failed: return {head + QStringLiteral("could not send — ") + result.text + u'.'};
    case QueryResult::Kind::noAnswer: break;
  }
  // Both a count that stood still and an unknown one fall through to the text below; only the
  // unknown case adds the note about the beacon.
  if (arrived.value_or(false))
    return {head + QStringLiteral("the packet ARRIVED (the provider's count went up) but no reply came back in %1ms.")
                       .arg(ms),
            QStringLiteral("  → the tunnel is being handed traffic and is failing to answer it.")};
  // Here arg() applies to the literal alone, not to the head, so a percent sign in the configured
  // server text is not taken for a placeholder.
  return {head + QStringLiteral("NO reply in %1ms, and the provider's packet count did not move").arg(ms) +
              (arrived ? QString() : QStringLiteral(" (it did not answer, so this is from its beacon)")) + u'.',
          QStringLiteral("  → not even a packet addressed to the tunnel's own resolver reaches it. The route or the "
                         "packet flow is dead, and nothing else in this report can be trusted until that is fixed.")};
}

QString ipv6Line(const QString &server, const QueryResult &result, qint64 ms) {
  const QString head = QStringLiteral("DNS sent straight to the tunnel IPv6 (") + server + QStringLiteral("): ");
  switch (result.kind) {
    case QueryResult::Kind::answered: return head + QStringLiteral("ANSWERED in %1ms, rcode %2.").arg(ms).arg(result.text);
    case QueryResult::Kind::failed: return head + QStringLiteral("could not send — ") + result.text + u'.';
    case QueryResult::Kind::noAnswer: break;
  }
  return head + QStringLiteral("NO reply in %1ms.").arg(ms);
}

QCoro::Task<std::vector<QString>> reachabilityLines(NetworkFilterController &controller,
                                                    std::optional<FilterDiagSnapshot> before) {
  if (controller.runState.get() != FilterRunState::on)
    co_return std::vector<QString>{QStringLiteral("skipped — the filter is off, so there is nothing to reach.")};
  const Target to = target();
  QElapsedTimer timer;
  timer.start();
  const QueryResult v4 = co_await query(to.probeHost, to.ipv4, to.port, kProbeTimeout);
  // The time is taken before the provider is asked, so its round trip does not count towards the
  // DNS time.
  const qint64 v4Ms = elapsedMs(timer);
  const FilterProviderMessage diag{};
  const std::optional<FilterDiagSnapshot> after = co_await controller.sendProviderMessage(diag);
  std::optional<bool> arrived;
  // A rise from 10 to 11 packets gives true and an unchanged 10 gives false. If either snapshot is
  // missing the value stays empty, which ipv4Lines treats as unknown.
  if (before && after) arrived = before->totalPackets < after->totalPackets;
  std::vector<QString> lines = ipv4Lines(to.ipv4, v4, v4Ms, arrived);
  // Restarted so that the IPv6 time leaves out the IPv4 probe and the provider's reply.
  timer.restart();
  const QueryResult v6 = co_await query(to.probeHost, to.ipv6, to.port, kProbeTimeout);
  lines.push_back(ipv6Line(to.ipv6, v6, elapsedMs(timer)));
  const std::vector<QString> fresh = co_await freshNameProbeLines(controller);
  lines.insert(lines.end(), fresh.begin(), fresh.end());
  co_return lines;
}

QString verdictWord(FilterDiagEvent::Verdict verdict) { return rawValue(verdict); }

QString eventLine(const FilterDiagEvent &event) {
  using namespace platform::DateFormat;
  return QStringLiteral("  ") + styled(event.at, Style::none, Style::medium) + u' ' + verdictWord(event.verdict) +
         u' ' + event.label + QStringLiteral(" (") + event.detail + u')';
}

QString probeName() {
  // The sum runs from 0x10000000 to 0xFFFFFFFF, so the number has eight hex digits without
  // padding. A random name is very unlikely to sit in a DNS cache, which could otherwise answer
  // before the tunnel sees the query.
  const quint64 n = 0x10000000ULL + QRandomGenerator::system()->bounded(quint64(0xF0000000ULL));
  return QStringLiteral("vty-probe-%1.").arg(n, 8, 16, QChar(u'0')) + kProbeDomain;
}

std::vector<QString> freshNameLines(const QString &name, NetworkFilterController::ProbeResult result, qint64 ms,
                                    const std::optional<FilterDiagSnapshot> &snapshot) {
  using Probe = NetworkFilterController::ProbeResult;
  const QString head = QStringLiteral("System resolver asked for a brand-new name (") + name + QStringLiteral("): ");
  // Without a snapshot even a resolved lookup proves nothing about its route, so this comes before
  // the result is looked at.
  if (!snapshot)
    return {head + QStringLiteral("the provider did not answer, so we cannot say whether it saw it — inconclusive.")};
  const bool seen = std::any_of(snapshot->events.begin(), snapshot->events.end(), [&](const FilterDiagEvent &e) {
    // DNS names ignore case, and a substring match still finds the name if the recorded label
    // carries more, such as a trailing dot.
    return e.label.contains(name, Qt::CaseInsensitive);
  });
  const QString outcome = (result == Probe::resolved  ? QStringLiteral("resolved in ")
                           : result == Probe::blocked ? QStringLiteral("NXDOMAIN in ")
                                                      : QStringLiteral("no answer in ")) +
                          QString::number(ms) + QStringLiteral("ms");
  // Having been seen settles the question of the route, so the lookup's own result appears only as
  // detail. The explanations below are for names missing from the events.
  if (seen)
    return {head + QStringLiteral("the tunnel SAW it (") + outcome +
            QStringLiteral(") — the device's DNS is going through the tunnel.")};
  QString why;
  switch (result) {
    case Probe::resolved:
      why = QStringLiteral("  → this computer got an answer from somewhere that is not the tunnel. Ordinary lookups are "
                           "bypassing us.");
      break;
    case Probe::blocked:
      why = QStringLiteral("  → this computer got NXDOMAIN without our tunnel seeing a packet — a cache or a "
                           "special-case path for this zone, not a query we could filter.");
      break;
    case Probe::inconclusive:
      why = QStringLiteral("  → the query timed out and never reached us. It was sent somewhere that is not the "
                           "tunnel, and nothing answered.");
      break;
  }
  return {head + kNeverSaw + QStringLiteral(" (") + outcome + QStringLiteral(")."), why};
}

QCoro::Task<std::vector<QString>> freshNameProbeLines(NetworkFilterController &controller) {
  const QString name = probeName();
  QElapsedTimer timer;
  timer.start();
  const NetworkFilterController::ProbeResult result = co_await controller.probeHost(name);
  // Measured before the pause, so the reported time covers the lookup alone.
  const qint64 ms = elapsedMs(timer);
  // The snapshot is requested 700 ms after the lookup ends, which leaves time for the event to
  // show up in it. Without the pause, a name recorded slightly late would be reported as unseen.
  co_await platform::sleepFor(kFreshNamePause);
  const FilterProviderMessage diag{};
  const std::optional<FilterDiagSnapshot> snapshot = co_await controller.sendProviderMessage(diag);
  co_return freshNameLines(name, result, ms, snapshot);
}

bool mentionsTunnelNeverSaw(const std::vector<QString> &lines) {
  return std::any_of(lines.begin(), lines.end(), [](const QString &l) { return l.contains(kNeverSaw); });
}

// The checks run from the most basic fault to the finest and the first match wins. Later ones rely
// on earlier ones: the beacon and the snapshot are dereferenced only after their missing cases
// have returned, so reordering needs care.
QString verdictSentence(FilterRunState runState, const std::optional<FilterDiagSnapshot> &snapshot,
                        const std::optional<FilterTunnelHeartbeat> &beacon, const std::vector<QString> &reachability,
                        platform::Date now) {
  if (runState != FilterRunState::on)
    return QStringLiteral("The filter is not running (state: ") + filterRunStateName(runState) +
           QStringLiteral("). Nothing is blocked or recorded while it is off.");
  if (!beacon)
    return QStringLiteral("The tunnel says it is on, but the provider has never written a beacon — the extension "
                          "process may not be launching at all.");
  const double age = now.timeIntervalSince(beacon->at);
  // A beacon aged exactly 30 seconds already counts as gone. The printed age drops the fraction,
  // so 42.8 reads as 42s.
  if (age >= kBeaconAlive)
    return QStringLiteral("The provider is GONE: its last beacon was %1s ago and it writes one every few seconds, even "
                          "though the tunnel still reports itself up.")
        .arg(qint64(age));
  if (beacon->totalPackets == 0)
    return QStringLiteral("The provider is alive but DEAF: up %1s and handed 0 packets, so nothing can be blocked and "
                          "nothing can be recorded. Read REACHABILITY below — it says which half is broken.")
        .arg(std::max<qint64>(0, qint64(beacon->at.timeIntervalSince(beacon->upSince))));
  // Placed ahead of the snapshot and counter checks because the probes themselves add packets, so
  // healthy-looking counts could hide that ordinary lookups go elsewhere.
  if (mentionsTunnelNeverSaw(reachability))
    return QStringLiteral("The tunnel can answer when spoken to, but this computer is not sending its ordinary DNS "
                          "through it — so nothing you blocked is actually being blocked. The packets it saw are from "
                          "this report, not from browsing.");
  if (!snapshot)
    return QStringLiteral("Traffic IS reaching the tunnel (%1 packets), but the provider is not answering the app — so "
                          "the app's recording and enforcement screens may be showing stale state.")
        .arg(beacon->totalPackets);
  // A key missing from the snapshot counts as 0, so a provider that has not yet counted an event
  // needs no special case.
  auto count = [&](const char *key) {
    const auto it = snapshot->counts.find(QString::fromLatin1(key));
    return it == snapshot->counts.end() ? qint64(0) : it->second;
  };
  const qint64 answered = count("answered"), blocked = count("blocked"), forwarded = count("forwarded");
  if (forwarded + blocked == 0)
    return QStringLiteral("Packets are arriving (%1) but none of them parse as DNS queries — DNS may be leaving the "
                          "device somewhere the tunnel cannot see (IPv6 or encrypted DNS).")
        .arg(snapshot->totalPackets);
  // At least four forwarded queries are needed before silence is blamed on the upstream resolver;
  // with 3 forwarded and 0 answered the checks simply go on.
  if (forwarded >= 4 && answered == 0)
    return QStringLiteral("DNS is reaching the tunnel and being forwarded, but ZERO answers are coming back from ") +
           snapshot->upstreamResolver +
           QStringLiteral(" — every allowed lookup is timing out, which reads as the filter blocking everything.");
  if (snapshot->configSource == QLatin1String("default"))
    return QStringLiteral("The tunnel is filtering, but it is enforcing the DEFAULT config — it could read neither the "
                          "inline copy nor the shared folder, so it is not enforcing your lists.");
  // Each arg() fills the lowest placeholder left. The free text goes in last, so nothing inside it
  // can be replaced by a later number.
  return QStringLiteral("The tunnel looks healthy: %1 packets, %2 blocked, %3 answered, enforcing %4 blocked domains "
                        "from %5.")
      .arg(snapshot->totalPackets)
      .arg(blocked)
      .arg(answered)
      .arg(snapshot->loadedBlockedCount)
      .arg(snapshot->configSource);
}

}  // namespace FilterRouteProbe

std::optional<int> logLineSecondsOfDay(const QString &line) {
  const QStringList pieces = line.left(8).split(u':', Qt::SkipEmptyParts);
  if (pieces.size() != 3) return std::nullopt;
  bool okH = false, okM = false, okS = false;
  // Seconds are cut to two characters because a one-digit hour lets an extra one into the first
  // eight: "9:05:07 x" leaves "07 " as the third piece, and the result is 32707.
  const int h = pieces[0].toInt(&okH), m = pieces[1].toInt(&okM), s = pieces[2].left(2).toInt(&okS);
  if (!okH || !okM || !okS) return std::nullopt;
  return h * 3600 + m * 60 + s;
}

std::optional<std::vector<QString>> providerRestartLines(const std::vector<QString> &lines) {
  // Pointers into the caller's vector avoid copying the lines; they hold because that vector is
  // not changed here.
  std::vector<const QString *> starts;
  for (const QString &l : lines)
    if (l.contains(QStringLiteral("startTunnel — provider process up"))) starts.push_back(&l);
  if (starts.size() < 2) return std::nullopt;
  std::vector<int> times;
  // A start line without a readable time still counts as a start but adds nothing to the gaps.
  for (const QString *l : starts)
    if (const std::optional<int> t = logLineSecondsOfDay(*l)) times.push_back(*t);
  std::vector<int> gaps;
  // Gaps are taken between neighbours, so the lines should come in time order. A step backwards is
  // dropped, as across midnight: 23:59:50 to 00:00:10 goes from 86390 to 10.
  for (size_t i = 1; i < times.size(); ++i)
    if (times[i] >= times[i - 1]) gaps.push_back(times[i] - times[i - 1]);
  std::vector<QString> out{QString::number(starts.size()) + QStringLiteral(" provider starts in the log window")};
  // Two starts can still leave no gap, and front(), back() and the middle index need at least one.
  if (!gaps.empty()) {
    std::sort(gaps.begin(), gaps.end());
    // This is the median, taking the upper middle value for an even number of gaps: 60, 90, 300
    // and 600 give 300, which is above the limit of 180 below.
    const int typical = gaps[gaps.size() / 2];
    out.push_back(QStringLiteral("gaps between starts: %1s shortest · %2s typical · %3s longest")
                      .arg(gaps.front())
                      .arg(typical)
                      .arg(gaps.back()));
    if (typical <= 180)
      out.push_back(QStringLiteral(
          "→ the extension is being restarted every couple of minutes. It is not turning itself off — something is "
          "ENDING the process (out of memory or a crash). Look for \"was KILLED\" lines in the log below."));
  }
  const auto killed = std::count_if(lines.begin(), lines.end(),
                                    [](const QString &l) { return l.contains(QStringLiteral("was KILLED")); });
  if (killed > 0)
    out.push_back(QString::number(killed) +
                  QStringLiteral(" of those starts found the previous process had been killed rather than stopped"));
  return out;
}

// Keeps the order of first appearance and does not sort by time: {a, b} and {b, c} give a, b, c. A
// line repeated within one array is dropped too, so identical log entries collapse into one.
std::vector<QString> mergeLogLines(const std::vector<QString> &first, const std::vector<QString> &second) {
  std::vector<QString> out;
  QSet<QString> seen;
  for (const std::vector<QString> *part : {&first, &second})
    for (const QString &l : *part)
      if (!seen.contains(l)) {
        seen.insert(l);
        out.push_back(l);
      }
  return out;
}

}  // namespace vantry
