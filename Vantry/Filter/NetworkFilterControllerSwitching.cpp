// Activation, and switching the filter's configuration on, off and away.
#include "NetworkFilterController.h"

#include "FilterControlClient.h"
#include "FilterUptimeService.h"

#include "filter-model/src/ControlFrame.h"
#include "filter-model/src/FilterAppGroupStore.h"
#include "filter-model/src/FilterConfigReconciliation.h"
#include "filter-model/src/FilterDiagSnapshot.h"
#include "filter-model/src/FilterEnforcedLists.h"
#include "filter-model/src/FilterEnforcementDump.h"
#include "filter-model/src/FilterJsonReader.h"

#include "platform/core/Async.h"
#include "platform/core/HugePages.h"
#include "platform/core/Log.h"
#include "platform/system/FilterService.h"

#include <QCoroProcess>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <functional>

namespace vantry {

namespace {

// The start of what the app says when the filter service refuses a list change.
constexpr const char *kListNotKept = "The filter service didn't take your latest list change; the list before stays in force: ";

// Installed root-owned beside the daemon; pkexec runs it, never a build-tree copy.
const QString kActivationHelper = QStringLiteral(VANTRY_FILTER_ACTIVATION_HELPER);
const QString kInstallScript = QStringLiteral(VANTRY_FILTER_INSTALL_SCRIPT);

// A path as a shell reads it: quoted only when it holds more than plain characters.
QString shellWord(const QString &path) {
  static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./+-]+$"));
  if (plain.match(path).hasMatch()) return path;
  QString quoted = path;
  quoted.replace(u'\'', QStringLiteral("'\\''"));
  return u'\'' + quoted + u'\'';
}

QString pkexecCommand() { return QStringLiteral("pkexec ") + shellWord(kActivationHelper); }

// What a terminal runs where no graphical agent can ask for the password:
// pkexec under a textual agent for the shell (in a shell of its own, whose
// background job may read the terminal), else sudo naming the user. The shell
// ends with pkexec's own status, so a refusal reads as one.
QString terminalCommand(bool hasTtyAgent, bool hasSudo) {
  if (hasTtyAgent)
    return QStringLiteral("sh -c ") +
           shellWord(QStringLiteral("pkttyagent --process $$ & sleep 1; pkexec ") + shellWord(kActivationHelper) +
                     QStringLiteral("; s=$?; kill $! 2>/dev/null; exit $s"));
  if (hasSudo) return QStringLiteral("sudo ") + shellWord(kActivationHelper) + QStringLiteral(" --uid $(id -u)");
  return pkexecCommand();
}

// systemctl on a terminal runs polkit's textual agent itself.
QString startUnitCommand() {
  return QStringLiteral("systemctl start ") + NetworkFilterController::filterExtensionBundleIdentifier();
}

QString &installCommandForTesting() {
  static QString command;
  return command;
}

QString errorDetails(const QString &domain, int code, const QString &description) {
  return QStringLiteral("(%1 %2): %3").arg(domain).arg(code).arg(description);
}

}  // namespace

// ---- Activation.

void NetworkFilterController::setActivationCommand(QStringList command) { activationCommand_ = std::move(command); }

NetworkFilterController::ActivationOutcome NetworkFilterController::activationOutcome(int exitCode,
                                                                                     const QString &errorText) {
  using C = ActivationOutcome::Case;
  if (exitCode == 0) return {C::activated, {}};
  // pkexec: 126 when the dialog was dismissed, 127 when not authorised or no
  // agent could ask. Older polkit says "No authentication agent found";
  // polkit 122 (Debian 12) fails to make its own textual agent without a
  // terminal, or finds no session for the agent's cookie.
  for (const char *noAgent : {"No authentication agent", "no polkit agent", "Error creating textual authentication agent",
                              "No session for cookie"})
    if (errorText.contains(QLatin1String(noAgent), Qt::CaseInsensitive)) return {C::noAgent, {}};
  if (exitCode == 126 || exitCode == 127) return {C::refused, {}};
  return {C::failed, errorText.trimmed()};
}

QString NetworkFilterController::activationTerminalCommand(bool hasTtyAgent, bool hasSudo) {
  return terminalCommand(hasTtyAgent, hasSudo);
}

