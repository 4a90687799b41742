/*
 * Lets a floating overlay be lifted by a long press, dragged, and dropped onto one of its rests.
 * The overlay is drawn at the centre of the stored rest plus a drag offset, so pinning means
 * changing the stored string and correcting the offset in the same step. The long press sets
 * `editing`, and drag values count only while it is set. The move guard is shared with the
 * overlay's own taps: gestures set its flag, and a tap, a deferred reset or a countdown clears it.
 */
#include "ShinglesOverlayPinning.h"

#include "platform/ui/Animation.h"
#include "platform/ui/Clock.h"
#include "platform/ui/Gesture.h"

#include <cmath>

namespace shingles {

namespace op = overlay_pinning;

ShinglesOverlayMoveGuard::~ShinglesOverlayMoveGuard() {
  if (disarm_) ui::clock::cancel(disarm_);
}

bool ShinglesOverlayMoveGuard::consumeMove() {
  const bool was = moved_;
  moved_ = false;
  return was;
}

void ShinglesOverlayMoveGuard::disarmSoon() {
  // Without this cancel an older countdown would clear the flag too soon. If gestures end at 0 s
  // and 0.2 s, the flag must last until 0.55 s, not 0.35 s.
  if (disarm_) ui::clock::cancel(disarm_);
  // A weak pointer, so a pending countdown does not keep the guard alive. `weak_from_this` needs a
  // shared owner, which `make` provides as the only way to build a guard.
  const std::weak_ptr<ShinglesOverlayMoveGuard> self = weak_from_this();
  disarm_ = ui::clock::schedule(ui::clock::now() + op::kTapGuardWindow, [self] {
    if (const auto guard = self.lock()) {
      // The timer has fired, so its id is dropped; otherwise the destructor or the next
      // `disarmSoon` would cancel an id that is no longer pending.
      guard->disarm_ = 0;
      guard->moved_ = false;
    }
  });
}

ui::View ShinglesOverlayPinnable::body(ui::Context &ctx) const {
  const ui::State<QSizeF> dragOffset = ctx.state(QSizeF(0, 0));
  const ui::State<bool> editing = ctx.state(false);
  const ui::State<double> rotation = ctx.state(0.0);
  // A drag value arrived after the long press: only then does a release pin.
  const ui::State<bool> dragging = ctx.state(false);

  // A stored string that matches no rest still gives a position, because `centerOf` then uses the
  // rest type's fallback.
  const QPointF rest = rests.centerOf(restRaw.get(), container, banner);
  const QPointF position = rest + QPointF(dragOffset->width(), dragOffset->height());

  // The gesture closures run after `body` has returned, so they capture these copies and not the
  // component itself.
  const auto guard = moveGuard;
  const OverlayRests r = rests;
  const ui::Binding<QString> raw = restRaw;
  const QSizeF containerSize = container, bannerSize = banner;

  const auto lift = ui::LongPressGesture(op::kLongPressDuration, op::kLongPressMaximumDistance).onEnded([editing, guard] {
    editing.set(true);
    // The kit's taps do not fail after a long press: the release that ends
    // this one is no tap on the overlay's buttons either.
    if (guard) guard->markMoved();
  });
  const auto drag = ui::DragGesture(0)
                        .onChanged([editing, dragging, dragOffset, guard](const ui::DragValue &v) {
                          // The drag has no minimum distance and runs beside the long press, so
                          // values can arrive before the lift; they must not move the overlay.
                          if (!*editing) return;
                          dragging.set(true);
                          dragOffset.set(QSizeF(v.translation.x(), v.translation.y()));
                          // The straight-line distance counts: a translation of (6, 8) is 10 and
                          // no move, while (9, 12) is 15 and marks one.
                          if (std::hypot(v.translation.x(), v.translation.y()) > op::kMoveThreshold && guard)
                            guard->markMoved();
                        })
                        .onEnded([editing, dragging, dragOffset, guard, r, raw, containerSize,
                                  bannerSize](const ui::DragValue &v) {
                          // Read before `dragging` is reset on the next line. A lift released
                          // without any drag value leaves the stored rest as it was.
                          const bool pins = *editing && *dragging;
                          dragging.set(false);
                          // No real move: once this release has been handled (and a tap it
                          // made swallowed as the end of the lift), taps act again.
                          if (*editing && std::hypot(v.translation.x(), v.translation.y()) <= op::kMoveThreshold && guard) {
                            const std::weak_ptr<ShinglesOverlayMoveGuard> weak = guard;
                            ui::clock::schedule(ui::clock::now(), [weak] {
                              if (const auto g = weak.lock()) g->consumeMove();
                            });
                          }
                          if (!pins) {
                            editing.set(false);
                            if (guard) guard->disarmSoon();
                            return;
                          }
                          // Re-express the release point against the new rest so nothing jumps,
                          // then glide into the rest.
                          const QPointF release = r.centerOf(raw.get(), containerSize, bannerSize) + v.translation;
                          const QString pinned = r.pinnedRaw(release, containerSize, bannerSize);
                          const QPointF c = r.centerOf(pinned, containerSize, bannerSize);
                          // Both values change together and without animation, so their sum stays
                          // at the release point. With the release at (250, 80) and the new rest
                          // at (300, 50), the offset becomes (-50, 30). Writing only the rest
                          // would make the overlay jump.
                          ui::withTransaction(ui::Transaction{std::nullopt, true}, [&] {
                            raw.set(pinned);
                            dragOffset.set(QSizeF(release.x() - c.x(), release.y() - c.y()));
                          });
                          editing.set(false);
                          if (guard) guard->disarmSoon();
                          ui::withAnimation(ui::Animation::easeOut(op::kSettleDuration),
                                            [&] { dragOffset.set(QSizeF(0, 0)); });
                        });

  return content.rotationEffect(ui::Angle::degrees(*rotation))
      .position(position.x(), position.y())
      .simultaneousGesture(lift)
      .simultaneousGesture(drag)
      // The lift's haptic has no counterpart on the desktop.
      .onChange(*editing, [rotation](const bool &, const bool &now) {
        if (now) {
          // The swing runs between the value set here and the one animated to next, so it covers
          // -1.2 to 1.2 degrees. Starting from 0 it would lean to one side only.
          ui::withTransaction(ui::Transaction{std::nullopt, true}, [&] { rotation.set(-op::kWiggleDegrees); });
          ui::withAnimation(ui::Animation::easeInOut(op::kWiggleSwing).repeatForever(true),
                            [&] { rotation.set(op::kWiggleDegrees); });
        } else {
          // The repeating swing never finishes by itself; setting the angle again under a finite
          // animation brings the overlay back upright.
          ui::withAnimation(ui::Animation::easeOut(op::kWiggleRelease), [&] { rotation.set(0.0); });
        }
      });
}

}  // namespace shingles
