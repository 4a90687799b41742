// Sievegate, the DNS filtering daemon: run by systemd (Type=notify) or in the
// foreground. `sievegate --help` lists the settings.
#include "ControlServer.h"
#include "SievegateCleanup.h"
#include "SievegateDaemon.h"
#include "SievegateSettings.h"

#include <QCoreApplication>

#include <cstdio>

#include <malloc.h>

int main(int argc, char **argv) {
  // Before any thread exists, so only the daemon's signalfd sees them.
  vantry::SievegateDaemon::blockSignals();
  // Large buffers (a big block set's bytes, read on every control tick) come
  // straight from the system and go back to it when freed.
  ::mallopt(M_MMAP_THRESHOLD, 1 << 20);
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("sievegate"));
  const QStringList arguments = QCoreApplication::arguments();
  if (arguments.contains(QStringLiteral("--help")) || arguments.contains(QStringLiteral("-h"))) {
    std::fputs(qPrintable(vantry::SievegateSettings::usage()), stdout);
    return 0;
  }
  QString error;
  const auto settings = vantry::SievegateSettings::fromArguments(arguments, &error);
  if (!settings) {
    std::fprintf(stderr, "sievegate: %s\n\n%s", qPrintable(error), qPrintable(vantry::SievegateSettings::usage()));
    return 2;
  }
  if (settings->cleanup) {
    // As the unit's ExecStopPost=: a run that follows at once takes the
    // resolver over, so it stays pointed at the filter in between. Started by
    // systemd (its INVOCATION_ID), that start runs only while the owner's
    // switch is on (the unit's ExecCondition=), and a skipped start cleans up
    // nothing.
    const bool underUnit = qEnvironmentVariableIsSet("SERVICE_RESULT");
    const bool conditioned = qEnvironmentVariableIsSet("INVOCATION_ID");
    // The unit systemd holds may be an earlier release's (between an
    // upgrade's unpack and its reload): its path conditions decide as well.
    const bool again = underUnit &&
                       vantry::restartFollows(qgetenv("SERVICE_RESULT"), vantry::SievegateDaemon::ownUnitJob()) &&
                       (!conditioned || vantry::SievegateDaemon::switchedOn(*settings)) &&
                       vantry::SievegateDaemon::ownUnitConditionsHold();
    if (!vantry::cleanUpAfterEarlierRun(*settings, again ? vantry::LeftResolver::keep : vantry::LeftResolver::restore))
      return 1;
    // Run by the package's removal: a run it ended without its seeing it
    // (the unit waited to restart) is stopped by that removal.
    if (vantry::SievegateDaemon::beingRemoved(*settings))
      return vantry::SievegateDaemon::recordStopNeverSeen(*settings) && vantry::SievegateDaemon::recordRemoval(*settings) ? 0 : 1;
    return vantry::SievegateDaemon::recordStopNeverSeen(*settings) ? 0 : 1;
  }
  if (settings->completeOwner) {
    vantry::ControlServer::completeOwnerFile(settings->ownerFile);
    return 0;
  }
  if (settings->switchedOn) return vantry::SievegateDaemon::switchedOn(*settings) ? 0 : 1;
  if (settings->failedStart) return vantry::SievegateDaemon::recordFailedStart(*settings) ? 0 : 1;
  vantry::SievegateDaemon daemon(*settings);
  if (!daemon.start()) return vantry::SievegateDaemon::kStartFailed;
  return app.exec();
}
