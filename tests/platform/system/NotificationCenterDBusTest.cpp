// The notification centre on a fake org.freedesktop.Notifications on a
// private bus the test starts: Notify with its hints, buttons and thread
// replacement, ActionInvoked and NotificationClosed back as responses, and
// CloseNotification when a delivered one is removed.
#include "platform/system/NotificationCenter.h"
#include "platform/system/SoundPlayer.h"
#include "FakeNotificationServer.h"
#include "RecordingNotificationDelegate.h"

#include "support/Waits.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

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
    ASSERT_TRUE(fake.start()) << fake.bus.firstLine.toStdString();
    server = fake.server.get();
    NotificationCenter::useDBusBackendForTesting(fake.appBus());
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
  }
  static NotificationCenter &center() { return NotificationCenter::current(); }

  testing::PrivateNotificationBus fake;
  testing::FakeNotificationServer *server = nullptr;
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
