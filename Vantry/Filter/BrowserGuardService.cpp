#include "BrowserGuardService.h"

#include "BrowserGuardHistory.h"
#include "FilterUptimeService.h"
#include "NativeHostInstaller.h"

#include "platform/core/Log.h"

namespace vantry {
namespace {
std::unique_ptr<BrowserGuardService> &sharedBrowserGuardService() {
  static std::unique_ptr<BrowserGuardService> instance;
  return instance;
}
BrowserGuardService::Uploader &browserGuardUploader() {
  static BrowserGuardService::Uploader uploader;
  return uploader;
}
std::optional<bool> &browserRunningGiven() {
  static std::optional<bool> running;
  return running;
}
}  // namespace

BrowserGuardService &BrowserGuardService::shared() {
  auto &p = sharedBrowserGuardService();
  if (!p) p = std::make_unique<BrowserGuardService>();
  return *p;
}
void BrowserGuardService::resetSharedForTesting() { sharedBrowserGuardService().reset(); }

BrowserGuardService::~BrowserGuardService() { pollToken_.cancel(); }

void BrowserGuardService::setUploader(Uploader uploader) { browserGuardUploader() = std::move(uploader); }
void BrowserGuardService::setBrowserRunningForTesting(std::optional<bool> running) { browserRunningGiven() = running; }

void BrowserGuardService::start() {
  installNativeHost();
  // The status history uploads the guard's history from our file and report.
  FilterUptimeService::installGuardHistory(
      {BrowserGuardHistory::loadAll, BrowserGuardHistory::save, [](platform::Date now) {
         return BrowserGuardHistory::Event::fromReport(BrowserGuardService::shared().report.get(), now);
       }});
  refresh();
  if (pollStarted_) return;
  pollStarted_ = true;
  platform::detach(pollLoop(this, alive_, pollToken_));
}

QCoro::Task<> BrowserGuardService::pollLoop(BrowserGuardService *self, std::weak_ptr<bool> alive,
                                            platform::CancellationToken token) {
  while (!token.isCancelled()) {
    co_await platform::sleepOnClock(kPollSeconds, token);
    if (token.isCancelled() || alive.expired()) co_return;
    self->refresh();
  }
}

void BrowserGuardService::refresh() {
  BrowserGuardReport::Inputs given;
  given.browserRunning = browserRunningGiven();
  const BrowserGuardReport next = BrowserGuardReport::build(platform::Date::now(), given);
  BrowserGuardHistory::record(next, platform::Date::now());
  report.set(next);
  if (const Uploader &upload = browserGuardUploader()) platform::detach(upload(next));
  else
    platform::detach(FilterUptimeService::shared().uploadBrowserGuardHistory(
        BrowserGuardHistory::Event::fromReport(next, platform::Date::now())));
}

}  // namespace vantry
