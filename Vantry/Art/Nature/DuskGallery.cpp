/*
 * Shows ten animated scenes one at a time, under a header that changes the number of habits and
 * the scene, and holds the drawing helpers the scenes share. The gallery view keeps the habit list
 * and the current scene as state and passes the list on as a binding. From these duskSceneHost
 * starts a NatureScene with the common parts, then one fill function adds the background, drawing,
 * tap targets and captions. The scene's enum value is also its index in the scene table, its place
 * in the pager and the identity of its view, so the enum and the table must keep the same order.
 */
#include "Art/GalleryHeader.h"
#include "Art/Nature/DuskSceneKit.h"
#include "Art/Nature/NatureGalleries.h"

#include "platform/ui/Accessibility.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Hashable.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputModifiers.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/Paint.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace vantry {

// Built once, on first use, and kept until the program ends, so the references handed out by
// duskSceneSpec stay valid.
const std::vector<DuskSceneSpec> &duskScenes() {
  static const std::vector<DuskSceneSpec> scenes = {
      {DuskScene::fireflies, QStringLiteral("Fireflies"), QString::fromUtf8("each habit a firefly — done ones rise and glow"), QStringLiteral("aglow"), 2.2},
      {DuskScene::pond, QStringLiteral("The pond"), QStringLiteral("lotus buds on dark water, opening as you go"), QStringLiteral("in bloom"), 1.8},
      {DuskScene::ferns, QStringLiteral("Fiddleheads"), QStringLiteral("fern fronds unrolling from their coils"), QStringLiteral("unrolled"), 2.4},
      {DuskScene::grove, QStringLiteral("The grove"), QStringLiteral("bare trees leaf out; the sun climbs with your day"), QStringLiteral("in leaf"), 2.0},
      {DuskScene::tidepool, QStringLiteral("The tide pool"), QStringLiteral("anemones unfurl their arms in a rock pool"), QStringLiteral("open"), 2.2},
      {DuskScene::moths, QStringLiteral("The moths"), QStringLiteral("folded wings open, dusty and calm"), QStringLiteral("on the wing"), 2.0},
      {DuskScene::orchard, QStringLiteral("The orchard"), QStringLiteral("fruit ripening along a single branch"), QStringLiteral("ripe"), 2.4},
      {DuskScene::mushrooms, QStringLiteral("The mushroom log"), QStringLiteral("caps swell on a mossy log, faintly lit"), QStringLiteral("grown"), 2.2},
      {DuskScene::garden, QStringLiteral("The garden bed"), QStringLiteral("seedlings rise from the dark bed"), QStringLiteral("sprouted"), 2.4},
      {DuskScene::stones, QStringLiteral("Stepping stones"), QStringLiteral("dry stones turn wet and bright as you cross"), QStringLiteral("across"), 2.0},
  };
  return scenes;
}

// A direct index with no search or range check: the value must be one of the table's ten, and a
// row moved in the table would give scenes each other's titles.
const DuskSceneSpec &duskSceneSpec(DuskScene scene) { return duskScenes()[std::size_t(scene)]; }

QString duskTargetIdentifier(qint64 id) { return QStringLiteral("dusk-habit-%1").arg(id); }

// Sets what the scenes have in common, then lets the matching fill function add the rest to the
// same object.
NatureScene duskSceneHost(DuskScene scene, const ui::Binding<std::vector<DuskHabit>> &habits) {
  NatureScene s;
  s.habits = habits;
  // Mixing in the scene number gives the scenes different keys, so that one scene's still is not
  // taken for another's.
  s.stillKey = ui::mixHash(0xD05C5CE0ULL, std::uint64_t(scene));
  // The furniture closure leaves with the returned scene, so it captures its own copy of the word.
  const QString word = duskSceneSpec(scene).countWord;
  s.furniture = [word](const std::vector<DuskHabit> &list) { return ui::View(DuskFurniture{{}, list, word}); };
  switch (scene) {
    case DuskScene::fireflies: dusk::fillFireflies(s); break;
    case DuskScene::pond: dusk::fillPond(s); break;
    // 56 segments make 57 points per frond and, fully unrolled, 14 leaflet pairs.
    case DuskScene::ferns: dusk::fillFerns(s, 56); break;
    case DuskScene::grove: dusk::fillGrove(s); break;
    case DuskScene::tidepool: dusk::fillTidePool(s); break;
    case DuskScene::moths: dusk::fillMoths(s); break;
    case DuskScene::orchard: dusk::fillOrchard(s); break;
    case DuskScene::mushrooms: dusk::fillMushrooms(s); break;
    case DuskScene::garden: dusk::fillGardenBed(s); break;
    case DuskScene::stones: dusk::fillStones(s); break;
  }
  return s;
}

