// Provider messages over the control socket, live hand-over of block sets and
// the record-sites session.
#include "NetworkFilterController.h"

#include "FilterControlClient.h"

#include "filter-model/src/ControlFrame.h"

#include "filter-model/src/FilterAppGroupStore.h"
#include "filter-model/src/FilterEnforcedLists.h"

#include "platform/core/Async.h"
#include "platform/core/SerialQueue.h"

#include <algorithm>
#include <functional>

namespace vantry {

platform::SerialQueue &NetworkFilterController::encodingQueue() {
  static platform::SerialQueue *queue = [] {
    auto *q = new platform::SerialQueue(QStringLiteral("filter-encoding"), platform::SerialQueue::Priority::background);
    q->drainWhenTheAppQuits();  // an enforcement dump queued at quit is written
    return q;
  }();
  return *queue;
}

void NetworkFilterController::freeOnEncodingQueue(std::shared_ptr<const void> held) {
  encodingQueue().async([held = std::move(held)]() mutable { held.reset(); });
}

QByteArray NetworkFilterController::framedMessage(const FilterProviderMessage &message) {
  return encodeControlFrameBytes(message.encode());
}

QCoro::Task<std::optional<FilterDiagSnapshot>> NetworkFilterController::sendProviderMessage(FilterProviderMessage message) {
  if (!installed_) co_return std::nullopt;
  // No co_await inside a conditional expression: GCC 12 frees its temporaries early.
  QByteArray frame;
  if (message.command == FilterProviderCommand::applyBlockSet)
    frame = co_await platform::runOn(encodingQueue(), std::bind(&framedMessage, message));
  else
    frame = framedMessage(message);
  const std::optional<QByteArray> reply = co_await client().request(std::move(frame));
  if (!reply || reply->isEmpty()) co_return std::nullopt;
  // A snapshot with large lists decodes away from the main thread.
  if (reply->size() > (1 << 16)) {
    std::optional<FilterDiagSnapshot> decoded =
        co_await platform::runOn(encodingQueue(), std::bind(&FilterDiagSnapshot::decode, *reply));
    co_return decoded;
  }
  co_return FilterDiagSnapshot::decode(*reply);
}

QString NetworkFilterController::liveEnforcementSignature(const FilterEnforcedLists::Snapshot &s) {
  const auto first = [](const std::vector<QString> &v) { return v.empty() ? QString() : v.front(); };
  const auto last = [](const std::vector<QString> &v) { return v.empty() ? QString() : v.back(); };
  return QStringList{QString::number(s.catalogVersion), QString::number(s.blocked.size()),
                     QString::number(s.allowed.size()), first(s.blocked), last(s.blocked), first(s.allowed),
                     last(s.allowed)}
      .join(QLatin1Char('|'));
}

bool NetworkFilterController::repeatsLastHandOver(const std::optional<QString> &lastSignature,
                                                  const std::optional<platform::Date> &lastAt, const QString &signature,
                                                  platform::Date now, bool force) {
  // A stamp in the future counts as recent.
  return !force && lastSignature == signature && lastAt &&
         now.timeIntervalSinceReferenceDate() - lastAt->timeIntervalSinceReferenceDate() < 15.0;
}

QCoro::Task<> NetworkFilterController::applyLive(FilterBlockSet blockSet, bool force) {
  return applyLive(std::make_shared<const FilterBlockSet>(std::move(blockSet)), force, DumpWrite::none);
}

QCoro::Task<> NetworkFilterController::applyLive(SharedBlockSet blockSet, bool force, DumpWrite dump) {
  if (runState.get() != FilterRunState::on) {
    freeOnEncodingQueue(std::move(blockSet));
    co_return;
  }
  // Counted from here: a hand-over that took the pending set is still on its
  // way until the daemon answers, whoever started it.
  ++pendingApplies_;
  // The lists of a large set take a while to resolve: away from the main thread.
  FilterEnforcedLists::Snapshot snapshot =
      co_await platform::runOn(encodingQueue(), [&blockSet] { return FilterEnforcedLists::snapshot(*blockSet); });
  const QString signature = liveEnforcementSignature(snapshot);
  const platform::Date now = platform::Clock::now();
  if (repeatsLastHandOver(lastLiveEnforcementSignature_, lastLiveEnforcementAt_, signature, now, force)) {
    if (dump == DumpWrite::afterHandOver) queueEnforcementDump(*blockSet, std::move(snapshot));
    disposeOnEncodingQueue(std::move(snapshot));
    freeOnEncodingQueue(std::move(blockSet));
    --pendingApplies_;
    co_return;
  }
  lastLiveEnforcementSignature_ = signature;
  lastLiveEnforcementAt_ = now;
  // One hand-over: the daemon keeps the new provider configuration and
  // reloads from it, so an applyBlockSet before it would only make it parse
  // the same million names twice.
  pendingBlockSet_.reset();
  co_await sendProviderConfiguration(std::move(blockSet), std::move(snapshot), dump);
  --pendingApplies_;
}

namespace {
FilterProviderMessage command(FilterProviderCommand c) {
  FilterProviderMessage m;
  m.command = c;
  return m;
}
}  // namespace

QCoro::Task<> NetworkFilterController::startRecording() {
  if (runState.get() != FilterRunState::on) co_await enable(loadFilterBlockSet(filterAppGroupDefaults()));
  liveRecordCount.set(0);
  liveCaptured.set({});
  liveCaptureDropped.set(0);
  setRecordingStartedAt(platform::Clock::now(), filterAppGroupDefaults());
  co_await sendProviderMessage(command(FilterProviderCommand::startCapture));
  isRecording.set(true);
}

QCoro::Task<> NetworkFilterController::pollCaptured() {
  checkTunnelLiveness();
  const auto reply = co_await sendProviderMessage(command(FilterProviderCommand::getCaptured));
  if (!reply) {
    if (liveProviderAnswering.get()) liveProviderAnswering.set(false);
    co_return;
  }
  if (!liveProviderAnswering.get()) liveProviderAnswering.set(true);
  if (liveProviderPackets.get() != reply->totalPackets) liveProviderPackets.set(reply->totalPackets);
  if (liveCaptured.get() != reply->capturedDomains) {
    liveCaptured.set(reply->capturedDomains);
    liveRecordCount.set(int(reply->capturedDomains.size()));
  }
  const int dropped = int(reply->capturedDropped.value_or(0));
  if (liveCaptureDropped.get() != dropped) liveCaptureDropped.set(dropped);
}

QCoro::Task<std::vector<CapturedDomain>> NetworkFilterController::stopRecording() {
  setRecordingStartedAt(std::nullopt, filterAppGroupDefaults());
  const auto reply = co_await sendProviderMessage(command(FilterProviderCommand::stopCapture));
  std::vector<CapturedDomain> captured = reply ? reply->capturedDomains : std::vector<CapturedDomain>{};
  isRecording.set(false);
  liveCaptured.set(captured);
  liveRecordCount.set(int(captured.size()));
  co_return captured;
}

}  // namespace vantry
