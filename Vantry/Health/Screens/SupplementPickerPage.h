// The page on which the user chooses what the supplement habit's list holds:
// the twelve known supplements, then any other name already on the list. A
// name added lands at once; one taken off is a loosening goal change and waits
// out the edit delay, shown in the pending-changes banner at the bottom.
#pragma once

#include "platform/ui/Color.h"
#include "platform/ui/Context.h"
#include "platform/ui/View.h"

#include <QUuid>

#include <functional>
#include <optional>

namespace vantry {

struct SupplementPickerPage : ui::Component<SupplementPickerPage> {
  std::optional<QUuid> habitId;
  ui::Color accent;
  // Called after a change that leaves the habit done for today; the page closes first.
  std::function<void()> onFinished;

  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
