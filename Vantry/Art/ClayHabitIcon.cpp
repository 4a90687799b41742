#include "ClayHabitIcon.h"

#include "Art/ClayStillStore.h"
#include "Art/HabitObjectIcon.h"

#include "platform/ui/Host.h"
#include "platform/ui/Image.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Transition.h"

#include <QPainter>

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

ui::View tone(ui::View content, bool done, bool applyIncompleteGreyscale) {
  if (done) return content.brightness(0.08).contrast(1.06).saturation(1.18);
  if (applyIncompleteGreyscale) return content.grayscale(0.75).brightness(-0.05);
  return content;
}

// The loaded still in its tone, fitted, with the chrome's two shadows, kept
// as one finished layer: a frame copies its pixels instead of resampling the
// still and laying two shadows under it. An empty area until the store has it
// (the stills are not bundled as named pictures of their own).
ui::View stillPicture(const std::optional<QImage> &toned) {
  if (!toned) return ui::View(ui::Color::clear());
  return ui::Image::fromQImage(*toned, toned->devicePixelRatio())
      .resizable()
      .scaledToFit()
      .shadow(shadowInk().opacity(0.144), 5.1, 5, 7)
      .shadow(shadowInk().opacity(0.0936), 2.125, 2.5, 3.5)
      .drawingGroup();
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

QImage clayTonedStill(const QImage &still, bool done, bool applyIncompleteGreyscale) {
  if (!done && !applyIncompleteGreyscale) return still;
  const double scale = still.devicePixelRatio();
  const QSizeF points = QSizeF(still.size()) / scale;
  ui::Host host(clay_icon_detail::tone(
      ui::Image::fromQImage(still, scale).resizable().frame(points.width(), points.height()), done,
      applyIncompleteGreyscale));
  host.setSize(points);
  host.update();
  QImage out(still.size(), QImage::Format_ARGB32_Premultiplied);
  out.setDevicePixelRatio(scale);
  out.fill(Qt::transparent);
  QPainter painter(&out);
  host.render(painter);
  return out;
}

ui::View clayHabitIconChrome(ui::View content, bool done, bool applyIncompleteGreyscale) {
  using clay_icon_detail::shadowInk;
  // One flattened layer: the tone and both shadows composite as a whole, and
  // the layer leaves the shadows room beyond the content's frame.
  return clay_icon_detail::tone(std::move(content), done, applyIncompleteGreyscale)
      .compositingGroup()
      .shadow(shadowInk().opacity(0.144), 5.1, 5, 7)
      .shadow(shadowInk().opacity(0.0936), 2.125, 2.5, 3.5)
      .drawingGroup();
}

namespace clay_icon_detail {

// One layer of the water column, drawn in the artwork square it is given: the
// water, its surface line or the highlight band below that line (whose square
// is moved a line's height down, so its gradient starts where the band does).
// The fraction is the shape's animatable value, so a changing level moves smoothly.
class WaterColumnShape final : public ui::ShapeOf<WaterColumnShape> {
 public:
  enum class Part { water, surface, highlight };
  WaterColumnShape(Part part, double fraction) : part_(part), fraction_(fraction) {}

  static double surfaceLineHeight(double side) { return std::max(0.006 * side, 0.75); }

  ui::Path path(const QRectF &r) const override {
    const double s = std::min(r.width(), r.height());
    const double h = 0.454 * s * std::clamp(fraction_, 0.0, 1.0);
    if (h <= 0.5) return {};
    const double left = r.x() + 0.456 * s, width = 0.086 * s, top = r.y() + 0.712 * s - h;
    switch (part_) {
      case Part::water: return ui::Path(QRectF(left, top, width, h));
      case Part::surface: return ui::Path(QRectF(left, top, width, surfaceLineHeight(s)));
      case Part::highlight: {
        // Drawn a surface line lower (`surfaceLineHeight`): the band ends with
        // the water, also when the water is shallower than line and band.
        const double bottom = r.y() + 0.712 * s - surfaceLineHeight(s);
        const double height = std::min(std::min(0.045 * s, h), bottom - top);
        if (height <= 0) return {};
        return ui::Path(QRectF(left, top, width, height));
      }
    }
    return {};
  }
  void shapeAnimatableData(std::vector<double> &out) const override { out.push_back(fraction_); }
  std::shared_ptr<const ui::Shape> withShapeAnimatableData(const double *v) const override {
    return std::make_shared<WaterColumnShape>(part_, v[0]);
  }
  int shapeAnimatableCount() const override { return 1; }
  QString debugName() const override { return QStringLiteral("WaterColumnShape"); }

 private:
  Part part_;
  double fraction_;
};

}  // namespace clay_icon_detail

// Shapes in the centred square rather than a geometry reader: a cell that keeps
// its subtree keeps its water too.
ui::View ClayWaterLevel::body() const {
  using Shape = clay_icon_detail::WaterColumnShape;
  using Part = Shape::Part;
  const double f = std::clamp(fraction, 0.0, 1.0);
  // Gradients run over the column (the water) and over the band below the
  // surface line, in the unit points of each shape's square.
  const double top = 0.712 - 0.454 * f;
  const ui::UnitPoint columnTop{0.5, 0.258}, columnBottom{0.5, 0.712};
  const ui::UnitPoint bandTop{0.5, top}, bandBottom{0.5, top + std::min(0.045, 0.454 * f)};
  ui::View level =
      ui::ZStack({Shape(Part::water, fraction)
                      .fill(ui::LinearGradient({color.opacity(0.72), color.opacity(0.96)}, columnTop, columnBottom)),
                  Shape(Part::highlight, fraction)
                      .fill(ui::LinearGradient({ui::Color::white().opacity(0.22), ui::Color::clear()}, bandTop, bandBottom))
                      .alignmentGuide(ui::VerticalAlignment::center(),
                                      [](const ui::ViewDimensions &d) {
                                        return d.height / 2 - Shape::surfaceLineHeight(std::min(d.width, d.height));
                                      }),
                  Shape(Part::surface, fraction).fill(ui::Color::white().opacity(0.55))})
          .aspectRatio(1, ui::ContentMode::fit);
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
      ui::ZStack({d::stillPicture(store.tonedStill(n, done, kind != HabitObjectKind::techUse))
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
