/*
 * Lists the gallery's pages at positions 7 to 19 and 40 to 45. A row pairs its texts with a
 * function that turns a DayViewContext into a view, so building the list draws nothing; a view
 * comes into being when the gallery calls the row's function. Rows up to 19 draw the binary day,
 * those from 40 on the proto day.
 */
#include "DayViewPages.h"

#include "DayGlassDriftingViews.h"
#include "DominoesRingViews.h"
#include "FlowerPotsLotusPondViews.h"
#include "HypnogramRibbonViews.h"
#include "RaysGlassShelfViews.h"
#include "SunMoonPunchCardViews.h"
#include "SundialOrbitsViews.h"
#include "TrailSunpathViews.h"
#include "WindowsZenStonesBeadsViews.h"

namespace vantry {

namespace {

// Serves the views that need nothing from the context but the binary day; a view that also wants
// the fixed time, such as Windows, has its own lambda.
template <class View>
std::function<ui::View(const DayViewContext &)> binaryPage() {
  // The empty braces stand for the ui::Component base, which comes first in aggregate
  // initialisation; the day then lands in the view's own first field.
  return [](const DayViewContext &c) { return ui::View(View{{}, c.binary}); };
}

}  // namespace

// The jump from 19 to 40 skips the positions that dayViewPagesC() uses, 20 to 39.
std::vector<DayViewPage> dayViewPagesB() {
  // Values in the lambdas follow the view's field order, so GlassShelfView takes its 4 before the
  // fixed time.
  return {
      {7, QStringLiteral("Flower Pots"), QStringLiteral("a pot per hour"), binaryPage<BFlowerPotsView>()},
      {8, QStringLiteral("Lotus Pond"), QStringLiteral("open when awake, closed in sleep"), binaryPage<BLotusPondView>()},
      {9, QStringLiteral("Hypnogram"), QStringLiteral("the sleep-lab line"), binaryPage<BHypnogramView>()},
      {10, QStringLiteral("Ribbon"), QStringLiteral("the day in one band"), binaryPage<BRibbonView>()},
      {11, QStringLiteral("Sun & Moon"), QStringLiteral("one icon per hour"), binaryPage<BSunMoonView>()},
      {12, QStringLiteral("Punch Card"), QStringLiteral("three rows of plain facts"), binaryPage<BPunchCardView>()},
      {13, QStringLiteral("Windows"), QStringLiteral("who's up in the building"),
       [](const DayViewContext &c) { return ui::View(BWindowsView{{}, c.binary, c.fixedTime}); }},
      {14, QStringLiteral("Zen Stones"), QStringLiteral("a cairn per waking hour"), binaryPage<BZenStonesView>()},
      {15, QStringLiteral("Beads"), QStringLiteral("the day on a thread"), binaryPage<BBeadsView>()},
      {16, QStringLiteral("Dominoes"), QStringLiteral("standing awake, fallen asleep"), binaryPage<BDominoesView>()},
      {17, QStringLiteral("Ring"), QStringLiteral("wake to sleep, around the clock"), binaryPage<BRingView>()},
      {18, QStringLiteral("Trail"), QStringLiteral("the day's hike, tents where you slept"), binaryPage<BTrailView>()},
      {19, QStringLiteral("Sunpath"), QStringLiteral("the sun you kept up with"), binaryPage<BSunpathView>()},
      {40, QStringLiteral("Sundial"), QStringLiteral("24 hours as one dial"),
       [](const DayViewContext &c) { return ui::View(SundialView{{}, c.proto}); }},
      {41, QStringLiteral("Orbits"), QStringLiteral("a ring for each signal"),
       [](const DayViewContext &c) { return ui::View(OrbitsView{{}, c.proto, c.fixedTime}); }},
      {42, QStringLiteral("Rays"), QStringLiteral("each hour reaches out"),
       [](const DayViewContext &c) { return ui::View(RaysView{{}, c.proto}); }},
      {43, QStringLiteral("Shelf"), QStringLiteral("an hour in every glass"),
       [](const DayViewContext &c) { return ui::View(GlassShelfView{{}, c.proto, 4, c.fixedTime}); }},
      {44, QStringLiteral("The Day Glass"), QStringLiteral("the day poured into one"),
       [](const DayViewContext &c) { return ui::View(DayGlassView{{}, c.proto, c.fixedTime}); }},
      {45, QStringLiteral("Drifting"), QStringLiteral("hours afloat"),
       [](const DayViewContext &c) { return ui::View(DriftingView{{}, c.proto, c.fixedTime}); }},
  };
}

}  // namespace vantry
