// The notification layer with its in-memory backend: delivery now, pending
// requests with triggers, removal, and when calendar triggers fire.
#include "platform/core/Calendar.h"
#include "platform/system/NotificationCenter.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include "support/Waits.h"

namespace platform {
namespace {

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
  void SetUp() override {
    Clock::useSystem();
    NotificationCenter::useMemoryBackendForTesting();
  }
  static NotificationCenter &center() { return NotificationCenter::current(); }
  static NotificationCenter::MemoryState &state() { return *NotificationCenter::memoryStateForTesting(); }
};

TEST_F(NotificationCenterTest, ImmediateRequestsAreDeliveredAndCanBeWithdrawn) {
  bool added = false;
  center().add(request("a"), [&added](bool ok) { added = ok; });
  EXPECT_TRUE(added);
  ASSERT_EQ(state().shown.size(), 1u);
  ASSERT_EQ(center().deliveredNotifications().size(), 1u);
  center().removeDeliveredNotifications({QStringLiteral("a"), QStringLiteral("never-posted")});
  EXPECT_TRUE(center().deliveredNotifications().empty());
  EXPECT_EQ(state().closed.size(), 1u);
}

TEST_F(NotificationCenterTest, TriggeredRequestsWaitUntilTheirTime) {
  center().add(request("later", NotificationTrigger::afterInterval(3600)));
  center().add(request("soon", NotificationTrigger::afterInterval(0.05)));
  EXPECT_EQ(center().pendingNotificationRequests().size(), 2u);
  EXPECT_TRUE(state().shown.empty());

  center().removePendingNotificationRequests({QStringLiteral("later")});
  ASSERT_EQ(center().pendingNotificationRequests().size(), 1u);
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
  const std::vector<Row> rows{
      {"later today", NotificationTrigger::atCalendar(7, 30), *Calendar::date(2024, 3, 5, 7, 30)},
      {"already past today", NotificationTrigger::atCalendar(6, 0), *Calendar::date(2024, 3, 6, 6, 0)},
      {"on a weekday", NotificationTrigger::atCalendar(9, 0, 1), *Calendar::date(2024, 3, 10, 9, 0)},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.trigger.nextFireDate(morning), row.expected);
  }
  EXPECT_EQ(NotificationTrigger::afterInterval(90).nextFireDate(morning), morning.addingTimeInterval(90));
  EXPECT_FALSE(NotificationTrigger::afterInterval(0).nextFireDate(morning));
}

TEST_F(NotificationCenterTest, AuthorisationAsTheBackendReportsIt) {
  state().authorization = NotificationAuthorization::notDetermined;
  state().grantsRequest = false;
  std::optional<bool> granted;
  center().requestAuthorization([&granted](bool g) { granted = g; });
  EXPECT_EQ(granted, false);
  std::optional<NotificationAuthorization> status;
  center().getNotificationSettings([&status](NotificationAuthorization s) { status = s; });
  EXPECT_EQ(status, NotificationAuthorization::denied);
}

}  // namespace
}  // namespace platform
