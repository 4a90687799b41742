#include "DayViewPages.h"

namespace vantry {

std::vector<DayViewPage> dayViewPagesB() { return {}; }

}  // namespace vantry
