#include "ClayHabitIcon.h"

#include "platform/core/Log.h"

namespace vantry {

ui::View ClayHabitIcon::body() const {
  // Draws the kind's clay still at this fraction once the clay icons are built.
  platform::notBuiltYet("ClayHabitIcon::body");
  return ui::EmptyView();
}

}  // namespace vantry
