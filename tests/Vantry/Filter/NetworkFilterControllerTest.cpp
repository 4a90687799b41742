// The filter controller against the real daemon, without privileges: the
// child-process service runs sievegate on a socketpair with temporary state,
// socket and owner file, and a fake upstream on the loopback. Plus the tables
// the controller decides by.
#include "Account/AuthManager.h"
#include "Filter/FilterUptimeService.h"
#include "Filter/NetworkFilterController.h"
#include "fakes/backend/FakeBackend.h"

#include "filter-model/src/FilterAppGroupStore.h"
#include "filter-model/src/FilterDeviceID.h"
#include "filter-model/src/FilterEnforcedLists.h"
#include "filter-model/src/FilterEnforcementDump.h"

#include "platform/core/Async.h"
#include "platform/core/Keychain.h"
#include "platform/core/Log.h"
#include "platform/core/UserDefaults.h"
#include "platform/core/UserDefaultsDate.h"
#include "platform/system/NotificationCenter.h"
#include "platform/system/FilterServiceChildProcess.h"
#include "support/DaemonProcess.h"
#include "support/DnsTestPackets.h"
#include "support/FakeUpstream.h"
#include "support/FilterDaemonTest.h"
#include "support/Waits.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vantry::testing {
namespace {

using platform::FilterServiceStatus;
using sievegate_test::Bytes;

FilterBlockSet blocking(std::vector<QString> names) {
  FilterBlockSet set;
  set.adultFilterEnabled = false;
  set.vpnFilterEnabled = false;
  set.customDomains = std::move(names);
  return set;
}

template <class T>
T await(QCoro::Task<T> task) {
  return QCoro::waitFor(std::move(task));
}

// The enforcement dump on disk, once the encoding queue wrote it.
std::optional<FilterEnforcementDump> storedDump() {
  NetworkFilterController::drainEncodingQueueForTesting();
  QFile file(filterEnforcementDumpFilePath(filterAppGroupDefaults()));
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return FilterEnforcementDump::fromJson(QJsonDocument::fromJson(file.readAll()).object());
}

class FilterDaemonFixture : public vantry_test::FilterDaemonTest {
 protected:
  void SetUp() override { prepareDaemonWithDefaultSet(); }