QString NetworkFilterController::activationTerminalCommand() {
  return terminalCommand(!QStandardPaths::findExecutable(QStringLiteral("pkttyagent")).isEmpty(),
                         !QStandardPaths::findExecutable(QStringLiteral("sudo")).isEmpty());
}

QString NetworkFilterController::filterServiceInstallCommand() {
  if (!installCommandForTesting().isEmpty()) return installCommandForTesting();
  static const QString packaged = QStringLiteral(VANTRY_FILTER_INSTALL_COMMAND);
  return packaged.isEmpty() ? QStringLiteral("bash ") + shellWord(kInstallScript) : packaged;
}

void NetworkFilterController::setFilterServiceInstallCommandForTesting(QString command) {
  installCommandForTesting() = std::move(command);
}

std::optional<NetworkFilterController::MessageWithCommand> NetworkFilterController::splitActivationCommand(
    const QString &message) {
  for (const QString &command : {filterServiceInstallCommand(), terminalCommand(true, false), terminalCommand(false, true),
                                 pkexecCommand(), startUnitCommand()}) {
    const QString tail = QStringLiteral(": ") + command;
    if (message.endsWith(tail)) return MessageWithCommand{message.chopped(command.size() + 1), command};
  }
  return std::nullopt;
}

QString NetworkFilterController::startFailureMessage(const platform::FilterServiceError &error) {
  QString message = QStringLiteral("Failed to enable filter ") + errorDetails(error.domain, error.code, error.description);
  // The polkit rule answers only in the owner's active local session; elsewhere
  // systemd wants an administrator, and the call may not ask.
  if (error.domain == QLatin1String("org.freedesktop.DBus.Error.InteractiveAuthorizationRequired"))
    message += QStringLiteral(
                   " Vantry switches the filter without a password only in your desktop session at this computer. "
                   "From here, run this in a terminal (it asks for an administrator's password): ") +
               startUnitCommand();
  return message;
}

QString NetworkFilterController::activationFailureMessage(const ActivationOutcome &outcome) {
  using C = ActivationOutcome::Case;
  const QString command = activationTerminalCommand();
  switch (outcome.kind) {
    case C::activated: return {};
    case C::notInstalled:
      return QStringLiteral(
                 "Vantry's filter service (Sievegate) isn't installed on this computer, so the filter can't start. "
                 "Install it by running this in a terminal, then turn the filter on again: ") +
             filterServiceInstallCommand();
    case C::refused:
      return QStringLiteral(
          "The filter needs an administrator's permission once to switch on. Turn it on again and enter the "
          "password when asked.");
    case C::noAgent:
      return QStringLiteral(
                 "No password prompt could be shown in this session. Run this once in a terminal, then turn the "
                 "filter on again: ") +
             command;
    case C::noSystemd:
      return QStringLiteral(
                 "This computer doesn't run systemd, so the filter service can't be managed by Vantry. Run this once "
                 "in a terminal, then start the filter service by hand: ") +
             command;
    case C::failed:
      return QStringLiteral("Filter service activation failed ") +
             errorDetails(QStringLiteral("pkexec"), 1, outcome.detail);
  }
  return {};
}

QString NetworkFilterController::earlierOwnerSentence() {
  const std::optional<QString> earlier = service().earlierOwnerOfThisUid();
  if (!earlier) return {};
  return QStringLiteral("The filter on this computer was set up for %1, an earlier account with your user number; "
                        "it takes no changes from you until it is set up again for your account. ")
      .arg(*earlier);
}

QString NetworkFilterController::earlierOwnerAdvice() {
  const QString sentence = earlierOwnerSentence();
  if (sentence.isEmpty()) return {};
  return sentence + QStringLiteral("Turn the filter on to set it up for your account (an administrator's password is "
                                   "asked once), or run this once in a terminal: ") +
         activationTerminalCommand();
}

