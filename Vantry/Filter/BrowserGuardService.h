// Keeps the browser guard judged: installs the native-messaging host, rebuilds
// the report from the host's heartbeat file every 5 seconds, records on/off
// changes in the local history, publishes the report and hands it to the
// filter status history's uploader without waiting. Main thread only; one
// poll loop for the life of the process, however often it is started.
#pragma once

#include "BrowserGuardReport.h"

#include "platform/core/Async.h"
#include "platform/core/Observable.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace vantry {

class BrowserGuardService : public platform::ObservableObject {
 public:
  static constexpr double kPollSeconds = 5;

  static BrowserGuardService &shared();
  static void resetSharedForTesting();
  ~BrowserGuardService() override;

  platform::Published<BrowserGuardReport> report{this, BrowserGuardReport::unavailable()};

  // Installs the host and refreshes; the first call also starts the poll loop.
  void start();
  // Builds a report, records it, publishes it and starts its upload.
  void refresh();
  bool isPolling() const { return pollStarted_; }

  // Where each report goes after publishing; by default the filter status
  // history's browser-guard upload.
  using Uploader = std::function<QCoro::Task<>(BrowserGuardReport)>;
  static void setUploader(Uploader uploader);
  // Whether a browser runs, instead of this user's processes: a test's answer
  // must not depend on what else runs on the machine (none: look).
  static void setBrowserRunningForTesting(std::optional<bool> running);

 private:
  static QCoro::Task<> pollLoop(BrowserGuardService *self, std::weak_ptr<bool> alive, platform::CancellationToken token);

  bool pollStarted_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  platform::CancellationToken pollToken_;
};

}  // namespace vantry
