// The ring, paper and round scenes' galleries.
#pragma once

#include "platform/ui/Context.h"
#include "platform/ui/View.h"

namespace vantry {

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

}  // namespace vantry
