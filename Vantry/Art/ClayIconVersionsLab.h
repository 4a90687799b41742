// The pieces of the clay icon versions lab (ClayIconVersionsLabView): which
// still versions a habit key has, in the order its cards show them.
#pragma once

#include <QString>

#include <functional>
#include <utility>
#include <vector>

namespace vantry::clay_versions {

struct IconVariant {
  QString id;
  QString title;
  QString assetName;
  bool operator==(const IconVariant &) const = default;
};

// The picker's twelve habit keys ("sleep", "brush_teeth", …) with their labels.
const std::vector<std::pair<QString, QString>> &habitOptions();
// "brush_teeth" → "BrushTeeth", "tech_use" → "TechUse", "meal_prep" → "MealPrep";
// any other key camel-cased piece by piece at "_".
QString assetStem(const QString &key);
// Complete, the two tech-use crack stages, incomplete: each only when `hasImage` finds it.
std::vector<IconVariant> variants(const QString &key, const std::function<bool(const QString &)> &hasImage);

}  // namespace vantry::clay_versions
