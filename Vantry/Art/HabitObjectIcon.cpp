#include "HabitObjectIcon.h"

#include "platform/core/Log.h"

namespace vantry {

// The object icons come with their own drawings.
ui::View HabitObjectIcon::body() const {
  platform::notBuiltYet("HabitObjectIcon::body");
  return ui::EmptyView();
}

}  // namespace vantry
