/*
 * Works out how habit scores are placed, counted and spoken on the friends page, and how a message
 * time reads. The ranks that the first function gathers from everyone's names are the order
 * orderedHabitSlots takes for one person's scores. The other functions stand alone, and nothing
 * here keeps state between calls.
 */
#include "PeriodSlots.h"

#include "Habits/HabitAmounts.h"
#include "Habits/HabitKinds.h"

#include "platform/core/Calendar.h"
#include "platform/core/DateFormat.h"

#include <algorithm>
#include <set>

namespace vantry {

std::vector<int> sortedKnownHabitCategoryRanks(const std::vector<std::vector<QString>> &habitNamesPerPerson) {
  std::set<int> ranks;
  // Names ranked above 99 are left out here, so orderedHabitSlots puts those habits in its tail.
  for (const auto &names : habitNamesPerPerson)
    for (const QString &name : names)
      if (const int r = habitCategorySortRank(name); r <= 99) ranks.insert(r);
  return {ranks.begin(), ranks.end()};
}

std::vector<FriendsHabitSlot> orderedHabitSlots(const std::vector<HabitPeriodScore> &scores,
                                                const std::vector<int> &ranks) {
  // Runs parallel to scores, so an index found here is also the index of the score. With ranks {1,
  // 3} and scores ranked 3, 1, 3, the second score comes first, then the first, and the third
  // follows in the tail.
  std::vector<int> rankOf;
  rankOf.reserve(scores.size());
  for (const auto &s : scores) rankOf.push_back(habitCategorySortRank(s.habit.name));
  std::set<QString> placed;
  std::vector<FriendsHabitSlot> slots;
  for (int r : ranks) {
    const auto it = std::find(rankOf.begin(), rankOf.end(), r);
    if (it == rankOf.end()) continue;  // no gap for a category this person lacks
    const HabitPeriodScore &s = scores[size_t(it - rankOf.begin())];
    placed.insert(s.habit.id);
    slots.push_back({s.habit.id, s});
  }
  for (const auto &s : scores)
    if (!placed.count(s.habit.id)) slots.push_back({s.habit.id, s});
  return slots;
}

HeldAndEligible heldAndEligibleCounts(const std::vector<HabitPeriodScore> &scores) {
  HeldAndEligible counts;
  for (const auto &s : scores) {
    if (s.daysEligible < 1) continue;
    ++counts.eligible;
    if (s.daysHeld >= 1) ++counts.held;
  }
  return counts;
}

QString slotAccessibilitySummary(const HabitPeriodScore &s) {
  const PeriodHabit &h = s.habit;
  QString text = h.name + QStringLiteral(", ") + s.filterSummary();
  // At most one detail is added, and the first that applies wins. A water habit without a measured
  // amount falls through to the checks below.
  if (h.kind == HabitObjectKind::water && s.waterMilliliters) {
    const QString litres = h.waterGoalMilliliters
                               ? formatLitersOfGoal(*s.waterMilliliters, *h.waterGoalMilliliters, false)
                               : litersText(*s.waterMilliliters);
    return text + QStringLiteral(", ") + litres + QStringLiteral(" drunk today");
  }
  if (s.nightDrift) return text + QStringLiteral(", last night ") + s.nightDrift->toLower();
  if (const auto recorded = s.recordedMinutesText()) return text + QStringLiteral(", ") + *recorded + QStringLiteral(" recorded");
  if (const auto window = s.sleepWindowText()) return text + QStringLiteral(", ") + *window + QStringLiteral(" scheduled");
  return text;
}

QString messageTimeText(platform::Date date, platform::Date now, const QLocale &locale) {
  namespace DF = platform::DateFormat;
  if (platform::Calendar::isSameDay(date, now)) return DF::fromTemplate(date, QStringLiteral("jmm"), locale);
  const int days = platform::Calendar::daysBetween(date, now);
  if (days == 1) return QStringLiteral("Yesterday");
  // Seven days back would name the same weekday as today, so the numeric date starts there. A date
  // on a later day than now gets the numeric form too.
  if (days >= 2 && days <= 6) return DF::fromTemplate(date, QStringLiteral("EEEE"), locale);
  return DF::fromTemplate(date, QStringLiteral("yyMd"), locale);
}

}  // namespace vantry