namespace dusk {

// The strength follows the done flag, not the animated level, so it has two values with nothing
// between.
NatureLabel caption(const DuskHabit &h, QPointF at, double size, double on, double off) {
  return {h.name, size, h.tint.opacity(h.done ? on : off), at};
}

// A clear view that adds no drawing of its own, so the scene shows through; it carries the tap,
// the identifier and the habit's name. The point given is the centre of the frame.
ui::View target(const DuskHabit &h, QSizeF frame, const ui::AnyShape &shape, QPointF at, std::function<void()> toggle) {
  return ui::View(ui::Color::clear())
      .frame(frame.width(), frame.height())
      .contentShape(shape)
      .onTapGesture(std::move(toggle))
      .accessibilityIdentifier(duskTargetIdentifier(h.id))
      .accessibilityLabel(h.name)
      .position(at.x(), at.y());
}

void glowAt(ui::GraphicsContext &g, QPointF at, const ui::Path &shape, const ui::Color &color, double radius, double opacity,
            bool moving) {
  // Written as a negated test so that NaN returns here too, along with zero and negative opacity.
  if (!(opacity > 0)) return;
  // Works on a copy, so the shift and the opacity below do not reach the caller's context.
  ui::GraphicsContext c = g;
  c.translateBy(at.x(), at.y());
  const QColor tint = ui::toQColor(color, ui::ColorScheme::light);
  if (!moving) return art::drawGlow(c, shape, tint, radius, opacity);
  // A moving glow is drawn from a sprite at half the canvas scale, a quarter of the pixels; the
  // blur hides the loss. On a canvas of scale 2 the sprite has one pixel per point.
  const double scale = 0.5 * art::canvasScale(c);
  const art::GlowSprite &sprite = art::glowSprite(shape, tint, radius, scale);
  if (sprite.image.isNull()) return;
  // Opacity is applied while drawing and is not passed to glowSprite, so a pulsing glow can ask
  // for the same sprite from frame to frame.
  c.opacity = c.opacity * std::min(opacity, 1.0);
  c.draw(ui::Image::fromQImage(sprite.image, scale).resizable().interpolation(ui::ImageInterpolation::none), sprite.rect);
}

// Draws a painting through a still image that can be reused as it moves. The position is split
// into whole pixels, which only shift the finished image, and a quarter-pixel rest, which is
// painted into it. The paint callback draws around the origin and must stay within reach; key must
// stand for whatever changes its look, apart from the position.
void drawKept(ui::GraphicsContext &g, std::uint64_t key, QPointF at, const QRectF &reach,
              const std::function<void(ui::GraphicsContext &)> &paint) {
  const double scale = art::canvasScale(g);
  const QPointF device = at * scale;
  const QPointF whole(std::floor(device.x()), std::floor(device.y()));
  // For x = 10.3 at scale 2 the device position is 20.6: whole is 20, the rest 0.6 rounds to 0.5.
  // A rest of 0.9 rounds up to a full 1, so there are five steps, not four.
  const QPointF quarter = QPointF(std::round(4 * (device.x() - whole.x())), std::round(4 * (device.y() - whole.y()))) / 4;
  const QPointF corner(std::floor(reach.left() * scale), std::floor(reach.top() * scale));
  // The two extra pixels leave room for that shift of up to one pixel, so the right and bottom
  // edges are not cut off.
  const QSizeF size((std::ceil(reach.right() * scale) - corner.x() + 2) / scale, (std::ceil(reach.bottom() * scale) - corner.y() + 2) / scale);
  // Each axis gives 0 to 4, so a factor of 8 keeps the pairs apart: (0.5, 0.25) becomes 2 * 8 + 1
  // = 17. One key thus has at most 25 variants.
  key = ui::mixHash(key, std::uint64_t(4 * quarter.x()) * 8 + std::uint64_t(4 * quarter.y()));
  const QImage &image = art::stillImage(key, size, scale, g.environment(), [&](ui::GraphicsContext &c) {
    c.translateBy((quarter.x() - corner.x()) / scale, (quarter.y() - corner.y()) / scale);
    paint(c);
  });
  // whole and corner are both whole pixels, so the image lands on the pixel grid and is not
  // resampled into a blur.
  art::drawStill(g, image, scale, QRectF((whole + corner) / scale, size));
}

// A point on a cubic Bézier curve: u = 0 gives p0, u = 1 gives p3, and p1 and p2 pull the curve
// without lying on it in general.
QPointF cubicPoint(QPointF p0, QPointF p1, QPointF p2, QPointF p3, double u) {
  const double v = 1 - u;
  return v * v * v * p0 + 3 * u * v * v * p1 + 3 * u * u * v * p2 + u * u * u * p3;
}

}  // namespace dusk

