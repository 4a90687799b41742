#include "RingScenes.h"

namespace vantry {

void drawRingPinecones(ui::GraphicsContext &, const PaperGeom &, const std::vector<RingItem> &, double) {}
void drawRingLadybirds(ui::GraphicsContext &, const PaperGeom &, const std::vector<RingItem> &, double) {}
void drawRingEggs(ui::GraphicsContext &, const PaperGeom &, const std::vector<RingItem> &, double) {}
void drawRingCairns(ui::GraphicsContext &, const PaperGeom &, const std::vector<RingItem> &, double) {}
void drawRingTides(ui::GraphicsContext &, const PaperGeom &, const std::vector<RingItem> &, double) {}
void drawRingTrellis(ui::GraphicsContext &, const PaperGeom &, const std::vector<RingItem> &, double) {}

}  // namespace vantry