QCoro::Task<bool> NetworkFilterController::activateSystemExtensionIfNeeded() {
  platform::logInfo(QStringLiteral("[VTYFilter] activating filter service helper=") + kActivationHelper);
  if (const auto earlier = service().earlierOwnerOfThisUid())
    platform::logInfo(QStringLiteral("[VTYFilter] the owner file names %1, an earlier account of this uid: activating again")
                          .arg(*earlier));
  if (service().isActivated()) {
    lastError.set(std::nullopt);
    co_return true;
  }
  ActivationOutcome outcome;
  QStringList command = activationCommand_;
  if (command.isEmpty()) {
    if (!QFileInfo(kActivationHelper).isExecutable()) outcome = {ActivationOutcome::Case::notInstalled, {}};
    else if (!QFileInfo::exists(QStringLiteral("/run/systemd/system"))) outcome = {ActivationOutcome::Case::noSystemd, {}};
    else command = {QStringLiteral("pkexec"), kActivationHelper};
  }
  if (!command.isEmpty()) {
    QProcess process;
    process.setProgram(command.takeFirst());
    process.setArguments(command);
    auto running = qCoro(process);
    co_await running.start();
    co_await running.waitForFinished(std::chrono::minutes(10));
    const int exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : 1;
    outcome = activationOutcome(exitCode, QString::fromLocal8Bit(process.readAllStandardError()));
  }
  if (outcome.kind == ActivationOutcome::Case::activated && service().isActivated()) {
    platform::logInfo(QStringLiteral("[VTYFilter] filter service activated"));
    lastError.set(std::nullopt);
    co_return true;
  }
  if (outcome.kind == ActivationOutcome::Case::activated) outcome = {ActivationOutcome::Case::failed, QStringLiteral("the configuration folder is missing")};
  lastError.set(earlierOwnerSentence() + activationFailureMessage(outcome));
  co_return false;
}

// ---- The provider configuration.

QByteArray NetworkFilterController::providerConfiguration(const FilterBlockSet &blockSet) {
  return providerConfiguration(blockSet, FilterEnforcedLists::snapshot(blockSet));
}

namespace {
// {"providerConfiguration":{"blockSet":…,"blockSetVersion":1,"enforcedLists":…}}
// as QJsonDocument writes it (base64 needs no escaping), after `reserved`
// bytes left for the frame's length.
QByteArray providerConfigurationBytes(const FilterBlockSet &blockSet, const FilterEnforcedLists::Snapshot &snapshot,
                                      qsizetype reserved) {
  // Every name the set blocks, sorted (the snapshot's list), so the daemon
  // needs no catalogue of its own; resolving the names again would double the
  // work of a large set. That list is written once for both documents, and
  // each document goes into base64 in its pieces.
  QByteArray names;
  qsizetype expected = 2;  // unescaped names: quotes and a comma each
  for (const QString &name : snapshot.blocked) expected += name.size() + 3;
  names.reserve(expected);
  platform::adviseHugePages(names.constData(), std::size_t(names.capacity()));
  filter_json::appendList(names, snapshot.blocked);
  const auto [setHead, setTail] = blockSet.encodeAroundCustomDomains();
  const auto [listsHead, listsTail] = snapshot.encodeAroundBlocked();
  const qsizetype set = setHead.size() + names.size() + setTail.size();
  const qsizetype lists = listsHead.size() + names.size() + listsTail.size();
  QByteArray out;
  out.reserve(reserved + (set + 2) / 3 * 4 + (lists + 2) / 3 * 4 + 128);
  platform::adviseHugePages(out.constData(), std::size_t(out.capacity()));
  out.resize(reserved);
  out += R"({"providerConfiguration":{"blockSet":")";
  filter_json::appendBase64(out, {setHead, names, setTail});
  out += R"(","blockSetVersion":1,"enforcedLists":")";
  filter_json::appendBase64(out, {listsHead, names, listsTail});
  out += R"("}})";
  return out;
}
}  // namespace

QByteArray NetworkFilterController::providerConfiguration(const FilterBlockSet &blockSet,
                                                          const FilterEnforcedLists::Snapshot &snapshot) {
  return providerConfigurationBytes(blockSet, snapshot, 0);
}

QByteArray NetworkFilterController::framedProviderConfiguration(const FilterBlockSet &blockSet,
                                                                const FilterEnforcedLists::Snapshot &snapshot) {
  // Framed in place: the configuration of a million names is not copied again.
  QByteArray framed = providerConfigurationBytes(blockSet, snapshot, 4);
  const auto n = std::uint32_t(framed.size() - 4);
  for (int i = 0; i < 4; ++i) framed[i] = char(n >> (24 - 8 * i));
  return framed;
}

