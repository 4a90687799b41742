// The chat with the developers, pushed from the account tab: the shared
// feedback conversation as bubbles (the user's on the right) and a composer
// that grows from one to five lines. Each appearance loads the conversation,
// jumps to its end and marks the developers' replies seen.
#pragma once

#include "platform/ui/Context.h"
#include "platform/ui/View.h"

#include <QString>

namespace vantry {

struct FeedbackChatPage : ui::Component<FeedbackChatPage> {
  ui::View body(ui::Context &ctx) const;

  // What stays in the composer once `sent` went out while the field was edited
  // to `now`: text typed after the send started is kept.
  static QString draftAfterSend(const QString &sent, const QString &now);
};

}  // namespace vantry
