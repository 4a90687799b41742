// The filter service's systemd back end against a fake org.freedesktop.systemd1
// on a private bus the test starts: state from PropertiesChanged, the
// manager's refusals as errors, and the configuration flags.
#include "platform/system/FilterServiceSystemd.h"

#include "support/ServedProcess.h"

#include <QCoroTask>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

namespace {

using platform::FilterServiceStatus;

// Plays the service manager on a private bus and checks how the filter service back end follows
// one unit. The fixture starts the bus, registers `FakeSystemd` on it and then builds the service,
// which reads the unit's state and listens for its changes. A start or stop travels from the
// service to `handleMessage`, which replies and then sends PropertiesChanged through `announce`;
// the tests run the event loop until the status follows. Tests steer the fake through `refusal`,
// `state` and `startLimitHit`, and read `calls` for the order of requests. Other tests cover the
// configuration files and the owner file.
const QString kUnitPath = QStringLiteral("/org/freedesktop/systemd1/unit/sievegate_2eservice");

// Plays systemd's manager and the one unit.
class FakeSystemd : public QDBusVirtualObject {
 public:
  explicit FakeSystemd(QDBusConnection bus) : bus_(std::move(bus)) {}

  QString refusal;  // a D-Bus error name StartUnit and StopUnit answer with
  QString state = QStringLiteral("inactive");  // the unit's ActiveState as GetAll reads it
  // The unit gave up restarting: a start's job fails, the unit stays failed,
  // until its failed state is reset.
  bool startLimitHit = false;
  QStringList calls;

  QString introspect(const QString &) const override { return {}; }
  bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override {
    const QString member = message.member();
    // The member is noted before any branch, so refused and unknown calls appear in the list too.
    calls << member;
    QDBusMessage reply = message.createReply();
    if (member == QLatin1String("LoadUnit")) {
      // The path ends in the unit's name in systemd's escaping, where `_2e` stands for the dot in
      // "sievegate.service".
      reply << QVariant::fromValue(QDBusObjectPath(kUnitPath));
    } else if (member == QLatin1String("GetAll")) {
      // Announcements leave `state` as it is, so a test sets it before it builds the service that
      // will read it.
      reply << QVariant::fromValue(QVariantMap{{QStringLiteral("ActiveState"), state},
                                               {QStringLiteral("ActiveEnterTimestamp"), quint64(0)}});
    } else if ((member == QLatin1String("StartUnit") || member == QLatin1String("StopUnit")) && !refusal.isEmpty()) {
      // This branch stands before the normal start and stop branches, so a refused call announces
      // no change of state.
      reply = message.createErrorReply(refusal, QStringLiteral("refused by the test"));
    } else if (member == QLatin1String("ResetFailedUnit")) {
      // Clearing the flag lets the following StartUnit reach active; the announcement moves the
      // unit from failed to inactive.
      startLimitHit = false;
      connection.send(reply);
      announce({{QStringLiteral("ActiveState"), QStringLiteral("inactive")}});
      return true;
    } else if (member == QLatin1String("StartUnit")) {
      reply << QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/freedesktop/systemd1/job/1")));
      connection.send(reply);
      // The call itself succeeds here, as systemd accepts the job, but no state change follows. A
      // service that skipped the reset would never see active.
      if (startLimitHit) return true;
      announce({{QStringLiteral("ActiveState"), QStringLiteral("activating")}});
      // The timestamp is in microseconds, so 1700000000 seconds is sent as 1700000000000000. It
      // comes in the same signal as the active state.
      announce({{QStringLiteral("ActiveState"), QStringLiteral("active")},
                {QStringLiteral("ActiveEnterTimestamp"), quint64(1700000000) * 1000000u}});
      return true;
    } else if (member == QLatin1String("StopUnit")) {
      reply << QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/freedesktop/systemd1/job/2")));
      connection.send(reply);
      announce({{QStringLiteral("ActiveState"), QStringLiteral("deactivating")}});
      // The stop ends in failed and not in inactive, which the service has to report as
      // disconnected all the same.
      announce({{QStringLiteral("ActiveState"), QStringLiteral("failed")}});
      return true;
    }
    connection.send(reply);
    return true;
  }

  void announce(const QVariantMap &changed) {
    QDBusMessage signal = QDBusMessage::createSignal(kUnitPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("PropertiesChanged"));
    // The arguments are the interface whose properties changed, the new values, and the names of
    // properties invalidated without a value, of which there are none here.
    signal << QStringLiteral("org.freedesktop.systemd1.Unit") << changed << QStringList{};
    bus_.send(signal);
  }