  void enableAndWaitOn(FilterBlockSet set) {
    await(controller().refresh());
    await(controller().enable(std::move(set)));
    ASSERT_EQ(controller().lastError.get(), std::nullopt);
    // On, and the lists saved while the daemon was starting are in force.
    ASSERT_TRUE(vantry_test::runUntil([] {
      return controller().runState.get() == FilterRunState::on && !controller().blockSetPendingForDaemon();
    }));
  }
};

TEST_F(FilterDaemonFixture, EnableSaveRecordAndDisableAgainstTheRealDaemon) {
  await(controller().refresh());
  EXPECT_EQ(controller().runState.get(), FilterRunState::notInstalled);

  enableAndWaitOn(blocking({QStringLiteral("first.example")}));
  // In force once the daemon reloaded the configuration it was handed.
  EXPECT_TRUE(vantry_test::runUntil([this] { return rcode("www.first.example") == 3; }));
  EXPECT_EQ(rcode("second.example"), 0);

  // A saved set comes into force once the daemon reloads the configuration it kept.
  const FilterBlockSet saved = blocking({QStringLiteral("first.example"), QStringLiteral("Second.Example.")});
  await(controller().saveBlockSet(saved));
  EXPECT_TRUE(vantry_test::runUntil([this] { return rcode("second.example") == 3; }));
  EXPECT_EQ(loadFilterBlockSet(filterAppGroupDefaults()).customDomains.size(), 2u);
  // Its dump is written from the lists handed over, and is the set's own.
  EXPECT_EQ(storedDump(), FilterEnforcementDump::fromBlockSet(saved));

  await(controller().startRecording());
  EXPECT_TRUE(controller().isRecording.get());
  ASSERT_EQ(rcode("seen.example"), 0);
  await(controller().pollCaptured());
  EXPECT_TRUE(controller().liveProviderAnswering.get());
  const std::vector<CapturedDomain> captured = await(controller().stopRecording());
  EXPECT_TRUE(std::any_of(captured.begin(), captured.end(),
                          [](const CapturedDomain &c) { return c.domain == QStringLiteral("seen.example"); }));
  EXPECT_FALSE(controller().isRecording.get());
  EXPECT_FALSE(recordingStartedAt(filterAppGroupDefaults()));

  await(controller().disable());
  ASSERT_TRUE(vantry_test::runUntil([this] { return service_->status() == FilterServiceStatus::disconnected; }));
  EXPECT_EQ(controller().runState.get(), FilterRunState::disabled);
  // Saved while off, the set's dump is written all the same.
  const FilterBlockSet savedOff = blocking({QStringLiteral("off.example")});
  await(controller().saveBlockSet(savedOff));
  EXPECT_EQ(storedDump(), FilterEnforcementDump::fromBlockSet(savedOff));
  // The app's own stop keeps the off alert quiet for a while.
  EXPECT_TRUE(filterAppGroupDefaults()->contains(QLatin1String(FilterAppGroupKeys::kOffAlertQuietAt)));

  // A fresh controller reads the switched-off configuration while the daemon is stopped.
  await(controller().refresh());
  EXPECT_EQ(controller().runState.get(), FilterRunState::disabled);
  await(controller().remove());
  EXPECT_EQ(controller().runState.get(), FilterRunState::notInstalled);
  await(controller().refresh());
  EXPECT_EQ(controller().runState.get(), FilterRunState::notInstalled);
}

// A list change the daemon cannot keep (its file cannot be replaced, as on a
// full disk) is shown with the daemon's reason and stays pending; the set in
// force stays.
TEST_F(FilterDaemonFixture, AListChangeTheDaemonCannotKeepIsShownAndStaysPending) {
  enableAndWaitOn(blocking({QStringLiteral("first.example")}));
  ASSERT_TRUE(vantry_test::runUntil([this] { return rcode("www.first.example") == 3; }));
  // A folder where the daemon writes its next copy before putting it in
  // place: the copy cannot be made, while the file in force stays untouched
  // (removing that file would be a change the daemon reads, and acts on).
  const QString next = paths_.stateDirectory + QStringLiteral("/.provider-configuration.bin.new-") +
                       QString::number(service_->processId());
  ASSERT_TRUE(QDir().mkdir(next));
  await(controller().saveBlockSet(blocking({QStringLiteral("first.example"), QStringLiteral("second.example")})));
  ASSERT_TRUE(vantry_test::runUntil([] { return controller().lastError.get().has_value(); }));
  EXPECT_TRUE(controller().lastError.get()->contains(QLatin1String("didn't take your latest list change")))
      << controller().lastError.get()->toStdString();
  EXPECT_TRUE(controller().blockSetPendingForDaemon());
  EXPECT_TRUE(vantry_test::runUntil([this] { return rcode("second.example") == 0; }));
  EXPECT_EQ(rcode("www.first.example"), 3);
}

TEST_F(FilterDaemonFixture, KilledDaemonReadsAsDisconnectedAndStuckOneTimesOut) {
  enableAndWaitOn(blocking({QStringLiteral("first.example")}));

  // A stopped (stuck) daemon: the request fails after the time-out instead of hanging.
  controller().setReplyTimeout(std::chrono::milliseconds(300));
  const pid_t pid = pid_t(service_->processId());
  ::kill(pid, SIGSTOP);
  ASSERT_TRUE(vantry_test::runUntil([pid] { return vantry_test::allThreadsStopped(pid); }));
  EXPECT_FALSE(await(controller().sendProviderMessage(FilterProviderMessage{})));
  ::kill(pid, SIGCONT);
  controller().setReplyTimeout(std::chrono::milliseconds(30000));
  // The next request connects afresh.
  EXPECT_TRUE(await(controller().sendProviderMessage(FilterProviderMessage{})));

  ::kill(pid_t(service_->processId()), SIGKILL);
  ASSERT_TRUE(vantry_test::runUntil([] { return controller().runState.get() == FilterRunState::disabled; }));
  EXPECT_EQ(service_->status(), FilterServiceStatus::disconnected);
  EXPECT_FALSE(await(controller().sendProviderMessage(FilterProviderMessage{})));
}

// Switched on again while the daemon of the last switch-off is still
// stopping: the start waits for it and the filter comes on, not stuck
// "Turning off…" with nothing running.
TEST_F(FilterDaemonFixture, ASwitchOnWhileTheLastDaemonStopsStartsAFreshOne) {
  enableAndWaitOn(blocking({QStringLiteral("first.example")}));
  // Frozen, the daemon cannot end on the switch-off's terminate until it thaws.
  const pid_t first = pid_t(service_->processId());
  ::kill(first, SIGSTOP);
  ASSERT_TRUE(vantry_test::runUntil([first] { return vantry_test::allThreadsStopped(first); }));
  await(controller().disable());
  ASSERT_EQ(service_->status(), FilterServiceStatus::disconnecting);

  await(controller().refresh());
  auto enabling = controller().enable(blocking({QStringLiteral("second.example")}));
  ::kill(first, SIGCONT);
  await(std::move(enabling));
  ASSERT_TRUE(vantry_test::runUntil([] {
    return controller().runState.get() == FilterRunState::on && !controller().blockSetPendingForDaemon();
  }));
  EXPECT_NE(pid_t(service_->processId()), first);
  EXPECT_TRUE(vantry_test::runUntil([this] { return rcode("www.second.example") == 3; }));
}

// A set of tens of thousands of names makes a frame of megabytes, which a
// worker writes: later requests follow it in order, and a stuck daemon fails
// the save after the time-out instead of holding it.
TEST_F(FilterDaemonFixture, ALargeSetGoesOverWhileLaterRequestsWaitTheirTurn) {
  enableAndWaitOn(blocking({QStringLiteral("first.example")}));
  const auto large = [](const QString &last) {
    std::vector<QString> names;
    for (int i = 0; i < 60000; ++i) names.push_back(QStringLiteral("n%1.large.example").arg(i));
    names.push_back(last);
    return blocking(names);
  };
  QCoro::Task<> saving = controller().saveBlockSet(large(QStringLiteral("last.example")));
  // Sent beside the save: answered in its turn.
  EXPECT_TRUE(await(controller().sendProviderMessage(FilterProviderMessage{})));
  await(std::move(saving));
  EXPECT_TRUE(vantry_test::runUntil([this] { return rcode("last.example") == 3; }));

  controller().setReplyTimeout(std::chrono::milliseconds(300));
  const pid_t pid = pid_t(service_->processId());
  ::kill(pid, SIGSTOP);
  ASSERT_TRUE(vantry_test::runUntil([pid] { return vantry_test::allThreadsStopped(pid); }));
  await(controller().saveBlockSet(large(QStringLiteral("stuck.example"))));
  ::kill(pid, SIGCONT);
  controller().setReplyTimeout(std::chrono::milliseconds(30000));
  EXPECT_TRUE(await(controller().sendProviderMessage(FilterProviderMessage{})));
  await(controller().saveBlockSet(large(QStringLiteral("again.example"))));
  EXPECT_TRUE(vantry_test::runUntil([this] { return rcode("again.example") == 3; }));
}

TEST_F(FilterDaemonFixture, RefusesADaemonSocketOfAnotherOwner) {
  platform::FilterServicePaths other = paths_;
  other.daemonUid = ::geteuid() + 1;
  useService(other);
  await(controller().refresh());
  await(controller().enable(blocking({QStringLiteral("first.example")})));
  ASSERT_TRUE(vantry_test::runUntil([] { return controller().runState.get() == FilterRunState::on; }));
  EXPECT_FALSE(await(controller().sendProviderMessage(FilterProviderMessage{})));
}

// The daemon and a signed-in account on the fake backend.
class FilterDaemonAccountFixture : public FilterDaemonFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.listen());
    qputenv("VANTRY_BACKEND_URL", server_.url().toUtf8());
    qputenv("VANTRY_BACKEND_ANON_KEY", server_.anonKey().toUtf8());
    platform::NotificationCenter::useMemoryBackendForTesting();
    platform::Keychain::resetMemoryBackend();
    AuthManager::resetSharedForTesting();
    FilterUptimeService::resetSharedForTesting();
    server_.addUser(QStringLiteral("me@vantry.test"), QStringLiteral("secret-1"));
    const auto signedIn = await(AuthManager::shared().signIn(QStringLiteral("me@vantry.test"), QStringLiteral("secret-1")));
    ASSERT_TRUE(signedIn.ok());
    ASSERT_TRUE(vantry_test::waitForBackgroundWork());
    FilterDaemonFixture::SetUp();
  }
  void TearDown() override {
    FilterDaemonFixture::TearDown();
    AuthManager::resetSharedForTesting();
    FilterUptimeService::resetSharedForTesting();
  }
  std::vector<QJsonObject> &uploaded() { return server_.tables().rows(QStringLiteral("filter_traffic_blocks")); }
  fake::FakeBackend server_;
};

