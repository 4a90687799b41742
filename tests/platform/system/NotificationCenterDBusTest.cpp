// The notification centre on a fake org.freedesktop.Notifications on a
// private bus the test starts: Notify with its hints, buttons and thread
// replacement, ActionInvoked and NotificationClosed back as responses, and
// CloseNotification when a delivered one is removed.
#include "platform/system/NotificationCenter.h"
#include "platform/system/SoundPlayer.h"
#include "RecordingNotificationDelegate.h"

#include "support/ServedProcess.h"
#include "support/Waits.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVirtualObject>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace platform {
namespace {

const QString kServerPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kServerInterface = QStringLiteral("org.freedesktop.Notifications");

// Plays the desktop's notification server.
class FakeNotificationServer : public QDBusVirtualObject {
 public:
  struct Notify {
    quint32 replaces = 0;
    QString summary, body;
    QStringList actions;
    QVariantMap hints;
    quint32 id = 0;
  };
  explicit FakeNotificationServer(QDBusConnection bus) : bus_(std::move(bus)) {}

  QStringList capabilities{QStringLiteral("actions"), QStringLiteral("body")};
  std::vector<Notify> notifies;
  std::vector<quint32> closed;

  QString introspect(const QString &) const override { return {}; }
  bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override {
    QDBusMessage reply = message.createReply();
    const QList<QVariant> args = message.arguments();
    if (message.member() == QLatin1String("GetCapabilities")) {
      reply << capabilities;
    } else if (message.member() == QLatin1String("Notify")) {
      Notify n;
      n.replaces = args.value(1).toUInt();
      n.summary = args.value(3).toString();
      n.body = args.value(4).toString();
      n.actions = args.value(5).toStringList();
      n.hints = qdbus_cast<QVariantMap>(args.value(6).value<QDBusArgument>());
      n.id = n.replaces ? n.replaces : ++last_;
      notifies.push_back(n);
      reply << n.id;
    } else if (message.member() == QLatin1String("CloseNotification")) {
      closed.push_back(args.value(0).toUInt());
      connection.send(reply);
      emitSignal(QStringLiteral("NotificationClosed"), {args.value(0).toUInt(), 3u});
      return true;
    }
    connection.send(reply);
    return true;
  }
  void emitSignal(const QString &name, const QVariantList &args) {
    QDBusMessage signal = QDBusMessage::createSignal(kServerPath, kServerInterface, name);
    signal.setArguments(args);
    bus_.send(signal);
  }

 private:
  QDBusConnection bus_;
  quint32 last_ = 0;
};


NotificationRequest popupRequest(const QString &id, const QString &thread = {}) {
  NotificationRequest r;
  r.identifier = id;
  r.content.title = QStringLiteral("⏰ Train");
  r.content.body = QStringLiteral("It's 6:00 AM.");
  r.content.threadIdentifier = thread;
  if (!thread.isEmpty()) r.content.categoryIdentifier = QStringLiteral("ALARM_RING");
  return r;
}

class NotificationCenterDBusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sounds = &SoundPlayer::useCounterForTesting();
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(bus.startBus(dir.path())) << bus.firstLine.toStdString();
    QDBusConnection serverBus = QDBusConnection::connectToBus(bus.firstLine, QStringLiteral("fake-notifications"));
    ASSERT_TRUE(serverBus.isConnected());
    server = std::make_unique<FakeNotificationServer>(serverBus);
    ASSERT_TRUE(serverBus.registerVirtualObject(kServerPath, server.get()));
    ASSERT_TRUE(serverBus.registerService(kServerInterface));
    NotificationCenter::useDBusBackendForTesting(
        QDBusConnection::connectToBus(bus.firstLine, QStringLiteral("notifications-app")));
    center().setDelegate(&delegate);
    center().setAppActiveProvider([] { return false; });
    center().setNotificationCategories({{QStringLiteral("ALARM_RING"),
                                         {{QStringLiteral("ALARM_SNOOZE"), QStringLiteral("Snooze")},
                                          {QStringLiteral("ALARM_STOP"), QStringLiteral("Stop")}}}});
  }
  void TearDown() override {
    SoundPlayer::resetForTesting();
    center().setDelegate(nullptr);
    NotificationCenter::useMemoryBackendForTesting();
    QDBusConnection::disconnectFromBus(QStringLiteral("notifications-app"));
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-notifications"));
  }
  static NotificationCenter &center() { return NotificationCenter::current(); }

  QTemporaryDir dir{QDir::homePath() + QStringLiteral("/notifications-XXXXXX")};
  vantry_test::ServedProcess bus;
  std::unique_ptr<FakeNotificationServer> server;
  testing::RecordingNotificationDelegate delegate;
  SoundPlayer::Counter *sounds = nullptr;
};

