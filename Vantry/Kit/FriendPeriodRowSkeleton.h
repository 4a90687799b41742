// Placeholder for one friend's period card: avatar, name line and a row of
// habit icons, sized by the friends grid setting.
#pragma once

#include "platform/ui/Context.h"
#include "platform/ui/View.h"

#include <QString>

#include <optional>

namespace vantry {

struct FriendPeriodRowSkeleton : ui::Component<FriendPeriodRowSkeleton> {
  FriendPeriodRowSkeleton(std::optional<QString> name, int row) : name(std::move(name)), row(row) {}

  std::optional<QString> name;
  int row = 0;

  struct Metrics {
    int columns;
    double iconSide;
    double cellHeight;
  };
  // Cell sizes for the "friends.gridColumns" setting (clamped to 2...4).
  static Metrics metrics(int gridColumns);
  static QString accessibilityLabel(const std::optional<QString> &name);

  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
