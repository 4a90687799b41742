// The Friends tab's page: a month calendar of days, the user's own period
// card, open friend requests, the contracts card and one period card per
// friend, shown from the cache at once and reloaded friend after friend.
#pragma once

#include "platform/ui/Context.h"
#include "platform/ui/View.h"

#include <memory>

namespace vantry {

class FriendsPageModel;

struct SharedWithMeView : ui::Component<SharedWithMeView> {
  bool showsDismiss = false;  // a "Done" item that closes the page
  // Tests hand in the page's state; otherwise the page keeps its own.
  std::shared_ptr<FriendsPageModel> model;

  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
