// Judging last night against the sleep habit's bed and wake times, with 15
// minutes' tolerance on either edge.
#include "HabitController.h"

#include "HabitCompletionNotifier.h"
#include "HabitKinds.h"

#include "Account/AuthManager.h"
#include "Habits/SleepGoalSummary.h"
#include "Habits/ClockMinutes.h"
#include "Habits/HabitSeams.h"

#include "platform/core/Calendar.h"

namespace vantry {

// Picks the first habit that has a bed and wake window or a sleep-like name, and compares last
// night's sleep with that window. A kept night completes the habit once a day: list, save, push,
// completion day, then notification. A missed night leaves the habit untouched and leads to a
// notice only when the window's wake moment falls today.
void HabitController::evaluateSleepHabit() {
  namespace cal = platform::Calendar;
  std::optional<size_t> index;
  for (size_t i = 0; i < habits.get().size() && !index; ++i) {
    const UserHabit &h = habits.get()[i];
    const QString lower = h.templateName.toLower();
    if (h.bedWakeWindow() || lower.contains(QLatin1String("sleep")) || lower.contains(QLatin1String("wake up")))
      index = i;
  }
  if (!index) return;
  const auto window = habits.get()[*index].bedWakeWindow();
  if (!window) return;
  const QString bed = window->first, wake = window->second;
  const auto night = HabitSeams::installed().lastNightSleep(bed, wake);
  if (!night) return;
  // A bedtime that can't be compared ends the judging: the night counts neither as kept nor as
  // missed.
  const auto bedDelta = SleepGoalSummary::minutesOffTarget(bed, night->asleep);
  if (!bedDelta) return;
  const auto wakeDelta =
      night->woke ? SleepGoalSummary::minutesOffTarget(wake, *night->woke) : std::optional<int>();
  // A delta of 15 passes and 16 fails. With no wake delta, bedtime alone decides.
  const bool kept = *bedDelta < 16 && (!wakeDelta || *wakeDelta < 16);
  const platform::Date now = platform::Date::now();
  UserHabit habit = habits.get()[*index];

  if (kept) {
    // Comes before the completed check, so a habit already completed today also has its missed
    // notice withdrawn.
    if (habit.id) HabitCompletionNotifier::cancelMissedNotification(*habit.id, now);
    if (habit.isCompletedToday) return;
    habit.isCompletedToday = true;
    habit.lastCompletedDate = now;
    if (habit.streak == 0) habit.streak = 1;
    setHabitAt(*index, habit);
    saveHabits();
    pushHabitUpdate(habit);
    recordCompletionDay(habit, now);
    HabitCompletionNotifier::notifyCompleted(habit.templateName,
                                             HabitCompletionNotifier::sleepKeptBody(night->asleep, night->woke),
                                             habit.streak, now);
    return;
  }

  const auto userId = AuthManager::shared().currentUserId.get();
  if (!habit.id || !userId) return;
  const auto bedMinutes = clockMinutes(bed);
  const auto wakeMinutes = clockMinutes(wake);
  if (!bedMinutes || !wakeMinutes) return;
  // Last night's window: the latest wake moment not after now, and the bed moment before it.
  const platform::Date startOfToday = cal::startOfDay(now);
  platform::Date wakeMoment = cal::addingMinutes(startOfToday, *wakeMinutes);
  // With a 07:00 wake time, at 09:00 this stays today's 07:00; at 06:00 it moves back to
  // yesterday's, and the same-day test below then drops the notice.
  if (wakeMoment > now) wakeMoment = cal::addingDays(wakeMoment, -1);
  platform::Date bedDay = cal::startOfDay(wakeMoment);
  // Bed 23:00 (1380) and wake 07:00 (420) cross midnight, so bed belongs to the day before. Bed
  // 00:30 and wake 08:00 share one day.
  if (*wakeMinutes < *bedMinutes) bedDay = cal::addingDays(bedDay, -1);
  const platform::Date bedMoment = cal::addingMinutes(bedDay, *bedMinutes);
  if (!(bedMoment < wakeMoment)) return;
  if (!cal::isSameDay(wakeMoment, now)) return;
  const auto body = HabitCompletionNotifier::sleepMissedBody(night->asleep, night->woke, bed, wake);
  if (!body) return;
  HabitCompletionNotifier::notifyMissed(habit.templateName, *habit.id, *body, now, *userId);
}

}  // namespace vantry
