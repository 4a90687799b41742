#include "SievegateDaemon.h"

#include "ControlRequest.h"
#include "FdTunnelHost.h"
#include "LinuxTunnelHost.h"
#include "SievegateCleanup.h"
#include "FilterProviderStopMarker.h"

#include "FilterAppGroupStore.h"
#include "FilterDeviceID.h"
#include "FilterPowerEvidence.h"

#include "extension/linux/DurableFile.h"
#include "extension/linux/ResolvConfManager.h"
#include "extension/linux/SystemdNotify.h"

#include "platform/core/Async.h"
#include "platform/core/Keychain.h"
#include "platform/core/Log.h"
#include "platform/core/UserDefaults.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <sys/signalfd.h>
#include <unistd.h>

namespace vantry {
namespace sievegate_daemon_detail {

void info(const QString &m) { platform::logInfo(QStringLiteral("[VTYFilter] ") + m); }

sigset_t handledSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGHUP);
  return set;
}

// A unit's Job property, (id, path): the job's path, none when id is 0 or the path "/".
std::optional<QDBusObjectPath> jobPath(const QDBusVariant &job) {
  const QDBusArgument argument = job.variant().value<QDBusArgument>();
  uint id = 0;
  QDBusObjectPath path;
  argument.beginStructure();
  argument >> id >> path;
  argument.endStructure();
  if (id == 0 || path.path() == QLatin1String("/")) return std::nullopt;
  return path;
}

// The unit's ActiveState from the system manager, and whether a job (a
// start, a restart) is queued or runs on it; nothing without a manager.
struct UnitNow {
  QString activeState;
  bool job = false;
};
std::optional<UnitNow> unitNow(const QString &unit) {
  QDBusConnection bus = QDBusConnection::systemBus();
  if (!bus.isConnected()) return std::nullopt;
  const QString service = QStringLiteral("org.freedesktop.systemd1");
  QDBusMessage get = QDBusMessage::createMethodCall(service, QStringLiteral("/org/freedesktop/systemd1"),
                                                    QStringLiteral("org.freedesktop.systemd1.Manager"), QStringLiteral("GetUnit"));
  get.setArguments({unit});
  const QDBusReply<QDBusObjectPath> path = bus.call(get, QDBus::Block, 10000);
  if (!path.isValid()) return std::nullopt;
  auto property = [&](const QString &name) {
    QDBusMessage prop = QDBusMessage::createMethodCall(service, path.value().path(),
                                                       QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    prop.setArguments({QStringLiteral("org.freedesktop.systemd1.Unit"), name});
    return QDBusReply<QDBusVariant>(bus.call(prop, QDBus::Block, 10000));
  };
  const QDBusReply<QDBusVariant> state = property(QStringLiteral("ActiveState"));
  const QDBusReply<QDBusVariant> job = property(QStringLiteral("Job"));
  if (!state.isValid() || !job.isValid()) return std::nullopt;
  return UnitNow{state.value().variant().toString(), jobPath(job.value()).has_value()};
}

// The evidence and the daemon's suite in the state folder, for a process
// that records after the fact.
void useEvidenceOf(const SievegateSettings &settings) {
  platform::Keychain::useMemoryBackend();
  setFilterEvidenceDirectory(settings.stateDir);
  setFilterAppGroupSuitePath(filterDaemonSuitePath());
}

}  // namespace sievegate_daemon_detail

namespace sdd = sievegate_daemon_detail;

void SievegateDaemon::blockSignals() {
  const sigset_t set = sdd::handledSignals();
  ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
  ::signal(SIGPIPE, SIG_IGN);
}

SievegateDaemon::SievegateDaemon(SievegateSettings settings) : settings_(std::move(settings)) {}

SievegateDaemon::~SievegateDaemon() {
  if (control_) control_->stop();
  provider_.reset();
  if (host_) host_->teardown();
  host_.reset();
  if (signalFd_ >= 0) ::close(signalFd_);
}

