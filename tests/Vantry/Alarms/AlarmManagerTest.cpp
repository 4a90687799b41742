// The alarm records and the manager's lasting state: clock texts, JSON forms,
// the order of the list, start, the sleep habit's times, the morning reminder
// and clock changes.
#include "AlarmsTestSupport.h"

#include "platform/core/SystemTimeNotices.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace vantry::testing {
namespace {

// Compares the alarm records as plain values and as JSON first, with no manager involved, then
// drives the one shared manager through the fixture. A manager test puts what it needs into the
// user defaults and then calls manager(), whose first call after a reset starts from that data.
// From there a method call or a system time notice changes the manager's observable fields, and
// the requests pending in the memory notification centre show what was planned. The clock stands
// at 06:00 on 5 March unless a test moves it.
TEST(AlarmRecords, ClockTexts) {
  struct Row {
    const char *text;
    std::optional<std::pair<int, int>> expected;
  };
  // Two readable numbers must remain once the text is cut at its colons, and parts that are not
  // numbers are passed over: "7:xx:30" and "7::30" both leave 7 and 30, while "7:30:00" leaves
  // three numbers and " 7:30" just the 30, so those two are refused. Hours end at 23 and minutes
  // at 59.
  const std::vector<Row> rows{
      {"07:30", std::pair{7, 30}}, {"7:30", std::pair{7, 30}},  {"23:59", std::pair{23, 59}},
      {"24:00", std::nullopt},     {"12:60", std::nullopt},     {"-1:30", std::nullopt},
      {"7", std::nullopt},         {"7:30:00", std::nullopt},   {"7:xx:30", std::pair{7, 30}},
      {" 7:30", std::nullopt},     {"+7:30", std::pair{7, 30}}, {"7::30", std::pair{7, 30}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(AlarmManager::parseClockTime(QString::fromLatin1(row.text)), row.expected);
  }
}

TEST(AlarmRecords, JsonFormsNeedEveryKey) {
  const Alarm alarm{QUuid::createUuid(), 6, 45, QStringLiteral("Gym"), {2, 4}, true};
  // fromJson gives an optional, so a failed read shows up here as unequal.
  EXPECT_EQ(Alarm::fromJson(alarm.toJson()), alarm);
  // 32 hex digits and four hyphens make 36 characters; QUuid's default text has 38, because of its
  // braces.
  EXPECT_EQ(alarm.toJson().value(QStringLiteral("id")).toString().size(), 36);
  for (const char *key : {"id", "hour", "minute", "label", "repeatWeekdays", "isEnabled"}) {
    SCOPED_TRACE(key);
    // A new copy on each pass, so exactly one key is missing at a time.
    QJsonObject o = alarm.toJson();
    o.remove(QLatin1String(key));
    EXPECT_FALSE(Alarm::fromJson(o));
  }
  QJsonObject schedule = SleepSchedule{}.toJson();
  schedule.remove(QStringLiteral("isEnabled"));
  EXPECT_FALSE(SleepSchedule::fromJson(schedule));
  // The order the days were added in does not matter.
  QJsonObject reordered = alarm.toJson();
  reordered.insert(QStringLiteral("repeatWeekdays"), QJsonArray{4, 2});
  EXPECT_EQ(Alarm::fromJson(reordered), alarm);
}

TEST(AlarmRecords, OrderAndDateSeries) {
  const Alarm first{QUuid::createUuid(), 7, 0, QStringLiteral("first"), {}, true};
  const Alarm early{QUuid::createUuid(), 6, 30, QStringLiteral("early"), {}, true};
  const Alarm second{QUuid::createUuid(), 7, 0, QStringLiteral("second"), {}, true};
  // Both 7:00 alarms go in as first, then second, and must come out in that order behind 6:30.
  // Sorting has to keep ties in list order; the ids are random and cannot settle them.
  std::vector<Alarm> list{first, early, second};
  AlarmManager::sortAlarms(list);
  EXPECT_EQ(list, (std::vector<Alarm>{early, first, second}));

  const platform::Date start = at(5, 7, 0);
  const auto series = AlarmManager::dateSeries(start, 40, 2);
  ASSERT_EQ(series.size(), 40u);
  // The series begins at start itself, so the fortieth date lies 39 steps of 2 s later, at 78 s.
  EXPECT_EQ(series.back(), start.addingTimeInterval(78));
  EXPECT_TRUE(AlarmManager::dateSeries(start, 0, 2).empty());
}

TEST_F(AlarmTest, FirstStartHoldsOnlyTheDisabledWakeAlarm) {
  AlarmManager &m = manager();
  ASSERT_EQ(m.alarms.get().size(), 1u);
  const Alarm wake = m.alarms.get()[0];
  EXPECT_EQ(wake, (Alarm{AlarmManager::wakeAlarmID, 7, 0, QStringLiteral("Wake up"), {1, 2, 3, 4, 5, 6, 7}, false}));
  EXPECT_EQ(m.sleepSchedule.get(), SleepSchedule{});
  EXPECT_TRUE(m.morningReminderEnabled.get());
  // The defaults were empty before, so the array found here was written by the start.
  const QJsonArray stored = QJsonDocument::fromJson(*defaults().data(QStringLiteral("alarms.items"))).array();
  ASSERT_EQ(stored.size(), 1);
  // Ids are stored in upper case without braces, whereas QUuid's own toString gives lower case.
  EXPECT_EQ(stored[0].toObject().value(QStringLiteral("id")).toString(),
            QStringLiteral("00000000-0000-0000-0000-0000000A1A1A"));
  // Start plans nothing.
  EXPECT_TRUE(center().pendingNotificationRequests().empty());
}

// One alarm that cannot be read drops only itself; the stored data is kept
// aside before the list is written again.
TEST_F(AlarmTest, UnreadableStoredAlarmsAreKeptAside) {
  const Alarm gym{QUuid::createUuid(), 6, 45, QStringLiteral("Gym"), {2}, true};
  QJsonObject broken = Alarm{QUuid::createUuid(), 5, 0, QStringLiteral("x"), {}, true}.toJson();
  // Without its label this entry is refused, while the array around it still parses.
  broken.remove(QStringLiteral("label"));
  const QByteArray stored = QJsonDocument(QJsonArray{gym.toJson(), broken}).toJson();
  defaults().setData(QStringLiteral("alarms.items"), stored);
  // Gym and the wake alarm, which the start adds because the stored list lacks it. Gym comes
  // first, as 6:45 sorts before 7:00.
  ASSERT_EQ(manager().alarms.get().size(), 2u);
  EXPECT_EQ(manager().alarms.get()[0], gym);
  // The copy holds the stored bytes unchanged, broken entry included, so that entry can still be
  // recovered once alarms.items is overwritten.
  EXPECT_EQ(defaults().data(QLatin1String(AlarmManager::kUnreadableItemsKey)), stored);

  // Dropping the manager makes the next manager() call read the defaults again, as a new run
  // would.
  AlarmManager::resetSharedForTesting();
  // With the earlier copy gone, the one checked below must come from this second start.
  defaults().remove(QLatin1String(AlarmManager::kUnreadableItemsKey));
  defaults().setData(QStringLiteral("alarms.items"), "not json");
  ASSERT_EQ(manager().alarms.get().size(), 1u);
  EXPECT_EQ(defaults().data(QLatin1String(AlarmManager::kUnreadableItemsKey)), QByteArray("not json"));
}

TEST_F(AlarmTest, TheHabitsTimesMoveTheScheduleAndPlanTheMorningReminder) {
  AlarmManager &m = manager();
  m.applyHabitSleepTimes(QStringLiteral("22:00"), QStringLiteral("06:30"));
  // The schedule takes over both times but stays off: the habit moves it without switching it on.
  // The wake alarm's own hour follows.
  EXPECT_EQ(m.sleepSchedule.get(), (SleepSchedule{22, 0, 6, 30, false}));
  EXPECT_EQ(m.alarms.get()[0].hour, 6);
  EXPECT_FALSE(m.alarms.get()[0].isEnabled);
  EXPECT_EQ(m.scheduledMorningReminder.get(), QStringLiteral("6:30"));
  const QString morning = prefixOf(AlarmManager::morningReminderID) + QStringLiteral("morning");
  // While the schedule is off there is neither a wake burst nor a bedtime reminder, which leaves
  // this one request.
  EXPECT_EQ(pendingWith(QStringLiteral("alarm-")), QStringList{morning});
  const auto request = pending(morning);
  EXPECT_EQ(request->trigger->components(), platform::NotificationTrigger::atCalendar(6, 30).components());
  EXPECT_TRUE(request->trigger->repeats);
  EXPECT_EQ(request->content.title, QStringLiteral("☀️ Good morning"));
  EXPECT_EQ(request->content.body, QStringLiteral("Hey, it's time to get up."));

  // An unreadable wake time, or one text alone, removes the reminder.
  m.applyHabitSleepTimes(QStringLiteral("07:30"), QStringLiteral("25:00"));
  // Both texts are present, so the pair is still remembered although 25:00 cannot be read. The
  // schedule takes nothing from such a pair, not even the valid 7:30, and its bed hour stays 22.
  ASSERT_TRUE(m.habitSleepTimes.get());
  EXPECT_EQ(m.sleepSchedule.get().bedHour, 22);
  EXPECT_FALSE(m.scheduledMorningReminder.get());
  EXPECT_TRUE(pendingWith(QStringLiteral("alarm-")).isEmpty());
  // Plans the reminder once more, so that the next call has something to remove.
  m.applyHabitSleepTimes(QStringLiteral("22:00"), QStringLiteral("06:30"));
  m.applyHabitSleepTimes(QStringLiteral("22:00"), std::nullopt);
  // Unlike an unreadable text, a missing one clears the remembered pair as well.
  EXPECT_FALSE(m.habitSleepTimes.get());
  EXPECT_TRUE(pendingWith(QStringLiteral("alarm-")).isEmpty());
}

TEST_F(AlarmTest, AStoredSwitchOffMeansNoMorningReminder) {
  // Stored before the first manager() call, so the manager starts with the switch off.
  defaults().set(QStringLiteral("alarms.morningReminderEnabled"), false);
  manager().applyHabitSleepTimes(QStringLiteral("22:00"), QStringLiteral("06:30"));
  EXPECT_FALSE(manager().scheduledMorningReminder.get());
  EXPECT_TRUE(center().pendingNotificationRequests().empty());
}

TEST_F(AlarmTest, AClockChangePlansTheMorningReminderAgain) {
  manager().applyHabitSleepTimes(QStringLiteral("22:00"), QStringLiteral("06:30"));
  const QString morning = prefixOf(AlarmManager::morningReminderID) + QStringLiteral("morning");
  ASSERT_EQ(center().nextFireDate(morning), at(5, 6, 30));
  // The zone moved: the reminder is removed and added for the new clock.
  platform::Clock::setFixed(at(5, 6, 40));
  platform::SystemTimeNotices::shared().post(platform::SystemTimeNotices::Kind::TimeZoneChanged);
  EXPECT_EQ(manager().scheduledMorningReminder.get(), QStringLiteral("6:30"));
  // At 6:40 today's 6:30 has passed, so the daily trigger next fires on 6 March.
  EXPECT_EQ(center().nextFireDate(morning), at(6, 6, 30));
}

// With the schedule on, the wake alarm's 40 requests and the bedtime reminder
// follow every change, and the morning reminder is never planned.
TEST_F(AlarmTest, AnEnabledSchedulePlansTheWakeAlarmAndTheBedtimeReminder) {
  storeSchedule({22, 30, 6, 59, true});
  AlarmManager &m = manager();
  m.applyHabitSleepTimes(QStringLiteral("22:30"), QStringLiteral("06:59"));
  EXPECT_FALSE(m.scheduledMorningReminder.get());
  const QString wake = prefixOf(AlarmManager::wakeAlarmID);
  EXPECT_TRUE(pendingWith(wake).isEmpty());  // the same schedule: nothing moved

  // A clock change plans everything again although no setting differs, which is what brings in the
  // wake requests here.
  platform::SystemTimeNotices::shared().post(platform::SystemTimeNotices::Kind::ClockChanged);
  const QStringList ids = pendingWith(wake);
  ASSERT_EQ(ids.size(), 40);
  const auto first = pending(wake + QStringLiteral("next-0"));
  const auto last = pending(wake + QStringLiteral("next-39"));
  // Both must exist before the checks below dereference them.
  ASSERT_TRUE(first && last);
  EXPECT_EQ(first->content.title, QStringLiteral("⏰ Wake up"));
  EXPECT_EQ(first->content.body, QStringLiteral("Hey, it's time to get up. Open the app and click Dismiss."));
  EXPECT_EQ(last->content.body, QStringLiteral("Still ringing — open the app and click Dismiss."));
  EXPECT_EQ(first->content.categoryIdentifier, QStringLiteral("ALARM_WAKE"));
  EXPECT_EQ(first->content.threadIdentifier, wake + QStringLiteral("thread"));
  // Each carries its own hour, minute and second.
  EXPECT_EQ(last->trigger->hour, 7);
  // next-39 comes 39 × 2 = 78 s after 6:59:00, at 7:00:18. The burst crosses the hour at next-30,
  // so copying the alarm's own hour and minute into each trigger would give wrong times from there
  // on.
  EXPECT_EQ(last->trigger->minute, 0);
  EXPECT_EQ(last->trigger->second, 18);
  EXPECT_EQ(last->trigger->day, 5);
  // The wake burst is bound to one date and has to be planned anew for the next day, whereas the
  // bedtime reminder below uses a plain 22:30 trigger.
  EXPECT_FALSE(last->trigger->repeats);

  const auto bedtime = pending(prefixOf(AlarmManager::bedtimeReminderID) + QStringLiteral("bedtime"));
  ASSERT_TRUE(bedtime);
  EXPECT_EQ(bedtime->trigger->components(), platform::NotificationTrigger::atCalendar(22, 30).components());
  EXPECT_EQ(bedtime->content.body, QStringLiteral("Time to wind down — head to bed to wake up refreshed at ") +
                                       AlarmManager::timeText(6, 59) + QLatin1Char('.'));
  // 40 wake requests and one bedtime reminder; a morning reminder would make it 42.
  EXPECT_EQ(pendingWith(QStringLiteral("alarm-")).size(), 41);
}

}  // namespace
}  // namespace vantry::testing
