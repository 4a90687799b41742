/*
 * Sorts habits into kinds by looking for fixed word parts in the lowercased name. The yes/no tests
 * and the category rank share one matcher, but each test stands alone, so one name can pass
 * several of them, while the rank settles on a single row.
 */
#include "HabitKinds.h"

#include "HabitAmounts.h"

#include "Art/HabitObjectKind.h"

#include <initializer_list>

namespace vantry {
namespace habit_kinds_detail {

// Only the name is lowercased, so every part must be lower case or it can never match. An empty
// list of parts matches nothing.
template <class Parts>
bool containsAnyPart(const QString &lower, const Parts &parts) {
  for (const char *p : parts)
    if (lower.contains(QLatin1String(p))) return true;
  return false;
}
template <class Parts>
bool lowerNameContainsAny(const QString &name, const Parts &parts) {
  return containsAnyPart(name.toLower(), parts);
}
bool nameContainsAny(const QString &name, std::initializer_list<const char *> parts) {
  return lowerNameContainsAny(name, parts);
}

struct RankRow {
  int rank;
  std::vector<const char *> parts;
};

}  // namespace habit_kinds_detail

bool isTechUseHabitName(const QString &name) {
  return habit_kinds_detail::lowerNameContainsAny(name, HabitObjectKinds::techUseNameParts);
}
bool isSleepHabitName(const QString &name) {
  return habit_kinds_detail::nameContainsAny(name, {"sleep", "wake up"});
}
bool isExerciseHabitName(const QString &name) {
  return habit_kinds_detail::lowerNameContainsAny(name, HabitObjectKinds::exerciseNameParts);
}
bool isWaterHabitName(const QString &name) {
  return habit_kinds_detail::nameContainsAny(name, {"water", "hydrat"});
}
bool isSupplementHabitName(const QString &name) {
  return habit_kinds_detail::nameContainsAny(name, {"supplement", "vitamin"});
}

int habitCategorySortRank(const QString &name) {
  // The table is built on the first call and kept. Rows are tried from the top and the first match
  // wins, so their order matters: a name with both "meal" and "protein" stops at 7 or an earlier
  // row and never reaches 10.
  static const habit_kinds_detail::RankRow rows[] = {
      {0, {HabitObjectKinds::techUseNameParts.begin(), HabitObjectKinds::techUseNameParts.end()}},
      {1, {"sleep", "wake up"}},
      {2, {"mindful", "meditat"}},
      {3, {HabitObjectKinds::exerciseNameParts.begin(), HabitObjectKinds::exerciseNameParts.end()}},
      {4, {"read"}},
      {5, {"writ", "gratitude", "journal"}},
      {6, {"brush", "teeth"}},
      {7, {"meal"}},
      {8, {"walk"}},
      {9, {"water", "hydrat"}},
      {10, {"protein", "diet"}},
      {11, {"supplement", "vitamin"}},
  };
  const QString lower = name.toLower();  // once: lists sort by this on every pass
  for (const auto &row : rows)
    if (habit_kinds_detail::containsAnyPart(lower, row.parts)) return row.rank;
  return 100;
}

bool isClockTimeText(const QString &text) { return parseClockTime(text).has_value(); }

}  // namespace vantry