bool SievegateDaemon::start() {
  // Root has no Secret Service: the device id lives in the daemon's suite.
  platform::Keychain::useMemoryBackend();
  QDir().mkpath(settings_.stateDir);
  QFile::setPermissions(settings_.stateDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                                QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
  setFilterEvidenceDirectory(settings_.stateDir);
  keepNamesPrivate();
  setFilterAppGroupSuitePath(filterDaemonSuitePath());

  sdd::info(platform::SystemdNotify::isAvailable()
                ? QStringLiteral("sievegate starting under systemd (readiness is notified)")
                : QStringLiteral("sievegate starting in the foreground (no systemd notify socket)"));

  logind_ = std::make_unique<platform::LogindWatcher>();
  if (logind_->isAvailable()) {
    sdd::info(QStringLiteral("logind: sleep, wake and shutdown are followed on the system bus"));
    platform::LogindWatcher *logind = logind_.get();
    FilterPowerEvidence::setShutdownProbe([logind] { return logind->shuttingDown(); });
  } else {
    sdd::info(QStringLiteral("logind: not available — no sleep, wake or shutdown evidence, no idle readings"));
    FilterPowerEvidence::setShutdownProbe([] { return std::optional<bool>(); });
  }

  // The daemon's first read of an older activation's owner file completes it.
  ControlServer::completeOwnerFile(settings_.ownerFile);
  // An earlier run's resolver stays for this one to take over, unless DNS is
  // left to the system until an upstream answers.
  if (!cleanUpAfterEarlierRun(settings_, lastRunFailedOpen() ? LeftResolver::restore : LeftResolver::keep)) return false;
  watchSignals();
  // The app is answered from the start, also while DNS waits for the upstream.
  configuration_ = std::make_shared<ProviderConfigurationStore>(settings_.stateDir);
  ControlServer::Options controlOptions{settings_.controlSocket, settings_.ownerFile};
  controlOptions.oversized = [this](std::size_t announced, ControlServer::Reply reply) {
    answerRefused(std::move(reply), QStringLiteral("the request (%1 bytes) is larger than a control frame may be (%2 "
                                                   "bytes): nothing of it was read or kept")
                                        .arg(announced)
                                        .arg(kMaxControlFrame));
  };
  control_ = std::make_unique<ControlServer>(
      std::move(controlOptions),
      [this](const QByteArray &request, ControlServer::Reply reply) { handleControlRequest(request, std::move(reply)); });
  const QString controlError = control_->start();
  if (!controlError.isEmpty()) {
    platform::logError(QStringLiteral("[VTYFilter] control socket: ") + controlError);
    return false;
  }
  sdd::info(QStringLiteral("control socket %1 (root and the owner named in %2)").arg(settings_.controlSocket, settings_.ownerFile));
  if (lastRunFailedOpen()) {
    // Taking DNS over again while the upstream is still dark would only fail
    // open again after another stretch without any DNS: wait until it answers.
    sdd::info(QStringLiteral("the last run failed open: DNS stays with the system until an upstream resolver answers"));
    platform::SystemdNotify::notify(
        QStringLiteral("READY=1\nSTATUS=Waiting for the upstream resolvers (the last run failed open)"));
    waitForUpstream();
    return true;
  }
  return startFiltering();
}

bool SievegateDaemon::beingRemoved(const SievegateSettings &settings) {
  return QFile::exists(QFileInfo(settings.controlSocket).absolutePath() + QStringLiteral("/removing"));
}

int SievegateDaemon::stopCauseOnSignal(const SievegateSettings &settings, std::optional<bool> shuttingDown,
                                       const std::function<std::optional<QString>()> &job) {
  if (beingRemoved(settings)) return 10;
  if (!switchedOn(settings)) return 1;
  if (shuttingDown == true) return 1;
  // Stopped by hand (`systemctl stop`), not restarted: the owner's stop, and
  // the app's stop intent says more when it wrote one.
  if (job && job() == QLatin1String("stop")) return 1;
  return 16;
}

bool SievegateDaemon::switchedOn(const SievegateSettings &settings) {
  const std::optional<ControlServer::Owner> owner = ControlServer::readOwner(settings.ownerFile);
  if (!owner) return false;
  const QString kept = settings.stateDir + QStringLiteral("/owner-switch");
  QByteArray state;
  if (QFile f(kept); f.open(QIODevice::ReadOnly)) state = f.read(16);
  if (!ControlServer::accountStands(*owner, settings.ownerFile)) {
    // Kept "off" only when the owner switched it off; a run of an older
    // version kept nothing, and the unit was activated: on.
    return state != "off\n";
  }
  const bool on = QFile::exists(settings.stateDir + QStringLiteral("/app/on-demand"));
  const QByteArray now = on ? QByteArray("on\n") : QByteArray("off\n");
  if (state != now) {
    if (const QString error = platform::DurableFile::replace(kept, now, 0600); !error.isEmpty())
      platform::logError(QStringLiteral("[VTYFilter] cannot keep the owner's switch: ") + error);
  }
  return on;
}

namespace sievegate_daemon_detail {

// A property of an object of the system manager, read on the system bus.
QDBusReply<QDBusVariant> managerProperty(QDBusConnection &bus, const QString &path, const QString &interface,
                                         const QString &name) {
  QDBusMessage get = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.systemd1"), path,
                                                    QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
  get.setArguments({interface, name});
  return QDBusReply<QDBusVariant>(bus.call(get, QDBus::Block, 2000));
}

// The object of this process's unit; none without systemd.
std::optional<QString> ownUnitPath(QDBusConnection &bus) {
  if (!bus.isConnected()) return std::nullopt;
  QDBusMessage byPid = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.systemd1"),
                                                      QStringLiteral("/org/freedesktop/systemd1"),
                                                      QStringLiteral("org.freedesktop.systemd1.Manager"),
                                                      QStringLiteral("GetUnitByPID"));
  byPid.setArguments({uint(::getpid())});
  const QDBusReply<QDBusObjectPath> unit = bus.call(byPid, QDBus::Block, 2000);
  if (!unit.isValid()) return std::nullopt;
  return unit.value().path();
}

}  // namespace sievegate_daemon_detail

