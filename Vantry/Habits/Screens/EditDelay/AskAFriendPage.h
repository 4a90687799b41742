// The page on which the user asks one friend to let a waiting change through
// before its edit delay ends. Pushed from a waiting change's row.
#pragma once

#include "Habits/DelayWaiver.h"

#include "platform/core/Date.h"
#include "platform/ui/Context.h"
#include "platform/ui/View.h"

#include <optional>

namespace vantry {

struct AskAFriendPage : ui::Component<AskAFriendPage> {
  DelayWaiverTarget target;
  QString subject;
  std::optional<QString> detail;
  platform::Date landsAt;

  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