TEST_F(FilterDaemonAccountFixture, TrafficPassSavesUploadsAndOnlyThenAcknowledges) {
  enableAndWaitOn(blocking({QStringLiteral("first.example")}));
  platform::UserDefaults *suite = filterAppGroupDefaults();
  suite->remove(QLatin1String(FilterAppGroupKeys::kTrafficBlocks));
  platform::UserDefaults::standard().remove(QLatin1String(FilterStandardKeys::kTrafficUploadedThrough));
  ASSERT_EQ(rcode("seen.example"), 0);

  // The suite cannot take the blocks: the daemon keeps them, nothing is acknowledged.
  const QString suitePath = suite->filePath();
  const QString aside = suitePath + QStringLiteral(".aside");
  ASSERT_TRUE(QFile::rename(suitePath, aside));
  const QString notAFolder = dir_.filePath(QStringLiteral("plain-file"));
  QFile(notAFolder).open(QIODevice::WriteOnly);
  ASSERT_TRUE(QFile::link(notAFolder + QStringLiteral("/suite.json"), suitePath));
  QStringList warnings;
  const platform::LogSink previous = platform::setLogSink([&](platform::LogLevel level, const QString &line) {
    if (level == platform::LogLevel::Warning) warnings << line;
  });
  await(controller().syncTrafficBlocks(false));
  platform::setLogSink(previous);
  ASSERT_TRUE(QFile::remove(suitePath));
  ASSERT_TRUE(QFile::rename(aside, suitePath));
  EXPECT_TRUE(warnings.contains(QStringLiteral("[VTYFilter] traffic blocks not saved; left with the filter daemon")))
      << warnings.join(u'\n').toStdString();
  EXPECT_TRUE(uploaded().empty());

  // Then saved, uploaded as this device's rows with the cursor moved, and acknowledged.
  await(controller().syncTrafficBlocks(true));
  const platform::Date quarter = FilterTrafficBlock::blockStart(platform::Clock::now());
  const std::vector<FilterTrafficBlock> saved = loadTrafficBlocks(suite);
  const auto current = std::find_if(saved.begin(), saved.end(), [&](const FilterTrafficBlock &b) { return b.start == quarter; });
  ASSERT_NE(current, saved.end());
  EXPECT_GE(current->totalQueryCount.value_or(0), 1);
  const QString start = FilterUptimeService::timestampText(quarter);
  const auto row = std::find_if(uploaded().begin(), uploaded().end(), [&](const QJsonObject &r) {
    return r.value(QStringLiteral("block_start")).toString() == start;
  });
  ASSERT_NE(row, uploaded().end());
  EXPECT_EQ(row->value(QStringLiteral("device_id")).toString(), FilterDeviceID::current());
  EXPECT_GE(row->value(QStringLiteral("total_query_count")).toInt(), 1);
  EXPECT_EQ(platform::defaults::date(platform::UserDefaults::standard(),
                                     QLatin1String(FilterStandardKeys::kTrafficUploadedThrough)),
            quarter);
  EXPECT_EQ(server_.tables().rows(QStringLiteral("device_days")).size(), 1u);
  EXPECT_EQ(server_.count("DELETE", QStringLiteral("/rest/v1/filter_traffic_blocks")), 1);
  EXPECT_EQ(server_.count("DELETE", QStringLiteral("/rest/v1/activity_hours")), 1);
}

