#include "DayViewPages.h"

#include <algorithm>

namespace vantry {

std::vector<DayViewPage> dayViewPagesA() { return {}; }

std::vector<DayViewPage> dayViewPages() {
  std::vector<DayViewPage> pages;
  for (auto *set : {&dayViewPagesA, &dayViewPagesB, &dayViewPagesC}) {
    std::vector<DayViewPage> part = set();
    pages.insert(pages.end(), std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));
  }
  std::stable_sort(pages.begin(), pages.end(),
                   [](const DayViewPage &a, const DayViewPage &b) { return a.position < b.position; });
  return pages;
}

}  // namespace vantry
