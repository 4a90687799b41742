// Supplement check-offs and list changes, and crediting a logged meal.
#include "HabitController.h"

#include "HabitAmounts.h"
#include "HabitCompletionHistory.h"
#include "HabitEntryLog.h"
#include "HabitKinds.h"
#include "HabitPendingEditRules.h"

#include <QStringList>

namespace vantry {

// Ticks and list edits are stored first, then go through two steps: completeSupplementsIfAllTaken
// may complete the habit, and reconcileSupplementCompletion may take today's completion back. Both
// can change the stored habit, so it is looked up again by id before the final push, which then
// carries the result of both. A logged meal skips these steps and completes its habit directly.
void HabitController::setSupplementTaken(const QString &name, bool taken, const std::optional<QUuid> &habitId) {
  const auto index = indexOf(habitId);
  if (!index) return;
  UserHabit habit = habits.get()[*index];
  habit.setSupplementTaken(name, taken, platform::Date::now());
  setHabitAt(*index, habit);
  saveHabits();
  completeSupplementsIfAllTaken(habit);
  reconcileSupplementCompletion(habit.id);
  if (const auto stored = indexOf(habitId)) pushHabitUpdate(habits.get()[*stored]);
}

void HabitController::setSupplementList(const std::vector<QString> &items, const std::optional<QUuid> &habitId) {
  const auto index = indexOf(habitId);
  if (!index) return;
  QStringList cleaned;
  for (const QString &item : items) {
    const QString name = normalizedSupplementName(item);
    if (name.isEmpty() || cleaned.size() >= kMaxSupplementNames) continue;
    // Compared without regard to case, and the first spelling wins: "Zinc" followed by "zinc"
    // leaves only "Zinc".
    if (std::any_of(cleaned.begin(), cleaned.end(), [&name](const QString &c) { return equalsIgnoringCase(c, name); }))
      continue;
    cleaned << name;
  }
  UserHabit copy = habits.get()[*index];
  // Fewer items loosens the habit and waits out its edit delay; more lands at once.
  requestGoalChange(copy, HabitGoal{cleaned.join(QStringLiteral(", ")), std::nullopt, std::nullopt},
                    platform::Date::now());
  // Worked out after the goal change and before updateHabit, so the list and its ticks are saved
  // and pushed in one row.
  copy.supplementsTaken = copy.supplementsTakenToday();
  updateHabit(copy);
  if (const auto stored = indexOf(habitId)) {
    // Judges the stored habit, not the cleaned list, because a shortened list may still be waiting
    // out its delay.
    completeSupplementsIfAllTaken(habits.get()[*stored]);
    reconcileSupplementCompletion(habitId);
  }
}

void HabitController::completeSupplementsIfAllTaken(const UserHabit &habit) {
  if (!isSupplementHabitName(habit.templateName) || habit.isCompletedToday) return;
  const auto list = parseSupplementList(habit.configValue);
  // An empty list never completes the habit, and two ticks out of three are not enough.
  if (list.empty() || habit.supplementsTakenToday().size() != list.size()) return;
  recordVerificationAttempt(habit.id, VerificationAttemptSource::manualCheckOff, true,
                            QStringLiteral("Checked off every supplement on the list."), {}, platform::Date::now());
  markHabitCompleted(habit.id);
}

void HabitController::reconcileSupplementCompletion(const std::optional<QUuid> &habitId) {
  const auto index = indexOf(habitId);
  if (!index) return;
  const platform::Date now = platform::Date::now();
  UserHabit copy = habits.get()[*index];
  // False means there was nothing to take back, so nothing is saved or pushed.
  if (!copy.reconcileSupplementCompletion(now)) return;
  setHabitAt(*index, copy);
  if (copy.id) {
    // The history and the entry log keep the day apart from the habit, so both have to be cleared
    // along with it.
    HabitCompletionHistory::shared().forgetCompletion(*copy.id, now);
    HabitEntryLog::shared().clearDay(*copy.id, dayKeyString(now));
  }
  saveHabits();
  pushHabitUpdate(copy);
}

void HabitController::recordDietMeal(const DietMeal &meal, const std::optional<QUuid> &habitId) {
  // An estimated meal "oatmeal" with 320 calories reads "Estimated oatmeal: 320 kcal."
  const QString reason = (meal.estimated ? QStringLiteral("Estimated") : QStringLiteral("Logged")) + u' ' + meal.text +
                         QStringLiteral(": ") + QString::number(meal.calories) + QStringLiteral(" kcal.");
  const std::map<QString, QString> metadata{
      {QStringLiteral("diet_kcal"), QString::number(meal.calories)},
      {QStringLiteral("diet_protein_g"), QString::number(meal.proteinGrams)},
      {QStringLiteral("diet_carbs_g"), QString::number(meal.carbsGrams)},
      {QStringLiteral("diet_fat_g"), QString::number(meal.fatGrams)},
      {QStringLiteral("diet_estimated"), meal.estimated ? QStringLiteral("true") : QStringLiteral("false")}};
  recordVerificationAttempt(habitId, VerificationAttemptSource::dietLog, true, reason, metadata, platform::Date::now());
  // One logged meal is enough: its calories are not compared with a goal here.
  markHabitCompleted(habitId);
}

}  // namespace vantry