TEST_F(FilterDaemonAccountFixture, OnePassAtATimeAndTheCursorHoldsWhenTheUploadFails) {
  enableAndWaitOn(blocking({QStringLiteral("first.example")}));
  platform::UserDefaults::standard().remove(QLatin1String(FilterStandardKeys::kTrafficUploadedThrough));
  ASSERT_EQ(rcode("seen.example"), 0);
  server_.scriptFailure("POST", QStringLiteral("/rest/v1/filter_traffic_blocks"),
                        fake::HttpReply::postgrestError(503, QStringLiteral("XX000"), QStringLiteral("down")));

  QCoro::Task<> first = controller().syncTrafficBlocks(false);
  EXPECT_TRUE(controller().trafficSyncRunning());
  // A second pass while one runs does nothing.
  EXPECT_TRUE(controller().syncTrafficBlocks(true).isReady());
  await(std::move(first));
  EXPECT_FALSE(controller().trafficSyncRunning());
  EXPECT_TRUE(uploaded().empty());
  EXPECT_FALSE(platform::UserDefaults::standard().contains(QLatin1String(FilterStandardKeys::kTrafficUploadedThrough)));

  // The next pass sends the same blocks again.
  await(controller().syncTrafficBlocks(false));
  EXPECT_FALSE(uploaded().empty());
  EXPECT_TRUE(platform::UserDefaults::standard().contains(QLatin1String(FilterStandardKeys::kTrafficUploadedThrough)));
}

