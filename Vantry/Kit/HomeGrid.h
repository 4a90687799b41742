// The habits screen's grid layout: column count, label visibility and the cell
// metrics for that column count. The loading skeletons build it the same way so
// their placeholders line up with the real grid.
#pragma once

namespace vantry {

struct HomeGrid {
  int columns = 2;
  bool showLabels = true;
  double cellWidth = 148;
  double iconHeight = 100;
  double labelFontSize = 17;
  double labelHeight = 42;

  // The grid for a stored column setting (clamped to 1...4) and the hide-labels flag.
  static HomeGrid make(int columns, bool hideLabels);
  // The same from the user defaults "habits.gridColumns" (default 2) and "habits.hideLabels" (default false).
  static HomeGrid fromUserDefaults();

  bool operator==(const HomeGrid &) const = default;
};

}  // namespace vantry