std::optional<QString> SievegateDaemon::ownUnitJob() {
  QDBusConnection bus = QDBusConnection::systemBus();
  const std::optional<QString> unit = sdd::ownUnitPath(bus);
  if (!unit) return std::nullopt;
  // The unit's Job is (id, path); "/" when none runs.
  const QDBusReply<QDBusVariant> job =
      sdd::managerProperty(bus, *unit, QStringLiteral("org.freedesktop.systemd1.Unit"), QStringLiteral("Job"));
  if (!job.isValid()) return std::nullopt;
  const std::optional<QDBusObjectPath> path = sdd::jobPath(job.value());
  if (!path) return std::nullopt;
  const QDBusReply<QDBusVariant> type =
      sdd::managerProperty(bus, path->path(), QStringLiteral("org.freedesktop.systemd1.Job"), QStringLiteral("JobType"));
  if (!type.isValid()) return std::nullopt;
  return type.value().variant().toString();
}

bool SievegateDaemon::ownUnitConditionsHold() {
  QDBusConnection bus = QDBusConnection::systemBus();
  const std::optional<QString> unit = sdd::ownUnitPath(bus);
  if (!unit) return true;
  const QDBusReply<QDBusVariant> conditions =
      sdd::managerProperty(bus, *unit, QStringLiteral("org.freedesktop.systemd1.Unit"), QStringLiteral("Conditions"));
  if (!conditions.isValid()) return true;
  // a(sbbsi): the kind, a trigger ("|"), negated ("!"), the parameter, the
  // last result. Evaluated anew: the last result is of the last start.
  const QDBusArgument list = conditions.value().variant().value<QDBusArgument>();
  bool all = true, anyTrigger = false, triggered = false;
  list.beginArray();
  while (!list.atEnd()) {
    QString kind, parameter;
    bool trigger = false, negate = false;
    int state = 0;
    list.beginStructure();
    list >> kind >> trigger >> negate >> parameter >> state;
    list.endStructure();
    if (kind != QLatin1String("ConditionPathExists")) continue;
    const bool holds = QFileInfo::exists(parameter) != negate;
    if (trigger) {
      anyTrigger = true;
      triggered = triggered || holds;
    } else {
      all = all && holds;
    }
  }
  list.endArray();
  return all && (!anyTrigger || triggered);
}

