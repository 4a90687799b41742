// The hourly report's minute, texts and schedule, and the nudge log: one entry
// per delivered notification, capped, kept on the main thread.
#include "Health/StayAwakeNudgeManager.h"
#include "Health/VerificationController.h"

#include "platform/core/Calendar.h"
#include "platform/core/Paths.h"
#include "platform/core/UserDefaults.h"
#include "platform/system/NotificationCenter.h"

#include "support/Waits.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <thread>

namespace vantry::testing {
namespace {

using platform::NotificationPresentation;

// The optional date is dereferenced directly, so hour and minute must name a time that exists on 5
// March 2024.
platform::Date tuesday(int hour, int minute) { return *platform::Calendar::date(2024, 3, 5, hour, minute); }

// The log tells notifications apart by identifier and delivery date. A test repeats both to get a
// duplicate and changes the date to get a new nudge; title and body play no part in that.
platform::DeliveredNotification delivered(const QString &id, platform::Date date, QJsonObject info = {}) {
  platform::DeliveredNotification n;
  n.request.identifier = id;
  n.request.content.title = QStringLiteral("Title");
  n.request.content.body = QStringLiteral("Body");
  n.request.content.userInfo = std::move(info);
  n.date = date;
  return n;
}

class Nudges : public ::testing::Test {
 protected:
  void SetUp() override {
    // The report text names the current hour, so the clock has to stand still: 15:20 makes it "3–4
    // PM" in every run.
    platform::Clock::setFixed(tuesday(15, 20));
    // The file goes before the reset, so defaults loaded again afterwards cannot bring back values
    // of an earlier test.
    QFile::remove(platform::Paths::defaultsFile(QString()));
    platform::UserDefaults::resetForTesting();
    platform::NotificationCenter::useMemoryBackendForTesting();
    // The manager takes its settings and log from the defaults when it is created. Its reset
    // therefore comes after theirs, and the next manager() call starts from the empty state.
    StayAwakeNudgeManager::resetSharedForTesting();
  }
  void TearDown() override {
    StayAwakeNudgeManager::resetSharedForTesting();
    platform::Clock::useSystem();
  }
  static platform::UserDefaults &defaults() { return platform::UserDefaults::standard(); }
  static StayAwakeNudgeManager &manager() { return StayAwakeNudgeManager::shared(); }
  // Gives the pending hourly report, or none when nothing is scheduled under that identifier.
  static std::optional<platform::NotificationRequest> report() {
    for (const auto &r : platform::NotificationCenter::current().pendingNotificationRequests())
      if (r.identifier == QLatin1String("stay-awake-hourly-report")) return r;
    return std::nullopt;
  }
  // Calls the presented hook; gives the options of each completion call.
  static std::vector<NotificationPresentation> present(const platform::DeliveredNotification &n) {
    std::vector<NotificationPresentation> calls;
    // The callback writes to a local vector, so this helper relies on the completion running
    // before recordPresented returns, as the main-thread tests expect. Collecting the calls in a
    // list shows a missing or a repeated completion, not just a wrong option.
    manager().recordPresented(n, [&calls](NotificationPresentation p) { calls.push_back(p); });
    return calls;
  }
  static int open(const platform::DeliveredNotification &n) {
    int calls = 0;
    manager().recordOpened({n, platform::NotificationResponse::defaultActionIdentifier()}, [&calls] { ++calls; });
    return calls;
  }
  // Reads what was saved, not what the manager holds in memory. Missing or unparsable data gives
  // an empty array. The saved order is oldest first, the opposite of events().
  static QJsonArray storedLog() {
    return QJsonDocument::fromJson(defaults().data(QStringLiteral("stayAwakeNudge.events")).value_or(QByteArray()))
        .array();
  }
};

TEST_F(Nudges, ReportFiresAtTheLeadMinuteEveryHourWithTheSettingsRead) {
  struct Row {
    std::optional<qint64> lead;
    int minute;
  };
  // The expected minute is 60 minus the lead, held between 0 and 59: 10 gives 50, 0 gives 60 and
  // so 59, 75 gives -15 and so 0, -5 gives 65 and so 59. Without a stored lead, 10 applies.
  for (const Row &row : {Row{std::nullopt, 50}, Row{10, 50}, Row{0, 59}, Row{60, 0}, Row{75, 0}, Row{-5, 59}}) {
    SCOPED_TRACE(row.lead ? *row.lead : -1000);
    // SetUp runs once per test, not per row, so each row clears the state itself. Otherwise a lead
    // or a pending report of the row before could decide the result.
    QFile::remove(platform::Paths::defaultsFile(QString()));
    platform::UserDefaults::resetForTesting();
    platform::NotificationCenter::useMemoryBackendForTesting();
    StayAwakeNudgeManager::resetSharedForTesting();
    // With reporting off nothing would be scheduled. The settings are written before the first
    // manager() call of the row, which creates the instance that reads them.
    defaults().set(QStringLiteral("stayAwakeNudge.isReporting"), true);
    if (row.lead) defaults().set(QStringLiteral("stayAwakeNudge.leadMinutes"), *row.lead);
    // The getter gives the stored lead unchanged, even 75 or -5; only the minute of the trigger is
    // limited.
    EXPECT_EQ(manager().leadMinutes(), row.lead.value_or(10));
    manager().scheduleReport(0);
    const auto r = report();
    ASSERT_TRUE(r);
    ASSERT_TRUE(r->trigger);
    // The hour stays unset on purpose: a repeating trigger with only minute and second matches
    // once in every hour, while a set hour would make it daily.
    platform::NotificationDateComponents expected;
    expected.minute = row.minute;
    expected.second = 0;
    EXPECT_EQ(r->trigger->components(), expected);
    EXPECT_TRUE(r->trigger->repeats);
    // The center works out the next date from the trigger itself, which checks that the components
    // mean the intended minute and not only that they were stored.
    const platform::Date next = *platform::NotificationCenter::current().nextFireDate(r->identifier);
    EXPECT_EQ(platform::Calendar::components(next).minute, row.minute);
  }
}

TEST_F(Nudges, ReportTextsFollowTheGoal) {
  // Goal absent: 250; present and 0: every hour is good.
  EXPECT_EQ(manager().stepGoalPerHour(), 250);
  const QString label = StayAwakeNudgeManager::hourWindowLabel(tuesday(15, 20));
  EXPECT_EQ(label, QStringLiteral("3–4 PM"));
  // AM or PM belongs to the end of the window: 11:00 leads to noon and reads PM, 23:59 leads to
  // midnight and reads AM. The minutes do not matter.
  EXPECT_EQ(StayAwakeNudgeManager::hourWindowLabel(tuesday(11, 0)), QStringLiteral("11–12 PM"));
  EXPECT_EQ(StayAwakeNudgeManager::hourWindowLabel(tuesday(23, 59)), QStringLiteral("11–12 AM"));

  platform::NotificationContent low = manager().makeReportContent(0, label);
  EXPECT_EQ(low.title, QStringLiteral("Quick — get moving! 🏃"));
  EXPECT_EQ(low.body,
            QStringLiteral("You haven't moved much — only 0 steps from 3–4 PM. There's still time to hit 250 this hour."));
  // The user info repeats the numbers of the text in a readable form; the log takes its step count
  // from the "steps" value.
  EXPECT_EQ(low.userInfo.value(QStringLiteral("steps")).toInteger(), 0);
  EXPECT_EQ(low.userInfo.value(QStringLiteral("hourLabel")).toString(), label);
  EXPECT_FALSE(low.userInfo.value(QStringLiteral("goalMet")).toBool());
  EXPECT_TRUE(low.defaultSound);

  const platform::NotificationContent met = manager().makeReportContent(1250, label);
  EXPECT_EQ(met.title, QStringLiteral("Nice — you already hit your goal! 🎉"));
  EXPECT_EQ(met.body, QStringLiteral("1250 steps from 3–4 PM. Keep it up."));
  EXPECT_TRUE(met.userInfo.value(QStringLiteral("goalMet")).toBool());

  // A stored 0 must not be taken for a missing goal, which would give 250 again. With goal 0, even
  // 0 steps reach it, so the comparison includes equality. The reset makes a new manager read the
  // changed goal.
  defaults().set(QStringLiteral("stayAwakeNudge.stepGoal"), 0);
  StayAwakeNudgeManager::resetSharedForTesting();
  EXPECT_EQ(manager().stepGoalPerHour(), 0);
  EXPECT_EQ(manager().makeReportContent(0, label).title, QStringLiteral("Nice — you already hit your goal! 🎉"));
}

TEST_F(Nudges, SchedulingReplacesOldRequestsAndStopsWhenReportingIsOff) {
  auto &center = platform::NotificationCenter::current();
  platform::NotificationRequest old;
  // This identifier is not that of the current report, yet scheduling has to remove it too, or two
  // kinds of hourly notifications would fire side by side.
  old.identifier = QStringLiteral("stay-awake-hourly-7");
  old.trigger = platform::NotificationTrigger::atCalendar(std::nullopt, 7, std::nullopt, true);
  center.add(old);
  old.identifier = QStringLiteral("stay-awake-hourly-report");
  center.add(old);

  manager().scheduleReport(0);  // reporting off: both removed, nothing added
  EXPECT_TRUE(center.pendingNotificationRequests().empty());

  defaults().set(QStringLiteral("stayAwakeNudge.isReporting"), true);
  StayAwakeNudgeManager::resetSharedForTesting();
  // `old` still carries the report's identifier here, so the hook must replace a pending request,
  // not add a second one.
  center.add(old);
  // The presented hook schedules with the text of the current hour.
  present(delivered(QStringLiteral("stay-awake-hourly-report"), tuesday(14, 50)));
  ASSERT_EQ(center.pendingNotificationRequests().size(), 1u);
  EXPECT_EQ(report()->content.title, QStringLiteral("Quick — get moving! 🏃"));
  // The label comes from the clock at 15:20, not from the notification, which was delivered at
  // 14:50 and would give "2–3 PM".
  EXPECT_TRUE(report()->content.body.contains(QStringLiteral("3–4 PM")));
  EXPECT_FALSE(manager().backgroundDeliveryError());

  // The hour's steps as the sensor hub holds them from the other devices.
  VerificationController::resetSharedForTesting();
  // Keys are hours of the day. Hour 15 holds 310, above the goal of 250, so the text changes to
  // the friendly one; the 90 of hour 14 must not show up.
  VerificationController::shared().dailyRemoteSteps =
      VerificationController::DayRemoteSteps{{platform::Calendar::startOfDay(tuesday(15, 20)), {{14, 90}, {15, 310}}}};
  present(delivered(QStringLiteral("stay-awake-hourly-report"), tuesday(15, 20)));
  EXPECT_EQ(report()->content.body, QStringLiteral("310 steps from 3–4 PM. Keep it up."));
  VerificationController::resetSharedForTesting();
}

TEST_F(Nudges, EachDeliveredNotificationIsLoggedOnce) {
  // Both notifications share one identifier, as a repeating request does, and differ only in their
  // delivery hour. A key made of the identifier alone would drop the second.
  const auto shown = delivered(QStringLiteral("stay-awake-hourly-report"), tuesday(14, 50),
                               {{QStringLiteral("steps"), 120}});
  const auto hourLater = delivered(QStringLiteral("stay-awake-hourly-report"), tuesday(15, 50),
                                   {{QStringLiteral("steps"), QStringLiteral("many")}});
  const auto all = NotificationPresentation::bannerListSound();

  // Completion always, once, with banner, list and sound: new, duplicate, reporting off.
  EXPECT_EQ(present(shown), std::vector<NotificationPresentation>{all});
  // A duplicate adds no entry but still has to complete, since the caller waits for the
  // presentation options.
  EXPECT_EQ(present(shown), std::vector<NotificationPresentation>{all});
  EXPECT_EQ(open(shown), 1);  // logged as shown: not again as opened
  EXPECT_EQ(manager().events().size(), 1u);

  EXPECT_EQ(open(hourLater), 1);
  ASSERT_EQ(manager().events().size(), 2u);
  const NudgeEvent &newest = manager().events()[0];
  EXPECT_EQ(newest.source, QStringLiteral("Notification tapped"));
  EXPECT_EQ(newest.action, QStringLiteral("You opened the report"));
  EXPECT_EQ(newest.appState, QStringLiteral("foreground"));
  // The count "many" is not a number, so it is logged as absent and not as 0, which would claim a
  // measured hour without steps.
  EXPECT_FALSE(newest.stepsThisHour);
  const NudgeEvent &oldest = manager().events()[1];
  EXPECT_EQ(oldest.source, QStringLiteral("Notification shown"));
  EXPECT_EQ(oldest.action, QStringLiteral("Report shown (app open)"));
  EXPECT_EQ(oldest.stepsThisHour, 120);
  EXPECT_EQ(oldest.title, QStringLiteral("Title"));
  // The entry keeps the delivery time 14:50, not the 15:20 at which it was recorded.
  EXPECT_EQ(oldest.date, tuesday(14, 50));

  // The key is the identifier, a bar and the delivery time in whole seconds since 1970.
  const QString firstKey = QStringLiteral("stay-awake-hourly-report|") +
                           QString::number(static_cast<qint64>(tuesday(14, 50).timeIntervalSince1970()));
  EXPECT_EQ(defaults().stringArray(QStringLiteral("stayAwakeNudge.recordedShown")),
            (QStringList{firstKey, QStringLiteral("stay-awake-hourly-report|") +
                                       QString::number(static_cast<qint64>(tuesday(15, 50).timeIntervalSince1970()))}));

  // Stored oldest first with the field names; a missing count is left out; a new run reads it back.
  const QJsonArray log = storedLog();
  ASSERT_EQ(log.size(), 2);
  EXPECT_EQ(log[0][QStringLiteral("stepsThisHour")].toInt(), 120);
  // The log counts seconds from the platform's reference date, unlike the keys, which count from
  // 1970. Mixing them would shift dates by decades.
  EXPECT_EQ(log[0][QStringLiteral("date")].toDouble(), tuesday(14, 50).timeIntervalSinceReferenceDate());
  EXPECT_FALSE(log[1].toObject().contains(QStringLiteral("stepsThisHour")));
  const std::vector<NudgeEvent> before = manager().events();
  // Reading back has to turn the stored order round, since events() puts the newest first; the
  // comparison covers whole entries in that order.
  StayAwakeNudgeManager::resetSharedForTesting();
  EXPECT_EQ(manager().events(), before);
}

TEST_F(Nudges, LogKeepsTheNewest200EntriesAndKeysTheNewest400) {
  // An unreadable stored log counts as empty and is overwritten.
  defaults().setData(QStringLiteral("stayAwakeNudge.events"), QByteArray("[{\"id\":3}]"));
  StayAwakeNudgeManager::resetSharedForTesting();
  EXPECT_TRUE(manager().events().empty());

  // A full log and a full key list stored by earlier runs, then one more nudge.
  const platform::Date base = tuesday(0, 0);
  QJsonArray full;
  QStringList keys;
  for (int i = 0; i < 400; ++i) {
    // One nudge per minute from midnight, with its index as step count, so the counts below tell
    // exactly which entries were kept.
    const auto n = delivered(QStringLiteral("n"), base.addingTimeInterval(i * 60.0), {{QStringLiteral("steps"), i}});
    keys << StayAwakeNudgeManager::deduplicationKey(n);
    // Only indices 200 to 399 go into the log, while all 400 keys are stored. Both lists are then
    // exactly full, and one more nudge must push one item out of each.
    if (i >= 200) full.append(NudgeEvent{QUuid::createUuid(), n.date, QStringLiteral("Notification shown"),
                                         QStringLiteral("foreground"), i, QStringLiteral("Report shown (app open)"),
                                         std::nullopt, std::nullopt}
                                  .toJson());
  }
  defaults().setData(QStringLiteral("stayAwakeNudge.events"), QJsonDocument(full).toJson());
  defaults().set(QStringLiteral("stayAwakeNudge.recordedShown"), QJsonArray::fromStringList(keys));
  StayAwakeNudgeManager::resetSharedForTesting();
  ASSERT_EQ(manager().events().size(), 200u);
  const auto last = delivered(QStringLiteral("n"), base.addingTimeInterval(400 * 60.0), {{QStringLiteral("steps"), 400}});
  present(last);

  const QJsonArray log = storedLog();
  ASSERT_EQ(log.size(), 200);
  // The stored log held 200 to 399; adding 400 drops 200, so it now runs from 201 to 400.
  EXPECT_EQ(log.first()[QStringLiteral("stepsThisHour")].toInt(), 201);
  EXPECT_EQ(log.last()[QStringLiteral("stepsThisHour")].toInt(), 400);
  ASSERT_EQ(manager().events().size(), 200u);
  EXPECT_EQ(manager().events().front().stepsThisHour, 400);
  EXPECT_EQ(manager().events().back().stepsThisHour, 201);

  const QStringList stored = defaults().stringArray(QStringLiteral("stayAwakeNudge.recordedShown"));
  ASSERT_EQ(stored.size(), 400);
  // The oldest key, keys[0], made room for the new one at the end.
  EXPECT_EQ(stored.first(), keys[1]);
  EXPECT_EQ(stored.last(), StayAwakeNudgeManager::deduplicationKey(last));
}

TEST_F(Nudges, HooksFromOtherThreadsAreSerialisedOnTheMainThread) {
  // Creates the shared manager here, before the threads start, so that none of them is the first
  // to ask for it.
  manager();
  std::atomic<int> completions{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([t, &completions] {
      // Eight different minutes, 10:00 to 10:07, give eight different keys, so no call may be
      // dropped as a duplicate. Odd numbers use the presented hook, even ones the opened hook.
      const auto n = delivered(QStringLiteral("n"), tuesday(10, t));
      if (t % 2)
        manager().recordPresented(n, [&completions](NotificationPresentation) { ++completions; });
      else
        manager().recordOpened({n, {}}, [&completions] { ++completions; });
    });
  // The main thread handles no events while it joins, so a hook that blocked until the main thread
  // had done its work would hang here. The completions are awaited afterwards.
  for (auto &t : threads) t.join();
  ASSERT_TRUE(vantry_test::runUntil([&] { return completions == 8; }));
  // Fewer than eight would mean that two hooks read the same old list and one overwrote the
  // other's entry.
  EXPECT_EQ(storedLog().size(), 8);
  EXPECT_EQ(manager().events().size(), 8u);
  EXPECT_EQ(defaults().stringArray(QStringLiteral("stayAwakeNudge.recordedShown")).size(), 8);
}

}  // namespace
}  // namespace vantry::testing
