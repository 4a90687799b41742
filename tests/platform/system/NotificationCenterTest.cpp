// The notification layer with its in-memory backend: delivery now, pending
// requests with triggers, removal, when calendar triggers fire, the stored
// requests across runs, clock changes, and the delegate.
#include "platform/core/Calendar.h"
#include "platform/core/ClockTimers.h"
#include "platform/core/DocumentStore.h"
#include "platform/core/SystemTimeNotices.h"
#include "platform/system/NotificationCenter.h"
#include "RecordingNotificationDelegate.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdlib>
#include <ctime>

#include <gtest/gtest.h>

#include "support/Waits.h"

namespace platform {
namespace {

// Without a trigger the request is delivered inside add() itself, which is how most tests here get
// something shown. Thread and category stay unset, so a test that needs them fills them in on the
// returned copy.
NotificationRequest request(const char *id, std::optional<NotificationTrigger> trigger = std::nullopt) {
  NotificationRequest r;
  r.identifier = QString::fromLatin1(id);
  r.content.title = QStringLiteral("Title");
  r.content.body = QStringLiteral("Body");
  r.trigger = trigger;
  return r;
}

class NotificationCenterTest : public ::testing::Test {
 protected:
  // The clock goes back to system time before the backend is made, so a center never starts under
  // a time an earlier test had fixed.
  void SetUp() override {
    Clock::useSystem();
    NotificationCenter::useMemoryBackendForTesting();
  }
  void TearDown() override {
    // The recording delegates are locals of the test bodies and are gone by now, while the center
    // lives on, so its pointer must be cleared before anything else is delivered.
    center().setDelegate(nullptr);
    Clock::useSystem();
  }
  // Looked up at every use and not kept in a member, because the restarts put a new center in
  // place in the middle of a test.
  static NotificationCenter &center() { return NotificationCenter::current(); }
  // Dereferenced without a check: it needs the memory backend that SetUp installs. A restart gives
  // a fresh state, so lists such as `shown` begin empty again.
  static NotificationCenter::MemoryState &state() { return *NotificationCenter::memoryStateForTesting(); }
};

TEST_F(NotificationCenterTest, ImmediateRequestsAreDeliveredAndCanBeWithdrawn) {
  bool added = false;
  // The completion has to run before add() returns, as the next line reads the flag without
  // turning the event loop.
  center().add(request("a"), [&added](bool ok) { added = ok; });
  EXPECT_TRUE(added);
  ASSERT_EQ(state().shown.size(), 1u);
  ASSERT_EQ(center().deliveredNotifications().size(), 1u);
  // An identifier that was never posted is passed over: two are given, yet only one popup is
  // closed.
  center().removeDeliveredNotifications({QStringLiteral("a"), QStringLiteral("never-posted")});
  EXPECT_TRUE(center().deliveredNotifications().empty());
  EXPECT_EQ(state().closed.size(), 1u);
}

TEST_F(NotificationCenterTest, TriggeredRequestsWaitUntilTheirTime) {
  // An hour is far longer than the test runs, so this one can leave the pending list only by the
  // removal below.
  center().add(request("later", NotificationTrigger::afterInterval(3600)));
  // A tenth of a second is the shortest interval that is accepted; 0.05 is refused in a test
  // further down.
  center().add(request("soon", NotificationTrigger::afterInterval(0.1)));
  EXPECT_EQ(center().pendingNotificationRequests().size(), 2u);
  EXPECT_TRUE(state().shown.empty());

  center().removePendingNotificationRequests({QStringLiteral("later")});
  ASSERT_EQ(center().pendingNotificationRequests().size(), 1u);
  // The system clock is in use here, so the interval really has to pass while the event loop runs;
  // nothing advances it by hand.
  ASSERT_TRUE(vantry_test::runUntil([&] { return !state().shown.empty(); }));
  ASSERT_EQ(state().shown.size(), 1u);
  EXPECT_EQ(state().shown[0].identifier, QStringLiteral("soon"));
  EXPECT_TRUE(center().pendingNotificationRequests().empty());
}

TEST_F(NotificationCenterTest, CalendarTriggersFireAtTheNextMatchingMinute) {
  const Date morning = *Calendar::date(2024, 3, 5, 6, 10);  // a Tuesday
  struct Row {
    const char *name;
    NotificationTrigger trigger;
    Date expected;
  };
  // Seen from Tuesday 06:10, 07:30 is still ahead and stays on the 5th, while 06:00 went by ten
  // minutes ago and moves to the 6th. Weekdays count from Sunday as 1, so the last row lands on
  // Sunday the 10th, five days on.
  const std::vector<Row> rows{
      {"later today", NotificationTrigger::atCalendar(7, 30), *Calendar::date(2024, 3, 5, 7, 30)},
      {"already past today", NotificationTrigger::atCalendar(6, 0), *Calendar::date(2024, 3, 6, 6, 0)},
      {"on a weekday", NotificationTrigger::atCalendar(9, 0, 1), *Calendar::date(2024, 3, 10, 9, 0)},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.trigger.nextFireDate(morning), row.expected);
  }
  // An interval counts from the date passed in, here giving 06:11:30, and not from the clock.
  EXPECT_EQ(NotificationTrigger::afterInterval(90).nextFireDate(morning), morning.addingTimeInterval(90));
  // An interval of zero has no next date at all, rather than one that is due at once.
  EXPECT_FALSE(NotificationTrigger::afterInterval(0).nextFireDate(morning));
}

TEST_F(NotificationCenterTest, AuthorisationAsTheBackendReportsIt) {
  state().authorization = NotificationAuthorization::notDetermined;
  // The backend will turn the request down, which must move the status from notDetermined to
  // denied, as the settings query afterwards shows.
  state().grantsRequest = false;
  // Optional, so that a completion that never ran (empty) fails the comparison below just as a
  // wrong answer would.
  std::optional<bool> granted;
  center().requestAuthorization([&granted](bool g) { granted = g; });
  EXPECT_EQ(granted, false);
  std::optional<NotificationAuthorization> status;
  center().getNotificationSettings([&status](NotificationAuthorization s) { status = s; });
  EXPECT_EQ(status, NotificationAuthorization::denied);
}


// Seconds count, any component may be given, one-off dates, and a time a
// daylight-saving gap skips comes at the end of the gap.
TEST_F(NotificationCenterTest, CalendarComponentsToTheSecondAcrossAGap) {
  const char *oldZone = std::getenv("TZ");
  // The text is copied because setenv may invalidate what getenv returned; after this, `oldZone`
  // serves only to tell whether the variable was set.
  const QByteArray saved = oldZone ? QByteArray(oldZone) : QByteArray();
  setenv("TZ", "Europe/Berlin", 1);
  // The C library reads TZ again only when told to, so each change of the variable is followed by
  // this call.
  tzset();
  const Date at = *Calendar::date(2024, 3, 30, 6, 59, 30);  // Saturday; the clocks go forward the next night
  NotificationDateComponents sevenOhOhEighteen;
  sevenOhOhEighteen.hour = 7;
  sevenOhOhEighteen.minute = 0;
  sevenOhOhEighteen.second = 18;
  // Adding year, month and day pins the time to 29 March, the day before `at`. No later date can
  // match, so the trigger has no next fire date.
  NotificationDateComponents oneOff = sevenOhOhEighteen;
  oneOff.year = 2024;
  oneOff.month = 3;
  oneOff.day = 29;
  NotificationDateComponents inTheGap;
  inTheGap.hour = 2;
  inTheGap.minute = 30;
  NotificationDateComponents saturday2359;
  // With Sunday as 1, 7 is Saturday, the same day as `at`, so the match is expected that very
  // evening and not a week later.
  saturday2359.weekday = 7;
  saturday2359.hour = 23;
  saturday2359.minute = 59;
  saturday2359.second = 25;
  NotificationDateComponents everyMinuteAt10;
  everyMinuteAt10.second = 10;
  NotificationDateComponents hourOnly;
  hourOnly.hour = 8;
  struct Row {
    const char *name;
    NotificationDateComponents components;
    std::optional<Date> expected;
  };
  // All rows start from 06:59:30. Second 10 of minute 06:59 is gone, so the next is 07:00:10.
  // 02:30 has passed on the 30th and does not exist on the 31st, when 02:00 jumps to 03:00, so it
  // becomes 03:00. With only the hour given, minute and second count as zero.
  const std::vector<Row> rows{
      {"hour, minute and second", sevenOhOhEighteen, Calendar::date(2024, 3, 30, 7, 0, 18)},
      {"a date already past", oneOff, std::nullopt},
      {"in the gap", inTheGap, Calendar::date(2024, 3, 31, 3, 0, 0)},
      {"weekday and seconds", saturday2359, Calendar::date(2024, 3, 30, 23, 59, 25)},
      {"a second of every minute", everyMinuteAt10, Calendar::date(2024, 3, 30, 7, 0, 10)},
      {"an hour alone is its start", hourOnly, Calendar::date(2024, 3, 30, 8, 0, 0)},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(NotificationTrigger::matching(row.components).nextFireDate(at), row.expected);
  }
  // Strictly after: a trigger at exactly now comes the next day.
  EXPECT_EQ(NotificationTrigger::matching(sevenOhOhEighteen).nextFireDate(*Calendar::date(2024, 3, 30, 7, 0, 18)),
            Calendar::date(2024, 3, 31, 7, 0, 18));
  // A variable that was not set is removed again and not set to empty, since the C library reads
  // an empty TZ as UTC.
  if (oldZone) setenv("TZ", saved.constData(), 1);
  else unsetenv("TZ");
  tzset();
}

TEST_F(NotificationCenterTest, IntervalsUnderATenthOfASecondAreRefused) {
  std::optional<bool> added;
  center().add(request("tiny", NotificationTrigger::afterInterval(0.05)), [&added](bool ok) { added = ok; });
  // The refusal is reported through the completion before add() returns, and the request leaves no
  // trace among the pending ones.
  EXPECT_EQ(added, false);
  EXPECT_TRUE(center().pendingNotificationRequests().empty());
}

// A second center, as in the next run, reads the stored requests: it fires
// them on time, delivers once what came due meanwhile and moves repeating ones on.
TEST_F(NotificationCenterTest, StoredRequestsOutliveTheCenter) {
  // With the clock fixed at 06:00, the three requests fall due at 07:00, 06:30 and 06:01:30, in
  // that order of adding.
  Clock::setFixed(*Calendar::date(2024, 3, 5, 6, 0));
  center().add(request("daily", NotificationTrigger::atCalendar(7, 0, std::nullopt, true)));
  center().add(request("once", NotificationTrigger::atCalendar(6, 30)));
  center().add(request("soon", NotificationTrigger::afterInterval(90)));
  // Written once control returns to the event loop.
  ASSERT_TRUE(vantry_test::runUntil([] { return QFile::exists(NotificationCenter::storePath()); }));

  // The new center knows only what the file holds, which is why the wait for the file has to come
  // first.
  NotificationCenter::restartWithMemoryBackendForTesting();
  EXPECT_EQ(center().pendingNotificationRequests().size(), 3u);
  // Moves the clock to 06:01:30, exactly when "soon" is due. Its delivery is expected within the
  // call, without the event loop.
  Clock::advance(90);
  ASSERT_EQ(state().shown.size(), 1u);
  EXPECT_EQ(state().shown[0].identifier, QStringLiteral("soon"));

  // Closed for two days: each request comes once at the next start.
  Clock::setFixed(*Calendar::date(2024, 3, 7, 9, 0));
  // "once" was due on the 5th at 06:30. "daily" missed 07:00 on the 5th, 6th and 7th but comes a
  // single time. "soon" was delivered before this restart and must not return.
  NotificationCenter::restartWithMemoryBackendForTesting();
  ASSERT_TRUE(vantry_test::runUntil([&] { return state().shown.size() == 2u; }));
  QStringList ids;
  for (const auto &r : state().shown) ids << r.identifier;
  // Missed requests arrive in the order they fell due, 06:30 before 07:00, and not in the order
  // they were added.
  EXPECT_EQ(ids, (QStringList{QStringLiteral("once"), QStringLiteral("daily")}));
  // The one-off leaves the pending list with its delivery; the repeating one stays and moves past
  // the fixed time of 09:00 to the next morning.
  ASSERT_EQ(center().pendingNotificationRequests().size(), 1u);
  EXPECT_EQ(center().nextFireDate(QStringLiteral("daily")), Calendar::date(2024, 3, 8, 7, 0));

  // What was delivered is not delivered again by yet another start.
  NotificationCenter::restartWithMemoryBackendForTesting();
  // Gives a late delivery its chance to happen, as otherwise the empty list would prove little.
  QCoreApplication::processEvents();
  EXPECT_TRUE(state().shown.empty());
}

TEST_F(NotificationCenterTest, AnUnreadableStoreIsKeptAside) {
  // Puts text that is not JSON where the next center looks for its requests.
  ASSERT_TRUE(DocumentStore::writeAtomically(NotificationCenter::storePath(), "{not json"));
  NotificationCenter::restartWithMemoryBackendForTesting();
  EXPECT_TRUE(center().pendingNotificationRequests().empty());
  const QFileInfo store(NotificationCenter::storePath());
  // The unreadable contents survive beside the store, under its name plus `.unreadable-` and a
  // suffix; exactly one such file may appear.
  const QStringList aside =
      store.dir().entryList({store.fileName() + QStringLiteral(".unreadable-*")}, QDir::Files);
  EXPECT_EQ(aside.size(), 1);
}

// A jump of the wall clock delivers what it passed, once, and matches calendar
// triggers against the new clock; a jump back moves them earlier again.
TEST_F(NotificationCenterTest, ClockJumpsReplan) {
  Clock::setFixed(*Calendar::date(2024, 3, 5, 6, 0));
  center().add(request("daily", NotificationTrigger::atCalendar(7, 0, std::nullopt, true)));
  // Due at 08:00 on the 5th, so the jump to the next day passes it as well as the daily one.
  center().add(request("later", NotificationTrigger::afterInterval(7200)));

  Clock::setFixed(*Calendar::date(2024, 3, 6, 7, 30));
  // Stands for the system's notice that the clock was set; the center must have delivered and
  // planned anew when this returns.
  SystemTimeNotices::shared().post(SystemTimeNotices::Kind::ClockChanged);
  // One for each request, although the daily one passed 07:00 on both the 5th and the 6th.
  ASSERT_EQ(state().shown.size(), 2u);
  EXPECT_EQ(center().nextFireDate(QStringLiteral("daily")), Calendar::date(2024, 3, 7, 7, 0));

  Clock::setFixed(*Calendar::date(2024, 3, 5, 6, 0));
  SystemTimeNotices::shared().post(SystemTimeNotices::Kind::ClockChanged);
  // 07:00 on the 5th lies ahead once more, so it is planned again even though the jump had already
  // delivered it.
  EXPECT_EQ(center().nextFireDate(QStringLiteral("daily")), Calendar::date(2024, 3, 5, 7, 0));
  Clock::advance(3600);
  // Only "daily" adds to the count at 07:00; "later" was a one-off and does not come back with the
  // clock.
  EXPECT_EQ(state().shown.size(), 3u);
}


TEST_F(NotificationCenterTest, TheDelegatePresentsOnlyWhileTheWindowIsActive) {
  testing::RecordingNotificationDelegate delegate;
  bool active = false;
  center().setDelegate(&delegate);
  // Asked at the time of delivery, so changing the local flag is enough to switch between
  // background and active.
  center().setAppActiveProvider([&active] { return active; });

  // In the background the delegate is not asked and the notification is shown anyway. It also
  // leaves an entry in the delivered list, which the loop below relies on when it calls back().
  center().add(request("background"));
  EXPECT_TRUE(delegate.presented.isEmpty());
  EXPECT_EQ(state().shown.size(), 1u);

  active = true;
  struct Row {
    const char *id;
    NotificationPresentation answer;
    size_t popups;
    bool listed;
    int sounds;
  };
  // The three flags are banner, list and sound. "banner-only" asks for sound too but expects 0,
  // because the counter takes only sounds played without a popup.
  const std::vector<Row> rows{
      {"nothing", NotificationPresentation::none(), 0, false, 0},
      {"sound-only", {false, false, true}, 0, false, 1},
      {"banner-only", {true, false, true}, 1, false, 0},
      {"everything", NotificationPresentation::bannerListSound(), 1, true, 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.id);
    // The state gathers across deliveries, so popups and sounds start from nothing for each row.
    state().popups.clear();
    state().soundsWithoutPopup = 0;
    delegate.answer = row.answer;
    center().add(request(row.id));
    EXPECT_EQ(delegate.presented.last(), QString::fromLatin1(row.id));
    EXPECT_EQ(state().popups.size(), row.popups);
    EXPECT_EQ(state().soundsWithoutPopup, row.sounds);
    const auto delivered = center().deliveredNotifications();
    // An unlisted request leaves the previous entry at the back, so the comparison is false
    // exactly when the row expects no listing.
    EXPECT_EQ(delivered.back().request.identifier == QString::fromLatin1(row.id), row.listed);
    // A popup whose request is not kept in the list is marked transient: true for "banner-only",
    // false for "everything".
    if (row.popups) EXPECT_EQ(state().popups.back().transient, !row.listed);
  }
}

// One popup per thread; buttons of the category; clicks, buttons and the
// user's dismissal come back as responses, for this center's popups only.
TEST_F(NotificationCenterTest, ThreadsActionsAndResponses) {
  testing::RecordingNotificationDelegate delegate;
  center().setDelegate(&delegate);
  // In the background willPresent is not asked, yet responses must still reach the delegate.
  center().setAppActiveProvider([] { return false; });
  center().setNotificationCategories(
      {{QStringLiteral("RING"), {{QStringLiteral("SNOOZE"), QStringLiteral("Snooze")}}}});
  NotificationRequest first = request("ring-0");
  first.content.threadIdentifier = QStringLiteral("thread");
  first.content.categoryIdentifier = QStringLiteral("RING");
  NotificationRequest second = first;
  second.identifier = QStringLiteral("ring-1");
  center().add(first);
  center().add(second);
  ASSERT_EQ(state().popups.size(), 2u);
  // Zero means that the popup replaces none, as for the first of a thread.
  EXPECT_EQ(state().popups[0].replaces, 0u);
  // What the second popup replaces is the handle of the first, so this one handle now stands for
  // the whole thread.
  const quint32 handle = state().popups[1].replaces;
  EXPECT_NE(handle, 0u);
  ASSERT_EQ(state().popups[1].actions.size(), 1u);
  EXPECT_EQ(state().popups[1].actions[0].identifier, QStringLiteral("SNOOZE"));
  // Sharing a popup does not merge the requests: both count as delivered.
  EXPECT_EQ(center().deliveredNotifications().size(), 2u);

  // The answer is credited to the newest request on the popup, "ring-1", and clears both of the
  // thread from the delivered list.
  NotificationCenter::invokeActionForTesting(handle, QStringLiteral("SNOOZE"));
  NotificationCenter::invokeActionForTesting(handle + 40, QStringLiteral("default"));  // not ours
  // The server closes a popup the user answered; that is no dismissal.
  NotificationCenter::closeForTesting(handle, 2);
  ASSERT_EQ(delegate.responses.size(), 1u);
  EXPECT_EQ(delegate.responses[0], std::pair(QStringLiteral("ring-1"), QStringLiteral("SNOOZE")));
  EXPECT_TRUE(center().deliveredNotifications().empty());

  center().add(request("plain"));
  const quint32 plain = state().handles.back();
  // The same close reason as above, but with no action before it, so this time it does come back
  // as a response, with the dismiss action.
  NotificationCenter::closeForTesting(plain, 2);
  ASSERT_EQ(delegate.responses.size(), 2u);
  EXPECT_EQ(delegate.responses[1],
            std::pair(QStringLiteral("plain"), NotificationResponse::dismissActionIdentifier()));

  center().setBadgeCount(3);
  EXPECT_EQ(state().badge, 3);
}

TEST_F(NotificationCenterTest, RemovingTheLastOfAThreadClosesItsPopup) {
  NotificationRequest a = request("a");
  a.content.threadIdentifier = QStringLiteral("t");
  NotificationRequest b = a;
  b.identifier = QStringLiteral("b");
  center().setAppActiveProvider([] { return false; });
  center().add(a);
  center().add(b);
  // The popup was taken over by "b", so withdrawing "a" must leave it open; it closes once the
  // last request of the thread is gone.
  center().removeDeliveredNotifications({QStringLiteral("a")});
  EXPECT_TRUE(state().closed.empty());
  center().removeDeliveredNotifications({QStringLiteral("b")});
  EXPECT_EQ(state().closed.size(), 1u);
}

}  // namespace
}  // namespace platform