QCoro::Task<std::optional<QString>> NetworkFilterController::sendProviderConfiguration(QByteArray configuration) {
  const std::optional<QByteArray> reply = co_await client().request(std::move(configuration));
  if (!reply) {
    platform::logWarning(QStringLiteral("[VTYFilter] persistProviderConfig save failed: no reply from the filter daemon"));
    co_return std::nullopt;
  }
  const std::optional<FilterDiagSnapshot> snapshot = FilterDiagSnapshot::decode(*reply);
  if (!snapshot || !snapshot->configurationError) co_return std::nullopt;
  platform::logWarning(QStringLiteral("[VTYFilter] persistProviderConfig refused by the filter daemon: ") +
                       *snapshot->configurationError);
  co_return snapshot->configurationError;
}

QCoro::Task<> NetworkFilterController::persistProviderConfig(FilterBlockSet blockSet) {
  if (!installed_) co_return;
  if (runState.get() != FilterRunState::on) {
    // The daemon (root's files) is reached only while it runs: it gets the
    // set as soon as it answers.
    pendingBlockSet_ = std::move(blockSet);
    co_return;
  }
  pendingBlockSet_.reset();
  ++pendingApplies_;  // on its way until the daemon answers
  // Built away from the main thread: a million names take a while.
  FilterEnforcedLists::Snapshot snapshot =
      co_await platform::runOn(encodingQueue(), [&blockSet] { return FilterEnforcedLists::snapshot(blockSet); });
  co_await sendProviderConfiguration(std::make_shared<const FilterBlockSet>(std::move(blockSet)), std::move(snapshot));
  --pendingApplies_;
}

QCoro::Task<> NetworkFilterController::sendProviderConfiguration(SharedBlockSet blockSet,
                                                                 FilterEnforcedLists::Snapshot snapshot,
                                                                 DumpWrite dump) {
  // Kept until the daemon answers: a change it refuses stays pending.
  SharedBlockSet sent = blockSet;
  // Taken over by the queue, so the lists are also freed there.
  QByteArray configuration = co_await platform::runOn(encodingQueue(), [&blockSet, &snapshot, dump] {
    const SharedBlockSet set = std::move(blockSet);
    FilterEnforcedLists::Snapshot lists = std::move(snapshot);
    QByteArray framed = framedProviderConfiguration(*set, lists);
    // Written while the daemon takes the lists in.
    if (dump == DumpWrite::afterHandOver) queueEnforcementDump(*set, std::move(lists));
    return framed;
  });
  const std::optional<QString> refused = co_await sendProviderConfiguration(std::move(configuration));
  if (refused) {
    lastError.set(QString(kListNotKept) + *refused);
    if (!pendingBlockSet_) pendingBlockSet_ = *sent;
  } else if (lastError.get() && lastError.get()->startsWith(QLatin1String(kListNotKept))) {
    lastError.set(std::nullopt);
  }
  freeOnEncodingQueue(std::move(sent));
}

void NetworkFilterController::queueEnforcementDump(const FilterBlockSet &blockSet, FilterEnforcedLists::Snapshot lists) {
  // The lists move into the dump; the task (and so the dump) ends on the queue.
  auto dump = std::make_shared<const FilterEnforcementDump>(
      FilterEnforcementDump::fromLists(blockSet, std::move(lists.blocked), std::move(lists.allowed)));
  encodingQueue().async([dump] { saveFilterEnforcementDump(*dump, filterAppGroupDefaults()); });
}

// ---- Switching.

void NetworkFilterController::writeOffAlertQuietTime() {
  filterAppGroupDefaults()->set(QLatin1String(FilterAppGroupKeys::kOffAlertQuietAt),
                                platform::Clock::now().timeIntervalSince1970());
}

