// The dusk scenes' and the fifty's galleries.
#pragma once

#include "platform/ui/Context.h"
#include "platform/ui/View.h"

namespace vantry {

// "The fifty": the sample habits in fifty nature scenes in one scrolling
// column; a tap opens a habit's detail page, whose changes ease in every
// scene (Nature/FiftyGallery.cpp).
struct HabitNatureFiftyGalleryView : ui::Component<HabitNatureFiftyGalleryView> {
  ui::View body(ui::Context &ctx) const;
};

// "Nature, ten ways": the sample habits as living things in ten dusk scenes,
// one at a time; a tap toggles a habit (Nature/DuskGallery.cpp).
struct HabitNatureDuskGalleryView : ui::Component<HabitNatureDuskGalleryView> {
  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
