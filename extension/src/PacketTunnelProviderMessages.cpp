// The app's provider messages: each command's effect, and the diagnostic
// snapshot that answers every one of them.
#include "PacketTunnelProvider.h"

#include "FilterAppGroupStore.h"

#include <algorithm>

namespace vantry {
namespace provider_messages_detail {

// The installed list as the app reads it: sorted in plain text order.
std::vector<QString> sortedNames(const std::shared_ptr<const DomainSuffixSet> &set) {
  std::vector<QString> out;
  if (!set) return out;
  out.reserve(set->size());
  set->forEach([&](std::string_view name) { out.push_back(QString::fromUtf8(name.data(), qsizetype(name.size()))); });
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace provider_messages_detail

void PacketTunnelProvider::handleAppMessage(const QByteArray &data, ReplyHandler handler,
                                            std::optional<QString> configurationError) {
  // A message that does not decode is answered like getDiag.
  std::optional<FilterProviderMessage> message;
  applyLiveEdit(data, message);
  const FilterProviderCommand command = message ? message->command : FilterProviderCommand::getDiag;
  if (command == FilterProviderCommand::startCapture) flushForRecording();
  onDiag([this, command, message = std::move(message), handler = std::move(handler),
          configurationError = std::move(configurationError)] {
    replyToMessage(command, message, handler, configurationError);
  });
}

void PacketTunnelProvider::replyToMessage(FilterProviderCommand command,
                                          const std::optional<FilterProviderMessage> &message,
                                          const ReplyHandler &handler,
                                          const std::optional<QString> &configurationError) {
  switch (command) {
    case FilterProviderCommand::getDiag:
    case FilterProviderCommand::getCaptured:
    case FilterProviderCommand::applyBlockSet:
    case FilterProviderCommand::getEnforcedState:
      if (capturing) mirrorRecording(false);
      break;
    case FilterProviderCommand::clearDiag:
      diagEvents.clear();
      diagCounts.fill(0);
      diagTotalPackets = 0;
      break;
    case FilterProviderCommand::startCapture:
      log(QStringLiteral("recording ARMED over IPC"));
      capturing = true;
      capturedCounts.clear();
      capturedKinds.clear();
      capturedDropped = 0;
      captureStartedAt = platform::Date::now();
      recordingEvents.clear();
      lastRecordingMirror = platform::Date::now();
      saveCapturedDomains({}, filterAppGroupDefaults());
      writeRecordingEvents();
      break;
    case FilterProviderCommand::stopCapture:
      log(QStringLiteral("recording STOPPED over IPC — %1 rows captured").arg(capturedCounts.size()));
      capturing = false;
      lastRecordingMirror = platform::Date::now();
      saveCapturedDomains(capturedDomainList(), filterAppGroupDefaults());
      writeRecordingEvents();
      break;
    case FilterProviderCommand::getTrafficBlocks:
      rollUpTraffic();
      break;
    case FilterProviderCommand::ackTrafficBlocks:
      if (message && message->blockStarts)
        for (const platform::Date &start : *message->blockStarts) unsentTrafficBlocks.erase(start);
      break;
  }
  if (!handler) return releaseMemoryAfterReply(false);
  FilterDiagSnapshot snapshot = buildSnapshot(command);
  snapshot.configurationError = configurationError;
  const bool enforced = command == FilterProviderCommand::getEnforcedState;
  std::shared_ptr<const DomainSuffixSet> blocked = enforced ? enforcedBlocked : nullptr;
  std::shared_ptr<const DomainSuffixSet> allowed = enforced ? enforcedAllowed : nullptr;
  // Sorting a large list and encoding run outside the lock the packet path takes.
  // (This queue is drained before the timer queue it posts to goes: `this` outlives the work.)
  replyQueue_.async([this, snapshot = std::move(snapshot), enforced, blocked, allowed, handler]() mutable {
    if (enforced) {
      snapshot.enforcedBlockedDomains = provider_messages_detail::sortedNames(blocked);
      snapshot.enforcedAllowedDomains = provider_messages_detail::sortedNames(allowed);
    }
    handler(snapshot.encode());
    // What a save or live edit left behind goes back once its reply is on its
    // way; so do the enforced list's texts (a string a name), which would
    // otherwise lie in this thread's heap until some later reply paid to
    // gather them up.
    if (enforced) snapshot = FilterDiagSnapshot();
    releaseMemoryAfterReply(enforced);
  });
}

FilterDiagSnapshot PacketTunnelProvider::buildSnapshot(FilterProviderCommand command) {
  FilterDiagSnapshot s;
  s.events.reserve(diagEvents.size());
  for (std::size_t i = 0; i < diagEvents.size(); ++i) s.events.push_back(toEvent(diagEvents[i]));
  for (FilterDiagEvent::Verdict v : FilterDiagEvent::kAllVerdicts)
    if (diagCounts[std::size_t(v)] > 0) s.counts[rawValue(v)] = diagCounts[std::size_t(v)];
  s.totalPackets = diagTotalPackets;
  s.startedAt = diagStartedAt;
  s.loadedBlockedCount = loadedBlockedCount;
  s.loadedAllowCount = loadedAllowCount;
  s.capturing = capturing;
  s.appGroupReadable = appGroupReadable;
  s.configSource = configSource;
  s.upstreamResolver = primaryResolver();
  s.upstreamFailureStreak = consecutiveUpstreamFailures;
  s.capturedDomains = capturedDomainList();
  s.capturedDropped = capturedDropped;
  s.evidenceWriteFailures = evidenceWriteFailures_.load();
  s.unusableListEntries = loadedUnusableCount;
  if (auto refusals = forwarder_.refusals(); !refusals.empty()) {
    s.admissionRefusals.emplace();
    for (const auto &[sender, count] : refusals) (*s.admissionRefusals)[QString::fromStdString(sender)] = qint64(count);
  }
  if (command == FilterProviderCommand::getTrafficBlocks) {
    std::vector<FilterTrafficBlock> blocks;
    for (const auto &[start, block] : unsentTrafficBlocks) blocks.push_back(block);
    s.trafficBlocks = std::move(blocks);
  }
  s.readCallbacks = readCallbacks.load(std::memory_order_acquire);
  s.readEmptyCallbacks = readEmptyCallbacks.load(std::memory_order_relaxed);
  s.readOutstanding = *s.readCallbacks < readsArmed.load(std::memory_order_acquire);
  if (command == FilterProviderCommand::getEnforcedState) {
    s.enforcedAdultFilter = enforcedAdult;
    s.enforcedVPNFilter = enforcedVPN;
    s.enforcedFromSnapshot = enforcedFromSnapshot;
    s.catalogVersion = enforcedCatalogVersion;
  }
  const QStringList lines = recentLogLines();
  s.providerLog = std::vector<QString>(lines.begin(), lines.end());
  return s;
}

}  // namespace vantry