 private:
  QDBusConnection bus_;
};

class FilterServiceSystemdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(bus.startBus(dir.path())) << bus.firstLine.toStdString();
    QDBusConnection fakeBus = QDBusConnection::connectToBus(bus.firstLine, QStringLiteral("fake-systemd"));
    ASSERT_TRUE(fakeBus.isConnected());
    fake = std::make_unique<FakeSystemd>(fakeBus);
    // SubPath makes this one object answer for the paths below it too, so calls to the manager and
    // to the unit arrive in the same handler.
    ASSERT_TRUE(fakeBus.registerVirtualObject(QStringLiteral("/org/freedesktop/systemd1"), fake.get(),
                                              QDBusConnection::SubPath));
    ASSERT_TRUE(fakeBus.registerService(QStringLiteral("org.freedesktop.systemd1")));
    // The paths are only named here and nothing is created, so a test begins without an
    // activation.
    paths.stateDirectory = dir.filePath(QStringLiteral("state"));
    paths.ownerFile = dir.filePath(QStringLiteral("owner"));
    service = std::make_unique<platform::FilterServiceSystemd>(
        paths, QDBusConnection::connectToBus(bus.firstLine, QStringLiteral("app")), QStringLiteral("sievegate.service"));
    // The service starts as invalid until the unit's first state arrives, so the tests begin with
    // a known status.
    ASSERT_TRUE(vantry_test::runUntil([this] { return service->status() != FilterServiceStatus::invalid; }));
  }
  void TearDown() override {
    // The service goes first, while its connection is still open. Dropping the connection names
    // afterwards lets the next test connect to its own daemon under the same names.
    service.reset();
    QDBusConnection::disconnectFromBus(QStringLiteral("app"));
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-systemd"));
  }

  QTemporaryDir dir{QDir::homePath() + QStringLiteral("/systemd-XXXXXX")};
  vantry_test::ServedProcess bus;
  std::unique_ptr<FakeSystemd> fake;
  platform::FilterServicePaths paths;
  std::unique_ptr<platform::FilterServiceSystemd> service;
};

TEST_F(FilterServiceSystemdTest, FollowsTheUnitThroughItsSignals) {
  EXPECT_EQ(service->status(), FilterServiceStatus::disconnected);
  // systemd sends its unit signals only while some client is subscribed, so without this call the
  // service would hear of no changes on a real system.
  EXPECT_TRUE(fake->calls.contains(QStringLiteral("Subscribe")));
  std::vector<FilterServiceStatus> seen;
  QObject::connect(service.get(), &platform::FilterService::statusChanged,
                   [&] { seen.push_back(service->status()); });

  EXPECT_EQ(QCoro::waitFor(service->startDaemon()), std::nullopt);
  // The reply to the start can arrive before the signals do, so the finished call alone does not
  // prove the new status.
  ASSERT_TRUE(vantry_test::runUntil([this] { return service->status() == FilterServiceStatus::connected; }));
  EXPECT_EQ(service->connectedDate(), platform::Date::fromUnixSeconds(1700000000));

  EXPECT_EQ(QCoro::waitFor(service->stopDaemon()), std::nullopt);
  ASSERT_TRUE(vantry_test::runUntil([this] { return service->status() == FilterServiceStatus::disconnected; }));
  // Comparing the whole list also catches a skipped step and a status announced twice.
  EXPECT_EQ(seen, (std::vector<FilterServiceStatus>{FilterServiceStatus::connecting, FilterServiceStatus::connected,
                                                    FilterServiceStatus::disconnecting,
                                                    FilterServiceStatus::disconnected}));
}

// A start after the unit gave up (its start limit) clears the failure first,
// or systemd refuses it for a minute; a unit that did not fail is started
// alone, so a rule of an earlier activation that allows no reset still works.
TEST_F(FilterServiceSystemdTest, AStartAfterTheUnitGaveUpClearsItsFailureFirst) {
  for (const bool failed : {true, false}) {
    SCOPED_TRACE(failed ? "failed" : "inactive");
    service.reset();
    // Cleared after the old service is gone and before the new one exists, so the list holds the
    // new service's calls.
    fake->calls.clear();
    fake->state = failed ? QStringLiteral("failed") : QStringLiteral("inactive");
    fake->startLimitHit = failed;
    service = std::make_unique<platform::FilterServiceSystemd>(
        paths, QDBusConnection::connectToBus(bus.firstLine, QStringLiteral("app")), QStringLiteral("sievegate.service"));
    // The wait makes sure the new service has asked for the unit's state before its status is
    // judged.
    ASSERT_TRUE(vantry_test::runUntil([this] { return fake->calls.contains(QStringLiteral("GetAll")); }));
    ASSERT_TRUE(vantry_test::runUntil([this] { return service->status() == FilterServiceStatus::disconnected; }));
    EXPECT_EQ(QCoro::waitFor(service->startDaemon()), std::nullopt);
    ASSERT_TRUE(vantry_test::runUntil([this] { return service->status() == FilterServiceStatus::connected; }));
    // The pattern keeps LoadUnit, ResetFailedUnit and StartUnit and leaves out Subscribe and
    // GetAll, so the comparison is about the unit calls and their order.
    const QStringList managing = fake->calls.filter(QRegularExpression(QStringLiteral("Unit$")));
    EXPECT_EQ(managing, failed ? QStringList({QStringLiteral("LoadUnit"), QStringLiteral("ResetFailedUnit"), QStringLiteral("StartUnit")})
                               : QStringList({QStringLiteral("LoadUnit"), QStringLiteral("StartUnit")}));
  }
}