bool SievegateDaemon::recordFailedStart(const SievegateSettings &settings) {
  // systemd 252 runs an OnFailure= unit once the restarts are given up (the
  // result is then still the last run's, "signal" say); later versions may
  // run it on a failure that is restarted too. Only a unit left failed
  // means the filter stays off.
  const QByteArray unit = qEnvironmentVariableIsSet("MONITOR_UNIT") ? qgetenv("MONITOR_UNIT") : QByteArray("sievegate.service");
  const std::optional<sdd::UnitNow> now = sdd::unitNow(QString::fromUtf8(unit));
  if (!now) {
    // No manager to ask (a shutdown under way): the unit ended, so what is
    // still the filter's goes back, but nothing says the filter failed.
    restoreLeftResolver(settings);
    sdd::info(QStringLiteral("%1 ended (%2); its state is unknown: nothing recorded")
                  .arg(QString::fromUtf8(unit), QString::fromLatin1(qgetenv("MONITOR_SERVICE_RESULT"))));
    return true;
  }
  if (now->activeState != QLatin1String("failed")) {
    // Run as its OnSuccess= too: the unit ended with no start to follow (a
    // stop while it waited to restart, a start its condition skipped), so
    // nothing takes over the resolver a killed run's cleanup left for it.
    if (now->activeState == QLatin1String("inactive") && !now->job) {
      restoreLeftResolver(settings);
      sdd::info(QStringLiteral("%1 ended (%2) with no start to follow: the resolver is the system's again")
                    .arg(QString::fromUtf8(unit), QString::fromLatin1(qgetenv("MONITOR_SERVICE_RESULT"))));
      return true;
    }
    sdd::info(QStringLiteral("%1 ended (%2) and is %3%4: nothing to record")
                  .arg(QString::fromUtf8(unit), QString::fromLatin1(qgetenv("MONITOR_SERVICE_RESULT")), now->activeState,
                       now->job ? QStringLiteral(", a job on it") : QString()));
    return true;
  }
  // The last run's cleanup left the resolver for a restart that never came.
  restoreLeftResolver(settings);
  sdd::useEvidenceOf(settings);
  QString error;
  if (!PacketTunnelProvider::recordStopAfterTheFact(FilterStopReason::failedToStart, false, &error)) {
    platform::logError(QStringLiteral("[VTYFilter] cannot record that the filter could not start: ") + error);
    return false;
  }
  sdd::info(QStringLiteral("the filter service stopped restarting after repeated failures: recorded failedToStart"));
  return true;
}

bool SievegateDaemon::recordStopNeverSeen(const SievegateSettings &settings) {
  sdd::useEvidenceOf(settings);
  QString error;
  if (!PacketTunnelProvider::recordStopAfterTheFact(FilterStopReason::providerFailed, true, &error)) {
    platform::logError(QStringLiteral("[VTYFilter] cleanup: cannot record the stop of the run that ended: ") + error);
    return false;
  }
  return true;
}

bool SievegateDaemon::recordRemoval(const SievegateSettings &settings) {
  sdd::useEvidenceOf(settings);
  QString error;
  if (!PacketTunnelProvider::recordStopAfterTheFact(FilterStopReason::configurationRemoved, false, &error)) {
    platform::logError(QStringLiteral("[VTYFilter] cleanup: cannot record the filter's removal: ") + error);
    return false;
  }
  return true;
}

bool SievegateDaemon::lastRunFailedOpen() const {
  platform::UserDefaults *suite = filterAppGroupDefaults();
  const auto marker = readProviderStopMarker(suite);
  if (!marker || marker->reason != rawValue(FilterStopReason::failOpen)) return false;
  const auto heartbeat = loadTunnelHeartbeat(suite);
  // A later run that was killed beat after the marker (every run beats at its start).
  return !heartbeat || (marker->at.timeIntervalSince(heartbeat->at) >= -5 && marker->at >= heartbeat->upSince);
}

void SievegateDaemon::waitForUpstream() {
  if (!upstreamCheck_) upstreamCheck_ = std::make_unique<UpstreamForwarder>();
  auto waiting = std::make_shared<std::size_t>(settings_.upstreams.size());
  auto settled = std::make_shared<bool>(false);
  for (const std::string &upstream : settings_.upstreams)
    upstreamCheck_->query(
        upstream, settings_.upstreamPort, PacketTunnelProvider::healthQuery(), settings_.upstreamTimeout,
        [this, waiting, settled](UpstreamForwarder::Outcome outcome) {
          const bool answered = outcome.kind == UpstreamForwarder::Outcome::Kind::answered;
          platform::onMain([this, waiting, settled, answered] {
            if (*settled || stopping_) return;
            if (answered) {
              *settled = true;
              sdd::info(QStringLiteral("an upstream resolver answers: filtering"));
              if (!startFiltering()) stop(1, kStartFailed);
            } else if (--*waiting == 0) {
              *settled = true;
              QTimer::singleShot(1000, this, [this] {
                if (!stopping_) waitForUpstream();
              });
            }
          });
        },
        true);
}

