// The kind of object that stands for a habit in icons and art, read from the
// habit's name and two flags.
#pragma once

#include <QString>

#include <array>

namespace vantry {

enum class HabitObjectKind {
  walk,
  sleep,
  exercise,
  techUse,
  writing,
  reading,
  brushTeeth,
  mindfulness,
  mealPrep,
  water,
  protein,
  supplements,
  other
};

namespace HabitObjectKinds {
// Lower-cased name parts of the tech-use habit; the built-in template's own
// name holds neither of the generic ones, so it is listed as well.
inline constexpr std::array<const char *, 3> techUseNameParts{"healthy tech", "distraction", "vadezav urer ide"};
// Lower-cased name parts of an exercise habit; the habit model reads the same list.
inline constexpr std::array<const char *, 3> exerciseNameParts{"exercise", "workout", "gym"};

inline constexpr std::array<HabitObjectKind, 13> allCases{
    HabitObjectKind::walk,       HabitObjectKind::sleep,      HabitObjectKind::exercise,
    HabitObjectKind::techUse,    HabitObjectKind::writing,    HabitObjectKind::reading,
    HabitObjectKind::brushTeeth, HabitObjectKind::mindfulness, HabitObjectKind::mealPrep,
    HabitObjectKind::water,      HabitObjectKind::protein,    HabitObjectKind::supplements,
    HabitObjectKind::other};

// First match wins, over lower-cased substrings of the name; never fails.
HabitObjectKind make(const QString &name, bool hasBedWakeWindow, bool hasStepGoal);
QString rawValue(HabitObjectKind kind);
}  // namespace HabitObjectKinds

}  // namespace vantry