namespace {

const ui::Color &sage() {
  static const ui::Color c = colorFromHex(u"AEB8A2");
  return c;
}

// One scene view: a new scene is a new identity, so its toggle record starts empty.
struct DuskSceneView : ui::Component<DuskSceneView> {
  DuskScene scene = DuskScene::fireflies;
  ui::Binding<std::vector<DuskHabit>> habits;
  ui::View body() const { return ui::View(duskSceneHost(scene, habits)).id(int(scene)); }
};

}  // namespace

ui::View HabitNatureDuskGalleryView::body(ui::Context &ctx) const {
  auto habits = ctx.state(DuskHabit::samples(6));
  auto scene = ctx.state(DuskScene::fireflies);
  const DuskSceneSpec &spec = duskSceneSpec(*scene);
  const int count = int(habits->size());
  const int raw = int(*scene);
  // Sets no limits itself; the buttons' enabled flags keep the count in range. Minus needs at
  // least 4 and plus fewer than 8, so from the starting 6 the count stays within 3...8.
  const auto setHabitCount = [habits](int n) { habits = resizeDuskHabits(*habits, n); };

  GalleryHeader header;
  header.spacing = 6;
  header.padding = ui::EdgeInsets(10, 0, 6, 0);
  header.title = ui::View(DuskWhisper{{}, spec.title, 12, colorFromHex(u"D8DECB").opacity(0.75)})
                     .accessibilityIdentifier(QStringLiteral("dusk-title"));
  header.subtitle = ui::Text(spec.subtitle)
                        .font(ui::Font::system(11, ui::Font::Weight::regular, ui::Font::Design::rounded))
                        .foregroundColor(sage().opacity(0.5))
                        .accessibilityIdentifier(QStringLiteral("dusk-subtitle"));
  header.rows.push_back(
      {galleryControlRow({14,
                          ui::Font::system(11, ui::Font::Weight::semibold),
                          sage().opacity(0.55),
                          {
                              galleryControlButton({"minus", [=] { setHabitCount(count - 1); }, count >= 4,
                                                    QStringLiteral("dusk-fewer"), QStringLiteral("Fewer habits")}),
                              ui::View(DuskWhisper{{}, QCoreApplication::translate("DuskGallery", "%1 habits").arg(count), 10, sage().opacity(0.38)})
                                  .accessibilityIdentifier(QStringLiteral("dusk-count")),
                              galleryControlButton({"plus", [=] { setHabitCount(count + 1); }, count < 8,
                                                    QStringLiteral("dusk-more"), QStringLiteral("More habits")}),
                              galleryRowDivider(12),
                              galleryControlButton({"chevron.left",
                                                    [scene, raw] {
                                                      // The action repeats the button's own condition, so
                                                      // raw = 0 cannot turn into an invalid scene even if
                                                      // the action runs while disabled.
                                                      if (raw >= 1) scene = DuskScene(raw - 1);
                                                    },
                                                    raw >= 1, QStringLiteral("dusk-previous"), QStringLiteral("Previous scene")}),
                              galleryControlButton({"chevron.right",
                                                    [scene, raw] {
                                                      // raw runs from 0 to 9, so 8 is the last value with
                                                      // a scene after it. Adding a scene means raising
                                                      // this bound and the flag below.
                                                      if (raw <= 8) scene = DuskScene(raw + 1);
                                                    },
                                                    raw <= 8, QStringLiteral("dusk-next"), QStringLiteral("Next scene")}),
                          }}),
       2});
  ui::Views dots;
  for (const DuskSceneSpec &s : duskScenes()) {
    // The current scene's dot is wider and stronger: 10 points against 4, opacity 0.7 against
    // 0.22.
    const bool on = s.scene == *scene;
    dots.push_back(ui::Capsule(ui::RoundedCornerStyle::continuous).fill(sage().opacity(on ? 0.7 : 0.22)).frame(on ? 10 : 4, 3));
  }
  // The dots are decoration for a screen reader, so they are merged into one element that reads "3
  // of 10" when raw is 2.
  header.rows.push_back({ui::HStack(ui::VerticalAlignment::center(), 3.0, std::move(dots))
                             .animation(ui::Animation::spring(0.3, 1.0, 0), raw)
                             .accessibilityElement(ui::AccessibilityChildren::ignore)
                             .accessibilityIdentifier(QStringLiteral("dusk-pager"))
                             .accessibilityValue(QStringLiteral("%1 of %2").arg(raw + 1).arg(duskScenes().size())),
                         2});

  // The scene gets the habits as a binding, so a toggle made there changes the same list that the
  // header counts and resizes.
  return ui::VStack(ui::HorizontalAlignment::center(), 0.0,
                    {header, ui::View(DuskSceneView{{}, *scene, habits.binding()}).frameMax()})
      .background(ui::View(colorFromHex(u"141A14")).ignoresSafeArea())
      .navigationTitle(QStringLiteral("Nature, ten ways"));
}

}  // namespace vantry
