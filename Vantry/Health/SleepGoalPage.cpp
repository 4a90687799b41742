#include "SleepGoalPage.h"

#include "platform/core/Log.h"

namespace vantry {

ui::View SleepGoalPage::body() const {
  // The nights against the bed and wake goal, once sleep and alarms are built.
  platform::notBuiltYet("SleepGoalPage::body");
  return ui::EmptyView();
}

}  // namespace vantry
