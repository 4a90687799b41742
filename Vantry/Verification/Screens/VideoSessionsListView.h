// Every recording and photo the user queued for grading, newest first; a card
// opens its playback screen, and its context menu sends it again.
#pragma once

#include "platform/ui/View.h"

namespace vantry {

struct VideoSessionsListView : ui::Component<VideoSessionsListView> {
  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
