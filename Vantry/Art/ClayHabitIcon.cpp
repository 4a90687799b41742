#include "ClayHabitIcon.h"

#include "platform/core/Log.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"

#include <algorithm>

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

// The clay still comes with the clay icons; meanwhile a plain vessel filled to the fraction.
ui::View ClayHabitIcon::body() const {
  static const bool logged = (platform::notBuiltYet("ClayHabitIcon clay still"), true);
  (void)logged;
  const double level = std::clamp(fraction, 0.0, 1.0);
  const ui::RoundedRectangle vessel(14);
  return ui::ZStack(ui::Alignment::bottom(),
                    {vessel.fill(color.opacity(0.16)),
                     ui::Rectangle().fill(color.opacity(0.85)).scaleEffect(1.0, level, ui::UnitPoint::bottom()),
                     vessel.strokeBorder(color, 2)})
      .clipShape(vessel)
      .aspectRatio(0.8, ui::ContentMode::fit);
}

}  // namespace vantry
