// The daemon around the provider: it prepares the state folder, chooses the
// tunnel host (a TUN device, or a descriptor handed over for tests), starts
// the provider and the control socket, follows logind's sleep, wake and
// shutdown, tells systemd when it is ready, and on SIGTERM/SIGINT stops the
// provider and puts routes and resolver back. It says in its log which
// integrations it found.
#pragma once

#include "ControlRequest.h"
#include "ControlServer.h"
#include "PacketTunnelProvider.h"
#include "ProviderConfigurationStore.h"
#include "SievegateSettings.h"
#include "SystemTunnelHost.h"

#include "extension/linux/LogindWatcher.h"

#include <QObject>

#include <memory>

class QSocketNotifier;

namespace vantry {

class SievegateDaemon : public QObject {
 public:
  // Exit codes beyond 0: the start failed; the provider failed open.
  static constexpr int kStartFailed = 1;
  static constexpr int kFailedOpen = 3;

  explicit SievegateDaemon(SievegateSettings settings);
  ~SievegateDaemon() override;

  // Everything up to the provider's start; false when the daemon cannot run.
  bool start();
  // Stops the provider (reason as the provider counts it) and leaves the event loop.
  void stop(int reason, int exitCode);

  // Blocks the signals the daemon handles, before any thread exists.
  static void blockSignals();

  // Whether the owner's switch (the on-demand flag in the owner's folder of
  // the state folder) is on. That folder belongs to the owner's uid, so its
  // flags count only while the owner file's account stands; they are kept
  // then, root-only, and the kept state counts while it does not: a uid
  // passed to a later account cannot switch the filter off. Off when no
  // owner was ever named.
  static bool switchedOn(const SievegateSettings &settings);

  // Why a stop signal came, as a stop cause the provider classifies: the
  // package's removal (its note in the runtime folder) is 10; the owner's
  // switch (off, as switchedOn reads it), a shutdown, or a plain stop of the
  // unit while switched on (`job`, the job systemd runs on the unit, is
  // "stop") are 1, the user's; a restart while switched on (an upgrade, or no
  // job known) is 16, the platform's appUpdate. `job` is asked only then.
  static int stopCauseOnSignal(const SievegateSettings &settings, std::optional<bool> shuttingDown,
                               const std::function<std::optional<QString>()> &job = {});
  // The type of the job systemd runs on this process's unit now ("stop",
  // "restart", ...); none without systemd or a job.
  static std::optional<QString> ownUnitJob();
  // Whether the path conditions of this process's unit, as systemd holds it
  // now (the unit an earlier release shipped, until a reload), let its next
  // start run; true without systemd, or for conditions it does not evaluate.
  static bool ownUnitConditionsHold();
  // The unit gave up restarting the daemon (its start limit): the resolver a
  // killed run left goes back, where still the filter's, and the evidence
  // gets a `failedToStart` stop. Run from the unit's OnFailure= and
  // OnSuccess= service: a unit that ended inactive with no job on it gets
  // the resolver back alone; one that systemd still restarts or starts gets
  // nothing. False when not recorded.
  static bool recordFailedStart(const SievegateSettings &settings);
  // A run that ended without its stop (kill -9, a crash) left the evidence's
  // last row "on": a `providerFailed` stop is added after the fact. Run by the
  // cleanup after every exit; false when it could not be written.
  static bool recordStopNeverSeen(const SievegateSettings &settings);
  // Whether the package is being removed: its note in the runtime folder.
  static bool beingRemoved(const SievegateSettings &settings);
  // The removal, when the run it ends never saw it (the unit waited to
  // restart when the package went): a `configurationRemoved` stop after the
  // fact, unless it is the last row already.
  static bool recordRemoval(const SievegateSettings &settings);

 private:
  bool startFiltering();
  bool lastRunFailedOpen() const;
  void waitForUpstream();
  void keepNamesPrivate();
  void handleControlRequest(const QByteArray &request, ControlServer::Reply reply);
  // A snapshot once what is in force is settled (a save's reply), with why
  // a request was refused when it was.
  void answerRefused(ControlServer::Reply reply, std::optional<QString> refused);
  // Checks and keeps a configuration the app saved; why it was not kept.
  std::optional<QString> keepConfiguration(const ControlRequest &request);
  void watchSignals();

  SievegateSettings settings_;
  std::unique_ptr<platform::LogindWatcher> logind_;
  std::unique_ptr<SystemTunnelHost> host_;
  std::shared_ptr<ProviderConfigurationStore> configuration_;
  std::shared_ptr<PacketTunnelProvider> provider_;
  std::unique_ptr<ControlServer> control_;
  std::unique_ptr<UpstreamForwarder> upstreamCheck_;  // while waiting after a fail-open
  int signalFd_ = -1;
  QSocketNotifier *signalNotifier_ = nullptr;
  bool stopping_ = false;
};

}  // namespace vantry
