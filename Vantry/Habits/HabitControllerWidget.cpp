// Publishing the today widget's snapshot after every change, and keeping the
// sleep-activity alert record and the alarm clock's sleep times in line.
#include "HabitController.h"

#include "Habits/HabitSeams.h"
#include "HabitWidgetSnapshot.h"

#include "Habits/SleepActivityAlert.h"

#include "platform/core/Async.h"
#include "platform/core/Calendar.h"
#include "platform/system/WidgetCenter.h"

namespace vantry {
namespace habit_controller_widget_detail {

// Takes the snapshot by value, so the detached coroutine still owns it after publishWidgetSnapshot
// has returned.
QCoro::Task<> storeAndReload(HabitWidgetSnapshot snapshot) {
  auto store = storeWidgetSnapshot(std::move(snapshot));
  const bool stored = co_await store;
  // The widget is reloaded only once the store has reported success; a failed store leaves the
  // timelines alone.
  if (stored) platform::WidgetCenter::reloadTimelines(QString::fromLatin1(kTodayHabitsWidgetKind));
}

}  // namespace habit_controller_widget_detail

void HabitController::publishWidgetSnapshot() {
  const std::vector<UserHabit> list = habits.get();
  const bool signedIn = isSignedIn();
  // One `now` serves the stamp, the day start and the items, so a snapshot built around midnight
  // cannot mix two days.
  const platform::Date now = platform::Date::now();
  HabitWidgetSnapshot snapshot;
  snapshot.generatedAt = now;
  snapshot.dayStart = platform::Calendar::startOfDay(now);
  snapshot.isSignedIn = signedIn;
  if (signedIn) snapshot.habits = HabitSeams::installed().widgetItems(list, now);
  platform::detach(habit_controller_widget_detail::storeAndReload(std::move(snapshot)));
  syncSleepActivityAlertConfig();
  syncSleepTimesToAlarms();
}

void HabitController::syncSleepActivityAlertConfig() {
  const auto directory = SleepActivityAlert::directoryURL();
  if (const auto userId = signedInUserId(); userId && SleepActivityAlert::isEnabled(*userId, directory)) {
    for (const UserHabit &h : habits.get()) {
      // The first habit in list order with a bed and wake window decides; later ones are not
      // looked at.
      if (const auto window = h.bedWakeWindow()) {
        SleepActivityAlert::syncConfig(SleepActivityAlert::Config{*userId, window->first, window->second}, directory);
        return;
      }
    }
  }
  // Reached when nobody is signed in, the alert is off or no habit has a window; the config is
  // then synced as absent.
  SleepActivityAlert::syncConfig(std::nullopt, directory);
}

}  // namespace vantry
