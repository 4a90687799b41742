/*
 * Builds a habit's clay icon as a view: a sprout composed from image layers for `other`, a painted
 * canvas for the remaining kinds. HabitClayIcon clamps the progress and keeps an ease in view
 * state, which its change handler restarts and its timeline samples for each frame. The sampled
 * value goes through clayIcon to the sprout or the drawing. The sprout registers its image
 * resource before it names any layer.
 */
#include "ClaySprout.h"

#include "Art/ClayObjectDrawings.h"

#include "platform/ui/Animation.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EffectModifiers.h"
#include "platform/ui/GeometryReader.h"
#include "platform/ui/Image.h"
#include "platform/ui/Stack.h"
#include "platform/ui/TimelineView.h"

#include "platform/core/Date.h"

#include <algorithm>
#include <cmath>
#include <mutex>

// Q_INIT_RESOURCE can't be used inside a namespace, so this wrapper has to stay at global scope.
static void initSproutAssetsResource() { Q_INIT_RESOURCE(SproutAssets); }

namespace vantry {

namespace {
// Negative and undefined progress count as none.
double clampedFraction(double f) { return std::isnan(f) ? 0 : std::clamp(f, 0.0, 1.0); }
}  // namespace

const ClayLeafLayout &ClayLeafLayout::neutral() {
  static const ClayLeafLayout layout{{{0, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 0, 0}}};
  return layout;
}

ClayLeafPose ClayLeafLayout::pose(int leaf) const {
  if (leaf >= 0 && leaf < int(leaves.size())) return leaves[std::size_t(leaf)];
  return ClayLeafPose{leaf, 0, 0, 0};
}

// call_once also makes concurrent callers wait until the registration has finished.
void ClaySproutLayers::ensureBundled() {
  static std::once_flag once;
  std::call_once(once, [] { initSproutAssetsResource(); });
}

// Full progress gives 1, 0 and 1, which leaves the art as it is; 0.5 gives 0.775, 0.025 and 0.91.
ClaySproutView::Tone ClaySproutView::tone(double fraction) {
  const double c = clampedFraction(fraction);
  return {0.55 + 0.45 * c, 0.05 * (1 - c), 0.82 + 0.18 * c};
}

ui::View ClaySproutView::body() const {
  ClaySproutLayers::ensureBundled();
  const Tone t = tone(fraction);
  const ClayLeafLayout l = layout;
  // The closure holds copies of the tone and layout, so it doesn't depend on this view object
  // staying alive.
  return ui::GeometryReader([t, l](const ui::GeometryProxy &g) {
    const double side = std::min(g.size().width(), g.size().height());
    const auto layer = [](int i) {
      return ui::Image(QString::fromLatin1(ClaySproutLayers::assetNames[std::size_t(i)])).resizable();
    };
    // The stem is asset 0 and lies at the back, hence leaf i being layer i + 1.
    ui::Views stack{layer(0)};
    for (int i = 0; i < ClaySproutLayers::leafCount; ++i) {
      const ClayLeafPose p = l.pose(i);
      const QPointF joint = ClaySproutLayers::joints[std::size_t(i)];
      // The turn comes before the shift: the joint is a point of the unmoved layer, and the offset
      // then carries the turned leaf along. Offsets scale with the side, so a pose looks the same
      // at any size.
      stack.push_back(layer(i + 1)
                          .rotationEffect(ui::Angle::ofRadians(p.angleDegrees * 0.017453292519943295),
                                          ui::UnitPoint{joint.x(), joint.y()})
                          .offset(side * p.offsetX, side * p.offsetY));
    }
    return ui::ZStack(std::move(stack))
        .frame(side, side)
        .saturation(t.saturation)
        .brightness(t.brightness)
        .opacity(t.opacity)
        .position(g.size().width() / 2, g.size().height() / 2);
  })
      .accessibilityHidden(true);
}

namespace {

// An eased change of the icon's progress: from where it stood to the new value.
struct ProgressEase {
  double from = 0, to = 0;
  std::optional<platform::Date> startedAt;
  bool operator==(const ProgressEase &) const = default;
  // Without a start the ease is settled and `to` is shown. Going from 0.2 to 0.8, an eased
  // progress of 0.5 gives 0.5.
  double at(platform::Date date) const {
    if (!startedAt) return to;
    const double p = ui::Animation::easeInOut(HabitClayIcon::progressSeconds).progress(date.timeIntervalSince(*startedAt));
    return from + (to - from) * std::clamp(p, 0.0, 1.0);
  }
};

ui::View clayIcon(HabitObjectKind kind, double c, const ui::Color &color, const ClayLeafLayout &layout) {
  if (kind == HabitObjectKind::other) return ClaySproutView(c, layout);
  return ui::Canvas([kind, color, c](ui::GraphicsContext &g, QSizeF size) { drawClayObject(g, size, kind, color, c); });
}

}  // namespace

ui::View HabitClayIcon::body(ui::Context &ctx) const {
  const double c = clampedFraction(fraction);
  // The state begins settled at the current progress, so an icon doesn't animate when it first
  // appears.
  const ui::State<ProgressEase> ease = ctx.state(ProgressEase{c, c, std::nullopt});
  const auto k = kind;
  const auto col = color;
  const auto layout = leafLayout;
  ui::View icon;
  if (!animated) {
    icon = clayIcon(k, c, col, layout);
  } else {
    const ProgressEase e = *ease;
    icon = ui::TimelineView(ui::TimelineSchedule::animation(1.0 / 60, !e.startedAt),
                            [e, k, col, layout](const ui::TimelineContext &t) { return clayIcon(k, e.at(t.date), col, layout); });
  }
  const bool eases = animated;
  return icon
      .onChange(c,
                [ease, eases](const double &, const double &now) {
                  const platform::Date date = platform::Date::now();
                  // The new ease starts from the value on show at this same instant, so a change
                  // in mid-ease carries on without a jump: interrupted at 0.4 with a new target of
                  // 0.2, it runs from 0.4 to 0.2. When not animated, the settled value is stored,
                  // ready as the starting point if animation is switched on later.
                  ease.set(eases ? ProgressEase{ease->at(date), now, date} : ProgressEase{now, now, std::nullopt});
                })
      .accessibilityHidden(true);
}

}  // namespace vantry
