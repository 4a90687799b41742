// The mascot to play with: a tap makes it jump under gravity, a sideways drag
// turns it round in space (its back shows when it faces away), a fling spins it
// on until friction stops it facing front or back, and a long press runs the
// caller's action. Both motions step 60 times a second by a fixed 1/60 s and
// stop when they come to rest or the mascot leaves the screen. It breathes and
// blinks once when its mood changes or it jumps, and rests still otherwise: an
// open sheet where nothing changes draws no frames.
#pragma once

#include "TobbinCharacter.h"

#include "platform/ui/Component.h"
#include "platform/ui/Context.h"
#include "platform/ui/View.h"

#include <QString>

#include <functional>
#include <optional>

namespace shingles {

// The jump and the spin as numbers, stepped by the view's timers.
struct TobbinMotion {
  static constexpr double kGravity = 2400;  // points per second squared
  static constexpr double kStep = 1.0 / 60;
  static constexpr double kFriction = 0.94;
  static constexpr double kRestSpeed = 8;  // degrees per second

  double bounceOffset = 0;    // 0 at rest, negative above it
  double bounceVelocity = 0;  // negative moves up
  double spinAngle = 0;       // degrees, not wrapped
  double spinStartAngle = 0;
  bool isSpinDragging = false;
  double spinVelocity = 0;  // degrees per second

  // Adds one jump's upward speed (taps add up) up to the speed that just reaches maxJumpHeight.
  void jump(double jumpHeight, double maxJumpHeight);
  // One step of the fall; true when it landed (and stopped).
  bool bounceStep(double dt = kStep);
  // A drag update; true on its first update (which ends any coasting).
  bool spinDragChanged(double translationX, double degreesPerPoint);
  void spinDragEnded(double predictedEndX, double currentX, double degreesPerPoint);
  // One step of coasting; true when it dropped below the rest speed and should settle.
  bool spinStep(double dt = kStep);
  // The multiple of 180 nearest the angle (halves away from zero).
  static double settleTarget(double degrees);
  // Whether the back shows at this turn (strictly between 90 and 270 once reduced).
  static bool showsBack(double degrees);
};

struct TobbinPlayfulCharacter : ui::Component<TobbinPlayfulCharacter> {
  static constexpr double kLongPressSeconds = 0.45;
  static constexpr double kLongPressDistance = 12;
  static constexpr double kDragDistance = 8;
  static inline const char *kHint = "Double-click to make him jump. Drag sideways to spin him.";

  TobbinMood mood = TobbinMood::starving();
  double size = 120;
  std::optional<double> jumpHeight;
  std::optional<double> maxJumpHeight;
  double spinDegreesPerPoint = 1;
  std::function<void()> onLongPress;
  std::optional<QString> accessibilityName;

  double resolvedJumpHeight() const { return jumpHeight.value_or(size); }
  double resolvedMaxJumpHeight() const { return maxJumpHeight.value_or(1.25 * size); }

  ui::View body(ui::Context &ctx) const;
};

}  // namespace shingles
