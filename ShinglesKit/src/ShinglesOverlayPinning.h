// Floating overlays the tester can pick up and pin: a long press lifts the
// overlay (it wiggles), a drag moves it, and on release it settles at the
// rest position whose resting centre is nearest. The rest's raw value goes
// through a string binding the host persists. A shared move guard lets the
// overlay's own taps ignore the tap that ends a real move.
//
// A rest type R provides:
//   static const std::vector<R> &allCases();   // order breaks ties
//   static R fallback();
//   static double distance(QPointF a, QPointF b);
//   static std::optional<R> fromRawValue(const QString &raw);
//   QString rawValue() const;
//   QPointF center(QSizeF container, QSizeF banner) const;
#pragma once

#include "platform/ui/Component.h"
#include "platform/ui/Context.h"
#include "platform/ui/State.h"
#include "platform/ui/View.h"

#include <QPointF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace shingles {

namespace overlay_pinning {
inline constexpr double kLongPressDuration = 0.35;
inline constexpr double kLongPressMaximumDistance = 10;
// Strictly more than this counts as a move.
inline constexpr double kMoveThreshold = 12;
inline constexpr double kWiggleDegrees = 1.2;
inline constexpr double kWiggleSwing = 0.14;
inline constexpr double kWiggleRelease = 0.12;
inline constexpr double kSettleDuration = 0.3;
inline constexpr double kTapGuardWindow = 0.35;
}  // namespace overlay_pinning

// Set by a drag beyond the move threshold; cleared by the host's next tap or
// a moment after the gesture ends, whichever comes first.
class ShinglesOverlayMoveGuard : public std::enable_shared_from_this<ShinglesOverlayMoveGuard> {
 public:
  static std::shared_ptr<ShinglesOverlayMoveGuard> make() { return std::shared_ptr<ShinglesOverlayMoveGuard>(new ShinglesOverlayMoveGuard); }
  ~ShinglesOverlayMoveGuard();
  bool moved() const { return moved_; }
  void markMoved() { moved_ = true; }
  // The current flag, cleared when it was set. Tap actions call this first
  // and do nothing when it is true.
  bool consumeMove();
  // Clears the flag after the tap guard window; only the newest countdown counts.
  void disarmSoon();

 private:
  ShinglesOverlayMoveGuard() = default;
  bool moved_ = false;
  int disarm_ = 0;  // the pending countdown's timer, 0 for none
};

// The rest nearest to a point; a tie goes to the case declared first.
template <class R>
R nearestRest(QPointF point, QSizeF container, QSizeF banner) {
  const std::vector<R> &cases = R::allCases();
  if (cases.empty()) return R::fallback();
  R best = cases.front();
  double bestDistance = R::distance(best.center(container, banner), point);
  for (const R &r : cases) {
    const double d = R::distance(r.center(container, banner), point);
    if (d < bestDistance) best = r, bestDistance = d;
  }
  return best;
}

template <class R>
struct ShinglesOverlayDrop {
  R rest;
  QSizeF frozenOffset;  // from the rest's centre to the release point
  bool operator==(const ShinglesOverlayDrop &) const = default;

  static ShinglesOverlayDrop resolve(QPointF point, QSizeF container, QSizeF banner) {
    const R rest = nearestRest<R>(point, container, banner);
    const QPointF c = rest.center(container, banner);
    return {rest, QSizeF(point.x() - c.x(), point.y() - c.y())};
  }
};

// The rest type reduced to what the modifier needs: where the overlay rests
// for a raw value, and which raw value a release point pins to.
struct OverlayRests {
  std::function<QPointF(const QString &raw, QSizeF container, QSizeF banner)> centerOf;
  std::function<QString(QPointF point, QSizeF container, QSizeF banner)> pinnedRaw;

  template <class R>
  static OverlayRests of() {
    return {[](const QString &raw, QSizeF container, QSizeF banner) {
              return R::fromRawValue(raw).value_or(R::fallback()).center(container, banner);
            },
            [](QPointF point, QSizeF container, QSizeF banner) {
              return nearestRest<R>(point, container, banner).rawValue();
            }};
  }
};

// Places the content's centre at its rest (plus the drag) in the parent's
// coordinates, and adds the pin gesture alongside the content's own gestures.
struct ShinglesOverlayPinnable : ui::Component<ShinglesOverlayPinnable> {
  ui::View content;
  OverlayRests rests;
  ui::Binding<QString> restRaw;
  QSizeF banner;
  QSizeF container;
  std::shared_ptr<ShinglesOverlayMoveGuard> moveGuard;

  ui::View body(ui::Context &ctx) const;
};

template <class R>
ui::View shinglesOverlayPinnable(ui::View content, ui::Binding<QString> restRaw, QSizeF banner, QSizeF container,
                                 std::shared_ptr<ShinglesOverlayMoveGuard> moveGuard) {
  return ShinglesOverlayPinnable{{}, std::move(content), OverlayRests::of<R>(), std::move(restRaw), banner, container,
                                 std::move(moveGuard)};
}

}  // namespace shingles