TEST(NetworkFilterControllerTables, RunStateFollowsConfigurationAndDaemon) {
  using Config = std::optional<platform::FilterServiceConfig>;
  const Config on = platform::FilterServiceConfig{true, true};
  const Config off = platform::FilterServiceConfig{false, false};
  const struct {
    Config config;
    FilterServiceStatus status;
    FilterRunState expected;
  } rows[] = {
      {std::nullopt, FilterServiceStatus::connected, FilterRunState::notInstalled},
      {off, FilterServiceStatus::connected, FilterRunState::disabled},
      {on, FilterServiceStatus::connecting, FilterRunState::connecting},
      {on, FilterServiceStatus::connected, FilterRunState::on},
      {on, FilterServiceStatus::reasserting, FilterRunState::on},
      {on, FilterServiceStatus::disconnecting, FilterRunState::disconnecting},
      {on, FilterServiceStatus::disconnected, FilterRunState::disabled},
      {on, FilterServiceStatus::invalid, FilterRunState::disabled},
  };
  for (const auto &row : rows)
    EXPECT_EQ(NetworkFilterController::deriveRunState(row.config, row.status), row.expected) << int(row.status);
  EXPECT_EQ(NetworkFilterController::vpnStatusDisplayName(7), QStringLiteral("unknown(7)"));
  EXPECT_EQ(NetworkFilterController::vpnStatusDisplayName(0), QStringLiteral("INVALID — config broken/removed"));
}

