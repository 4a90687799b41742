#include "TodayStylePages.h"

namespace vantry {

std::vector<TodayStyleEntry> todayStylesA() { return {}; }

}  // namespace vantry
