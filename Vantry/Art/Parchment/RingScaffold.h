// The picture area of the "On parchment II" gallery: the parchment ground, the
// chosen ring scene drawn each frame at up to 30 frames a second, the habits'
// names under their elements, a tap selecting the habit of its sector, and
// the date on top and the day's summary at the bottom.
#pragma once

#include "Art/Parchment/RingScenes.h"

#include "platform/core/Date.h"
#include "platform/ui/State.h"
#include "platform/ui/View.h"

#include <optional>
#include <vector>

namespace vantry {

// "Today 57% · 3 of 7 complete" from the stored fractions (a habit counts as
// complete at 0.999), so it moves at once while the picture eases.
QString ringFurnitureCaption(const std::vector<PaperHabit> &habits);

struct RingFurniture : ui::Component<RingFurniture> {
  std::vector<PaperHabit> habits;
  ui::View body() const;
};

struct RingScaffold : ui::Component<RingScaffold> {
  std::vector<PaperHabit> habits;
  RingTransitions transitions;
  ui::Binding<std::optional<PaperHabit>> selected;
  bool labelsBelow = true;  // false when the drawing writes the names itself
  RingDrawing draw = nullptr;

  // One frame of the canvas at `now`: the scene, then the names.
  void drawFrame(ui::GraphicsContext &g, QSizeF size, platform::Date now) const;
  // A tap at `point` on a picture of `size` selects the habit of its sector.
  void handleTap(QPointF point, QSizeF size) const;
  ui::View body() const;
};

}  // namespace vantry
