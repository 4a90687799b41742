#include "IdealDayPlan.h"

#include "platform/core/Log.h"

namespace vantry {

IdealDayPlan::IdealDayPlan(const std::vector<UserHabit> &) {
  // Places every habit at its chosen or default time once the planner is built.
  platform::notBuiltYet("IdealDayPlan::init");
}

}  // namespace vantry
