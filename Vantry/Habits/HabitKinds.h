// A habit's kind is never stored: it is read from the habit's name by plain
// substring tests (ignoring case), so built-in, custom and friends' habits are
// recognised alike. Also the category rank that orders habit lists.
#pragma once

#include <QString>

#include <algorithm>
#include <vector>

namespace vantry {

bool isTechUseHabitName(const QString &name);
bool isSleepHabitName(const QString &name);
bool isExerciseHabitName(const QString &name);
bool isWaterHabitName(const QString &name);
bool isSupplementHabitName(const QString &name);

// Lower ranks come first; 100 is "no known category".
int habitCategorySortRank(const QString &name);

// A stable sort by the category rank of each item's name.
template <class T, class NameOf>
std::vector<T> sortedByHabitCategory(std::vector<T> items, NameOf nameOf) {
  std::stable_sort(items.begin(), items.end(), [&nameOf](const T &a, const T &b) {
    return habitCategorySortRank(nameOf(a)) < habitCategorySortRank(nameOf(b));
  });
  return items;
}

// True when the text reads as a 24-hour "HH:mm" clock time.
bool isClockTimeText(const QString &text);

}  // namespace vantry