QCoro::Task<> NetworkFilterController::enable(FilterBlockSet given) {
  co_await reportStoppedIfOff();
  const FilterBlockSet chosen = preferNonEmptyBlockSet(given, loadFilterBlockSet(filterAppGroupDefaults()));
  saveFilterBlockSet(chosen, filterAppGroupDefaults());
  platform::logInfo(QStringLiteral("[VTYFilter] enable() called; runState=") + rawValue(runState.get()));
  const bool activated = co_await activateSystemExtensionIfNeeded();
  if (!activated) {
    platform::logWarning(QStringLiteral("[VTYFilter] enable() aborted — filter service not active: ") +
                         lastError.get().value_or(QStringLiteral("nil")));
    updateRunState();
    co_return;
  }
  QString error;
  if (!service().save(platform::FilterServiceConfig{true, true}, &error)) {
    const QString details = errorDetails(QStringLiteral("sievegate.configuration"), 1, error);
    platform::logWarning(QStringLiteral("[VTYFilter] enable() error ") + details);
    lastError.set(QStringLiteral("Failed to enable filter ") + details);
    co_return;
  }
  installed_ = enabled_ = true;
  sawConnectedSinceEnable_ = false;
  co_await persistProviderConfig(chosen);
  const std::optional<platform::FilterServiceError> failed = co_await service().startDaemon();
  if (failed) {
    const QString details = errorDetails(failed->domain, failed->code, failed->description);
    platform::logWarning(QStringLiteral("[VTYFilter] enable() error ") + details);
    lastError.set(startFailureMessage(*failed));
    co_return;
  }
  updateRunState();
  lastError.set(std::nullopt);
  platform::logInfo(QStringLiteral("[VTYFilter] enable() succeeded; runState=") + rawValue(runState.get()));
  platform::detach(checkEnforcementAfterEnable());
  platform::detach(checkNeverConnected());
}

QCoro::Task<> NetworkFilterController::disable() {
  if (!installed_) co_return;
  writeOffAlertQuietTime();
  QString error;
  enabled_ = false;
  if (!service().save(platform::FilterServiceConfig{false, false}, &error)) {
    lastError.set(QStringLiteral("Failed to disable filter: ") + error);
    co_return;
  }
  const std::optional<platform::FilterServiceError> failed = co_await service().stopDaemon();
  if (failed) lastError.set(QStringLiteral("Failed to disable filter: ") + failed->description);
  updateRunState();
}

QCoro::Task<> NetworkFilterController::remove() {
  platform::logInfo(QStringLiteral("[VTYFilter] remove() installed=%1").arg(installed_));
  if (!installed_) {
    runState.set(FilterRunState::notInstalled);
    co_return;
  }
  const bool wasOn = runState.get() == FilterRunState::on || enabled_;
  writeOffAlertQuietTime();
  QString error;
  enabled_ = false;
  bool removed = service().save(platform::FilterServiceConfig{false, false}, &error);
  if (removed) {
    // Not installed from here on, so the daemon's stop is not taken for the user's.
    installed_ = false;
    co_await service().stopDaemon();
    removed = service().remove(&error);
    installed_ = !removed;
  }
  if (!removed) {
    platform::logWarning(QStringLiteral("[VTYFilter] remove() failed (%1) — falling back to disable()").arg(error));
    co_await disable();
    co_return;
  }
  pendingBlockSet_.reset();
  runState.set(FilterRunState::notInstalled);
  lastError.set(std::nullopt);
  dropEditDelay();
  if (wasOn) {
    co_await FilterUptimeService::shared().flushAndAttest(false);
    co_await FilterUptimeService::shared().uploadEvent(
        uptimeEvent(FilterEventKind::tunnelStopped, FilterStopReason::configurationRemoved));
  }
  platform::logInfo(QStringLiteral("[VTYFilter] remove() removed the filter configuration"));
}

void NetworkFilterController::dropEditDelay() {
  FilterBlockSet set = loadFilterBlockSet(filterAppGroupDefaults());
  if (set.lockDelaySeconds <= 0 && !set.lockDelayChangeAt && set.pendingEdits.empty()) return;
  set.lockDelaySeconds = 0;
  set.pendingLockDelaySeconds.reset();
  set.lockDelayChangeAt.reset();
  set.pendingEdits.clear();
  saveFilterBlockSet(set, filterAppGroupDefaults());
  pushBlockSetToAccount(std::move(set), false);
}

}  // namespace vantry
