// The chat composer at the foot of an item's thread, and the small pieces
// the new-item composer shares with it.
#pragma once

#include "platform/ui/Font.h"
#include "platform/ui/View.h"

namespace shingles {

// The picture-picker label: a photo symbol in the theme's icon colour, in a
// square of `side` points.
ui::View composerPhotoGlyph(const ui::Font &font, double side);

// The label of every remove-attachment button.
ui::View composerRemoveGlyph();

}  // namespace shingles
