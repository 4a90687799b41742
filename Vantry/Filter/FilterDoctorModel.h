// The filter doctor page's state and actions: the poll that keeps the
// daemon's reply fresh, the DNS self-test and its free probe, restarting the
// filter and copying the full report. The page draws from it.
#pragma once

#include "FilterDoctor.h"
#include "NetworkFilterController.h"

#include "filter-model/src/FilterDeviceStatus.h"

#include "platform/core/Async.h"
#include "platform/core/Observable.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace vantry {

class FilterDoctorModel : public platform::ObservableObject {
 public:
  explicit FilterDoctorModel(NetworkFilterController &controller);
  ~FilterDoctorModel() override;

  platform::Published<std::optional<FilterDiagSnapshot>> snapshot{this};
  platform::Published<bool> providerUnreachable{this, false};
  platform::Published<std::vector<FilterDNSProbe>> probes{this};
  platform::Published<bool> probing{this, false};
  platform::Published<QString> customDomain{this};
  platform::Published<bool> copied{this, false};
  // The device whose unenrol confirmation is showing.
  platform::Published<std::optional<FilterDeviceStatus>> deviceToUnenroll{this};

  NetworkFilterController &controller() const { return controller_; }
  std::vector<FilterDoctorFinding> findings() const;

  // Coming into view: the filter's state, the account's devices, the browser
  // guard's checks, then the poll. Leaving stops the poll, and a leave or a
  // newer appearance keeps an unfinished one from starting it.
  QCoro::Task<> appear();
  void disappear();
  // Starts deleting the device's history and closes the confirmation at
  // once. The dialog hands in the device it was shown for: it may clear the
  // choice before its button's action runs.
  void unenroll(const std::optional<FilterDeviceStatus> &device);
  void unenrollSelectedDevice() { unenroll(deviceToUnenroll.get()); }
  // One poll loop at a time: a new start cancels the running one.
  void startPolling();
  void stopPolling();
  int pollsSent() const { return pollsSent_; }
  QCoro::Task<> runSelfTest();
  // Adds the free field's name on top and probes it; a name that normalises to nothing does nothing.
  void probeCustomDomain();
  QCoro::Task<> restartTunnel();
  QCoro::Task<> copyFullReport();
  // The report's DNS SELF-TEST lines and its TRIAGE trailer.
  static std::vector<QString> selfTestLines(const std::vector<FilterDNSProbe> &probes);
  static std::vector<QString> triageLines(const std::vector<FilterDoctorFinding> &findings);
  // Tests: the pause between polls (2 s) and the probes' time-out (5 s).
  void setTimingForTesting(std::chrono::milliseconds pollPause, double probeTimeout);

 private:
  QCoro::Task<> pollLoop(platform::CancellationToken token);
  QCoro::Task<> probeInto(QString name);
  void applyProbe(const FilterTimedProbe &result);

  NetworkFilterController &controller_;
  std::optional<platform::CancellationToken> pollToken_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::chrono::milliseconds pollPause_{2000};
  double probeTimeout_ = 5;
  int pollsSent_ = 0;
  int appearance_ = 0;
};

}  // namespace vantry
