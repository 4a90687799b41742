// The routing of every notification family by identifier, presentation and
// response, each completion called exactly once.
#include "AlarmsTestSupport.h"

#include "Health/AppNotificationCoordinator.h"
#include "Kit/RecorderLaunchRequest.h"
#include "Kit/TabSelectionRequest.h"

#include <QCoreApplication>

namespace vantry::testing {
namespace {

using platform::NotificationPresentation;

// Sends notifications of each family through AppNotificationCoordinator and watches where they end
// up. The fixture installs handlers that record pokes and stay-awake nudges, while tab and
// recorder requests are read from their shared objects. present and respond call the coordinator
// directly and count how often the completion ran. The last test takes the whole way instead: a
// due request becomes a popup in the centre, and its button leads through the coordinator to the
// alarm manager.
platform::DeliveredNotification notification(const QString &id, QJsonObject userInfo = {}) {
  platform::DeliveredNotification n;
  n.request.identifier = id;
  n.request.content.userInfo = std::move(userInfo);
  return n;
}

class Routing : public AlarmTest {
 protected:
  void SetUp() override {
    AlarmTest::SetUp();
    // These objects are shared by the whole process; without the reset, the request counts of an
    // earlier test would still be in them.
    TabSelectionRequest::resetSharedForTesting();
    RecorderLaunchRequest::resetSharedForTesting();
    // The poke handler returns its presentation, so calling the completion is left to the
    // coordinator.
    AppNotificationCoordinator::setPokeHandlers(
        {[this](const platform::DeliveredNotification &) {
           ++pokePresented;
           return NotificationPresentation{true, false, false};
         },
         [this](const platform::DeliveredNotification &n) { openedThreads << n.request.identifier; }});
    // These handlers are given the completion and must call it themselves; without done() the
    // count in present or respond would stay at 0.
    AppNotificationCoordinator::setStayAwakeHandlers(
        {[this](const platform::DeliveredNotification &n, std::function<void(NotificationPresentation)> done) {
           nudgesShown << n.request.identifier;
           done(NotificationPresentation::bannerListSound());
         },
         [this](const platform::NotificationResponse &r, std::function<void()> done) {
           nudgesOpened << r.notification.request.identifier;
           done();
         }});
  }
  void TearDown() override {
    // The handlers hold a pointer to this fixture and would outlive it, so they are taken out
    // before it is destroyed.
    AppNotificationCoordinator::setPokeHandlers({});
    AppNotificationCoordinator::setStayAwakeHandlers({});
    AlarmTest::TearDown();
  }

  // The options given back, and how often the completion ran.
  std::pair<std::optional<NotificationPresentation>, int> present(const platform::DeliveredNotification &n) {
    std::optional<NotificationPresentation> how;
    int calls = 0;
    AppNotificationCoordinator::shared().willPresent(n, [&how, &calls](NotificationPresentation p) {
      how = p;
      ++calls;
    });
    // The options stay empty and the count 0 if the completion has not run by the time willPresent
    // returns.
    return {how, calls};
  }
  // Without an action given, this stands for a click on the notification itself.
  int respond(const platform::DeliveredNotification &n,
              const QString &action = platform::NotificationResponse::defaultActionIdentifier()) {
    int calls = 0;
    platform::NotificationResponse r;
    r.notification = n;
    r.actionIdentifier = action;
    AppNotificationCoordinator::shared().didReceive(r, [&calls] { ++calls; });
    return calls;
  }

