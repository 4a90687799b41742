// The chat with the developers, pushed from the account tab.
#pragma once

#include "platform/ui/Context.h"
#include "platform/ui/View.h"

namespace vantry {

struct FeedbackChatPage : ui::Component<FeedbackChatPage> {
  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
