// Water and protein amounts: written onto every habit of that kind, and a
// habit whose goal the amount reaches is completed with an attempt that tells
// the amount.
#include "HabitController.h"

#include "HabitAmounts.h"
#include "HabitCompletionDay.h"

#include "Habits/HabitSeams.h"
#include "Habits/HealthProteinReader.h"

#include "platform/core/Async.h"
#include "platform/core/Calendar.h"

#include <algorithm>

namespace vantry {

// `now` is taken before the wait, so the day asked for and the day the reports are read against
// stay the same even when midnight passes meanwhile. `userId` comes by value because a coroutine's
// reference parameter could dangle once it is suspended.
QCoro::Task<> HabitController::refreshWaterFromDayReports(QString userId) {
  // The weak pointer expires with the controller, so an answer that arrives after its destruction
  // touches no member.
  const std::weak_ptr<bool> alive = alive_;
  const platform::Date now = platform::Date::now();
  std::vector<DayReport> reports;
  reports = co_await HabitSeams::installed().fetchDayReports(userId, dayKeyString(now));
  if (!alive.expired()) applyWaterFromReports(reports, now);
}

// Merges two sources and hands the higher to applyWaterMilliliters: with 500 ml reported and
// habits holding 700 and 900 ml from today, 900 is applied to every water habit.
void HabitController::applyWaterFromReports(const std::vector<DayReport> &reports, platform::Date now) {
  const std::optional<qint64> reported = dayReportWaterMilliliters(reports, now);
  // Only today's amounts: an amount left from an earlier day must not be credited again today.
  std::optional<qint64> stored;
  for (const UserHabit &h : habits.get())
    if (h.usesVerificationType(VerificationType::water) && h.todayWaterMilliliters && h.todayWaterAt &&
        platform::Calendar::isDateInToday(*h.todayWaterAt))
      stored = std::max(stored.value_or(*h.todayWaterMilliliters), *h.todayWaterMilliliters);
  // With neither source there is nothing to write; going on would stamp the habits with 0 ml as if
  // that had been measured.
  if (!reported && !stored) return;
  // A refresh never lowers the amount already on the habits.
  applyWaterMilliliters(std::max(reported.value_or(0), stored.value_or(0)));
}

// Works in two passes: the first writes the amount and collects copies of habits that reached
// their goal, the second credits them by id. The day reset comes first, so a completion left from
// yesterday does not hide a goal reached today.
void HabitController::applyWaterMilliliters(qint64 ml) {
  resetForNewDay();
  const platform::Date now = platform::Date::now();
  const size_t count = habits.get().size();
  bool changed = false;
  std::vector<UserHabit> reached;
  // Both bounds matter: the starting count leaves out habits appended during the loop, and the
  // current size stops the index running past a list that has shrunk.
  for (size_t i = 0; i < count && i < habits.get().size(); ++i) {
    const UserHabit &h = habits.get()[i];
    if (!h.usesVerificationType(VerificationType::water)) continue;
    // The same amount already stamped today is left alone, which keeps its time and avoids a save.
    // The same number from an earlier day is written again with a new stamp.
    const bool sameToday = h.todayWaterMilliliters == ml && h.todayWaterAt && platform::Calendar::isDateInToday(*h.todayWaterAt);
    if (!sameToday) {
      habits.modify([i, ml, now](std::vector<UserHabit> &list) {
        list[i].todayWaterMilliliters = ml;
        list[i].todayWaterAt = now;
      });
      changed = true;
    }
    const UserHabit &current = habits.get()[i];
    // Reaching the goal exactly counts. A goal text that does not parse means 2000 ml, so 1999
    // leaves the habit open and 2000 completes it. Completed habits are skipped, or every later
    // reading would log another attempt.
    if (ml >= parseWaterMilliliters(current.configValue).value_or(2000) && !current.isCompletedToday)
      reached.push_back(current);
  }
  for (const UserHabit &h : reached) {
    const qint64 goal = parseWaterMilliliters(h.configValue).value_or(2000);
    // The attempt goes in before the completion, because markHabitCompleted pushes the habit as it
    // then stands in the list, and that copy should already hold the attempt.
    recordVerificationAttempt(h.id, VerificationAttemptSource::water, true,
                              QStringLiteral("Health recorded ") + litersText(ml) + QStringLiteral(" of water today."),
                              {{QStringLiteral("water_ml_today"), QString::number(ml)},
                               {QStringLiteral("water_goal_ml"), QString::number(goal)}},
                              platform::Date::now());
    markHabitCompleted(h.id);
  }
  // Crediting saves the whole list, new amounts included, so a separate save is needed only when
  // no goal was reached.
  if (changed && reached.empty()) saveHabits();
  platform::detach(HabitSeams::installed().publishDayReports());
}

// Reads today's amount once at every call, even when all protein habits are completed, and leaves
// it to startProteinWatching whether further readings are wanted.
void HabitController::updateProteinWatching() {
  const bool any = std::any_of(habits.get().begin(), habits.get().end(),
                               [](const UserHabit &h) { return h.usesVerificationType(VerificationType::protein); });
  if (any) {
    const std::weak_ptr<bool> alive = alive_;
    HealthProteinReader::shared().readTodayProteinGrams([this, alive](std::optional<int> grams) {
      if (grams && !alive.expired()) applyProteinGrams(*grams);
    });
    startProteinWatching();
  } else if (isWatchingProtein.get()) {
    isWatchingProtein.setIfChanged(false);
    HealthProteinReader::shared().stopWatching();
  }
}

// Can be called repeatedly: the flag prevents a second watch, and a call made when no protein
// habit is open ends the running one.
void HabitController::startProteinWatching() {
  const bool open = std::any_of(habits.get().begin(), habits.get().end(), [](const UserHabit &h) {
    return h.usesVerificationType(VerificationType::protein) && !h.isCompletedToday;
  });
  if (open) {
    if (isWatchingProtein.get()) return;
    // Set before the reader starts, so a reading delivered at once finds the flag on and
    // applyProteinGrams can end the watch.
    isWatchingProtein.setIfChanged(true);
    const std::weak_ptr<bool> alive = alive_;
    HealthProteinReader::shared().startWatching([this, alive](int grams) {
      if (!alive.expired()) applyProteinGrams(grams);
    });
  } else if (isWatchingProtein.get()) {
    isWatchingProtein.setIfChanged(false);
    HealthProteinReader::shared().stopWatching();
  }
}

// The new reading replaces the old amount even when it is lower, unlike the water refresh.
// Crediting waits until the loop is done, since it changes the list.
void HabitController::applyProteinGrams(qint64 grams) {
  const size_t count = habits.get().size();
  std::vector<UserHabit> reached;
  for (size_t i = 0; i < count && i < habits.get().size(); ++i) {
    if (!habits.get()[i].usesVerificationType(VerificationType::protein)) continue;
    habits.modify([i, grams](std::vector<UserHabit> &list) { list[i].todayProteinGrams = grams; });
    const UserHabit &h = habits.get()[i];
    // The goal falls back to 150 g when the text does not parse: 149 leaves the habit open, 150
    // completes it.
    if (grams >= parseProteinGrams(h.configValue).value_or(150) && !h.isCompletedToday) reached.push_back(h);
  }
  for (const UserHabit &h : reached) {
    const qint64 goal = parseProteinGrams(h.configValue).value_or(150);
    recordVerificationAttempt(h.id, VerificationAttemptSource::protein, true,
                              QStringLiteral("Health recorded %1 g of protein today.").arg(grams),
                              {{QStringLiteral("protein_g_today"), QString::number(grams)},
                               {QStringLiteral("protein_goal_g"), QString::number(goal)}},
                              platform::Date::now());
    markHabitCompleted(h.id);
  }
  // Looks at the list again after crediting; once the last open protein habit is completed,
  // further readings have nothing to credit and the watch ends.
  const bool open = std::any_of(habits.get().begin(), habits.get().end(), [](const UserHabit &h) {
    return h.usesVerificationType(VerificationType::protein) && !h.isCompletedToday;
  });
  if (!open && isWatchingProtein.get()) {
    isWatchingProtein.setIfChanged(false);
    HealthProteinReader::shared().stopWatching();
  }
}

// The first match in list order wins. The name test ignores case and also finds a habit that is
// verified in some other way.
std::optional<UserHabit> HabitController::proteinHabit() const {
  for (const UserHabit &h : habits.get())
    if (h.usesVerificationType(VerificationType::protein) || h.templateName.toLower().contains(QLatin1String("protein")))
      return h;
  return std::nullopt;
}

}  // namespace vantry
