// The habits tab while the signed-in account's habits are being restored: a
// still page of placeholder cells, as many as the account is expected to have.
#pragma once

#include "platform/ui/Context.h"
#include "platform/ui/View.h"

#include <QtGlobal>

#include <optional>

namespace vantry {

struct HabitsRestoringView : ui::Component<HabitsRestoringView> {
  // Placeholder cells for the last known habit count (unknown → 5).
  static int cellCount(std::optional<qint64> lastKnownHabitCount);

  ui::View body(ui::Context &ctx) const;
};

// A developer preview of the loading skeletons with a cell-count slider.
struct HabitSkeletonDevScreen : ui::Component<HabitSkeletonDevScreen> {
  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
