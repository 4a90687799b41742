#include "AlarmWakeOverlay.h"

#include "platform/core/Log.h"

namespace vantry {

ui::View AlarmWakeOverlay::body(ui::Context &) const {
  // The alarms' issue shows AlarmManager's ringing alarm here.
  platform::notBuiltYet("AlarmWakeOverlay");
  return ui::EmptyView();
}

}  // namespace vantry
