#include "TodayStylePages.h"

namespace vantry {

std::vector<TodayStyleEntry> todayStylesB() { return {}; }

}  // namespace vantry
