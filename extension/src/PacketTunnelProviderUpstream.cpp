// Forwarding to the upstream resolvers with rotation and SERVFAIL on failure,
// and the fail-open check: when the resolvers stay silent to the daemon's own
// health checks for a long streak while the network answers by IP, the
// provider gives the tunnel up so the machine is not left without name
// resolution. Clients' failures never count: a client picks names nobody answers.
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
                     if (outcome.kind == UpstreamForwarder::Outcome::Kind::overloaded) {
                       refuseOverloaded(*attempt);
                       return;
                     }
                     onDiag([this, attempt, resolver, timeoutSeconds, outcome = std::move(outcome)] {
                       const QString r = QString::fromStdString(resolver);
                       const QString error = QString::fromStdString(outcome.error);
                       using Kind = UpstreamForwarder::Outcome::Kind;
                       switch (outcome.kind) {
                         case Kind::answered:
                           // The reason counts only when the answer cannot be used.
                           finishUpstreamAttempt(attempt, outcome.answer, QStringLiteral("unusable answer · ") + r);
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
                         case Kind::overloaded:
                           break;
                       }
                     });
                   },
                   false, attempt->domain, attempt->source, false, attempt->askOwner, attempt->socket);
}

void PacketTunnelProvider::refuseOverloaded(const Attempt &attempt) {
  // Turned away before it left: says nothing about the upstream's health,
  // and the asking program is told at once instead of waiting for a time-out.
  if (auto servfail = makeDNSErrorReply(attempt.packet, attempt.ipHeaderLength, attempt.dnsOffset, kDNSRcodeServFail))
    host_.packetFlow().writePacket(*servfail);
  if (const auto turnedAway = countOverloaded())
    recordDiag(attempt.name, FilterDiagEvent::Verdict::noReply,
               QStringLiteral("too many queries in flight (%1 turned away so far)").arg(*turnedAway));
}

std::optional<qint64> PacketTunnelProvider::countOverloaded() {
  // A flood turns away thousands a second: one diagnostic event a second tells it.
  const qint64 turnedAway = ++overloadedQueries_;
  const qint64 now = qint64(platform::Date::now().timeIntervalSince1970());
  qint64 last = lastOverloadEventAt_.load();
  if (now != last && lastOverloadEventAt_.compare_exchange_strong(last, now)) return turnedAway;
  return std::nullopt;
}

