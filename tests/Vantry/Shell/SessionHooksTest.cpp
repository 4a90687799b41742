#include "Shell/SessionHooks.h"

#include <gtest/gtest.h>

#include "support/Waits.h"

#include <QCoreApplication>
#include <QStringList>

using namespace vantry;

namespace {
// Records every call the hooks make, in the order the calls actually run.
class RecordingServices : public SessionServices {
 public:
  // Signed in unless a test replaces it; set to no value or to an empty string, it plays a start
  // without a user.
  std::optional<QString> userId = QStringLiteral("u1");
  QStringList calls;

  std::optional<QString> currentUserId() override { return userId; }
  QCoro::Task<> refreshDevFlag() override { return note("refreshDevFlag"); }
  void startJobQueue(const QString &id) override { calls << "startJobQueue(" + id + ")"; }
  QCoro::Task<> drainJobQueue() override { return note("drainJobQueue"); }
  void loadCompletionHistory(const QString &id) override { calls << "loadCompletionHistory(" + id + ")"; }
  void recordCompletedDays() override { calls << "recordCompletedDays"; }
  QCoro::Task<> pushCompletionHistory() override { return note("pushCompletionHistory"); }
  QCoro::Task<> syncEntryLog(QString id) override { return note("syncEntryLog(" + id + ")"); }
  void loadDayReports(const QString &id) override { calls << "loadDayReports(" + id + ")"; }
  void scheduleDayReportPublish() override { calls << "scheduleDayReportPublish"; }
  QCoro::Task<> startFilterController() override { return note("startFilterController"); }
  QCoro::Task<> stampPlatform() override { return note("stampPlatform"); }
  void startBrowserGuard() override { calls << "startBrowserGuard"; }
  void refreshBrowserGuard() override { calls << "refreshBrowserGuard"; }
  void loadHourlyBuckets(platform::Date) override { calls << "loadHourlyBuckets"; }
  QCoro::Task<> watchRealtime(QString id) override { return note("watchRealtime(" + id + ")"); }
  QCoro::Task<> refreshIncomingPokes() override { return note("refreshIncomingPokes"); }
  QCoro::Task<> touchPresence(platform::Date) override { return note("touchPresence"); }
  QCoro::Task<> refreshWaiverArrivals() override { return note("refreshWaiverArrivals"); }
  QCoro::Task<> refreshWaiverDecisions() override { return note("refreshWaiverDecisions"); }
  void syncHabitsFromServer() override { calls << "syncHabitsFromServer"; }
  void updateWaterWatching() override { calls << "updateWaterWatching"; }

 private:
  // A QCoro task starts running when it is called, not when it is awaited, so the name is recorded
  // at the call itself. An entry missing from the list thus means that the hook has not yet
  // reached that service.
  QCoro::Task<> note(QString name) {
    calls << name;
    co_return;
  }
};
}  // namespace

TEST(SessionHooks, FirstAppearanceRunsCallsThenTasksInOrder) {
  RecordingServices s;
  SessionHooks::firstAppearance(s);
  // Nothing started as a task has run while the hook was running.
  EXPECT_EQ(s.calls, (QStringList{"startJobQueue(u1)", "loadCompletionHistory(u1)", "recordCompletedDays",
                                  "loadDayReports(u1)", "scheduleDayReportPublish", "startBrowserGuard",
                                  "loadHourlyBuckets"}));
  // The tasks use the recorder after the hook has returned, so they must run while it is still
  // alive.
  ASSERT_TRUE(vantry_test::deliverPostedEvents());
  // Skips the seven direct calls compared above; what remains are the ten tasks, in the order they
  // were started.
  EXPECT_EQ(s.calls.mid(7), (QStringList{"refreshDevFlag", "pushCompletionHistory", "syncEntryLog(u1)",
                                         "startFilterController", "stampPlatform", "watchRealtime(u1)",
                                         "refreshIncomingPokes",
                                         "touchPresence", "refreshWaiverArrivals", "refreshWaiverDecisions"}));
}

TEST(SessionHooks, ActivationOrderAndOnlyWhenActive) {
  RecordingServices s;
  SessionHooks::activation(false, s);
  // Delivered before the check, so that a task started by mistake would be in the list too.
  ASSERT_TRUE(vantry_test::deliverPostedEvents());
  EXPECT_TRUE(s.calls.isEmpty());

  SessionHooks::activation(true, s);
  ASSERT_TRUE(vantry_test::deliverPostedEvents());
  // Read after the delivery, the list holds both kinds of call: eight direct ones up to
  // loadHourlyBuckets, then nine tasks from touchPresence on.
  EXPECT_EQ(s.calls, (QStringList{"syncHabitsFromServer", "updateWaterWatching", "loadCompletionHistory(u1)",
                                  "recordCompletedDays", "loadDayReports(u1)", "scheduleDayReportPublish",
                                  "refreshBrowserGuard", "loadHourlyBuckets", "touchPresence", "drainJobQueue",
                                  "pushCompletionHistory", "syncEntryLog(u1)", "startFilterController",
                                  "watchRealtime(u1)", "refreshIncomingPokes", "refreshWaiverArrivals",
                                  "refreshWaiverDecisions"}));
}

TEST(SessionHooks, WithoutAUserTheHandOversDoNothingButTheQueueStillStarts) {
  // A missing id and an empty one must give the same result.
  for (std::optional<QString> id : {std::optional<QString>(), std::optional<QString>(QString())}) {
    RecordingServices s;
    s.userId = id;
    SessionHooks::firstAppearance(s);
    ASSERT_TRUE(vantry_test::deliverPostedEvents());
    // The queue is handed an empty id in both cases, hence nothing between the brackets.
    EXPECT_TRUE(s.calls.contains("startJobQueue()"));
    // The filter matches parts of names, so this covers both loading and pushing the history, and
    // the next one both loading the day reports and scheduling their publishing.
    EXPECT_TRUE(s.calls.filter("CompletionHistory").isEmpty());
    EXPECT_TRUE(s.calls.filter("DayReport").isEmpty());
    EXPECT_TRUE(s.calls.filter("syncEntryLog").isEmpty());
    EXPECT_TRUE(s.calls.filter("watchRealtime").isEmpty());
    EXPECT_TRUE(s.calls.contains("refreshDevFlag"));
  }
}
