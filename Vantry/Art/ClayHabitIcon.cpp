#include "ClayHabitIcon.h"

#include "platform/core/Log.h"


namespace vantry {
namespace clay_icon_detail {

QString stillBase(HabitObjectKind kind) {
  switch (kind) {
    case HabitObjectKind::walk: return QStringLiteral("ClayWalk");
    case HabitObjectKind::sleep: return QStringLiteral("ClaySleep");
    case HabitObjectKind::exercise: return QStringLiteral("ClayExercise");
    case HabitObjectKind::techUse: return QStringLiteral("ClayTechUse");
    case HabitObjectKind::writing: return QStringLiteral("ClayWriting");
    case HabitObjectKind::reading: return QStringLiteral("ClayReading");
    case HabitObjectKind::brushTeeth: return QStringLiteral("ClayBrushTeeth");
    case HabitObjectKind::mindfulness: return QStringLiteral("ClayMindfulness");
    case HabitObjectKind::mealPrep: return QStringLiteral("ClayMealPrep");
    case HabitObjectKind::water: return QStringLiteral("ClayWater");
    case HabitObjectKind::protein: return QStringLiteral("ClayProtein");
    case HabitObjectKind::supplements: return QStringLiteral("ClaySupplements");
    case HabitObjectKind::other: return {};
  }
  return {};
}

}  // namespace clay_icon_detail

std::optional<QString> ClayHabitIcon::assetName(HabitObjectKind kind, std::optional<double> filterOffSeconds,
                                                double fraction) {
  const QString base = clay_icon_detail::stillBase(kind);
  if (base.isEmpty()) return std::nullopt;
  if (kind == HabitObjectKind::techUse && filterOffSeconds) {
    const double s = *filterOffSeconds;
    if (s < 60) return base + QStringLiteral("Complete");
    if (s <= 900) return base + QStringLiteral("NearComplete");
    if (s <= 3600) return base + QStringLiteral("Damaged");
    return base + QStringLiteral("Incomplete");
  }
  const double completeFrom = kind == HabitObjectKind::water ? 0.9 : 0.5;
  return base + (fraction >= completeFrom ? QStringLiteral("Complete") : QStringLiteral("Incomplete"));
}

ui::Animation waterFirstFillAnimation() { return ui::Animation::easeOut(1.15); }
ui::Animation waterChangeAnimation() { return ui::Animation::easeInOut(0.65); }

ui::View ClayHabitIcon::body() const {
  // Draws the kind's clay still at this fraction once the clay icons are built.
  platform::notBuiltYet("ClayHabitIcon::body");
  return ui::EmptyView();
}

}  // namespace vantry
