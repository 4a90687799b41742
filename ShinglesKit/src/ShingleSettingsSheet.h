// The new-item composer's routing sheet: whether the current session is
// attached, and whether the item waits in the queue instead of going to the
// agents. It edits the composer's values through bindings and keeps nothing.
#pragma once

#include "platform/ui/Component.h"
#include "platform/ui/Context.h"
#include "platform/ui/State.h"
#include "platform/ui/View.h"

namespace shingles {

struct ShingleSettingsSheet : ui::Component<ShingleSettingsSheet> {
  bool canAttachSession = false;  // the session toggle shows only then
  ui::Binding<bool> attachSession;
  ui::Binding<bool> queueOnly;

  ui::View body(ui::Context &ctx) const;
};

}  // namespace shingles
