/*
 * Matches habits to today kinds by name and lays each match's done flag, goal and streak over that
 * kind's sample snapshot. The vector overload works in two passes: it first collects one snapshot
 * per kind in a map, then walks allTodayKinds, so the output order does not depend on the habit
 * order.
 */
#include "HabitTodayLive.h"

#include "HabitAmounts.h"
#include "HabitController.h"
#include "HabitKinds.h"
#include "UserHabit.h"

#include <algorithm>
#include <map>

namespace vantry {

// The first matching test wins, so their order decides names that fit several: once the sleep,
// tech-use and exercise tests decline it, "Journal after meditating" is mindfulness, not writing,
// because "medit" is tried before "journal".
std::optional<HabitTodayKind> todayKindForHabit(const UserHabit &habit) {
  const QString &name = habit.templateName;
  const QString lower = name.toLower();
  auto has = [&lower](std::initializer_list<const char *> parts) {
    return std::any_of(parts.begin(), parts.end(), [&](const char *p) { return lower.contains(QLatin1String(p)); });
  };
  if (isSleepHabitName(name)) return HabitTodayKind::sleep;
  if (isTechUseHabitName(name)) return HabitTodayKind::techUse;
  if (has({"read"})) return HabitTodayKind::reading;
  if (isExerciseHabitName(name)) return HabitTodayKind::exercise;
  if (has({"mindful", "medit"})) return HabitTodayKind::mindfulness;
  if (has({"brush", "teeth", "tooth"})) return HabitTodayKind::brushTeeth;
  if (has({"writ", "journal"})) return HabitTodayKind::writing;
  return std::nullopt;
}

namespace {

HabitTodaySnapshot liveSnapshot(HabitTodayKind kind, const UserHabit &habit) {
  const HabitTodaySnapshot sample = HabitTodaySnapshot::sample(kind);
  const bool done = habit.isCompletedToday;
  // An explicit minute count wins; the goal text is parsed only without one, and the goal stays
  // empty when neither gives minutes.
  std::optional<qint64> goal = habit.meditationMinutes;
  if (!goal) goal = parseMinutesText(habit.configValue);
  const qint64 streak = habit.streak;

  // Starting from the sample keeps fields not set below at sample values, among them monthTracked,
  // which bounds the month counts.
  HabitTodaySnapshot s = sample;
  s.measures = HabitTodayMeasure::todayMeasures(kind, done, goal);
  const auto texts = HabitTodaySnapshot::todayTexts(kind, done, s.measures);
  s.met = done;
  s.fraction = texts.fraction;
  s.todayLine = texts.line;
  s.todayValue = texts.value;
  s.recorded = done || sample.recorded;
  // The streak counts up to the span's length but never lowers the sample's count: with a sample
  // of 4, a streak of 10 gives 7 and a streak of 2 gives 4.
  s.weekDaysMet = int(std::max<qint64>(std::min<qint64>(streak, 7), sample.weekDaysMet));
  s.monthDaysMet = int(std::max<qint64>(std::min<qint64>(streak, sample.monthTracked), sample.monthDaysMet));
  // A long streak leaves fewer days for half-kept nights: a span never reads above 100%.
  s.weekHalfDays = std::min(sample.weekHalfDays, std::max(0, 7 - s.weekDaysMet));
  s.monthHalfDays = std::min(sample.monthHalfDays, std::max(0, s.monthTracked - s.monthDaysMet));
  return s;
}

}  // namespace

HabitTodayData liveHabitTodayData(const std::vector<UserHabit> &habits) {
  std::map<HabitTodayKind, HabitTodaySnapshot> live;
  for (const UserHabit &habit : habits) {
    const auto kind = todayKindForHabit(habit);
    if (!kind || live.count(*kind)) continue;
    live.emplace(*kind, liveSnapshot(*kind, habit));
  }
  HabitTodayData data;
  for (HabitTodayKind kind : allTodayKinds) {
    auto it = live.find(kind);
    // The samples must hold each kind in allTodayKinds, since the lookup is dereferenced directly.
    data.habits.push_back(it != live.end() ? it->second : *HabitTodayData::samples().habit(kind));
  }
  return data;
}

HabitTodayData liveHabitTodayData(const HabitController &controller) {
  return liveHabitTodayData(controller.habits.get());
}

}  // namespace vantry
