// The history page and the browser guard over the fake backend: the own page
// starts the guard, reads the guard's rows back and shows this computer's
// guard as the local report has it; a friend's page does neither and shows
// the friend's guard from its events alone.
#include "Habits/Screens/FilterHistoryPages.h"

#include "Filter/BrowserGuardFilterHistory.h"
#include "Filter/BrowserGuardHistory.h"
#include "Filter/BrowserGuardService.h"
#include "Filter/FilterUptimeService.h"

#include "filter-model/src/FilterDeviceID.h"
#include "filter-model/src/FilterPlatforms.h"

#include "Vantry/Backend/BackendTestSupport.h"
#include "Vantry/BrowserGuard/GuardHome.h"

#include "platform/ui/Navigation.h"
#include "platform/ui/Testing.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vantry::testing {
namespace {

class HistoryPageGuard : public BackendTest {
 protected:
  vantry_test::GuardHome home;
  QTemporaryDir dir;
  fake::FakeUser me;
  fake::FakeUser friendUser;
  QString guardId;
  const platform::Date now = platform::Date::now();

  void SetUp() override {
    BackendTest::SetUp();
    ASSERT_TRUE(dir.isValid());
    // A fixed machine id: this computer's guard id is the same on every run.
    QFile machineId(dir.filePath(QStringLiteral("machine-id")));
    ASSERT_TRUE(machineId.open(QIODevice::WriteOnly));
    machineId.write("0a1b2c3d4e5f60718293a4b5c6d7e8f9\n");
    machineId.close();
    FilterDeviceID::setMachineIdPath(machineId.fileName());
    FilterDeviceID::resetForTesting();
    resetFilterPlatformsForTesting();
    FilterUptimeService::resetSharedForTesting();
    BrowserGuardService::resetSharedForTesting();
    // The guard's own uploads would add rows the test did not seed.
    BrowserGuardService::setUploader([](BrowserGuardReport) -> QCoro::Task<> { co_return; });
    // Whatever browsers run on this machine.
    BrowserGuardService::setBrowserRunningForTesting(false);
    guardId = chromeGuardDeviceId();
    friendUser = server.addUser(QStringLiteral("friend@vantry.test"), QStringLiteral("secret-2"));
    me = signIn();
    befriend(me.id, friendUser.id);
    // Backend rows: my computer, this computer's guard (last seen off), my
    // other computer's guard; the friend's computer, and a guard of theirs
    // known only by its events.
    seed(me.id, QStringLiteral("MACDEV01-mine"), QStringLiteral("macos"), -48, "tunnelStarted");
    seed(me.id, guardId, QStringLiteral("chrome"), -30, "tunnelStopped");
    seed(me.id, QStringLiteral("GUARD002-other"), QStringLiteral("chrome"), -20, "tunnelStarted");
    seed(friendUser.id, QStringLiteral("FRMAC001-theirs"), QStringLiteral("macos"), -40, "tunnelStarted");
    seed(friendUser.id, QStringLiteral("FRGUARD1-theirs"), QStringLiteral("chrome"), -10, "tunnelStarted", false);
    // A fresh heartbeat: the guard protects this computer now.
    QDir().mkpath(home.data());
    QFile beat(home.data() + QStringLiteral("/browser-guard-heartbeat.json"));
    ASSERT_TRUE(beat.open(QIODevice::WriteOnly));
    beat.write(QStringLiteral(R"({"at":"%1","browser":"chrome","type":"heartbeat","rulesVersion":3})")
                   .arg(platform::Iso8601::format(now))
                   .toUtf8());
    beat.close();
  }
  void TearDown() override {
    BrowserGuardService::resetSharedForTesting();
    BrowserGuardService::setUploader({});
    BrowserGuardService::setBrowserRunningForTesting(std::nullopt);
    FilterUptimeService::resetSharedForTesting();
    FilterDeviceID::setMachineIdPath(QStringLiteral("/etc/machine-id"));
    FilterDeviceID::resetForTesting();
    resetFilterPlatformsForTesting();
    BackendTest::TearDown();
  }

