#include "HabitObjectKindColor.h"

#include "Kit/ColorHex.h"

namespace vantry {

QString habitObjectKindColorHex(HabitObjectKind kind) {
  switch (kind) {
    case HabitObjectKind::walk: return QStringLiteral("3D8BE8");
    case HabitObjectKind::sleep: return QStringLiteral("E8A04A");
    case HabitObjectKind::exercise: return QStringLiteral("E85A3C");
    case HabitObjectKind::techUse: return QStringLiteral("5FB86A");
    case HabitObjectKind::writing: return QStringLiteral("E8C44A");
    case HabitObjectKind::reading: return QStringLiteral("C4783A");
    case HabitObjectKind::brushTeeth: return QStringLiteral("35C4C9");
    case HabitObjectKind::mindfulness: return QStringLiteral("A07AE0");
    case HabitObjectKind::mealPrep: return QStringLiteral("B48587");
    case HabitObjectKind::water: return QStringLiteral("3E8FBF");
    case HabitObjectKind::protein: return QStringLiteral("A85541");
    case HabitObjectKind::supplements: return QStringLiteral("A15E92");
    case HabitObjectKind::other: return QStringLiteral("6DB36A");
  }
  return QStringLiteral("6DB36A");
}

ui::Color habitObjectKindColor(HabitObjectKind kind) { return colorFromHex(habitObjectKindColorHex(kind)); }

}  // namespace vantry
