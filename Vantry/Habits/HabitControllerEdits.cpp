// Adding, updating and deleting one habit at a time.
#include "HabitController.h"

#include "BuiltInHabitTemplates.h"
#include "HabitKinds.h"

#include "Filter/NetworkFilterController.h"

#include "platform/core/Async.h"

namespace vantry {
namespace {
// Changes the in-memory list first, then saves, then hands the row to pushRowWrite, whose answer
// may later restore or drop it. Adding and updating end by starting the step, water and protein
// checks that the habit's verification types call for. The hook sits in a function-local static,
// built on first use, so it can be installed at whatever point in start-up suits the caller.
HabitController::HabitAddedHook &habitAddedHook() {
  static HabitController::HabitAddedHook hook;
  return hook;
}
}  // namespace

void HabitController::installHabitAddedHook(HabitAddedHook hook) { habitAddedHook() = std::move(hook); }

void HabitController::addHabit(const UserHabit &habit) {
  UserHabit copy = habit;
  // Later updates, deletions and async answers find the habit by this id, so it has to exist
  // before the copy is stored and pushed.
  if (!copy.id) copy.id = QUuid::createUuid();
  habits.modify([&copy](std::vector<UserHabit> &list) { list.push_back(copy); });
  sortHabitsByCategory();
  saveHabits();
  pushRowWrite(RowWrite::create, copy);
  if (copy.usesVerificationType(VerificationType::stepCount)) checkStepGoal(copy);
  updateLiveStepListening();
  if (copy.usesVerificationType(VerificationType::water)) updateWaterWatching();
  if (copy.usesVerificationType(VerificationType::protein)) updateProteinWatching();
  // Runs last, so the hook sees a habit that is already listed and saved under its final id.
  if (const HabitAddedHook &added = habitAddedHook()) added(copy);
}

void HabitController::updateHabit(const UserHabit &habit) {
  const auto index = indexOf(habit.id);
  if (!index) return;
  UserHabit copy = habit;
  for (const HabitTemplate &t : templates) {
    if (t.name != copy.templateName) continue;
    // A template's fixed daily minutes cannot be edited away.
    if (t.fixedDailyMinutes) {
      // With a fixed value of 10, the stored habit gets 10 minutes and the text "10 min", whatever
      // the edit carried.
      copy.meditationMinutes = *t.fixedDailyMinutes;
      copy.configValue = QString::number(*t.fixedDailyMinutes) + QStringLiteral(" min");
    }
    break;
  }
  habits.modify([&copy, i = *index](std::vector<UserHabit> &list) { list[i] = copy; });
  saveHabits();
  pushRowWrite(RowWrite::update, copy);
  if (copy.usesVerificationType(VerificationType::stepCount)) checkStepGoal(copy);
  updateLiveStepListening();
  if (copy.usesVerificationType(VerificationType::water)) updateWaterWatching();
  if (copy.usesVerificationType(VerificationType::protein)) updateProteinWatching();
}

void HabitController::deleteHabit(const UserHabit &habit) {
  habits.modify([&habit](std::vector<UserHabit> &list) {
    std::erase_if(list, [&habit](const UserHabit &h) { return h.id == habit.id; });
  });
  saveHabits();
  pushRowWrite(RowWrite::remove, habit);
  // Deleting the tech-use habit takes the network filter's configuration with it.
  if (isTechUseHabitOrTemplate(habit.templateName)) platform::detach(NetworkFilterController::shared().remove());
}

UserHabit HabitController::currentHabit(const UserHabit &habit) const {
  // The stored habit wins over the caller's copy, which may be stale; the copy comes back only
  // when its id is not listed.
  if (const auto index = indexOf(habit.id)) return habits.get()[*index];
  return habit;
}

std::optional<UserHabit> HabitController::dietHabit() const {
  for (const UserHabit &h : habits.get())
    if (h.templateName.toLower().contains(QLatin1String("diet"))) return h;
  return std::nullopt;
}

}  // namespace vantry
