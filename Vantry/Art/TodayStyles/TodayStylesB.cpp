// The gallery entries of the styles from the seven stones to the empty room.
#include "Art/TodayStyles/TodayStylePages.h"
#include "Art/TodayStyles/TodayStylesB.h"

namespace vantry {

// A style must stand in just one of the two lists. If both named it, the stable sort would keep
// the entry of todayStylesA() first and todayStyleEntry() would find that one.
std::vector<TodayStyleEntry> todayStylesB() {
  using S = HabitTodayStyle;
  // Taking the view as a std::function lets free functions and lambdas pass through the same
  // helper. Title and blurb stay plain literals in the rows and go through htTr here.
  const auto entry = [](S style, const char *title, const char *blurb, std::function<ui::View(const HabitTodayData &, HabitSpan)> view) {
    // The braces follow the field order of TodayStyleEntry, and the view is moved because the
    // parameter is already a copy.
    return TodayStyleEntry{style, htTr(title), htTr(blurb), std::move(view)};
  };
  // The constellation needs a lambda: its function has a third parameter, and a default argument
  // is not part of a function's type, so it cannot be called with two arguments through
  // std::function.
  return {
      entry(S::sevenStones, "The seven stones", "one soft stone per habit, laid in a quiet row", htSevenStonesView),
      entry(S::softLeaves, "The soft leaves", "app-icon sprouts — one soft leaf per habit", htSoftLeavesView),
      entry(S::meadow, "The meadow", "soft stems rising from a ground line", htMeadowView),
      entry(S::stillWater, "The still water", "soft strata bands — depth is the day", htStillWaterView),
      entry(S::lanterns, "The lanterns", "soft porch lights — bright when it held", htLanternsView),
      entry(S::branch, "The branch", "buds on a simple stem across the page", htBranchView),
      entry(S::prayerBeads, "The prayer beads", "a contemplative string of beads", htPrayerBeadsView),
      entry(S::tide, "The tide", "soft pools filling from the bottom", htTideView),
      entry(S::cloudBank, "The cloud bank", "overlapping soft clouds for the day", htCloudBankView),
      entry(S::whisper, "The whisper", "tiny type, enormous margins, almost nothing said", htWhisperView),
      entry(S::compass, "The compass", "the night at center; the day around the rim", htCompassView),
      entry(S::seedCups, "The seed cups", "soft starter cups filling with what grew", htSeedCupsView),
      entry(S::windBars, "The wind bars", "hanging chime bars of different lengths", htWindBarsView),
      entry(S::clayTablets, "The clay tablets", "matte clay tablets with short carvings", htClayTabletsView),
      entry(S::constellation, "The constellation", "two stars for the night; the rest a quiet sky",
            [](const HabitTodayData &data, HabitSpan span) { return htConstellationView(data, span); }),
      entry(S::mossBeds, "The moss beds", "soft sage patches — moss where the day held", htMossBedsView),
      entry(S::emptyRoom, "The empty room", "bed, wake, filter — then almost nothing", htEmptyRoomView),
  };
}

}  // namespace vantry
