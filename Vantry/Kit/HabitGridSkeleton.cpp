#include "HabitGridSkeleton.h"

#include "Kit/SkeletonBlob.h"

#include "platform/ui/Color.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"

#include <algorithm>
#include <cmath>

namespace vantry {
namespace habit_grid_skeleton_detail {

// One placeholder cell: an icon blob and, when labels show, a label blob.
struct HabitSkeletonCell : ui::Component<HabitSkeletonCell> {
  HabitSkeletonCell(int index, HomeGrid grid) : index(index), grid(grid) {}
  int index = 0;
  HomeGrid grid;

  ui::View body() const {
    const double side = 0.9 * grid.iconHeight;
    const ui::View icon = SkeletonBlob(ui::RoundedRectangle(side / 3, ui::RoundedCornerStyle::continuous), index)
                              .frame(side, side)
                              .frame(grid.cellWidth, grid.iconHeight);
    const ui::View label = SkeletonBlob(ui::Capsule(ui::RoundedCornerStyle::continuous), index)
                               .frame(0.57 * grid.cellWidth, std::round(0.7 * grid.labelFontSize));
    if (grid.columns == 1) {
      // List layout: label at the leading edge, icon at the trailing end.
      ui::Views row;
      if (grid.showLabels) row.push_back(label);
      row.push_back(ui::Spacer(0.0));
      row.push_back(icon);
      return ui::HStack(ui::VerticalAlignment::center(), 0.0, std::move(row))
          .padding(ui::EdgeInsets(6, 28, 0, 8))
          .frameMaxWidth()
          .frame(std::nullopt, grid.iconHeight + 6, ui::Alignment::top());
    }
    ui::Views column{icon};
    if (grid.showLabels) column.push_back(label.frame(grid.cellWidth, grid.labelHeight, ui::Alignment::top()));
    return ui::VStack(ui::HorizontalAlignment::center(), grid.showLabels ? 4.0 : 0.0, std::move(column))
        .padding(ui::Edge::top, 6)
        .frame(grid.cellWidth, HabitGridSkeleton::cellHeight(grid), ui::Alignment::top());
  }
};

}  // namespace habit_grid_skeleton_detail

double HabitGridSkeleton::cellHeight(const HomeGrid &grid) {
  double height = grid.iconHeight + 6;
  if (grid.showLabels && grid.columns != 1) height += 4 + grid.labelHeight;
  return height;
}

ui::View HabitGridSkeleton::body(ui::Context &) const {
  using habit_grid_skeleton_detail::HabitSkeletonCell;
  const int columns = std::max(grid.columns, 1);
  const int cells = std::max(count, 1);
  const bool edgeSpacers = columns != 1;

  ui::Views rows;
  for (int first = 0, rowNumber = 0; first < cells; first += columns, ++rowNumber) {
    const int inRow = std::min(columns, cells - first);
    ui::Views items;
    if (edgeSpacers) items.push_back(ui::Spacer(0.0));
    for (int j = 0; j < inRow; ++j) {
      if (j > 0) items.push_back(ui::Spacer(0.0));
      items.push_back(HabitSkeletonCell(first + j, grid).id(first + j));
    }
    // Clear slots keep a short last row on the positions of a full one.
    for (int slot = inRow; slot < columns; ++slot) {
      items.push_back(ui::Spacer(0.0));
      items.push_back(ui::Color::clear().frame(grid.cellWidth, cellHeight(grid)).id(QStringLiteral("slot-%1").arg(slot)));
    }
    if (edgeSpacers) items.push_back(ui::Spacer(0.0));
    rows.push_back(ui::HStack(ui::VerticalAlignment::center(), 0.0, std::move(items)).id(rowNumber));
  }
  return ui::VStack(ui::HorizontalAlignment::center(), 18.0, std::move(rows))
      .frameMaxWidth()
      .accessibilityElement(ui::AccessibilityChildren::ignore)
      .accessibilityLabel(QStringLiteral("Loading your habits"))
      .accessibilityIdentifier(QStringLiteral("habits-skeleton"));
}

}  // namespace vantry
