// The Settings page of the account tab: three display preferences of the
// Habits and Friends pages, each bound to its key of the standard user
// defaults (written at once; every view bound to the key redraws).
#pragma once

#include "platform/ui/Context.h"
#include "platform/ui/View.h"

#include <QString>

#include <optional>
#include <vector>

namespace vantry {

struct AccountSettingsView : ui::Component<AccountSettingsView> {
  static constexpr const char *kHabitGridColumnsKey = "habits.gridColumns";
  static constexpr const char *kHideHabitLabelsKey = "habits.hideLabels";
  static constexpr const char *kFriendGridColumnsKey = "friends.gridColumns";
  static constexpr int kHabitGridColumnsDefault = 2;
  static constexpr bool kHideHabitLabelsDefault = false;
  static constexpr int kFriendGridColumnsDefault = 4;

  // One choice of a column count, as its row shows it.
  struct Choice {
    int value = 0;
    QString title;
    std::optional<QString> explanation;
  };
  static const std::vector<Choice> &habitDisplayChoices();
  static const std::vector<Choice> &friendDisplayChoices();

  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
