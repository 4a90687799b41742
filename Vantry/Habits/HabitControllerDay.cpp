// Bringing the habits up to date with the clock: a new day reopens habits and
// drops stale water amounts; pending edits land when their time has come.
#include "HabitController.h"

#include "HabitAmounts.h"
#include "HabitKinds.h"
#include "HabitPendingEditRules.h"

#include "platform/core/Calendar.h"

namespace vantry {

// Can be called at any time and as often as needed: on the same day it finds nothing to reopen.
// The streak is not touched.
void HabitController::resetForNewDay() {
  namespace cal = platform::Calendar;
  const size_t count = habits.get().size();
  std::vector<UserHabit> reopened;
  bool waterCleared = false;
  for (size_t i = 0; i < count && i < habits.get().size(); ++i) {
    UserHabit h = habits.get()[i];
    bool changed = false;
    // A completion without a date cannot be shown to be today's, so it is reopened too.
    if (h.isCompletedToday && (!h.lastCompletedDate || !cal::isDateInToday(*h.lastCompletedDate))) {
      h.isCompletedToday = false;
      changed = true;
    }
    bool water = false;
    if (h.usesVerificationType(VerificationType::water) && h.todayWaterMilliliters) {
      // An amount without a time could be from any day, so it is dropped like an old one.
      if (!h.todayWaterAt) {
        h.todayWaterMilliliters.reset();
        water = true;
      } else if (!cal::isDateInToday(*h.todayWaterAt)) {
        h.todayWaterMilliliters.reset();
        h.todayWaterAt.reset();
        water = true;
      }
    }
    if (changed || water) setHabitAt(i, h);
    // Only reopened habits are collected for the backend; a cleared water amount alone is saved
    // locally without a push.
    if (changed) reopened.push_back(h);
    waterCleared = waterCleared || water;
  }
  if (!reopened.empty()) {
    saveHabits();
    for (const UserHabit &h : reopened) pushHabitUpdate(h);
  } else if (waterCleared) {
    saveHabits();
  } else {
    // With nothing to save, the widget snapshot is still published.
    publishWidgetSnapshot();
  }
}

// Each habit is changed on a copy and written back only when an edit landed. Saving and pushing
// happen once after the loop, and the result tells whether anything changed.
bool HabitController::applyDueChanges(platform::Date time) {
  const size_t count = habits.get().size();
  std::vector<UserHabit> changed;
  for (size_t i = 0; i < count && i < habits.get().size(); ++i) {
    UserHabit copy = habits.get()[i];
    if (!landDueChanges(copy, time)) continue;
    habits.modify([i, &copy](std::vector<UserHabit> &list) { list[i] = copy; });
    changed.push_back(copy);
  }
  if (changed.empty()) return false;
  saveHabits();
  pushHabits(changed);
  // A landed edit can change how a habit is verified or what its goal is, so the step, water and
  // protein watches are brought in line with the new list.
  updateLiveStepListening();
  if (std::any_of(changed.begin(), changed.end(),
                  [](const UserHabit &h) { return h.usesVerificationType(VerificationType::water); }))
    updateWaterWatching();
  if (std::any_of(changed.begin(), changed.end(),
                  [](const UserHabit &h) { return h.usesVerificationType(VerificationType::protein); }))
    updateProteinWatching();
  for (const UserHabit &h : changed) {
    if (!isSupplementHabitName(h.templateName)) continue;
    const auto list = parseSupplementList(h.configValue);
    // An edit can shorten the list to what is already ticked: with two taken, cutting three items
    // to two completes the habit. The empty list is excluded because 0 taken of 0 would also
    // match.
    if (!h.isCompletedToday && !list.empty() && h.supplementsTakenToday().size() == list.size()) {
      recordVerificationAttempt(h.id, VerificationAttemptSource::manualCheckOff, true,
                                QStringLiteral("Checked off every supplement on the list."), {}, platform::Date::now());
      markHabitCompleted(h.id);
    }
    // Runs whether or not the habit was completed just above, and goes by id because `h` is a copy
    // from before that completion.
    reconcileSupplementCompletion(h.id);
  }
  return true;
}

}  // namespace vantry
