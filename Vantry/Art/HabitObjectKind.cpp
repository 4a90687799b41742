#include "HabitObjectKind.h"

#include <initializer_list>

namespace vantry::HabitObjectKinds {
namespace {
template <class Words>
bool containsAnyOf(const QString &text, const Words &words) {
  for (const char *w : words)
    if (text.contains(QLatin1String(w))) return true;
  return false;
}
bool containsAny(const QString &text, std::initializer_list<const char *> words) { return containsAnyOf(text, words); }
}  // namespace

HabitObjectKind make(const QString &name, bool hasBedWakeWindow, bool hasStepGoal) {
  const QString n = name.toLower();
  if (containsAny(n, {"water", "hydrat"})) return HabitObjectKind::water;
  if (containsAny(n, {"protein", "diet"})) return HabitObjectKind::protein;
  if (containsAny(n, {"supplement", "vitamin"})) return HabitObjectKind::supplements;
  if (hasBedWakeWindow || containsAny(n, {"sleep", "wake up"})) return HabitObjectKind::sleep;
  if (containsAnyOf(n, techUseNameParts)) return HabitObjectKind::techUse;
  if (containsAny(n, {"read"})) return HabitObjectKind::reading;
  if (hasStepGoal || containsAny(n, {"walk", "step"})) return HabitObjectKind::walk;
  if (containsAnyOf(n, exerciseNameParts)) return HabitObjectKind::exercise;
  if (containsAny(n, {"mindful", "medit"})) return HabitObjectKind::mindfulness;
  if (containsAny(n, {"brush", "teeth", "tooth"})) return HabitObjectKind::brushTeeth;
  if (containsAny(n, {"writ", "journal"})) return HabitObjectKind::writing;
  if (containsAny(n, {"meal prep", "mealprep", "meal-prep"})) return HabitObjectKind::mealPrep;
  return HabitObjectKind::other;
}

QString rawValue(HabitObjectKind kind) {
  switch (kind) {
    case HabitObjectKind::walk: return QStringLiteral("walk");
    case HabitObjectKind::sleep: return QStringLiteral("sleep");
    case HabitObjectKind::exercise: return QStringLiteral("exercise");
    case HabitObjectKind::techUse: return QStringLiteral("techUse");
    case HabitObjectKind::writing: return QStringLiteral("writing");
    case HabitObjectKind::reading: return QStringLiteral("reading");
    case HabitObjectKind::brushTeeth: return QStringLiteral("brushTeeth");
    case HabitObjectKind::mindfulness: return QStringLiteral("mindfulness");
    case HabitObjectKind::mealPrep: return QStringLiteral("mealPrep");
    case HabitObjectKind::water: return QStringLiteral("water");
    case HabitObjectKind::protein: return QStringLiteral("protein");
    case HabitObjectKind::supplements: return QStringLiteral("supplements");
    case HabitObjectKind::other: return QStringLiteral("other");
  }
  return {};
}

}  // namespace vantry::HabitObjectKinds
