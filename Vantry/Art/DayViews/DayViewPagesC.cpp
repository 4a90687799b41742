/*
 * Lists the gallery's pages at positions 20 to 39, which all draw the proto day. A row's lambda
 * runs when the gallery opens that page and passes on the parts of the context the view takes: the
 * day, and for some the fixed time, the current moment or both. Building the list therefore makes
 * no view.
 */
#include "Art/DayViews/FirefliesRadarViews.h"
#include "Art/DayViews/GardenWaveformMetroViews.h"
#include "Art/DayViews/HelixBookshelfTideViews.h"
#include "Art/DayViews/LittlePlanetSkylinePulseViews.h"
#include "Art/DayViews/MoonsHourglassViews.h"
#include "Art/DayViews/SpiralConstellationViews.h"
#include "Art/DayViews/TerraMidnightSunViews.h"
#include "Art/DayViews/VinylCandlesPianoRollViews.h"
#include "DayViewPages.h"

namespace vantry {

// The context reaches a lambda by reference, and the gallery passes a temporary. A view must hold
// its own copy of what it draws later, as FirefliesView and RadarView do with their ProtoDay
// field.
std::vector<DayViewPage> dayViewPagesC() {
  using C = const DayViewContext &;
  // QStringLiteral accepts only a literal, so texts that arrive as parameters go through
  // QString::fromUtf8, which copies them.
  auto page = [](int position, const char *title, const char *subtitle, std::function<ui::View(C)> make) {
    return DayViewPage{position, QString::fromUtf8(title), QString::fromUtf8(subtitle), std::move(make)};
  };
  return {
      page(20, "Terra", "a globe, the day spinning past the sun",
           [](C c) {
             // terraContinents() is called when the page is made, not when the list is built.
             return ui::View(TerraView{{}, c.proto, terraContinents(), c.fixedTime, c.now});
           }),
      page(21, "Midnight Sun", "the day from above the pole",
           [](C c) {
             return ui::View(MidnightSunView{{}, c.proto, c.fixedTime, c.now});
           }),
      page(22, "Little Planet", "your day, a tiny world",
           [](C c) {
             // This view takes the current moment but no fixed time, so the second value here is
             // c.now, where most of its neighbours have c.fixedTime.
             return ui::View(LittlePlanetView{{}, c.proto, c.now});
           }),
      page(23, "Skyline", "every hour a building",
           [](C c) {
             return ui::View(SkylineView{{}, c.proto});
           }),
      page(24, "Pulse", "the day's heartbeat",
           [](C c) {
             return ui::View(PulseView{{}, c.proto, c.fixedTime, c.now});
           }),
      page(25, "Spiral", "midnight at the center",
           [](C c) {
             // With neither clock value passed, the day is this view's whole input.
             return ui::View(SpiralView{{}, c.proto});
           }),
      page(26, "Constellation", "the active hours, joined",
           [](C c) {
             return ui::View(ConstellationView{{}, c.proto, c.fixedTime});
           }),
      page(27, "Garden", "hours in bloom",
           [](C c) {
             return ui::View(GardenView{{}, c.proto, c.fixedTime});
           }),
      page(28, "Waveform", "the day as sound",
           [](C c) {
             return ui::View(WaveformView{{}, c.proto});
           }),
      page(29, "Metro", "three lines through the day",
           [](C c) {
             return ui::View(MetroView{{}, c.proto});
           }),
      page(30, "Moons", "a phase per hour",
           [](C c) {
             return ui::View(MoonsView{{}, c.proto});
           }),
      page(31, "Hourglass", "what's fallen, what's left",
           [](C c) {
             return ui::View(HourglassView{{}, c.proto, c.fixedTime});
           }),
      page(32, "Helix", "two signals entwined",
           [](C c) {
             return ui::View(HelixView{{}, c.proto, c.fixedTime});
           }),
      page(33, "Bookshelf", "the day, spine by spine",
           [](C c) {
             return ui::View(BookshelfView{{}, c.proto});
           }),
      page(34, "Tide", "activity ebbs and flows",
           [](C c) {
             return ui::View(TideView{{}, c.proto});
           }),
      page(35, "Fireflies", "the bright hours drift",
           [](C c) {
             // DayViewsGalleryView::shownDay() leaves the fixed time empty, so in the gallery this
             // page runs on the timeline; a context with a value there gives a still.
             return ui::View(FirefliesView{{}, c.proto, c.fixedTime});
           }),
      page(36, "Radar", "sweeping for signal",
           [](C c) {
             return ui::View(RadarView{{}, c.proto, c.fixedTime});
           }),
      page(37, "Vinyl", "the day on record",
           [](C c) {
             return ui::View(VinylView{{}, c.proto, c.fixedTime});
           }),
      page(38, "Candles", "burning through the hours",
           [](C c) {
             return ui::View(CandlesView{{}, c.proto, c.fixedTime});
           }),
      page(39, "Piano Roll", "the day as notes",
           [](C c) {
             return ui::View(PianoRollView{{}, c.proto});
           }),
  };
}

}  // namespace vantry