TEST_F(NotificationCenterDBusTest, RoundTrips) {
  // A burst of one thread: the first popup, then the newest replaces it.
  for (const char *id : {"alarm-x-once-0", "alarm-x-once-1", "alarm-x-once-2"})
    center().add(popupRequest(QString::fromLatin1(id), QStringLiteral("alarm-x-thread")));
  ASSERT_TRUE(vantry_test::runUntil([this] { return server->notifies.size() == 2; }));
  const auto &first = server->notifies[0];
  EXPECT_EQ(first.replaces, 0u);
  EXPECT_EQ(first.summary, QStringLiteral("⏰ Train"));
  EXPECT_EQ(first.hints.value(QStringLiteral("desktop-entry")).toString(), QStringLiteral("vantry"));
  EXPECT_FALSE(first.hints.contains(QStringLiteral("sound-name")));  // the server has no sound: the app plays it
  EXPECT_EQ(sounds->count(SoundPlayer::alertSound()), 2);
  EXPECT_EQ(first.actions, (QStringList{QStringLiteral("default"), QString(), QStringLiteral("ALARM_SNOOZE"),
                                        QStringLiteral("Snooze"), QStringLiteral("ALARM_STOP"), QStringLiteral("Stop")}));
  // One popup for the thread; the list keeps each request.
  EXPECT_EQ(server->notifies[1].replaces, first.id);
  EXPECT_EQ(server->notifies[1].body, QStringLiteral("It's 6:00 AM."));
  EXPECT_EQ(center().deliveredNotifications().size(), 3u);
  QCoreApplication::processEvents();

  // A button: a response for the request the popup shows now.
  server->emitSignal(QStringLiteral("ActionInvoked"), {first.id, QStringLiteral("ALARM_SNOOZE")});
  server->emitSignal(QStringLiteral("ActionInvoked"), {first.id + 50, QStringLiteral("default")});  // another program's
  ASSERT_TRUE(vantry_test::runUntil([this] { return !delegate.responses.empty(); }));
  EXPECT_EQ(delegate.responses[0], std::pair(QStringLiteral("alarm-x-once-2"), QStringLiteral("ALARM_SNOOZE")));

  // The user closes a plain popup: a dismissal, and it leaves the list.
  center().add(popupRequest(QStringLiteral("plain")));
  ASSERT_TRUE(vantry_test::runUntil([this] { return server->notifies.size() == 3; }));
  QCoreApplication::processEvents();
  const quint32 plain = server->notifies[2].id;
  EXPECT_NE(plain, first.id);
  server->emitSignal(QStringLiteral("NotificationClosed"), {plain, 2u});
  ASSERT_TRUE(vantry_test::runUntil([this] { return delegate.responses.size() == 2; }));
  EXPECT_EQ(delegate.responses[1], std::pair(QStringLiteral("plain"), NotificationResponse::dismissActionIdentifier()));
  EXPECT_EQ(center().deliveredNotifications().size(), 3u);

  // Removing the thread's requests closes its popup, once.
  center().removeDeliveredNotifications(
      {QStringLiteral("alarm-x-once-0"), QStringLiteral("alarm-x-once-1"), QStringLiteral("alarm-x-once-2")});
  ASSERT_TRUE(vantry_test::runUntil([this] { return !server->closed.empty(); }));
  EXPECT_EQ(server->closed, std::vector<quint32>{first.id});
  EXPECT_TRUE(center().deliveredNotifications().empty());
  EXPECT_EQ(delegate.responses.size(), 2u);  // our own close is no dismissal
}

TEST_F(NotificationCenterDBusTest, ASoundingServerGetsTheSoundHint) {
  server->capabilities << QStringLiteral("sound");
  NotificationRequest quiet = popupRequest(QStringLiteral("quiet"));
  quiet.content.defaultSound = false;
  center().add(popupRequest(QStringLiteral("loud")));
  center().add(quiet);
  ASSERT_TRUE(vantry_test::runUntil([this] { return server->notifies.size() == 2; }));
  EXPECT_EQ(server->notifies[0].hints.value(QStringLiteral("sound-name")).toString(),
            QStringLiteral("message-new-instant"));
  EXPECT_FALSE(server->notifies[1].hints.contains(QStringLiteral("sound-name")));
  EXPECT_EQ(sounds->total(), 0);
}

}  // namespace
}  // namespace platform
