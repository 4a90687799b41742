/*
 * Supplies the scene measurements and the two full-size layers, ground and tap, that parchment
 * scenes are built from.
 */
#include "PaperKit.h"

#include "ArtMath.h"
#include "Nature/NatureScene.h"
#include "PaperPalette.h"

#include "platform/ui/Shapes.h"
#include "platform/ui/ShapeStyle.h"
#include "platform/ui/Stack.h"

namespace vantry {

PaperGeom PaperGeom::forCanvas(QSizeF size) {
  // A 400 by 800 canvas gives the centre (200, 376) and the radius 116.
  const NatureGeometry g = paperGeometry(size);
  return {size, g.c, g.R};
}

ui::View PaperBackground::body() const {
  return art::glowingPage({.key = 0x9A9E7B6CULL, .page = PaperPalette::backdrop(), .glow = PaperPalette::paleParchment(),
                           .glowOpacity = 0.5, .glowY = 0.45, .radius = 340, .focalRadius = 20});
}

// The content shape makes the whole frame take taps although the layer paints nothing.
ui::View RoundTapCatcher::body() const {
  return ui::View(ui::Color::clear())
      .contentShape(ui::Rectangle())
      .onTapGestureAt(1, onTap);
}

}  // namespace vantry
