// The galleries and labs of this folder's pictures; the registry
// (Galleries/ArtGalleries.h) gathers them with every other folder's.
#pragma once

#include "Art/CalDayGlyph.h"
#include "Art/ObjectStyles.h"
#include "Art/PackDrawings.h"
#include "Art/SceneKit/PaperHabit.h"

#include "platform/ui/Context.h"
#include "platform/ui/View.h"

#include <QPointF>
#include <QSizeF>

#include <vector>

namespace vantry {

// "The objects": sample habits as drawn objects on ten pages, one page at a
// time; a tap opens a habit's detail page, whose changes ease in (HabitIconPagesGallery.cpp).
struct HabitIconPagesGalleryView : ui::Component<HabitIconPagesGalleryView> {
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
