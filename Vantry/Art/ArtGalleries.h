// The art's galleries and labs, opened from the developer tools index and the
// prototypes hub.
#pragma once

#include "Art/CalDayGlyph.h"
#include "Art/DayViews/DayViewPages.h"
#include "Art/ObjectStyles.h"
#include "Art/PackDrawings.h"
#include "Art/PaperHabit.h"
#include "Art/TodayStyles/TodayStylePages.h"

#include "platform/core/Date.h"
#include "platform/ui/Context.h"
#include "platform/ui/View.h"

#include <QPointF>
#include <QSizeF>

#include <vector>

namespace vantry {

// "Today, all the ways": every design gallery, each row opening it fresh (TodayStyles/PrototypesHub.cpp).
struct HabitPrototypesHubView : ui::Component<HabitPrototypesHubView> {
  ui::View body() const;
};
// "Today, thirty ways": the today styles one at a time over the person's data (TodayStyles/TodayGallery.cpp).
struct HabitTodayGalleryView : ui::Component<HabitTodayGalleryView> {
  ui::View body(ui::Context &ctx) const;
};
// One today style on its own page with the span picker.
struct HabitTodayStyleDetailView : ui::Component<HabitTodayStyleDetailView> {
  HabitTodayStyle style = HabitTodayStyle::tally;
  ui::View body(ui::Context &ctx) const;
};
// "The objects": sample habits as drawn objects on ten pages, one page at a
// time; a tap opens a habit's detail page, whose changes ease in (HabitIconPagesGallery.cpp).
struct HabitIconPagesGalleryView : ui::Component<HabitIconPagesGalleryView> {
  ui::View body(ui::Context &ctx) const;
};
// "The fifty": the sample habits in fifty nature scenes in one scrolling
// column; a tap opens a habit's detail page, whose changes ease in every
// scene (Nature/FiftyGallery.cpp).
struct HabitNatureFiftyGalleryView : ui::Component<HabitNatureFiftyGalleryView> {
  ui::View body(ui::Context &ctx) const;
};
// "On parchment II": the sample habits round a ring in one of twenty nature
// scenes; a tap opens a habit's detail page, whose changes ease in on the ring
// (Parchment/HabitNatureRingGallery.cpp).
struct HabitNatureRingGalleryView : ui::Component<HabitNatureRingGalleryView> {
  ui::View body(ui::Context &ctx) const;
};
// "On parchment": twenty inked scenes over the sample habits (Parchment/PaperGallery.cpp).
struct HabitNaturePaperGalleryView : ui::Component<HabitNaturePaperGalleryView> {
  ui::View body(ui::Context &ctx) const;
};
// "In the round": ten round scenes on a night ground (Parchment/RoundGallery.cpp).
struct HabitNatureRoundGalleryView : ui::Component<HabitNatureRoundGalleryView> {
  ui::View body(ui::Context &ctx) const;
};
// "Nature, ten ways": the sample habits as living things in ten dusk scenes,
// one at a time; a tap toggles a habit (Nature/DuskGallery.cpp).
struct HabitNatureDuskGalleryView : ui::Component<HabitNatureDuskGalleryView> {
  ui::View body(ui::Context &ctx) const;
};
// "Day views": one day in forty-six pictures, a page at a time; the example
// day while the day has no active hour (DayViews/DayViewsGallery.cpp).
struct DayViewsGalleryView : ui::Component<DayViewsGalleryView> {
  platform::Date day = platform::Date::now();  // any moment of the day shown

  // The day the pages draw: the installed support's day, or the example day
  // when it has no active hour.
  static DayViewContext shownDay(platform::Date day, platform::Date now);
  // Asks the hub for the day's buckets and other devices' days it lacks.
  static void loadDayIfNeeded(platform::Date day);
  ui::View body(ui::Context &ctx) const;
};
// The calendar day glyphs, one style at a time, on seven sample days and a
// two-week grid, with buttons to step through the styles.
struct CalendarDayProgressGalleryView : ui::Component<CalendarDayProgressGalleryView> {
  std::vector<CalDaySample> samples = makeSamples();

  static std::vector<CalDaySample> makeSamples();
  static QString sampleLabel(const CalDaySample &sample);
  // Cell `index` (0...13) of the two-week grid, drawn in `style`.
  static CalDayGlyph densityCell(int index, CalDayGlyphStyle style);
  ui::View body(ui::Context &ctx) const;
};
// Ten habits' object icons and the walk icon at small sizes, all at one percent
// a slider and presets set (HabitObjectIconLab.cpp).
struct HabitObjectIconLabView : ui::Component<HabitObjectIconLabView> {
  ui::View body(ui::Context &ctx) const;
};
// The clay sprout's leaves posed with sliders, among every habit's clay icon.
struct HabitClayIconLabView : ui::Component<HabitClayIconLabView> {
  ui::View body(ui::Context &ctx) const;
};
// Ten packs of the four tab glyphs, each in a working copy of the tab bar (VTTabIconPacksGallery.cpp).
struct VTTabIconPacksGalleryView : ui::Component<VTTabIconPacksGalleryView> {
  ui::View body(ui::Context &ctx) const;
};
// Every clay still version the assets hold for one habit kind at a time.
struct ClayIconVersionsLabView : ui::Component<ClayIconVersionsLabView> {
  ui::View body(ui::Context &ctx) const;
};

// The night-sky bloom: sample habits as one radial flower or a night garden.
struct HabitBloomGalleryView : ui::Component<HabitBloomGalleryView> {
  ui::View body(ui::Context &ctx) const;
};
// The day bloom: sample habits as a pressed flower, a wreath or a meadow.
struct HabitBloomDayGalleryView : ui::Component<HabitBloomDayGalleryView> {
  ui::View body(ui::Context &ctx) const;
};

// "The packs": the sample habits as objects in one of thirty packs at a time,
// plain while not done and in the pack's done drawing when done; a tap opens a
// habit's detail page, whose changes cross-fade in (HabitObjectPacksGallery.cpp).
struct HabitObjectPacksGalleryView : ui::Component<HabitObjectPacksGalleryView> {
  // The samples with each fraction rounded: done (1) from 0.75, else 0.
  static std::vector<PaperHabit> packSamples(int count);
  // Two columns at 0.28 and 0.72 of the width, rows spread down the page.
  static std::vector<QPointF> packSlotCenters(int count, double width, double height);
  // The pack with that id, else the first.
  static const ObjectPackSpec &packWithId(int id);
  // One frame of the page.
  static void drawPage(ui::GraphicsContext &g, QSizeF size, const ObjectPackSpec &pack,
                       const std::vector<RingItem> &items, double seconds);
  ui::View body(ui::Context &ctx) const;
};
// One set of habit objects drawn in twenty styles, one style at a time, on
// sample habits whose detail page eases each change in (HabitObjectStylesGallery.cpp).
struct HabitObjectStylesGalleryView : ui::Component<HabitObjectStylesGalleryView> {
  // The packs' slots: the two pages share one layout.
  static std::vector<QPointF> styleSlotCenters(int count, QSizeF size);
  // One frame of the page: each habit's object in `spec` at its shown
  // fraction with its name and mark, the date line and the tally.
  static void drawStylePage(ui::GraphicsContext &g, QSizeF size, const ObjectStyleSpec &spec,
                            const std::vector<RingItem> &items, double seconds);
  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