bool SievegateDaemon::startFiltering() {
  if (settings_.packetFd >= 0) {
    host_ = std::make_unique<FdTunnelHost>(settings_.packetFd);
  } else {
    LinuxTunnelHost::Options options;
    options.tunName = settings_.tunName;
    options.routes = {settings_.routeTable, settings_.rulePriority, settings_.fwmark};
    options.resolver.mode = settings_.resolver;
    options.resolver.resolvConfPath = settings_.resolvConf;
    options.resolver.stateDir = settings_.stateDir;
    auto host = std::make_unique<LinuxTunnelHost>(options);
    const QString error = host->open();
    if (!error.isEmpty()) {
      platform::logError(QStringLiteral("[VTYFilter] cannot create the tunnel: ") + error);
      return false;
    }
    host_ = std::move(host);
  }
  sdd::info(QStringLiteral("tunnel host: ") + host_->description());
  host_->onCancel = [this](const QString &error) {
    platform::onMain([this, error] {
      sdd::info(QStringLiteral("the provider cancelled the tunnel: ") + error);
      stop(2, kFailedOpen);
    });
  };

  PacketTunnelProvider::Options options;
  options.upstreamResolvers = settings_.upstreams;
  options.upstreamPort = settings_.upstreamPort;
  options.upstreamTimeout = settings_.upstreamTimeout;
  options.maxQueriesInFlight = settings_.maxInFlight;
  options.probeAddress = settings_.probeAddress;
  options.probePort = settings_.probePort;
  options.probeTimeout = settings_.probeTimeout;
  options.socketMark = settings_.packetFd >= 0 ? 0 : settings_.fwmark;
  options.configuration = configuration_;
  options.searchDomains = platform::ResolvConfManager::searchDomainsBefore(settings_.resolvConf, settings_.stateDir);
  platform::LogindWatcher *logind = logind_.get();
  options.idleSeconds = [logind] { return logind->idleSeconds(); };
  provider_ = PacketTunnelProvider::create(*host_, options);
  // Set before the start applies the resolver, whose watcher calls it.
  host_->onResolverFileChanged = [provider = std::weak_ptr(provider_), path = settings_.resolvConf, state = settings_.stateDir] {
    if (const auto p = provider.lock()) p->setSearchDomains(platform::ResolvConfManager::searchDomainsBefore(path, state));
  };

  logind_->onSleep = [this](std::function<void()> done) {
    if (provider_) provider_->sleep(std::move(done));
  };
  logind_->onWake = [this] {
    if (provider_) provider_->wake();
  };

  provider_->startTunnel([this](std::optional<QString> error) {
    platform::onMain([this, error] {
      if (error) {
        platform::logError(QStringLiteral("[VTYFilter] the tunnel did not start: ") + *error);
        stop(7, kStartFailed);
        return;
      }
      platform::SystemdNotify::notify(QStringLiteral("READY=1\nSTATUS=Filtering DNS"));
    });
  });
  return true;
}

