// The plans of ordinary alarms against the budget, and ringing: the wake
// alarm's window, dismissal, the insist burst, snooze and stop.
#include "AlarmsTestSupport.h"

namespace vantry::testing {
namespace {

// Follows alarms from their pending requests through ringing to the point where they are stopped.
// scheduleAlarm plans an ordinary alarm as bursts of six requests five seconds apart, while the
// wake alarm gets 40 requests two seconds apart. checkWakeAlarm or a presented wake notification
// sets ringingAlarm, which dismissRinging or switching off the schedule clears again; answers to
// ordinary alarms arrive through didReceiveAlarm. The request identifiers tie this together: the
// alarm's prefix, then a word for the kind of burst, then the index within it.
const QUuid kDaily{QStringLiteral("11111111-2222-3333-4444-555555555555")};
const QUuid kOnce{QStringLiteral("66666666-2222-3333-4444-555555555555")};

Alarm daily() { return {kDaily, 6, 45, QStringLiteral("Gym"), {1, 2, 3, 4, 5, 6, 7}, true}; }
// No weekdays makes this a one-off. Its 6:00 is also the time at which the fixture's clock stands.
Alarm once() { return {kOnce, 6, 0, QStringLiteral("Train"), {}, true}; }

// Just the identifier and the action are filled in, so the manager has to find the alarm from the
// identifier.
platform::NotificationResponse responseTo(const QString &identifier, const QString &action) {
  platform::NotificationResponse r;
  r.notification.request.identifier = identifier;
  r.actionIdentifier = action;
  return r;
}

TEST_F(AlarmTest, OrdinaryPlansAndTheBudget) {
  storeAlarms({daily(), once()});
  AlarmManager &m = manager();
  m.scheduleAlarm(daily());
  const QStringList ids = pendingWith(prefixOf(kDaily));
  // Seven weekdays with six requests each. The identifiers carry the weekday from 1 to 7 and the
  // index from 0 to 5.
  ASSERT_EQ(ids.size(), 42);
  EXPECT_TRUE(ids.contains(prefixOf(kDaily) + QStringLiteral("wd1-0")));
  EXPECT_TRUE(ids.contains(prefixOf(kDaily) + QStringLiteral("wd7-5")));
  EXPECT_FALSE(m.lastError.get());
  const auto sat = pending(prefixOf(kDaily) + QStringLiteral("wd7-5"));
  EXPECT_EQ(sat->trigger->weekday, 7);
  // Index 5 at five-second steps: 6:45:25.
  EXPECT_EQ(sat->trigger->second, 25);
  EXPECT_TRUE(sat->trigger->repeats);
  EXPECT_EQ(sat->content.body, QStringLiteral("Still ringing — click to stop."));
  // The first request of a burst tells the time; the last one, checked above, says that it is
  // still ringing.
  EXPECT_EQ(pending(prefixOf(kDaily) + QStringLiteral("wd7-0"))->content.body,
            QStringLiteral("It's ") + daily().timeText() + QLatin1Char('.'));
  EXPECT_EQ(sat->content.categoryIdentifier, QStringLiteral("ALARM_RING"));

  // A one-off at exactly its time comes the next day; 42 + 6 fits, the wake alarm's 40 do not.
  platform::Clock::setFixed(at(5, 6, 0));
  m.scheduleAlarm(once());
  EXPECT_EQ(pendingWith(prefixOf(kOnce)).size(), 6);
  EXPECT_EQ(pending(prefixOf(kOnce) + QStringLiteral("once-0"))->trigger->day, 6);
  // 48 requests are pending by now, and another 40 would make 88. The wake burst is planned whole
  // or not at all, so the error is set and none of its requests is left.
  m.setSleepSchedule({22, 30, 7, 0, true});
  EXPECT_EQ(m.lastError.get(), QString::fromUtf8(AlarmManager::kTooManyAlarms));
  EXPECT_TRUE(pendingWith(prefixOf(AlarmManager::wakeAlarmID)).isEmpty());
}

// One check of the ringing window: the wake time, the full date and time at which the manager
// looks, and whether it must ring. The date is needed because the latest wake time may lie on the
// day before.
struct WindowRow {
  const char *name;
  int wakeHour, wakeMinute;
  platform::Date now;
  bool rings;
};

TEST_F(AlarmTest, TheWakeAlarmRingsForTwoHoursAfterTheWakeTime) {
  // Both ends of the window belong to it: 9:00:00 still rings for 7:00, 9:00:01 does not. At 0:15
  // the 23:30 occurrence is yesterday's and 45 minutes old, so looking at today's wake time alone
  // would miss it.
  const std::vector<WindowRow> rows{
      {"half an hour late", 7, 0, at(5, 7, 30), true},
      {"exactly two hours", 7, 0, at(5, 9, 0, 0), true},
      {"a second more", 7, 0, at(5, 9, 0, 1), false},
      {"a minute early", 7, 0, at(5, 6, 59), false},
      {"past midnight", 23, 30, at(6, 0, 15), true},
  };
  for (const WindowRow &row : rows) {
    SCOPED_TRACE(row.name);
    // Each row needs a new manager and an empty centre, or the ringing and requests of the row
    // before would carry over. Clock and schedule are set before manager() creates the next one.
    AlarmManager::resetSharedForTesting();
    platform::NotificationCenter::useMemoryBackendForTesting();
    platform::Clock::setFixed(row.now);
    storeSchedule({22, 30, row.wakeHour, row.wakeMinute, true});
    manager().checkWakeAlarm();
    EXPECT_EQ(manager().ringingAlarm.get().has_value(), row.rings);
    // Ringing replaces the wake requests with the insist burst at 2 to 80 s.
    EXPECT_EQ(pendingWith(prefixOf(AlarmManager::wakeAlarmID) + QStringLiteral("insist-")).size(), row.rings ? 40 : 0);
  }
  // The state of the last row is still in place here. insist-0 comes 2 s after the check at 0:15,
  // so insist-39 comes after 40 × 2 = 80 s.
  const QString last = prefixOf(AlarmManager::wakeAlarmID) + QStringLiteral("insist-39");
  EXPECT_EQ(center().nextFireDate(last), at(6, 0, 15).addingTimeInterval(80));
}

TEST_F(AlarmTest, DismissalRecordsTheOccurrenceAndPlansTomorrow) {
  storeSchedule({22, 30, 7, 0, true});
  platform::Clock::setFixed(at(5, 7, 10));
  AlarmManager &m = manager();
  m.checkWakeAlarm();
  ASSERT_TRUE(m.ringingAlarm.get());
  m.dismissRinging();
  EXPECT_FALSE(m.ringingAlarm.get());
  // What is recorded is the wake time that rang, 7:00, not the 7:10 at which it was dismissed.
  EXPECT_EQ(m.wakeDismissedOccurrence.get(), at(5, 7, 0));
  const QString wake = prefixOf(AlarmManager::wakeAlarmID);
  EXPECT_TRUE(pendingWith(wake + QStringLiteral("insist-")).isEmpty());
  EXPECT_EQ(pendingWith(wake + QStringLiteral("next-")).size(), 40);
  EXPECT_EQ(center().nextFireDate(wake + QStringLiteral("next-0")), at(6, 7, 0));

  // The dismissed minute does not ring again, even after a restart.
  platform::Clock::setFixed(at(5, 7, 20));
  // Only what was stored survives this reset, so the dismissal must have reached the user
  // defaults.
  AlarmManager::resetSharedForTesting();
  manager().checkWakeAlarm();
  EXPECT_FALSE(manager().ringingAlarm.get());
  // A later wake time is another occurrence; so is tomorrow's.
  manager().setSleepSchedule({22, 30, 7, 15, true});
  EXPECT_TRUE(manager().ringingAlarm.get());
  manager().dismissRinging();
  platform::Clock::setFixed(at(6, 7, 20));
  manager().checkWakeAlarm();
  EXPECT_TRUE(manager().ringingAlarm.get());
}

TEST_F(AlarmTest, LeavingTheAppReArmsTheInsistBurstAndSwitchingOffEndsTheRinging) {
  storeSchedule({22, 30, 7, 0, true});
  platform::Clock::setFixed(at(5, 7, 30));
  AlarmManager &m = manager();
  m.checkWakeAlarm();
  const QString insist = prefixOf(AlarmManager::wakeAlarmID) + QStringLiteral("insist-");
  platform::Clock::advance(30);  // the first 14 have come
  // The burst runs from 2 s in two-second steps, so the requests at 2 to 30 s are gone: 15 of 40.
  EXPECT_EQ(pendingWith(insist).size(), 25);
  // Already ringing: coming back touches no request.
  m.checkWakeAlarm();
  EXPECT_EQ(pendingWith(insist).size(), 25);
  // The whole burst is planned anew from the present moment, 7:30:30, which puts insist-0 at
  // 7:30:32.
  m.rearmInsistRequests();
  EXPECT_EQ(pendingWith(insist).size(), 40);
  EXPECT_EQ(center().nextFireDate(insist + QStringLiteral("0")), at(5, 7, 30, 32));

  m.setSleepSchedule({22, 30, 7, 0, false});
  EXPECT_FALSE(m.ringingAlarm.get());
  // Switching off is not recorded as a dismissal.
  EXPECT_FALSE(m.wakeDismissedOccurrence.get());
  EXPECT_TRUE(pendingWith(prefixOf(AlarmManager::wakeAlarmID)).isEmpty());
}

TEST_F(AlarmTest, SnoozeAndStopFromTheNotification) {
  storeAlarms({once(), daily()});
  AlarmManager &m = manager();
  m.scheduleAlarm(once());
  int completions = 0;
  const auto done = [&completions] { ++completions; };
  m.didReceiveAlarm(responseTo(prefixOf(kOnce) + QStringLiteral("once-2"), QStringLiteral("ALARM_SNOOZE")), done);
  const QStringList snooze = pendingWith(prefixOf(kOnce));
  ASSERT_EQ(snooze.size(), 6);
  // The list is sorted and "once-" would come before "snooze-", so this also shows that the
  // original burst is gone.
  EXPECT_TRUE(snooze.first().endsWith(QLatin1String("snooze-0")));
  // Snoozing counts nine minutes from the click at 6:00, and the new burst keeps the five-second
  // steps: snooze-5 comes at 6:09:25.
  EXPECT_EQ(center().nextFireDate(prefixOf(kOnce) + QStringLiteral("snooze-0")), at(5, 6, 9));
  EXPECT_EQ(center().nextFireDate(prefixOf(kOnce) + QStringLiteral("snooze-5")), at(5, 6, 9, 25));
  EXPECT_TRUE(m.alarms.get()[1].isEnabled);  // a snoozed one-off stays on

  // A click on a one-off switches it off; on a weekly alarm it plans it again.
  m.didReceiveAlarm(responseTo(prefixOf(kOnce) + QStringLiteral("snooze-0"), QStringLiteral("default")), done);
  EXPECT_TRUE(pendingWith(prefixOf(kOnce)).isEmpty());
  // Read from the defaults rather than from the manager, to show that the switch-off was saved.
  const auto stored = QJsonDocument::fromJson(*defaults().data(QStringLiteral("alarms.items"))).array();
  for (const QJsonValue &v : stored) {
    if (v.toObject().value(QStringLiteral("id")).toString() == alarmIdText(kOnce)) {
      EXPECT_FALSE(v.toObject().value(QStringLiteral("isEnabled")).toBool());
    }
  }
  // The weekly alarm had no pending requests until now, so all 42 come from this answer.
  m.didReceiveAlarm(responseTo(prefixOf(kDaily) + QStringLiteral("wd3-0"), QStringLiteral("ALARM_STOP")), done);
  EXPECT_EQ(pendingWith(prefixOf(kDaily)).size(), 42);

  // Reminders and unreadable ids change nothing.
  const int before = int(center().pendingNotificationRequests().size());
  m.didReceiveAlarm(responseTo(QStringLiteral("alarm-abc-next-0"), QStringLiteral("default")), done);
  m.didReceiveAlarm(responseTo(prefixOf(AlarmManager::bedtimeReminderID) + QStringLiteral("bedtime"),
                               QStringLiteral("default")),
                    done);
  EXPECT_EQ(int(center().pendingNotificationRequests().size()), before);
  // Snooze, click, stop and the two ignored answers: the completion must run even when nothing is
  // done.
  EXPECT_EQ(completions, 5);
}

TEST_F(AlarmTest, PresentationInFront) {
  storeSchedule({22, 30, 7, 0, true});
  AlarmManager &m = manager();
  const auto present = [&m](const QString &id) {
    platform::DeliveredNotification n;
    n.request.identifier = id;
    // Stays empty unless willPresentAlarm runs the completion before it returns.
    std::optional<platform::NotificationPresentation> how;
    m.willPresentAlarm(n, [&how](platform::NotificationPresentation p) { how = p; });
    return how;
  };
  EXPECT_EQ(present(QStringLiteral("alarm-abc-next-0")), platform::NotificationPresentation::bannerListSound());
  // This alarm is not in the manager's list, and its notification is still shown in full.
  EXPECT_EQ(present(prefixOf(kDaily) + QStringLiteral("wd1-0")), platform::NotificationPresentation::bannerListSound());
  // The wake alarm's notification rings the overlay and only sounds.
  EXPECT_EQ(present(prefixOf(AlarmManager::wakeAlarmID) + QStringLiteral("next-3")),
            (platform::NotificationPresentation{false, false, true}));
  // The clock stands at 6:00, an hour before the wake time, so the notification itself started the
  // ringing and not the two-hour window.
  EXPECT_TRUE(m.ringingAlarm.get());
}

}  // namespace
}  // namespace vantry::testing
