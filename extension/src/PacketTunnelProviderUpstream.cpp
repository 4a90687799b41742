// Forwarding to the upstream resolvers with rotation and SERVFAIL on failure,
// and the fail-open check: when the resolvers stay silent for a long streak
// while the network answers by IP, the provider gives the tunnel up so the
// machine is not left without name resolution.
#include "PacketTunnelProvider.h"

#include "FilterCatalog.h"

namespace vantry {

QString PacketTunnelProvider::primaryResolver() const {
  const qint64 count = qint64(upstreamResolvers.size());
  return QString::fromStdString(upstreamResolvers[std::size_t(upstreamIndex.load() % count)]);
}

void PacketTunnelProvider::forwardQuery(std::shared_ptr<Attempt> attempt) {
  auto payload = udpPayload(attempt->packet);
  if (!payload) {
    recordDiag(attempt->name, FilterDiagEvent::Verdict::noReply, QStringLiteral("no UDP payload"));
    return;
  }
  const qint64 count = qint64(upstreamResolvers.size());
  const std::string resolver = upstreamResolvers[std::size_t((upstreamIndex.load() + attempt->attempt) % count)];
  const qint64 timeoutSeconds = qint64(options_.upstreamTimeout.count() / 1000);
  // The forwarder's thread ends before the provider does: a plain pointer is safe.
  forwarder_.query(resolver, options_.upstreamPort, std::move(*payload), options_.upstreamTimeout,
                   [this, attempt, resolver, timeoutSeconds](UpstreamForwarder::Outcome outcome) {
                     onDiag([this, attempt, resolver, timeoutSeconds, outcome = std::move(outcome)] {
                       const QString r = QString::fromStdString(resolver);
                       const QString error = QString::fromStdString(outcome.error);
                       using Kind = UpstreamForwarder::Outcome::Kind;
                       switch (outcome.kind) {
                         case Kind::answered:
                           finishUpstreamAttempt(attempt, outcome.answer, QStringLiteral("answered"));
                           break;
                         case Kind::connectionFailed:
                           finishUpstreamAttempt(attempt, std::nullopt, QStringLiteral("conn failed: ") + error + QStringLiteral(" · ") + r);
                           break;
                         case Kind::sendFailed:
                           finishUpstreamAttempt(attempt, std::nullopt, QStringLiteral("send failed: ") + error + QStringLiteral(" · ") + r);
                           break;
                         case Kind::noAnswer:
                           finishUpstreamAttempt(attempt, std::nullopt, QStringLiteral("upstream no answer · ") + r);
                           break;
                         case Kind::timedOut:
                           finishUpstreamAttempt(attempt, std::nullopt,
                                                 QStringLiteral("upstream timeout (%1s) · ").arg(timeoutSeconds) + r);
                           break;
                       }
                     });
                   });
}

void PacketTunnelProvider::finishUpstreamAttempt(const std::shared_ptr<Attempt> &attempt, std::optional<Bytes> answer,
                                                 const QString &reason) {
  if (answer) {
    if (auto reply = makeDNSAnswerPacket(attempt->packet, *answer)) {
      consecutiveUpstreamFailures = 0;
      upstreamFailureStreakStartedAt.reset();
      const QString name = attempt->name;
      const std::size_t answerLength = answer->size();
      auto deliver = [this, reply = std::move(*reply), name, answerLength] { injectAnswer(reply, name, answerLength); };
      if (!carveIfNeeded(name, *answer, deliver)) deliver();
      return;
    }
    // An answer no reply can carry counts as none.
  }

  const qint64 count = qint64(upstreamResolvers.size());
  if (attempt->attempt + 1 < count) {
    recordDiag(attempt->name, FilterDiagEvent::Verdict::forwarded,
               QStringLiteral("retry next resolver (") + reason + QStringLiteral(")"));
    auto next = std::make_shared<Attempt>(*attempt);
    next->attempt = attempt->attempt + 1;
    forwardQuery(std::move(next));
    return;
  }

  // The asking program gets SERVFAIL at once instead of waiting.
  recordDiag(attempt->name, FilterDiagEvent::Verdict::noReply, reason);
  if (auto servfail = makeDNSErrorReply(attempt->packet, attempt->ipHeaderLength, attempt->dnsOffset, kDNSRcodeServFail))
    host_.packetFlow().writePacket(*servfail);
  ++consecutiveUpstreamFailures;
  const platform::Date now = platform::Date::now();
  if (!upstreamFailureStreakStartedAt) {
    upstreamFailureStreakStartedAt = now;
    log(QStringLiteral("upstream FAILURE streak begins: ") + attempt->name + QStringLiteral(" got no answer (") + reason +
        QStringLiteral(")"));
  } else if (consecutiveUpstreamFailures % 5 == 0) {
    log(QStringLiteral("upstream failures: %1 in a row, %2s · latest %3 (%4)")
            .arg(consecutiveUpstreamFailures)
            .arg(qint64(now.timeIntervalSince(*upstreamFailureStreakStartedAt)))
            .arg(attempt->name, reason));
  }
  if (consecutiveUpstreamFailures % 3 == 0) ++upstreamIndex;
  checkFailOpen();
}

void PacketTunnelProvider::injectAnswer(const Bytes &reply, const QString &name, std::size_t answerLength) {
  recordDiag(name, FilterDiagEvent::Verdict::answered, QStringLiteral("%1B injected").arg(answerLength));
  host_.packetFlow().writePacket(reply);
}

bool PacketTunnelProvider::failOpenTestsHold() const {
  if (consecutiveUpstreamFailures < 12) return false;
  if (!upstreamFailureStreakStartedAt) return false;
  const platform::Date now = platform::Date::now();
  if (now.timeIntervalSince(*upstreamFailureStreakStartedAt) < 20) return false;
  if (lastNetworkDownAt && now.timeIntervalSince(*lastNetworkDownAt) < 15) return false;
  return true;
}

void PacketTunnelProvider::checkFailOpen() {
  if (failingOpen || internetProbeInFlight || isSleeping) return;
  if (!failOpenTestsHold()) return;
  internetProbeInFlight = true;
  log(QStringLiteral("fail-open check: %1 consecutive upstream failures over %2s — probing whether the network itself is up")
          .arg(consecutiveUpstreamFailures)
          .arg(qint64(platform::Date::now().timeIntervalSince(*upstreamFailureStreakStartedAt))));
  forwarder_.probe(options_.probeAddress, options_.probePort, options_.probeTimeout,
                   [this](bool reachable) { onDiag([this, reachable] { handleProbeResult(reachable); }); });
}

void PacketTunnelProvider::handleProbeResult(bool reachable) {
  internetProbeInFlight = false;
  log(QStringLiteral("fail-open check: the network by IP is ") +
      (reachable ? QStringLiteral("REACHABLE — so the black hole is ours")
                 : QStringLiteral("unreachable — the device is offline, not the filter")));
  if (failingOpen) return;
  const bool hold = failOpenTestsHold();
  if (hold && reachable) {
    failingOpen = true;
    failOpen();
    return;
  }
  if (!reachable) {
    lastNetworkDownAt = platform::Date::now();
    consecutiveUpstreamFailures = 0;
    upstreamFailureStreakStartedAt.reset();
    recordDiag(QStringLiteral("fail-open"), FilterDiagEvent::Verdict::noReply,
               QStringLiteral("held — no internet by IP either; the network is down, not the filter"));
  }
}

void PacketTunnelProvider::failOpen() {
  log(QStringLiteral("FAIL-OPEN: %1 consecutive upstream failures with no answers — cancelling the tunnel so DNS falls "
                     "back to normal")
          .arg(consecutiveUpstreamFailures));
  // Recorded as what it is: the filter stopped answering DNS (not a provider failure).
  recordUptimeEvent(FilterEventKind::tunnelStopped, FilterStopReason::failOpen);
  rollUpTraffic();
  host_.cancelTunnelWithError(QStringLiteral("Upstream DNS unreachable — failed open to protect the network"));
}

}  // namespace vantry