void PacketTunnelProvider::finishUpstreamAttempt(const std::shared_ptr<Attempt> &attempt, std::optional<Bytes> answer,
                                                 const QString &reason) {
  // An answer that does not read as DNS to its end counts as none: the next
  // resolver may answer, and the asking program is never handed it.
  const auto screened = answer ? screenAnswer(*attempt, *answer) : AnswerScreen::Outcome::unreadable;
  if (answer && screened != AnswerScreen::Outcome::unreadable) {
    const bool aliasBlocked = screened == AnswerScreen::Outcome::blocked;
    auto reply = aliasBlocked ? std::nullopt : makeDNSAnswerPacket(attempt->packet, *answer);
    if (aliasBlocked || reply) {
      consecutiveUpstreamFailures = 0;
      upstreamFailureStreakStartedAt.reset();
      lastHealthyCheckAt = platform::Date::now();
      if (aliasBlocked) return;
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
  if (++clientFailures % 3 == 0) ++upstreamIndex;
  // A client chooses its names, and some names are never answered: its
  // failures only make the daemon ask the upstream itself.
  const platform::Date now = platform::Date::now();
  if (!lastHealthyCheckAt || now.timeIntervalSince(*lastHealthyCheckAt) >= kHealthRecheckSeconds) startHealthCheck();
}

Bytes PacketTunnelProvider::healthQuery() {
  // ". NS": every resolver answers it from its cache.
  return Bytes{0, 0, 0x01, 0x00, 0, 1, 0, 0, 0, 0, 0, 0, 0x00, 0, 2, 0, 1};
}

void PacketTunnelProvider::startHealthCheck() {
  if (healthCheckInFlight || failingOpen || isSleeping || isStopping) return;
  healthCheckInFlight = true;
  auto check = std::make_shared<HealthCheck>();
  check->waiting = upstreamResolvers.size();
  for (const std::string &resolver : upstreamResolvers)
    forwarder_.query(
        resolver, options_.upstreamPort, healthQuery(), options_.upstreamTimeout,
        [this, check](UpstreamForwarder::Outcome outcome) {
          const bool answered = outcome.kind == UpstreamForwarder::Outcome::Kind::answered;
          onDiag([this, check, answered] {
            if (check->done) return;
            if (answered || --check->waiting == 0) {
              check->done = true;
              finishHealthCheck(answered);
            }
          });
        },
        true);
}

void PacketTunnelProvider::finishHealthCheck(bool answered) {
  healthCheckInFlight = false;
  const platform::Date now = platform::Date::now();
  if (answered) {
    lastHealthyCheckAt = now;
    if (consecutiveUpstreamFailures > 0)
      log(QStringLiteral("upstream answers again after %1 failed health check(s)").arg(consecutiveUpstreamFailures));
    consecutiveUpstreamFailures = 0;
    upstreamFailureStreakStartedAt.reset();
    return;
  }
  ++consecutiveUpstreamFailures;
  if (!upstreamFailureStreakStartedAt) {
    upstreamFailureStreakStartedAt = now;
    log(QStringLiteral("upstream FAILURE streak begins: no resolver answered the health check within %1 ms")
            .arg(options_.upstreamTimeout.count()));
  } else if (consecutiveUpstreamFailures % 5 == 0) {
    log(QStringLiteral("upstream failures: %1 health checks in a row, %2s")
            .arg(consecutiveUpstreamFailures)
            .arg(qint64(now.timeIntervalSince(*upstreamFailureStreakStartedAt))));
  }
  checkFailOpen();
  // A probe's result decides whether the checks go on.
  if (!internetProbeInFlight) scheduleHealthCheck();
}

void PacketTunnelProvider::scheduleHealthCheck() {
  // While the streak runs the daemon keeps checking by itself, with or without clients.
  utility_.after(options_.healthCheckGap, [this] {
    if (isStopping) return;
    onDiag([this] {
      if (consecutiveUpstreamFailures > 0) startHealthCheck();
    });
  });
}

void PacketTunnelProvider::injectAnswer(const Bytes &reply, const QString &name, std::size_t answerLength) {
  recordDiag(name, FilterDiagEvent::Verdict::answered, QStringLiteral("%1B injected").arg(answerLength));
  host_.packetFlow().writePacket(reply);
}

bool PacketTunnelProvider::failOpenTestsHold() const {
  if (consecutiveUpstreamFailures < kFailOpenChecks) return false;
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
  log(QStringLiteral("fail-open check: %1 failed upstream health checks over %2s — probing whether the network itself is up")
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
  if (reachable) scheduleHealthCheck();
  if (!reachable) {
    lastNetworkDownAt = platform::Date::now();
    consecutiveUpstreamFailures = 0;
    upstreamFailureStreakStartedAt.reset();
    recordDiag(QStringLiteral("fail-open"), FilterDiagEvent::Verdict::noReply,
               QStringLiteral("held — no internet by IP either; the network is down, not the filter"));
  }
}

void PacketTunnelProvider::failOpen() {
  log(QStringLiteral("FAIL-OPEN: %1 upstream health checks in a row with no answer — cancelling the tunnel so DNS falls "
                     "back to normal")
          .arg(consecutiveUpstreamFailures));
  // Recorded as what it is: the filter stopped answering DNS (not a provider failure).
  recordUptimeEvent(FilterEventKind::tunnelStopped, FilterStopReason::failOpen);
  rollUpTraffic();
  host_.cancelTunnelWithError(QStringLiteral("Upstream DNS unreachable — failed open to protect the network"));
}

}  // namespace vantry
