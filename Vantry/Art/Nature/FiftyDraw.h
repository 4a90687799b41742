// The fifty gallery's thirty own scene drawings. Each paints a whole scene for
// all items around the circle of the geometry (one element per habit, its
// progress visible) and writes no habit names: the cell does that afterwards.
// Each takes the canvas context, the geometry, the items with their shown
// fractions and the time in seconds since the reference date.
#pragma once

#include "Art/Parchment/RingScenes.h"
#include "Art/SceneKit/PaperHabit.h"

#include "platform/ui/Canvas.h"

#include <vector>

namespace vantry::FiftyDraw {

#define VANTRY_FIFTY_DRAWING(name) \
  void name(ui::GraphicsContext &g, const PaperGeom &geom, const std::vector<RingItem> &items, double t)

VANTRY_FIFTY_DRAWING(wreath);
VANTRY_FIFTY_DRAWING(laurel);
VANTRY_FIFTY_DRAWING(dewWeb);
VANTRY_FIFTY_DRAWING(daisies);
VANTRY_FIFTY_DRAWING(flightLoops);

VANTRY_FIFTY_DRAWING(floretDisc);
VANTRY_FIFTY_DRAWING(stillRings);
VANTRY_FIFTY_DRAWING(peapods);
VANTRY_FIFTY_DRAWING(vine);
VANTRY_FIFTY_DRAWING(walnuts);

VANTRY_FIFTY_DRAWING(sunbeams);
VANTRY_FIFTY_DRAWING(cattails);
VANTRY_FIFTY_DRAWING(berryTwigs);
VANTRY_FIFTY_DRAWING(plumes);
VANTRY_FIFTY_DRAWING(croziers);

VANTRY_FIFTY_DRAWING(clover);
VANTRY_FIFTY_DRAWING(wheatEars);
VANTRY_FIFTY_DRAWING(blossoms);

VANTRY_FIFTY_DRAWING(toadstools);
VANTRY_FIFTY_DRAWING(zenStones);

VANTRY_FIFTY_DRAWING(starAnise);
VANTRY_FIFTY_DRAWING(wrens);

VANTRY_FIFTY_DRAWING(poppyPod);
VANTRY_FIFTY_DRAWING(crown);
VANTRY_FIFTY_DRAWING(silverStar);
VANTRY_FIFTY_DRAWING(dandelion);

VANTRY_FIFTY_DRAWING(samaras);
VANTRY_FIFTY_DRAWING(starfish);
VANTRY_FIFTY_DRAWING(streams);
VANTRY_FIFTY_DRAWING(cocoons);

#undef VANTRY_FIFTY_DRAWING

}  // namespace vantry::FiftyDraw
