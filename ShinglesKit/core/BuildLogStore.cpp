#include "BuildLogStore.h"

#include "BuildLogError.h"
#include "ShellScriptRunner.h"

#include <QCoreApplication>
#include <QThread>

namespace shingles {

// How running operations reach the store: cleared when the store goes away.
struct BuildLogStore::Guard {
  BuildLogStore *store = nullptr;
};

QString BuildLogStore::fixMarker() { return QStringLiteral("\u2500\u2500 Fix \u2500\u2500"); }

BuildLogStore::BuildLogStore(Action action, Fix fix)
    : action_(std::move(action)), fix_(std::move(fix)), guard_(std::make_shared<Guard>(Guard{this})) {}

BuildLogStore::~BuildLogStore() {
  guard_->store = nullptr;
  if (stop_) stop_->cancel();
}

void BuildLogStore::begin() {
  lines_.setIfChanged({});
  isRunning_.setIfChanged(true);
  didFinish_.setIfChanged(false);
  didFail_.setIfChanged(false);
  errorText_.setIfChanged(std::nullopt);
}

void BuildLogStore::append(const QString &line) {
  lines_.mutate([&line](QStringList &lines) { lines.append(line); });
}

void BuildLogStore::finish() {
  isRunning_.setIfChanged(false);
  didFinish_.setIfChanged(true);
  didFail_.setIfChanged(false);
}

void BuildLogStore::fail(const QString &message) {
  isRunning_.setIfChanged(false);
  didFinish_.setIfChanged(true);
  didFail_.setIfChanged(true);
  errorText_.setIfChanged(message);
}

void BuildLogStore::beginFix() {
  isRunning_.setIfChanged(true);
  didFinish_.setIfChanged(false);
}

void BuildLogStore::startIfFresh() {
  if (lines_.get().isEmpty() && !isRunning_.get() && !didFinish_.get()) run();
}

void BuildLogStore::run() {
  stop();
  begin();
  setCopied(false);
  const Action action = action_;
  start([action](CommandOutput emit) { return action(std::move(emit)); });
}

void BuildLogStore::runFix() {
  if (!fix_ || isRunning_.get()) return;
  stop();
  const QStringList failed = lines_.get();
  beginFix();
  append(fixMarker());
  const Fix fix = fix_;
  start([fix, failed](CommandOutput emit) { return fix(failed, std::move(emit)); });
}

void BuildLogStore::stop() {
  // A new generation: whatever the old operation still emits or returns is dropped.
  ++generation_;
  if (stop_) stop_->cancel();
  stop_.reset();
}

CommandOutput BuildLogStore::emitterFor(unsigned long long generation) {
  std::shared_ptr<Guard> guard = guard_;
  return [guard, generation](const QString &line) {
    const auto deliver = [guard, generation, line] {
      if (guard->store && guard->store->generation_ == generation) guard->store->append(line);
    };
    // Lines from the main thread go in at once (in order with the operation's
    // own steps); others are handed to it, one task per line, in call order.
    if (QThread::currentThread() == QCoreApplication::instance()->thread()) deliver();
    else platform::onMain(deliver);
  };
}

void BuildLogStore::start(std::function<QCoro::Task<platform::Result<void>>(CommandOutput)> operation) {
  ++generation_;
  stop_ = platform::CancellationToken();
  QCoro::Task<platform::Result<void>> running = [&] {
    // Children the operation starts take this run's stop token.
    const platform::StopScope scope(*stop_);
    return operation(emitterFor(generation_));
  }();
  platform::detach(drive(guard_, generation_, std::move(running)));
}

void BuildLogStore::settle(const std::shared_ptr<Guard> &guard, unsigned long long generation,
                           const platform::Result<void> &result) {
  BuildLogStore *store = guard->store;
  if (!store || store->generation_ != generation) return;  // stopped: the state stays as it is
  if (result.ok()) store->finish();
  else if (!BuildActionError::isStopped(result.error())) store->fail(result.error().localizedDescription());
}

QCoro::Task<> BuildLogStore::drive(std::shared_ptr<Guard> guard, unsigned long long generation,
                                   QCoro::Task<platform::Result<void>> running) {
  const platform::Result<void> result = co_await std::move(running);
  // Queued behind the lines that other threads handed over before the end.
  platform::onMain(std::bind(&BuildLogStore::settle, std::move(guard), generation, result));
}

QString BuildLogStore::failureSummary() const {
  return BuildLogError::failureSummary(lines_.get(), errorText_.get());
}

QString BuildLogStore::copyText() const {
  if (didFail_.get()) return BuildLogError::fixContext(failureSummary(), lines_.get());
  return lines_.get().join(u'\n');
}

}  // namespace shingles
