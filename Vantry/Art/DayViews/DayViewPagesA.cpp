/*
 * Lists the first set of gallery pages and merges all three sets into one ordered list. Each page
 * holds a function that builds its view from the context only when called, so listing the pages
 * draws nothing.
 */
#include "DayViewPages.h"

#include "AquariumVineViews.h"
#include "TinyWorldMoonletsSatellitesViews.h"
#include "VialsLavaLampViews.h"

#include <algorithm>

namespace vantry {

std::vector<DayViewPage> dayViewPagesA() {
  using C = const DayViewContext &;
  // The leading {} in each view initialises its component base; the rest follow the fields'
  // declared order. The last four pages also pass the fixed time.
  return {
      {0, "Tiny World", "grass, trees, and lit houses", [](C c) { return ui::View(BTinyWorldView{{}, c.binary, c.now}); }},
      {1, "Moonlets", "a moon per hour, lit when awake", [](C c) { return ui::View(BMoonletsView{{}, c.binary}); }},
      {2, "Satellites", "three orbits: awake, walked, device",
       [](C c) { return ui::View(BSatellitesView{{}, c.binary}); }},
      {3, "Vials", "an hour bottled, full when awake",
       [](C c) { return ui::View(BVialsView{{}, c.binary, c.fixedTime}); }},
      {4, "Lava Lamp", "awake hours float", [](C c) { return ui::View(BLavaLampView{{}, c.binary, c.fixedTime}); }},
      {5, "Aquarium", "a fish per awake hour", [](C c) { return ui::View(BAquariumView{{}, c.binary, c.fixedTime}); }},
      {6, "Vine", "leaves awake, flowers where you walked",
       [](C c) { return ui::View(BVineView{{}, c.binary, c.fixedTime}); }},
  };
}

std::vector<DayViewPage> dayViewPages() {
  std::vector<DayViewPage> pages;
  for (auto *set : {&dayViewPagesA, &dayViewPagesB, &dayViewPagesC}) {
    std::vector<DayViewPage> part = set();
    // Moves the strings and functions out of `part`, which is discarded straight after.
    pages.insert(pages.end(), std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));
  }
  // Being stable, the sort keeps pages with equal positions in the order A, B, C.
  std::stable_sort(pages.begin(), pages.end(),
                   [](const DayViewPage &a, const DayViewPage &b) { return a.position < b.position; });
  return pages;
}

}  // namespace vantry
