#include "HomeGrid.h"

#include "platform/core/UserDefaults.h"

#include <algorithm>

namespace vantry {

HomeGrid HomeGrid::make(int columns, bool hideLabels) {
  HomeGrid grid;
  grid.columns = std::clamp(columns, 1, 4);
  grid.showLabels = !hideLabels;
  switch (grid.columns) {
    case 1: grid.cellWidth = 168, grid.iconHeight = 120, grid.labelFontSize = 17, grid.labelHeight = 42; break;
    case 2: grid.cellWidth = 148, grid.iconHeight = 100, grid.labelFontSize = 17, grid.labelHeight = 42; break;
    case 3: grid.cellWidth = 116, grid.iconHeight = 78, grid.labelFontSize = 15, grid.labelHeight = 38; break;
    default: grid.cellWidth = 84, grid.iconHeight = 58, grid.labelFontSize = 12, grid.labelHeight = 30; break;
  }
  return grid;
}

HomeGrid HomeGrid::fromUserDefaults() {
  const auto &defaults = platform::UserDefaults::standard();
  const qint64 stored = defaults.integer(QStringLiteral("habits.gridColumns"), 2);
  return make(int(std::clamp<qint64>(stored, -1, 99)), defaults.boolValue(QStringLiteral("habits.hideLabels"), false));
}

}  // namespace vantry