TEST_F(FilterServiceSystemdTest, RefusalsComeBackAsErrors) {
  for (const QString &name : {QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"),
                              QStringLiteral("org.freedesktop.DBus.Error.InteractiveAuthorizationRequired")}) {
    fake->refusal = name;
    const auto failed = QCoro::waitFor(service->startDaemon());
    ASSERT_TRUE(failed);
    // The D-Bus error name becomes the domain and its message the description, so a caller can
    // tell a denied request from one that needs authorization.
    EXPECT_EQ(failed->domain, name);
    EXPECT_EQ(failed->description, QStringLiteral("refused by the test"));
    EXPECT_EQ(service->status(), FilterServiceStatus::disconnected);
  }
}

TEST_F(FilterServiceSystemdTest, ConfigurationFlagsNeedTheActivatedFolder) {
  std::optional<platform::FilterServiceConfig> config;
  QString error;
  // Never activated: nothing installed, and nothing can be saved.
  ASSERT_TRUE(service->load(&config, &error));
  EXPECT_FALSE(config);
  EXPECT_FALSE(service->isActivated());
  EXPECT_FALSE(service->save({true, true}, &error));
  EXPECT_FALSE(error.isEmpty());

  // Creating the folder by hand stands in for the activation step that saving depends on.
  ASSERT_TRUE(QDir().mkpath(paths.configurationDirectory()));
  // The second pair differs from the first in both flags, so a load that returned stale values
  // would fail. It also shows that two false flags are not the same as no configuration.
  for (const platform::FilterServiceConfig wanted : {platform::FilterServiceConfig{true, true},
                                                     platform::FilterServiceConfig{false, false}}) {
    ASSERT_TRUE(service->save(wanted, &error)) << error.toStdString();
    ASSERT_TRUE(service->load(&config, &error));
    EXPECT_EQ(config, wanted);
  }
  ASSERT_TRUE(service->remove(&error));
  ASSERT_TRUE(service->load(&config, &error));
  // `config` still held the last saved flags, so the load has to empty it.
  EXPECT_FALSE(config);
}

// The owner file names this uid with an account's name and home: an earlier
// account given this uid is not this one, and activation has to run again.
TEST_F(FilterServiceSystemdTest, AnOwnerFileOfAnEarlierAccountOfThisUidIsNotThisActivation) {
  ASSERT_TRUE(QDir().mkpath(paths.configurationDirectory()));
  // The rows need the real account running the test, because the service compares the file with
  // it.
  const passwd *me = ::getpwuid(::getuid());
  ASSERT_TRUE(me);
  const QByteArray uid = QByteArray::number(::getuid());
  // `earlier` is the name reported when the uid matches but the name or home does not. With the
  // right name and "/home/elsewhere", it is this account's own name and activation is off. A file
  // for uid + 1 says nothing about this uid, so it reports no earlier owner and counts as
  // activated.
  const struct {
    QByteArray contents;
    std::optional<QString> earlier;
    bool activated;
  } rows[] = {
      {uid + '\n' + me->pw_name + '\n' + me->pw_dir + '\n', std::nullopt, true},
      // An older activation kept the uid alone; the upgrade completes it, and
      // one left bare is refused by the daemon: activation runs again.
      {uid + "\n", std::nullopt, false},
      {uid + "\nsg-gone\n/home/sg-gone\n", QStringLiteral("sg-gone"), false},
      {uid + '\n' + me->pw_name + "\n/home/elsewhere\n", QString::fromUtf8(me->pw_name), false},
      {QByteArray::number(::getuid() + 1) + "\nsg-other\n/home/sg-other\n", std::nullopt, true},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.contents.toStdString());
    QFile f(paths.ownerFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(row.contents);
    // Closing flushes the buffered bytes, so the service reads the complete row.
    f.close();
    // The same service object is asked in every row, so its answer has to follow the file's
    // present contents.
    EXPECT_EQ(service->earlierOwnerOfThisUid(), row.earlier);
    EXPECT_EQ(service->isActivated(), row.activated);
  }
}

TEST(FilterServiceStates, ActiveStatesAsConnectionStates) {
  // The mapping is a static function, so this table needs no bus. Reloading counts as connecting,
  // failed as disconnected like inactive, and maintenance, which has no matching connection state,
  // as invalid.
  const struct {
    const char *state;
    FilterServiceStatus expected;
  } rows[] = {{"activating", FilterServiceStatus::connecting},   {"reloading", FilterServiceStatus::connecting},
              {"active", FilterServiceStatus::connected},        {"deactivating", FilterServiceStatus::disconnecting},
              {"inactive", FilterServiceStatus::disconnected},   {"failed", FilterServiceStatus::disconnected},
              {"maintenance", FilterServiceStatus::invalid}};
  for (const auto &row : rows)
    EXPECT_EQ(platform::FilterServiceSystemd::statusForActiveState(QString::fromLatin1(row.state)), row.expected)
        << row.state;
}

}  // namespace
