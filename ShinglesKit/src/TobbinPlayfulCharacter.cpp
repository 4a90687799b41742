/*
 * Turns taps, sideways drags and flings into a jump and a spin, and draws the mascot lifted and
 * turned to match. Gestures write to one motion state held by the view, and two frame-paced tasks
 * step that same state until the motion rests. A timer value of 0 means no task is running; a
 * gesture starts one by storing a fresh generation number, which changes the task's key. The next
 * build reads the angle to pick the visible side and the offset to lift the drawing.
 */
#include "TobbinPlayfulCharacter.h"

#include "platform/core/Async.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/State.h"
#include "platform/ui/Task.h"

#include <QCoroTask>

#include <algorithm>
#include <cmath>

namespace shingles {

// The speed for a height h is sqrt(2 * gravity * h), so a 120 point jump adds about 759 points per
// second upward.
void TobbinMotion::jump(double jumpHeight, double maxJumpHeight) {
  bounceVelocity -= std::sqrt(jumpHeight * 2 * kGravity);
  // The cap counts only the height still left above the current offset. With a maximum of 150 and
  // the mascot at -100, 50 points remain and the speed is held to about 490. Above the ceiling,
  // max() keeps the root real and the cap is 0.
  const double vmax = std::sqrt(std::max(bounceOffset + maxJumpHeight, 0.0) * 2 * kGravity);
  if (bounceVelocity < -vmax) bounceVelocity = -vmax;
}

bool TobbinMotion::bounceStep(double dt) {
  bounceVelocity += kGravity * dt;
  bounceOffset += bounceVelocity * dt;
  // A step can overshoot the floor, so landing pins the offset to exactly 0 and clears the speed.
  if (bounceOffset >= 0 && bounceVelocity >= 0) {
    bounceOffset = 0;
    bounceVelocity = 0;
    return true;
  }
  return false;
}

bool TobbinMotion::spinDragChanged(double translationX, double degreesPerPoint) {
  const bool first = !isSpinDragging;
  if (first) {
    isSpinDragging = true;
    spinStartAngle = spinAngle;
  }
  // The translation counts from the start of the drag, so it is added to the saved start angle,
  // not to the latest one: from 30 degrees, 50 points at 1 degree each give 80.
  spinAngle = spinStartAngle + translationX * degreesPerPoint;
  return first;
}

void TobbinMotion::spinDragEnded(double predictedEndX, double currentX, double degreesPerPoint) {
  isSpinDragging = false;
  spinStartAngle = spinAngle;
  // The distance still predicted at release becomes speed: 100 points at 1 degree each give 400
  // degrees per second. With nothing ahead the speed is 0, and the first step already asks to
  // settle.
  spinVelocity = (predictedEndX - currentX) * 4 * degreesPerPoint;
}

bool TobbinMotion::spinStep(double dt) {
  spinAngle += dt * spinVelocity;
  // Friction applies per step and ignores dt, so another step length changes how far a spin
  // coasts. From 400 degrees per second it takes 64 steps to drop below 8.
  spinVelocity *= kFriction;
  if (std::abs(spinVelocity) < kRestSpeed) {
    spinVelocity = 0;
    return true;
  }
  return false;
}

// Whole turns are kept, so settling does not unwind a spin: 700 degrees goes to 720, and 250 to
// 180.
double TobbinMotion::settleTarget(double degrees) { return std::round(degrees / 180) * 180; }

bool TobbinMotion::showsBack(double degrees) {
  // fmod keeps the sign of its input, so 360 is added and the remainder taken again: -100 becomes
  // 260, which shows the back.
  const double d = std::fmod(std::fmod(degrees, 360) + 360, 360);
  return d > 90 && d < 270;
}

namespace {

// The timers: a task per motion that steps once a frame until the motion rests;
// leaving the screen cancels it.
QCoro::Task<> runBounce(platform::CancellationToken token, ui::State<TobbinMotion> motion, ui::State<int> bounceTimer) {
  while (co_await ui::sleepFor(TobbinMotion::kStep, token)) {
    bool landed = false;
    motion.mutate([&](TobbinMotion &m) { landed = m.bounceStep(); });
    if (landed) break;
  }
  // Reached after a landing and after a false from the sleep alike, so the next jump finds 0 and
  // can start a task.
  bounceTimer = 0;
}

QCoro::Task<> runSpin(platform::CancellationToken token, ui::State<TobbinMotion> motion, ui::State<int> spinTimer) {
  while (co_await ui::sleepFor(TobbinMotion::kStep, token)) {
    bool rests = false;
    motion.mutate([&](TobbinMotion &m) { rests = m.spinStep(); });
    if (!rests) continue;
    const double target = TobbinMotion::settleTarget(motion->spinAngle);
    if (target != motion->spinAngle) {
      ui::withAnimation(ui::Animation::easeOut(0.22), [&] {
        motion.mutate([&](TobbinMotion &m) {
          m.spinAngle = target;
          m.spinStartAngle = target;
        });
      });
    }
    break;
  }
  spinTimer = 0;
}

}  // namespace

ui::View TobbinPlayfulCharacter::body(ui::Context &ctx) const {
  auto motion = ctx.state(TobbinMotion{});
  // A running timer's generation (0: none); a new one starts only while none runs.
  auto bounceTimer = ctx.state(0);
  auto spinTimer = ctx.state(0);
  auto generation = ctx.state(0);
  // One breath and blink per change of mood or play; still in between.
  auto cycles = ctx.state(0);

  const double h = resolvedJumpHeight(), m = resolvedMaxJumpHeight(), perPoint = spinDegreesPerPoint;
  auto jump = [motion, bounceTimer, generation, cycles, h, m]() mutable {
    motion.mutate([&](TobbinMotion &v) { v.jump(h, m); });
    cycles = *cycles + 1;
    // A tap in mid-air only changes the speed, which the running task picks up; a second task
    // would step the same fall twice per frame.
    if (*bounceTimer == 0) {
      generation = *generation + 1;
      bounceTimer = *generation;
    }
  };

  const TobbinMotion &now = *motion;
  // Both sides stay in the stack and only their opacity swaps. The back is drawn mirrored because
  // the half turn mirrors it again, which brings it out the right way round.
  const bool back = TobbinMotion::showsBack(now.spinAngle);
  // Flattened once: a spin only turns the finished layer (drawing the faces
  // through the perspective every frame cost ten times as much).
  ui::View drawn = ui::ZStack({ui::View(TobbinCharacter(mood, false, ui::AnyHashable(*cycles))).opacity(back ? 0 : 1),
                               ui::View(TobbinBack{{}, mood}).scaleEffect(-1, 1).opacity(back ? 1 : 0)})
                       .frame(size, size)
                       .drawingGroup();
  ui::View v = ui::rotation3DEffect(std::move(drawn), ui::Angle::degrees(now.spinAngle), {0, 1, 0}, ui::UnitPoint::center(),
                                    0, 0.5)
                   .offset(0, now.bounceOffset)
                   .frame(size, size)
                   .contentShape(ui::AnyShape(ui::Rectangle()));
  // The long press goes innermost: the kit settles gestures inside out, and a
  // tap or drag still waiting for its release would otherwise hold it back.
  if (onLongPress) v = v.onLongPressGesture(onLongPress, kLongPressSeconds, kLongPressDistance);
  v = v.gesture(ui::DragGesture(kDragDistance)
                    .onChanged([motion, spinTimer, perPoint](const ui::DragValue &d) mutable {
                      bool first = false;
                      motion.mutate([&](TobbinMotion &x) { first = x.spinDragChanged(d.translation.x(), perPoint); });
                      if (first) spinTimer = 0;  // ends any coasting
                    })
                    .onEnded([motion, spinTimer, generation, perPoint](const ui::DragValue &d) mutable {
                      motion.mutate([&](TobbinMotion &x) { x.spinDragEnded(d.predictedEndLocation.x(), d.location.x(), perPoint); });
                      if (*spinTimer == 0) {
                        generation = *generation + 1;
                        spinTimer = *generation;
                      }
                    }))
          .onTapGesture(jump);
  // Each task is keyed by its timer, so a new number starts a run, while 0 gives a task that does
  // nothing. The spin's key is -timer - 1, so timers 0 and 3 give -1 and -4; the bounce's keys are
  // 0 or more, and the two cannot collide.
  v = v.task(ui::AnyHashable(*bounceTimer), [](platform::CancellationToken token, ui::State<TobbinMotion> m,
                                                ui::State<int> timer) -> QCoro::Task<> {
         if (*timer != 0) co_await runBounce(token, m, timer);
       }, motion, bounceTimer)
          .task(ui::AnyHashable(-*spinTimer - 1), [](platform::CancellationToken token, ui::State<TobbinMotion> m,
                                                     ui::State<int> timer) -> QCoro::Task<> {
            if (*timer != 0) co_await runSpin(token, m, timer);
          }, motion, spinTimer)
          .onChange(mood, [cycles](const TobbinMood &, const TobbinMood &) mutable { cycles = *cycles + 1; });
  if (!accessibilityName) return v.accessibilityHidden();
  return v.accessibilityElement(ui::AccessibilityChildren::ignore)
      .accessibilityLabel(*accessibilityName)
      .accessibilityHint(QString::fromUtf8(kHint))
      .accessibilityAddTraits(ui::AccessibilityTrait::button)
      .accessibilityAction(QStringLiteral("Jump"), jump);
}

}  // namespace shingles