void SievegateDaemon::keepNamesPrivate() {
  // Captured sites and recorded queries name what every user of the machine
  // looked up: only root may enter their folder.
  const QString folder = filterDaemonPrivateDirectory();
  QDir().mkpath(folder);
  if (!QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
    platform::logError(QStringLiteral("[VTYFilter] cannot make %1 root-only").arg(folder));
  // An older run kept the suite beside the evidence, readable by all.
  const QString older = settings_.stateDir + QLatin1Char('/') + QString::fromLatin1(platform::UserDefaults::kAppGroupSuite) +
                        QStringLiteral(".json");
  if (QFile::exists(older)) {
    QFile::setPermissions(older, QFile::ReadOwner | QFile::WriteOwner);
    if (!QFile::exists(filterDaemonSuitePath())) QFile::rename(older, filterDaemonSuitePath());
    else QFile::remove(older);
  }
}

std::optional<QString> SievegateDaemon::keepConfiguration(const ControlRequest &request) {
  // Nothing that does not decode is kept or put in force: the configuration
  // in force and the last good copy stay, and whoever saved it learns why.
  if (request.kind == ControlRequest::Kind::badConfiguration) {
    const QString why = QStringLiteral("not a provider configuration (an object of base64 texts, or null)");
    sdd::info(QStringLiteral("control: a provider configuration was refused: ") + why);
    return why;
  }
  std::optional<QString> problem;
  auto read = PacketTunnelProvider::readConfiguration(request.blockSet, request.enforcedLists, problem, request.storage);
  if (problem) {
    sdd::info(QStringLiteral("control: a provider configuration was refused: ") + *problem);
    return problem;
  }
  // Put in force from the bytes at hand while they go to disk, not read back
  // after; the lists located by the check are not located again.
  if (provider_) provider_->configurationArriving(std::move(read));
  QString error;
  if (!configuration_->save({request.blockSet, request.enforcedLists}, &error)) {
    platform::logError(QStringLiteral("[VTYFilter] cannot keep the provider configuration: ") + error);
    if (provider_) provider_->configurationNotSaved(request.blockSet, request.enforcedLists);
    return QStringLiteral("could not be kept (%1); the configuration in force stays").arg(error);
  }
  if (provider_) provider_->configurationSaved();
  return std::nullopt;
}

void SievegateDaemon::handleControlRequest(const QByteArray &received, ControlServer::Reply reply) {
  // A large request's bytes become ours: a configuration's base64 is decoded
  // over them, not into tens of megabytes more.
  const std::shared_ptr<std::string> owned = control_ ? control_->takeLargeRequest() : nullptr;
  const QByteArray request = owned ? QByteArray::fromRawData(owned->data(), qsizetype(owned->size())) : received;
  const ControlRequest decoded = ControlRequest::decode(request, owned);
  const bool save = decoded.kind != ControlRequest::Kind::providerMessage;
  const std::optional<QString> refused = save ? keepConfiguration(decoded) : std::nullopt;
  // A configuration save is answered like getDiag, once it is in force.
  if (save || !provider_) answerRefused(std::move(reply), refused);
  else provider_->handleAppMessage(request, std::move(reply));
}

void SievegateDaemon::answerRefused(ControlServer::Reply reply, std::optional<QString> refused) {
  if (!provider_) {
    // Waiting for the upstream after a fail-open: a configuration is kept for
    // when filtering starts; every request learns that nothing is filtered yet.
    FilterDiagSnapshot waiting;
    waiting.providerLog = std::vector<QString>{
        QStringLiteral("not filtering: the last run failed open and no upstream resolver answers yet")};
    waiting.configurationError = refused;
    reply(waiting.encode());
    return;
  }
  provider_->replyToSave(std::move(reply), std::move(refused));
}

void SievegateDaemon::watchSignals() {
  const sigset_t set = sdd::handledSignals();
  signalFd_ = ::signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
  if (signalFd_ < 0) return;
  signalNotifier_ = new QSocketNotifier(signalFd_, QSocketNotifier::Read, this);
  QObject::connect(signalNotifier_, &QSocketNotifier::activated, this, [this] {
    signalfd_siginfo info{};
    while (::read(signalFd_, &info, sizeof info) == ssize_t(sizeof info)) {
      if (info.ssi_signo == SIGHUP) continue;
      sdd::info(QStringLiteral("signal %1: stopping").arg(info.ssi_signo));
      std::optional<std::optional<QString>> job;  // asked once, only when the cause needs it
      auto unitJob = [&job] {
        if (!job) job = ownUnitJob();
        return *job;
      };
      const int cause =
          stopCauseOnSignal(settings_, logind_ && logind_->isAvailable() ? logind_->shuttingDown() : std::nullopt, unitJob);
      // A planned restart (an upgrade's try-restart): the next run takes the
      // resolver over; the unit's cleanup puts it back if none comes.
      if (cause == 16 && unitJob() == QLatin1String("restart") && host_) {
        sdd::info(QStringLiteral("a restart: the resolver stays pointed at the filter for the next run"));
        host_->keepResolverForRestart();
      }
      stop(cause, 0);
    }
  });
}

void SievegateDaemon::stop(int reason, int exitCode) {
  if (stopping_) return;
  stopping_ = true;
  platform::SystemdNotify::notify(QStringLiteral("STOPPING=1"));
  if (provider_) provider_->stopTunnel(reason, nullptr);
  if (control_) control_->stop();
  if (host_) host_->teardown();
  QCoreApplication::exit(exitCode);
}

}  // namespace vantry
