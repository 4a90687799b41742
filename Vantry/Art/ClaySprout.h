// The clay sprout drawn from its four layers (a stem and three leaves, all on
// one square canvas and registered to one another), with the leaves swung
// about their stem joints and nudged by a layout. Progress tones it from a
// pale, washed-out look to full colour.
#pragma once

#include "Art/HabitObjectKind.h"

#include "platform/ui/Color.h"
#include "platform/ui/Context.h"
#include "platform/ui/View.h"

#include <QPointF>
#include <QString>

#include <array>
#include <vector>

namespace vantry {

// One leaf's pose: a turn about its joint and a shift as a fraction of the sprout's side.
struct ClayLeafPose {
  int id = 0;
  double angleDegrees = 0;  // clockwise on screen
  double offsetX = 0;
  double offsetY = 0;  // y grows downward
  bool operator==(const ClayLeafPose &) const = default;
};

// Leaf layer i takes the pose at position i; a missing pose is the rest pose,
// poses beyond the third are ignored, and ids play no part.
struct ClayLeafLayout {
  std::vector<ClayLeafPose> leaves;
  bool operator==(const ClayLeafLayout &) const = default;

  // Every leaf at rest: the layers compose the unsplit sprout.
  static const ClayLeafLayout &neutral();
  // The pose leaf layer i stands in.
  ClayLeafPose pose(int leaf) const;
};

namespace ClaySproutLayers {
inline constexpr int leafCount = 3;
// "ClaySproutStem", then the leaves "ClaySproutLeafSmall", "ClaySproutLeafMid", "ClaySproutLeafRight".
inline constexpr std::array<const char *, 4> assetNames{"ClaySproutStem", "ClaySproutLeafSmall", "ClaySproutLeafMid",
                                                        "ClaySproutLeafRight"};
// Where leaf i meets the stem, as a unit point of the layer's square.
inline constexpr std::array<QPointF, leafCount> joints{QPointF(0.4464, 0.6158), QPointF(0.4512, 0.4512),
                                                       QPointF(0.5074, 0.4657)};
// Loads the bundled sprout art into the resource system (once per process).
void ensureBundled();
}  // namespace ClaySproutLayers

// The layered sprout in the centred square of whatever it is offered.
struct ClaySproutView : ui::Component<ClaySproutView> {
  ClaySproutView(double fraction, ClayLeafLayout layout) : fraction(fraction), layout(std::move(layout)) {}
  double fraction = 0;
  ClayLeafLayout layout;

  // The tone at a progress: saturation, added brightness and opacity.
  struct Tone {
    double saturation, brightness, opacity;
  };
  static Tone tone(double fraction);

  ui::View body() const;
};

// A habit's clay icon drawn in code: the sprout for `other`, the kind's clay
// object for the kinds that have one (ClayObjectDrawings), nothing for the rest.
struct HabitClayIcon : ui::Component<HabitClayIcon> {
  HabitObjectKind kind = HabitObjectKind::other;
  double fraction = 0;
  bool animated = false;  // progress changes ease over 1.4 s
  ui::Color color;        // the painted kinds' wash; the sprout keeps its own colours
  ClayLeafLayout leafLayout = ClayLeafLayout::neutral();

  static constexpr double progressSeconds = 1.4;

  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
