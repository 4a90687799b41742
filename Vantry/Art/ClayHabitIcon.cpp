#include "ClayHabitIcon.h"

#include "Art/ClayStillStore.h"
#include "Art/HabitObjectIcon.h"

#include "platform/ui/GeometryReader.h"
#include "platform/ui/Image.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Transition.h"

#include <algorithm>

namespace vantry {
namespace clay_icon_detail {

QString stillStem(HabitObjectKind kind) {
  switch (kind) {
    case HabitObjectKind::walk: return QStringLiteral("Walk");
    case HabitObjectKind::sleep: return QStringLiteral("Sleep");
    case HabitObjectKind::exercise: return QStringLiteral("Exercise");
    case HabitObjectKind::techUse: return QStringLiteral("TechUse");
    case HabitObjectKind::writing: return QStringLiteral("Writing");
    case HabitObjectKind::reading: return QStringLiteral("Reading");
    case HabitObjectKind::brushTeeth: return QStringLiteral("BrushTeeth");
    case HabitObjectKind::mindfulness: return QStringLiteral("Mindfulness");
    case HabitObjectKind::mealPrep: return QStringLiteral("MealPrep");
    case HabitObjectKind::water: return QStringLiteral("Water");
    case HabitObjectKind::protein: return QStringLiteral("Protein");
    case HabitObjectKind::supplements: return QStringLiteral("Supplements");
    case HabitObjectKind::other: return {};
  }
  return {};
}

const ui::Color &shadowInk() {
  static const ui::Color c = ui::Color::rgb(36 / 255.0, 28 / 255.0, 18 / 255.0);
  return c;
}

// The loaded still, fitted; an empty area until the store has it (the stills
// are not bundled as named pictures of their own).
ui::View stillPicture(const std::optional<QImage> &image) {
  if (!image) return ui::View(ui::Color::clear());
  return ui::Image::fromQImage(*image, image->devicePixelRatio()).resizable().scaledToFit();
}

}  // namespace clay_icon_detail

std::optional<QString> clayStillName(HabitObjectKind kind, bool done) {
  const QString stem = clay_icon_detail::stillStem(kind);
  if (stem.isEmpty()) return std::nullopt;
  return QStringLiteral("Clay") + stem + (done ? QStringLiteral("Complete") : QStringLiteral("Incomplete"));
}

std::optional<QString> ClayHabitIcon::assetName(HabitObjectKind kind, std::optional<double> filterOffSeconds,
                                                double fraction) {
  if (kind == HabitObjectKind::water) return clayStillName(kind, fraction >= 0.9);
  if (kind != HabitObjectKind::techUse) return clayStillName(kind, fraction >= 0.5);
  if (!filterOffSeconds) return clayStillName(kind, fraction >= 0.5);
  const double s = *filterOffSeconds;
  if (s < 60) return QStringLiteral("ClayTechUseComplete");
  if (s <= 900) return QStringLiteral("ClayTechUseNearComplete");
  if (s <= 3600) return QStringLiteral("ClayTechUseDamaged");
  return QStringLiteral("ClayTechUseIncomplete");
}

bool ClayHabitIcon::isDone() const {
  if (kind == HabitObjectKind::water) return fraction >= 1.0;
  if (kind == HabitObjectKind::techUse && filterOffSeconds) return *filterOffSeconds < 60;
  return fraction >= 0.5;
}

ui::View clayHabitIconChrome(ui::View content, bool done, bool applyIncompleteGreyscale) {
  using clay_icon_detail::shadowInk;
  if (done) content = content.brightness(0.08).contrast(1.06).saturation(1.18);
  else if (applyIncompleteGreyscale) content = content.grayscale(0.75).brightness(-0.05);
  // One flattened layer: the tone and both shadows composite once per change,
  // and the layer leaves the shadows room beyond the content's frame.
  return content.compositingGroup()
      .shadow(shadowInk().opacity(0.144), 5.1, 5, 7)
      .shadow(shadowInk().opacity(0.0936), 2.125, 2.5, 3.5)
      .drawingGroup();
}

ui::View ClayWaterLevel::body() const {
  const double f = std::clamp(fraction, 0.0, 1.0);
  const ui::Color c = color;
  ui::View level = ui::GeometryReader([f, c](const ui::GeometryProxy &proxy) -> ui::View {
    const QSizeF size = proxy.size();
    const double s = std::min(size.width(), size.height());
    const QPointF origin((size.width() - s) / 2, (size.height() - s) / 2);
    const double left = origin.x() + 0.456 * s, width = 0.086 * s, bottom = origin.y() + 0.712 * s;
    const double h = 0.454 * s * f;
    if (h <= 0.5) return ui::EmptyView();
    const ui::View water = ui::ZStack(
        ui::Alignment::bottom(),
        {ui::LinearGradient({c.opacity(0.72), c.opacity(0.96)}, ui::UnitPoint::top(), ui::UnitPoint::bottom()),
         ui::VStack(ui::HorizontalAlignment::center(), 0.0,
                    {ui::Rectangle().fill(ui::Color::white().opacity(0.55)).frame(width, std::max(0.006 * s, 0.75)),
                     ui::LinearGradient({ui::Color::white().opacity(0.22), ui::Color::clear()}, ui::UnitPoint::top(),
                                        ui::UnitPoint::bottom())
                         .frame(std::nullopt, std::min(0.045 * s, h)),
                     ui::Spacer(0)})});
    return water.frame(width, h).position(left + width / 2, bottom - h / 2);
  });
  if (animated)
    level = level.transaction([](ui::Transaction &t) {
      if (!t.animation) t.animation = waterChangeAnimation();
    });
  return level.accessibilityHidden();
}

ui::View ClayHabitIcon::body(ui::Context &ctx) const {
  namespace d = clay_icon_detail;
  const std::optional<QString> name = assetName();
  const bool done = isDone();
  if (!name)
    return clayHabitIconChrome(HabitObjectIcon{{}, kind, std::clamp(fraction, 0.0, 1.0), animated, color}, done, false);

  ClayStillStore &store = ctx.observe(ClayStillStore::shared());
  const QString n = *name;
  const ui::View still =
      ui::ZStack({clayHabitIconChrome(d::stillPicture(store.still(n)), done, kind != HabitObjectKind::techUse)
                      .id(ui::AnyHashable(n))
                      .transition(ui::Transition::fade())})
          .animation(ui::Animation::easeInOut(0.35), n)
          .accessibilityHidden()
          // The name chosen when the icon appears; prewarming asks for the rest.
          .onAppear([n] { ClayStillStore::shared().load({n}); });
  if (kind != HabitObjectKind::water) return still;
  return ui::ZStack({ClayWaterLevel{{}, fraction, color, animated}, still});
}

ui::Animation waterFirstFillAnimation() { return ui::Animation::easeOut(1.15); }
ui::Animation waterChangeAnimation() { return ui::Animation::easeInOut(0.65); }

}  // namespace vantry