  int pokePresented = 0;
  QStringList openedThreads, nudgesShown, nudgesOpened;
};

TEST_F(Routing, PresentationByFamily) {
  const NotificationPresentation all = NotificationPresentation::bannerListSound();
  struct Row {
    const char *id;
    bool pokeInfo;
    NotificationPresentation expected;
    int pokes, nudges;
  };
  // The identifier decides first, then the user info: "remote-9" is a poke with a poke_id and a
  // nudge without one. "filter-off" must match in full, as "filter-off-2" goes to the nudge
  // handler, which also gets the unknown "developer-test". The three flags stand for banner, list
  // and sound.
  const std::vector<Row> rows{
      {"alarm-abc-next-0", true, all, 0, 0},  // the alarm test comes first; no readable id
      {"poke.123", false, {true, false, false}, 1, 0},
      {"remote-9", true, {true, false, false}, 1, 0},
      {"remote-9", false, all, 0, 1},
      {"friendrequest.ann", false, all, 0, 0},
      {"habit-complete-x", false, {true, true, false}, 0, 0},
      {"habit-broken-x", false, all, 0, 0},
      {"filter-off", false, all, 0, 0},
      {"sleep-activity", false, all, 0, 0},
      {"watch-record-1", false, {true, false, true}, 0, 0},
      {"filter-off-2", false, all, 0, 1},
      {"developer-test", false, all, 0, 1},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.id);
    // The rows share one fixture object, so the records of the row before must be cleared.
    pokePresented = 0;
    nudgesShown.clear();
    const QJsonObject info = row.pokeInfo ? QJsonObject{{QStringLiteral("poke_id"), QStringLiteral("p1")}} : QJsonObject{};
    const auto [how, calls] = present(notification(QString::fromLatin1(row.id), info));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(how, row.expected);
    EXPECT_EQ(pokePresented, row.pokes);
    EXPECT_EQ(nudgesShown.size(), row.nudges);
  }
}

TEST_F(Routing, ResponsesByFamily) {
  for (const char *quiet : {"friendrequest.ann", "habit-complete-x", "habit-broken-x", "filter-off", "sleep-activity",
                            "alarm-abc-next-0"}) {
    SCOPED_TRACE(quiet);
    EXPECT_EQ(respond(notification(QString::fromLatin1(quiet))), 1);
  }
  // Checked after the loop, so this covers all six quiet identifiers at once.
  EXPECT_EQ(TabSelectionRequest::shared().requestCount.get(), 0);
  EXPECT_TRUE(openedThreads.isEmpty() && nudgesOpened.isEmpty());

  // A closed poke popup only completes; the opened one leads to the thread.
  EXPECT_EQ(respond(notification(QStringLiteral("poke.7")), platform::NotificationResponse::dismissActionIdentifier()), 1);
  EXPECT_EQ(TabSelectionRequest::shared().requestCount.get(), 0);
  EXPECT_TRUE(openedThreads.isEmpty());
  EXPECT_EQ(respond(notification(QStringLiteral("poke.7"))), 1);
  EXPECT_EQ(TabSelectionRequest::shared().tab.get(), 1);
  // Exactly one entry: the click added it, and the closed popup before it added none.
  EXPECT_EQ(openedThreads, QStringList{QStringLiteral("poke.7")});

  EXPECT_EQ(respond(notification(QStringLiteral("watch-record-1"))), 1);
  // The poke left the tab at 1, so the 0 here comes from this answer.
  EXPECT_EQ(TabSelectionRequest::shared().tab.get(), 0);
  EXPECT_EQ(RecorderLaunchRequest::shared().requestCount.get(), 1);
  EXPECT_FALSE(RecorderLaunchRequest::shared().returnTab.get());

  EXPECT_EQ(respond(notification(QStringLiteral("filter-off-2"))), 1);
  // The quiet "filter-off" left no entry here; its longer namesake is handed on, just as in
  // presentation.
  EXPECT_EQ(nudgesOpened, QStringList{QStringLiteral("filter-off-2")});
}

// Installed as the centre's delegate, a Snooze pressed on an alarm's popup
// reaches the alarm manager.
TEST_F(Routing, TheInstalledCoordinatorSnoozesAnAlarm) {
  const QUuid id = QUuid::createUuid();
  // One minute after the fixture's 6:00, so advancing by 60 s makes the first request of the burst
  // due.
  const Alarm train{id, 6, 1, QStringLiteral("Train"), {}, true};
  storeAlarms({train});
  manager().scheduleAlarm(train);
  // The delegate must be in place before the clock moves, or the button press would not reach the
  // coordinator.
  AppNotificationCoordinator::install();
  // With the app reported as inactive, the due request has to appear as a popup.
  center().setAppActiveProvider([] { return false; });
  platform::Clock::advance(60);
  // Lets work queued in the event loop run before the popups are read.
  QCoreApplication::processEvents();
  auto *state = platform::NotificationCenter::memoryStateForTesting();
  ASSERT_FALSE(state->popups.empty());
  const auto &popup = state->popups.front();
  ASSERT_EQ(popup.actions.size(), 2u);
  EXPECT_EQ(popup.actions[0].identifier, QStringLiteral("ALARM_SNOOZE"));
  EXPECT_EQ(popup.actions[1].title, QStringLiteral("Stop"));
  // Pressed by the popup's handle, so the centre itself has to match it to the request and pass
  // the answer on.
  platform::NotificationCenter::invokeActionForTesting(state->handles.front(), QStringLiteral("ALARM_SNOOZE"));
  // The snooze plans a full burst of six for the alarm.
  EXPECT_EQ(pendingWith(prefixOf(id) + QStringLiteral("snooze-")).size(), 6);
}

}  // namespace
}  // namespace vantry::testing
