/*
 * Makes thirteen gallery entries, each pairing a style and its texts with a function that wraps
 * the day's data and a span in that style's view component. todayStyles() merges the list with the
 * other half.
 */
#include "TodayStylesA.h"

#include "TodayStylePages.h"

namespace vantry {

namespace {

// One adapter serves the thirteen components because they share a layout: data first, then span. A
// view with other fields or another order would not fit the braces below.
template <class StyleView>
std::function<ui::View(const HabitTodayData &, HabitSpan)> todayStyleView() {
  // The leading empty braces initialise the ui::Component base, which comes before the fields in
  // aggregate initialisation.
  return [](const HabitTodayData &data, HabitSpan span) { return ui::View(StyleView{{}, data, span}); };
}

}  // namespace

std::vector<TodayStyleEntry> todayStylesA() {
  using S = HabitTodayStyle;
  // The order here need not match the gallery, since todayStyles() sorts by raw value. Gaps are
  // filled by the other list: sevenStones, 3, lands between quietHours, 2, and longBreath, 4.
  return {
      {S::tally, htTr("The wall tally"), htTr("chalk marks on a wall \u2014 nothing but the count"),
       todayStyleView<HTTallyView>()},
      {S::postcard, htTr("The postcard"), htTr("a short note home \u2014 almost empty"), todayStyleView<HTPostcardView>()},
      {S::quietHours, htTr("The quiet hours"), htTr("only bed and wake large; everything else a whisper"),
       todayStyleView<HTQuietHoursView>()},
      {S::longBreath, htTr("The long breath"), htTr("name and figure with a lungful of air between"),
       todayStyleView<HTLongBreathView>()},
      {S::morningPage, htTr("The morning page"), htTr("typography only, like a journal page that just woke"),
       todayStyleView<HTMorningPageView>()},
      {S::fogLine, htTr("The fog line"), htTr("the night as one soft band; the day as quiet dots"),
       todayStyleView<HTFogLineView>()},
      {S::shinglePath, htTr("The shingle path"), htTr("stepping stones down the page"),
       todayStyleView<HTShinglePathView>()},
      {S::dew, htTr("The dew"), htTr("soft droplets holding one figure each"), todayStyleView<HTDewView>()},
      {S::openField, htTr("The open field"), htTr("three large numbers in a wide open field"),
       todayStyleView<HTOpenFieldView>()},
      {S::softGrid, htTr("The soft grid"), htTr("two quiet columns of soft raised cards"),
       todayStyleView<HTSoftGridView>()},
      {S::ringGarden, htTr("The ring garden"), htTr("sleep as rings; the day as small marks around it"),
       todayStyleView<HTRingGardenView>()},
      {S::trailMarks, htTr("The trail marks"), htTr("a single path with hash marks for what you passed"),
       todayStyleView<HTTrailMarksView>()},
      {S::nest, htTr("The nest"), htTr("soft eggs in a shallow nest"), todayStyleView<HTNestView>()},
  };
}

}  // namespace vantry
