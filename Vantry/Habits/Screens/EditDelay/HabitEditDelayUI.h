// A habit's edit delay on its own pages: the padlock in the page bar that opens
// the delay picker, and the bottom banner of the habit's waiting changes. Both
// land due changes every 2 seconds (on the UI clock) while they are on screen.
#pragma once

#include "platform/ui/View.h"

#include <QUuid>

#include <optional>

namespace vantry {

struct EditDelayPendingRow;
struct UserHabit;

// The page bar with the padlock (after `extra`) and the pushed delay page.
ui::View habitEditDelayBar(ui::View content, std::optional<QUuid> habitId, ui::View extra = ui::EmptyView());
// The habit's waiting changes in a bottom inset of the page.
ui::View habitPendingChangesBanner(ui::View content, std::optional<QUuid> habitId);

struct HabitPendingChangesBanner : ui::Component<HabitPendingChangesBanner> {
  std::optional<QUuid> habitId;
  ui::View body(ui::Context &ctx) const;
};

// One banner row per waiting edit of the habit, in list order.
std::vector<EditDelayPendingRow> habitPendingRows(const UserHabit &habit);

extern const char *const kHabitDelayPageExplanation;
extern const char *const kHabitBannerExplanation;

}  // namespace vantry
