#include "RingScenes.h"

namespace vantry {

void drawRingLotus(ui::GraphicsContext &, const PaperGeom &, const std::vector<RingItem> &, double) {}
void drawRingSprouts(ui::GraphicsContext &, const PaperGeom &, const std::vector<RingItem> &, double) {}
void drawRingAcorns(ui::GraphicsContext &, const PaperGeom &, const std::vector<RingItem> &, double) {}
void drawRingSlices(ui::GraphicsContext &, const PaperGeom &, const std::vector<RingItem> &, double) {}
void drawRingLeaves(ui::GraphicsContext &, const PaperGeom &, const std::vector<RingItem> &, double) {}
void drawRingRings(ui::GraphicsContext &, const PaperGeom &, const std::vector<RingItem> &, double) {}
void drawRingShells(ui::GraphicsContext &, const PaperGeom &, const std::vector<RingItem> &, double) {}

}  // namespace vantry
