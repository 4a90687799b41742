// The account tab's page: the user's name, e-mail and settings.
#pragma once

#include "platform/ui/Context.h"
#include "platform/ui/View.h"

namespace vantry {

struct AccountOverviewView : ui::Component<AccountOverviewView> {
  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