TEST(NetworkFilterControllerTables, ActivationOutcomes) {
  using C = NetworkFilterController::ActivationOutcome::Case;
  const struct {
    int exitCode;
    const char *stderrText;
    C expected;
  } rows[] = {
      {0, "", C::activated},
      {126, "", C::refused},
      // polkit 122 (Debian 12), as pkexec prints it.
      {126, "Error executing command as another user: Request dismissed\n", C::refused},
      {127, "Error executing command as another user: Not authorized\n\nThis incident has been reported.\n", C::refused},
      {127,
       "Error creating textual authentication agent: Error opening current controlling terminal for the process "
       "(`/dev/tty'): No such device or address\n",
       C::noAgent},
      {127, "Error executing command as another user: No session for cookie\n", C::noAgent},
      // Older polkit.
      {127, "Error executing command as another user: No authentication agent found.", C::noAgent},
      {1, "sievegate-activate: cannot write /etc/sievegate/owner", C::failed},
      {1, "sievegate-activate: no user with uid 4294967296000\n", C::failed},
  };
  for (const auto &row : rows) {
    const auto outcome = NetworkFilterController::activationOutcome(row.exitCode, QString::fromUtf8(row.stderrText));
    EXPECT_EQ(outcome.kind, row.expected) << row.exitCode << row.stderrText;
  }
  const QString failed = NetworkFilterController::activationFailureMessage({C::failed, QStringLiteral("disk full")});
  EXPECT_EQ(failed, QStringLiteral("Filter service activation failed (pkexec 1): disk full"));
  // The sentences for a missing daemon, agent or systemd end with the one command
  // to run by hand, which the page shows apart; other messages hold none.
  const struct {
    C kind;
    const char *commandStart;
  } commands[] = {{C::notInstalled, "bash "}, {C::noAgent, ""}, {C::noSystemd, ""}};
  for (const auto &row : commands) {
    const QString message = NetworkFilterController::activationFailureMessage({row.kind, {}});
    const auto split = NetworkFilterController::splitActivationCommand(message);
    ASSERT_TRUE(split) << message.toStdString();
    EXPECT_TRUE(split->command.startsWith(QLatin1String(row.commandStart))) << split->command.toStdString();
    EXPECT_TRUE(split->text.endsWith(u':'));
    EXPECT_EQ(split->text + u' ' + split->command, message);
  }
  // Without a graphical agent: pkexec under a textual agent, else sudo for this user.
  const QString tty = NetworkFilterController::activationTerminalCommand(true, true);
  EXPECT_TRUE(tty.startsWith(QLatin1String("sh -c 'pkttyagent --process $$ & sleep 1; pkexec "))) << tty.toStdString();
  // Run in a shell with stand-ins for the agent and pkexec, the command ends
  // with pkexec's status: a refusal is not read as success.
  {
    QTemporaryDir bin;
    ASSERT_TRUE(bin.isValid());
    const auto script = [&](const char *name, const QByteArray &body) {
      QFile file(bin.filePath(QString::fromLatin1(name)));
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write("#!/bin/sh\n" + body + '\n');
      file.close();
      file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    };
    script("pkttyagent", "exec sleep 60");
    script("pkexec", "exit \"$PKEXEC_STATUS\"");
    for (const int status : {0, 126, 127}) {
      QProcess shell;
      auto environment = QProcessEnvironment::systemEnvironment();
      environment.insert(QStringLiteral("PATH"), bin.path() + u':' + environment.value(QStringLiteral("PATH")));
      environment.insert(QStringLiteral("PKEXEC_STATUS"), QString::number(status));
      shell.setProcessEnvironment(environment);
      shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), tty});
      ASSERT_TRUE(shell.waitForFinished(30000)) << tty.toStdString();
      EXPECT_EQ(shell.exitStatus(), QProcess::NormalExit);
      EXPECT_EQ(shell.exitCode(), status) << tty.toStdString();
    }
  }
  const QString sudo = NetworkFilterController::activationTerminalCommand(false, true);
  EXPECT_TRUE(sudo.startsWith(QLatin1String("sudo ")) && sudo.endsWith(QLatin1String(" --uid $(id -u)"))) << sudo.toStdString();
  EXPECT_TRUE(NetworkFilterController::activationTerminalCommand(false, false).startsWith(QLatin1String("pkexec ")));
  for (const QString &command : {tty, sudo}) {
    const auto split = NetworkFilterController::splitActivationCommand(QStringLiteral("Run this: ") + command);
    ASSERT_TRUE(split);
    EXPECT_EQ(split->command, command);
  }
  // A checkout whose path holds a shell character (a comma, a space) is quoted.
  const QString install = NetworkFilterController::filterServiceInstallCommand();
  EXPECT_TRUE(install.endsWith(QLatin1String("/scripts/install-filter")) ||
              install.endsWith(QLatin1String("/scripts/install-filter'")))
      << install.toStdString();
  EXPECT_FALSE(NetworkFilterController::splitActivationCommand(failed));

  // A start systemd refuses without an administrator (the owner outside an
  // active local session) ends with the command that asks for the password.
  const QString needsAdmin = NetworkFilterController::startFailureMessage(
      {QStringLiteral("org.freedesktop.DBus.Error.InteractiveAuthorizationRequired"), 1,
       QStringLiteral("Interactive authentication required.")});
  EXPECT_TRUE(needsAdmin.startsWith(QLatin1String(
      "Failed to enable filter (org.freedesktop.DBus.Error.InteractiveAuthorizationRequired 1): Interactive "
      "authentication required. ")))
      << needsAdmin.toStdString();
  const auto split = NetworkFilterController::splitActivationCommand(needsAdmin);
  ASSERT_TRUE(split) << needsAdmin.toStdString();
  EXPECT_EQ(split->command, QStringLiteral("systemctl start sievegate.service"));
  const QString other = NetworkFilterController::startFailureMessage(
      {QStringLiteral("org.freedesktop.systemd1.NoSuchUnit"), 1, QStringLiteral("Unit sievegate.service not found.")});
  EXPECT_EQ(other, QStringLiteral("Failed to enable filter (org.freedesktop.systemd1.NoSuchUnit 1): Unit "
                                  "sievegate.service not found."));
  EXPECT_FALSE(NetworkFilterController::splitActivationCommand(other));
}

