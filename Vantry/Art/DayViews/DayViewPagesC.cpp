#include "DayViewPages.h"

namespace vantry {

std::vector<DayViewPage> dayViewPagesC() { return {}; }

}  // namespace vantry