  void seed(const QString &userId, const QString &deviceId, const QString &platform, double hours, const char *kind,
            bool enrolled = true) {
    const QString at = FilterUptimeService::timestampText(now.addingTimeInterval(hours * 3600));
    if (enrolled)
      server.tables().insert(QStringLiteral("filter_devices"),
                             QJsonObject{{"user_id", userId}, {"device_id", deviceId}, {"platform", platform},
                                         {"created_at", at + QStringLiteral("Z")}});
    server.tables().insert(QStringLiteral("filter_uptime_events"),
                           QJsonObject{{"id", newUuid()}, {"user_id", userId}, {"device_id", deviceId},
                                       {"platform", platform}, {"kind", kind}, {"client_at", at}, {"created_at", at}});
  }
  int guardReads() const {
    int n = 0;
    for (const fake::LoggedRequest &r : server.requests("GET", QStringLiteral("/rest/v1/filter_uptime_events")))
      if (queryOf(r)[QStringLiteral("platform")] == QStringLiteral("eq.chrome") && r.answered) ++n;
    return n;
  }
  static QString cell(const QString &deviceId) { return QStringLiteral("filter-device-") + deviceId.left(8); }
};

TEST_F(HistoryPageGuard, TheGuardsRowsReadBackAsDevicesAndEvents) {
  const std::vector<FilterStatusEvent> rows = await(FilterUptimeService::shared().fetchChromeGuardHistory());
  ASSERT_EQ(rows.size(), 2u) << "only my guard rows";
  EXPECT_EQ(rows[0].deviceId, QStringLiteral("GUARD002-other")) << "newest first";
  EXPECT_TRUE(rows[0].isOn);
  EXPECT_EQ(rows[1].deviceId, guardId);
  EXPECT_FALSE(rows[1].isOn);
  const auto reads = server.requests("GET", QStringLiteral("/rest/v1/filter_uptime_events"));
  ASSERT_EQ(reads.size(), 1u);
  const auto q = queryOf(reads.back());
  EXPECT_EQ(q.at(QStringLiteral("order")), QStringLiteral("client_at.desc"));
  EXPECT_EQ(q.at(QStringLiteral("limit")), QStringLiteral("5000"));

  // One unreadable row fails the whole reply; signed out reads nothing.
  seed(me.id, QStringLiteral("GUARD003-bad"), QStringLiteral("chrome"), -1, "notAKind");
  EXPECT_TRUE(await(FilterUptimeService::shared().fetchChromeGuardHistory()).empty());
  platform::UserDefaults::standard().remove(QStringLiteral("user_id"));
  server.clearLog();
  EXPECT_TRUE(await(FilterUptimeService::shared().fetchChromeGuardHistory()).empty());
  EXPECT_EQ(server.requests("GET", QStringLiteral("/rest/v1/filter_uptime_events")).size(), 0u);
}

TEST_F(HistoryPageGuard, TheOwnPageMergesTheLocalGuardAFriendsDoesNot) {
  {
    FilterDetailView page;
    page.name = QStringLiteral("History");
    page.ownerId = me.id;
    page.isSelf = true;
    ui::testing::Harness h(ui::NavigationStack(ui::View(page)), {660, 1500});
    ASSERT_TRUE(vantry_test::runUntil([&] {
      h.update();
      return guardReads() == 1 && h.find(cell(QStringLiteral("GUARD002-other"))).exists();
    }));
    EXPECT_TRUE(BrowserGuardService::shared().isPolling()) << "the own page starts the guard";
    EXPECT_EQ(BrowserGuardService::shared().report.get().status, BrowserGuardLiveness::Status::protected_);
    for (const QString &id : {QStringLiteral("MACDEV01-mine"), guardId, QStringLiteral("GUARD002-other")})
      EXPECT_TRUE(h.find(cell(id)).exists()) << id.toStdString();
  }
  // What the own page shows of this computer's guard: the local report (on
  // now), never the backend's older off row.
  const BrowserGuardReport report = BrowserGuardService::shared().report.get();
  const std::vector<FilterStatusEvent> remote{
      {guardId, QStringLiteral("chrome"), now.addingTimeInterval(-30 * 3600), false, std::nullopt, std::nullopt}};
  const std::vector<FilterDeviceShareStatus> remoteDevices = withChromeGuardHistory({}, remote);
  const auto own = FilterDetailView::withBrowserGuard({}, {}, true, report, remoteDevices, remote);
  ASSERT_EQ(own.devices.size(), 1u);
  EXPECT_TRUE(own.devices[0].isOn);
  ASSERT_EQ(own.history.size(), 1u) << "the local history replaces the backend's";
  EXPECT_TRUE(own.history[0].isOn);
  const auto theirs = FilterDetailView::withBrowserGuard({}, {}, false, report, remoteDevices, remote);
  ASSERT_EQ(theirs.devices.size(), 1u);
  EXPECT_FALSE(theirs.devices[0].isOn) << "a friend's page never takes this computer's report";
  EXPECT_EQ(theirs.history, remote);

  // The friend's page: no guard read-back, no local guard, the friend's guard from its events.
  BrowserGuardService::resetSharedForTesting();
  server.clearLog();
  FilterDetailView page;
  page.name = QStringLiteral("Friend");
  page.ownerId = friendUser.id;
  page.isSelf = false;
  ui::testing::Harness h(ui::NavigationStack(ui::View(page)), {660, 1500});
  ASSERT_TRUE(vantry_test::runUntil([&] {
    h.update();
    return h.find(cell(QStringLiteral("FRGUARD1-theirs"))).exists();
  }));
  EXPECT_TRUE(h.find(cell(QStringLiteral("FRMAC001-theirs"))).exists());
  EXPECT_FALSE(h.find(cell(guardId)).exists());
  EXPECT_FALSE(h.find(cell(QStringLiteral("GUARD002-other"))).exists());
  EXPECT_FALSE(BrowserGuardService::shared().isPolling());
  EXPECT_EQ(guardReads(), 0);
}

}  // namespace
}  // namespace vantry::testing