TEST(NetworkFilterControllerTables, ProviderConfigurationCarriesEveryBlockedNameSorted) {
  FilterBlockSet set = blocking({QStringLiteral("zeta.example"), QStringLiteral("alpha.example")});
  set.vpnFilterEnabled = true;
  const QJsonObject outer = QJsonDocument::fromJson(NetworkFilterController::providerConfiguration(set)).object();
  const QJsonObject config = outer.value(QStringLiteral("providerConfiguration")).toObject();
  EXPECT_EQ(config.value(QStringLiteral("blockSetVersion")).toInt(), 1);
  const auto sent = FilterBlockSet::decode(QByteArray::fromBase64(config.value(QStringLiteral("blockSet")).toString().toLatin1()));
  ASSERT_TRUE(sent);
  EXPECT_TRUE(std::is_sorted(sent->customDomains.begin(), sent->customDomains.end()));
  // The built-in VPN hosts come with the user's names.
  EXPECT_GT(sent->customDomains.size(), 2u);
  EXPECT_EQ(std::count(sent->customDomains.begin(), sent->customDomains.end(), QStringLiteral("alpha.example")), 1);
  const auto lists = FilterEnforcedLists::Snapshot::decode(
      QByteArray::fromBase64(config.value(QStringLiteral("enforcedLists")).toString().toLatin1()));
  ASSERT_TRUE(lists);
  EXPECT_EQ(*lists, FilterEnforcedLists::snapshot(set));
  // Written directly, byte for byte what Qt's writer gives (the daemon digests the bytes).
  FilterBlockSet expanded = set;
  expanded.customDomains = lists->blocked;
  const auto qtBase64 = [](const QJsonObject &o) {
    return QString::fromLatin1(QJsonDocument(o).toJson(QJsonDocument::Compact).toBase64());
  };
  QJsonObject qtConfig;
  qtConfig.insert(QStringLiteral("blockSetVersion"), 1);
  qtConfig.insert(QStringLiteral("blockSet"), qtBase64(expanded.toJson()));
  qtConfig.insert(QStringLiteral("enforcedLists"), qtBase64(lists->toJson()));
  EXPECT_EQ(NetworkFilterController::providerConfiguration(set),
            QJsonDocument(QJsonObject{{QStringLiteral("providerConfiguration"), qtConfig}}).toJson(QJsonDocument::Compact));
}

