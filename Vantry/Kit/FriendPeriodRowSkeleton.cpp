#include "FriendPeriodRowSkeleton.h"

#include "Kit/SkeletonBlob.h"
#include "Kit/VTPalette.h"

#include "platform/core/UserDefaults.h"
#include "platform/ui/Lazy.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

#include <algorithm>

namespace vantry {

FriendPeriodRowSkeleton::Metrics FriendPeriodRowSkeleton::metrics(int gridColumns) {
  const int c = std::clamp(gridColumns, 2, 4);
  switch (c) {
    case 2: return {2, 100.8, 112};
    case 3: return {3, 77.4, 86};
    default: return {4, 57.6, 64};
  }
}

QString FriendPeriodRowSkeleton::accessibilityLabel(const std::optional<QString> &name) {
  if (name) return QStringLiteral("Loading ") + *name + QStringLiteral("\u2019s habits");
  return QStringLiteral("Loading friends");
}

ui::View FriendPeriodRowSkeleton::body(ui::Context &) const {
  const qint64 stored = platform::UserDefaults::standard().integer(QStringLiteral("friends.gridColumns"), 4);
  const Metrics m = metrics(int(std::clamp<qint64>(stored, -1, 99)));
  const int base = row * m.columns;

  const ui::View nameLine =
      name ? ui::View(ui::Text(*name)
                          .font(ui::Font::system(19, ui::Font::Weight::regular, ui::Font::Design::serif))
                          .foregroundColor(palette::ink())
                          .lineLimit(1))
           : ui::View(SkeletonBlob(ui::Capsule(), base).frame(130, 16));
  const ui::View header = ui::HStack(
      ui::VerticalAlignment::center(), 12.0,
      {SkeletonBlob(ui::Circle(), base).frame(44, 44),
       ui::VStack(ui::HorizontalAlignment::leading(), 6.0, {nameLine, SkeletonBlob(ui::Capsule(), base).frame(180, 10)})});

  ui::Views cells;
  for (int i = 0; i < m.columns; ++i) {
    cells.push_back(
        ui::VStack(ui::HorizontalAlignment::center(), 4.0,
                   {SkeletonBlob(ui::RoundedRectangle(m.iconSide / 3, ui::RoundedCornerStyle::continuous), base + i)
                        .frame(m.iconSide, m.iconSide)
                        .frameMaxWidth()
                        .frame(std::nullopt, m.cellHeight),
                    SkeletonBlob(ui::Capsule(), base + i).frame(40, 8)})
            .id(i));
  }
  std::vector<ui::GridItem> columns(size_t(m.columns), ui::GridItem::flexible(10, ui::infinity, 10));
  const ui::View grid = ui::LazyVGrid(std::move(columns), ui::HorizontalAlignment::leading(), 10.0, std::move(cells))
                            .padding(ui::Edges::vertical(), 4)
                            .padding(ui::Edges::horizontal(), 2);

  return ui::VStack(ui::HorizontalAlignment::leading(), 12.0, {header, grid})
      .frameMaxWidth(ui::infinity, ui::Alignment::leading())
      .accessibilityElement(ui::AccessibilityChildren::ignore)
      .accessibilityLabel(accessibilityLabel(name))
      .accessibilityIdentifier(QStringLiteral("friends-skeleton-row"));
}

}  // namespace vantry
