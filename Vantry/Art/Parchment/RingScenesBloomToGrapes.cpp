#include "RingScenes.h"

namespace vantry {

void drawRingBloom(ui::GraphicsContext &, const PaperGeom &, const std::vector<RingItem> &, double) {}
void drawRingMoons(ui::GraphicsContext &, const PaperGeom &, const std::vector<RingItem> &, double) {}
void drawRingSunrises(ui::GraphicsContext &, const PaperGeom &, const std::vector<RingItem> &, double) {}
void drawRingButterflies(ui::GraphicsContext &, const PaperGeom &, const std::vector<RingItem> &, double) {}
void drawRingDroplets(ui::GraphicsContext &, const PaperGeom &, const std::vector<RingItem> &, double) {}
void drawRingHoneycomb(ui::GraphicsContext &, const PaperGeom &, const std::vector<RingItem> &, double) {}
void drawRingGrapes(ui::GraphicsContext &, const PaperGeom &, const std::vector<RingItem> &, double) {}

}  // namespace vantry