TEST(NetworkFilterControllerTables, LiveEnforcementSignature) {
  FilterEnforcedLists::Snapshot empty;
  empty.catalogVersion = 4;
  EXPECT_EQ(NetworkFilterController::liveEnforcementSignature(empty), QStringLiteral("4|0|0||||"));
  FilterEnforcedLists::Snapshot a = empty;
  a.blocked = {QStringLiteral("a.example"), QStringLiteral("m.example"), QStringLiteral("z.example")};
  a.allowed = {QStringLiteral("ok.example")};
  FilterEnforcedLists::Snapshot middle = a;
  middle.blocked[1] = QStringLiteral("n.example");
  EXPECT_EQ(NetworkFilterController::liveEnforcementSignature(a),
            QStringLiteral("4|3|1|a.example|z.example|ok.example|ok.example"));
  // A change in the middle keeps the signature: only time or force delivers it.
  EXPECT_EQ(NetworkFilterController::liveEnforcementSignature(middle), NetworkFilterController::liveEnforcementSignature(a));
}

TEST(NetworkFilterControllerTables, LiveHandOverRepeats) {
  const platform::Date at = platform::Date::fromReferenceSeconds(800000000);
  const QString sig = QStringLiteral("4|3|1|a.example|z.example|ok.example|ok.example");
  const struct {
    std::optional<QString> lastSignature;
    std::optional<platform::Date> lastAt;
    double secondsLater;
    bool force;
    bool skipped;
  } rows[] = {
      {sig, at, 10, false, true},                       // same lists 10 s later
      {sig, at, 14.99, false, true},
      {sig, at, 15, false, false},                      // 15 s or more: sent again
      {sig, at, -5, false, true},                       // a stamp in the future counts as recent
      {sig, at, 10, true, false},                       // forced
      {QStringLiteral("4|3|1|a|y|ok|ok"), at, 1, false, false},  // other lists
      {sig, std::nullopt, 1, false, false},             // no stamp
      {std::nullopt, std::nullopt, 0, false, false},    // first after launch
  };
  for (const auto &row : rows)
    EXPECT_EQ(NetworkFilterController::repeatsLastHandOver(row.lastSignature, row.lastAt, sig,
                                                           at.addingTimeInterval(row.secondsLater), row.force),
              row.skipped)
        << row.secondsLater << row.force;
}

TEST(NetworkFilterControllerTables, CloudSyncDecisions) {
  using A = FilterConfigSyncAction::Case;
  const FilterConfigFetch found = FilterConfigFetch::found(blocking({QStringLiteral("account.example")}));
  const FilterConfigFetch empty = FilterConfigFetch::empty();
  const FilterConfigFetch failed = FilterConfigFetch::failed();
  const struct {
    bool localHasLists, unsyncedAndOwned, owned;
    FilterConfigFetch fetch;
    A expected;
  } rows[] = {
      {false, false, true, found, A::adopt},      {false, true, true, empty, A::keepLocal},
      {false, false, false, failed, A::keepLocal}, {true, true, true, found, A::pushLocal},
      {true, true, true, failed, A::pushLocal},   {true, false, true, found, A::adopt},
      {true, false, true, empty, A::pushLocal},   {true, false, false, empty, A::keepLocal},
      {true, false, true, failed, A::keepLocal},
  };
  for (const auto &row : rows)
    EXPECT_EQ(NetworkFilterController::cloudSyncAction(row.localHasLists, row.unsyncedAndOwned, row.owned, row.fetch).kind,
              row.expected)
        << row.localHasLists << row.unsyncedAndOwned << row.owned << int(row.fetch.kind);
}

}  // namespace
}  // namespace vantry::testing
