// A command a person runs in a terminal, shown selectable in a monospaced box
// with a "Copy" button. The button says "Copied" only once the clipboard is
// seen to hold the command: a clipboard that did not take it leaves "Copy".
#pragma once

#include "platform/ui/Component.h"
#include "platform/ui/View.h"

#include <QString>

namespace vantry {

struct FilterCommandBlock : ui::Component<FilterCommandBlock> {
  QString command;
  QString identifier;  // the box's; its button's is this followed by "-copy"
  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
