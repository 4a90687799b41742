#include "VTGrainOverlay.h"

#include "platform/ui/EffectModifiers.h"
#include "platform/ui/Image.h"

#include <cstdint>

namespace vantry {

const QImage &VTGrainOverlay::grainTile() {
  // Knuth's MMIX generator from the golden-ratio seed: the same texture in every run.
  static const QImage tile = [] {
    QImage image(128, 128, QImage::Format_Grayscale8);
    std::uint64_t state = 11400714819323198485ULL;
    for (int y = 0; y < 128; ++y) {
      uchar *row = image.scanLine(y);
      for (int x = 0; x < 128; ++x) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        row[x] = uchar((state >> 33) & 0xFF);
      }
    }
    return image;
  }();
  return tile;
}

ui::View VTGrainOverlay::body() const {
  return ui::Image::fromQImage(grainTile(), 1.0)
      .resizable(ui::EdgeInsets(), ui::ImageResizingMode::tile)
      .opacity(grainOpacity)
      .blendMode(ui::BlendMode::overlay)
      .ignoresSafeArea()
      .allowsHitTesting(false)
      .accessibilityHidden(true);
}

}  // namespace vantry
