// The object icon: clamping, the frame and halo, each drawing's lit parts at
// the fractions that matter (read back from the painter as fills and
// strokes), the eased change, and pictures at the sizes callers use.
#include "Art/HabitObjectIcon.h"
#include "Art/HabitObjectKindColor.h"
#include "Art/SceneKit/PaperPalette.h"

#include "platform/ui/DisplayList.h"
#include "platform/ui/Environment.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Testing.h"
#include "support/ReferenceImages.h"

#include <QPaintEngine>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

using namespace vantry;

// Named: the tests are built as unity files.
namespace object_icon_test {

// One fill or stroke as the painter received it, in canvas points.
struct Op {
  // A path with both a brush and a pen gives two entries, the fill first.
  bool fill;
  QColor color;
  double width;  // strokes only
  // The box of the path itself after the transform; the stroke's width is not added, so ray ends
  // can be compared with plain geometry.
  QRectF bounds;
  // Lets two whole drawings be compared as lists, order included.
  bool operator==(const Op &) const = default;
};

// Keeps a list of what is painted instead of making pixels. It claims every feature so that
// QPainter hands paths over without emulating anything first.
class RecordingEngine final : public QPaintEngine {
 public:
  RecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
  std::vector<Op> ops;
  bool begin(QPaintDevice *) override { return true; }
  bool end() override { return true; }
  // Nothing is stored on a state change, because drawPath reads pen, brush and transform from the
  // painter at the moment of each call.
  void updateState(const QPaintEngineState &) override {}
  void drawPath(const QPainterPath &path) override {
    const QPainter *p = painter();
    // Since the engine claims transforms, the path arrives in its own coordinates and has to be
    // mapped before its box means anything on the canvas.
    const QRectF b = p->transform().map(path).boundingRect();
    if (p->brush().style() != Qt::NoBrush) ops.push_back({true, p->brush().color(), 0, b});
    if (p->pen().style() != Qt::NoPen) ops.push_back({false, p->pen().color(), p->pen().widthF(), b});
  }
  // The base class requires this override; a pixmap leaves no entry in the list.
  void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
  Type type() const override { return QPaintEngine::User; }
};

class RecordingDevice final : public QPaintDevice {
 public:
  // The function is const but must return a pointer that can be changed, which is why the engine
  // is mutable.
  QPaintEngine *paintEngine() const override { return &engine; }
  mutable RecordingEngine engine;

 protected:
  // Describes a 400 by 400 surface at 72 dots per inch and a pixel ratio of 1, so recorded
  // coordinates stay in points.
  int metric(PaintDeviceMetric m) const override {
    switch (m) {
      case PdmWidth:
      case PdmHeight: return 400;
      case PdmDpiX:
      case PdmDpiY:
      case PdmPhysicalDpiX:
      case PdmPhysicalDpiY: return 72;
      case PdmDepth: return 32;
      case PdmDevicePixelRatio: return 1;
      // Qt divides this metric by the same scale, so returning the scale itself means a ratio of
      // 1. A plain 1 would come out close to zero.
      case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
      default: return 1;
    }
  }
};

// Draws one icon into a display list, replays that list into the recorder and returns a copy of
// the entries, which outlives the device.
std::vector<Op> drawn(HabitObjectKind kind, double fraction, const ui::Color &color, QSizeF size = {100, 100}) {
  ui::DisplayList list;
  ui::GraphicsContext g(list, ui::EnvironmentValues(), size);
  HabitObjectIcon::drawObject(g, size, kind, color, fraction);
  RecordingDevice device;
  {
    // The inner block ends the painter before the entries are read and before its device goes
    // away.
    QPainter painter(&device);
    list.replay(painter);
  }
  return device.engine.ops;
}

// rgb() leaves opacity out, so a dimmed part still matches its full colour; tests that care about
// opacity check alphaF() separately.
bool sameRgb(const QColor &a, const QColor &b) { return a.rgb() == b.rgb(); }
QColor qt(const ui::Color &c) {
  const ui::Color::Rgba v = c.components();
  return QColor::fromRgbF(float(v.r), float(v.g), float(v.b), float(v.a));
}
const QColor kInk(0x24, 0x1C, 0x12);
// Opacity kept in 8 bits moves in steps of about 0.0039, so a tolerance of 0.003 accepts the
// rounding of 0.52 (133 / 255 = 0.5216).
bool isOutlineInk(const Op &op) { return sameRgb(op.color, kInk) && std::abs(op.color.alphaF() - 0.52) < 0.003; }
// The stroke width is what tells a ray from other strokes in the same colour.
bool isHaloRay(const Op &op, const QColor &c) { return !op.fill && op.width == 1.7 && sameRgb(op.color, c); }

// The drawings' own kinds (the leaf stands for meal prep, protein and other).
constexpr HabitObjectKind kDrawings[] = {
    HabitObjectKind::walk,        HabitObjectKind::sleep,      HabitObjectKind::exercise,   HabitObjectKind::techUse,
    HabitObjectKind::writing,     HabitObjectKind::reading,    HabitObjectKind::brushTeeth, HabitObjectKind::mindfulness,
    HabitObjectKind::water,       HabitObjectKind::supplements, HabitObjectKind::other};

}  // namespace object_icon_test

using namespace object_icon_test;

// Checks the clamp alone and then through every drawing in kDrawings. NaN needs its own case
// because every ordered comparison with it is false, so an ordinary clamp would let it through.
TEST(HabitObjectIcon, ClampsBeforeDrawing) {
  const ui::Color c = habitObjectKindColor(HabitObjectKind::walk);
  EXPECT_EQ(HabitObjectIcon::clampedFraction(-0.3), 0);
  EXPECT_EQ(HabitObjectIcon::clampedFraction(std::numeric_limits<double>::quiet_NaN()), 0);
  EXPECT_EQ(HabitObjectIcon::clampedFraction(1.7), 1);
  for (HabitObjectKind kind : kDrawings) {
    SCOPED_TRACE(HabitObjectKinds::rawValue(kind).toStdString());
    const std::vector<Op> none = drawn(kind, 0, c), full = drawn(kind, 1, c);
    EXPECT_EQ(drawn(kind, -0.3, c), none);
    EXPECT_EQ(drawn(kind, std::numeric_limits<double>::quiet_NaN(), c), none);
    EXPECT_EQ(drawn(kind, 1.7, c), full);
  }
}

TEST(HabitObjectIcon, FrameUnitAndHalo) {
  const ui::Color c = habitObjectKindColor(HabitObjectKind::techUse);
  // Draws the icon and keeps just its rays, so the other strokes cannot stretch the box measured
  // below.
  const auto halo = [&c](HabitObjectKind kind, double f, QSizeF size) {
    std::vector<Op> rays;
    for (const Op &op : drawn(kind, f, c, size))
      if (isHaloRay(op, qt(c))) rays.push_back(op);
    return rays;
  };
  // The threshold belongs to the halo: eight rays at 0.98 exactly, none at 0.979.
  EXPECT_EQ(halo(HabitObjectKind::techUse, 0.98, {100, 100}).size(), 8u);
  EXPECT_TRUE(halo(HabitObjectKind::techUse, 0.979, {100, 100}).empty());

  // In 200 × 100 the unit comes from the height; the phone sits at the centre,
  // the bed 0.38 units lower.
  const auto haloBox = [&](HabitObjectKind kind) {
    // QRectF::united skips a null rectangle, so starting from an empty box does not pull the
    // result towards the origin.
    QRectF box;
    for (const Op &op : halo(kind, 1, {200, 100})) box = box.united(op.bounds);
    return box;
  };
  // The phone's unit is 37.8 and the bed's 38.88, both from the height of 100; the width of 200
  // plays no part.
  const double phoneUnit = 0.36 * 100 * 1.05, bedUnit = 0.36 * 100 * 1.08;
  const QRectF phone = haloBox(HabitObjectKind::techUse), bed = haloBox(HabitObjectKind::sleep);
  EXPECT_NEAR(phone.center().x(), 100, 1e-6);
  EXPECT_NEAR(phone.center().y(), 50, 1e-6);
  // The outermost rays lie 22.5 degrees off the axis, so the half width is the outer radius times
  // a cosine: 58.42 × 0.9239 = 53.98.
  EXPECT_NEAR(phone.width() / 2, 1.38 * 1.12 * phoneUnit * std::cos(std::numbers::pi / 8), 1e-6);
  // With a unit of 38.88 the bed's halo centres at 50 + 14.77 = 64.77.
  EXPECT_NEAR(bed.center().y(), 50 + 0.38 * bedUnit, 1e-6);
  EXPECT_NEAR(object_icon::unit({200, 100}, HabitObjectKind::exercise), 0.36 * 100 * 1.22, 1e-12);
  // No ray points straight up: the top of the halo is the first ray's outer end.
  EXPECT_NEAR(phone.top(), 50 - 1.38 * 1.12 * phoneUnit * std::cos(std::numbers::pi / 8), 1e-6);
}

TEST(HabitObjectIcon, SharedRules) {
  struct Row {
    int n;
    double f;
    int i;
    double progress;
  };
  // Progress of part i out of n is f × n − i, held between 0 and 1. For 0.3 of four parts, part 1
  // gets 1.2 − 1 = 0.2; for 0.5 of three, part 2 gets −0.5 and stays at 0.
  const std::vector<Row> rows = {{4, 0.25, 0, 1},   {4, 0.25, 1, 0},    {4, 0.3, 1, 0.2}, {4, 0.98, 3, 0.92},
                                 {3, 0.5, 2, 0},    {4, -1, 0, 0},      {4, std::numeric_limits<double>::quiet_NaN(), 0, 0}};
  for (const Row &r : rows) EXPECT_NEAR(object_icon::partProgress(r.n, r.f, r.i), r.progress, 1e-12) << r.n << " " << r.f << " " << r.i;
  // The limit itself does not count as lit; progress must exceed 0.02.
  EXPECT_FALSE(object_icon::isLit(0.02));
  EXPECT_TRUE(object_icon::isLit(0.0201));
  const ui::Color c = ui::Color::rgb(1, 0, 0);
  EXPECT_EQ(object_icon::outlineColor(c, 0.5), object_icon::objectOutlineInk()) << "still ink at one half";
  // Past one half the outline takes the habit's colour, at opacity 0.98 unless the third argument
  // gives another.
  EXPECT_EQ(object_icon::outlineColor(c, 0.51), c.opacity(0.98));
  EXPECT_EQ(object_icon::outlineColor(c, 0.51, 0.9), c.opacity(0.9));
}

// Per drawing and fraction: how many fills and strokes are in the habit's
// colour (the halo's eight rays included), how many in the unlit outline ink,
// and at 0.25 the opacity of the first part in colour.
TEST(HabitObjectIcon, EachDrawingLightsItsParts) {
  struct Row {
    HabitObjectKind kind;
    double f;
    int lit, ink;
    // A negative value means the row does not check the opacity.
    double firstLitAlpha = -1;
  };
  using K = HabitObjectKind;
  // Walk shows how to read the rows: each finished quarter trades two ink entries for four
  // coloured ones, giving 0/8, 4/6 and 8/4. At 0.98 all sixteen are lit and the eight rays make
  // 24. Pairs such as 0.12 and 0.125 for techUse sit on either side of the point where a part
  // appears.
  const std::vector<Row> rows = {
      {K::walk, 0, 0, 8},          {K::walk, 0.25, 4, 6, 0.85},   {K::walk, 0.5, 8, 4},          {K::walk, 0.98, 24, 0},
      {K::walk, 1, 24, 0},
      {K::sleep, 0, 0, 2},         {K::sleep, 0.03, 3, 2},        {K::sleep, 0.25, 5, 2, 0.475}, {K::sleep, 0.5, 5, 2},
      {K::sleep, 0.98, 14, 1},     {K::sleep, 1, 14, 1},
      {K::exercise, 0, 0, 5},      {K::exercise, 0.25, 2, 4, 0.95}, {K::exercise, 0.5, 4, 3},    {K::exercise, 0.98, 17, 0},
      {K::exercise, 1, 17, 0},
      {K::techUse, 0, 0, 2},       {K::techUse, 0.12, 0, 2},      {K::techUse, 0.125, 2, 2},     {K::techUse, 0.25, 2, 2, 0.5625},
      {K::techUse, 0.5, 2, 2},     {K::techUse, 0.98, 11, 1},     {K::techUse, 1, 11, 1},
      {K::writing, 0, 0, 5},       {K::writing, 0.25, 2, 5, 0.6125}, {K::writing, 0.5, 3, 5},    {K::writing, 0.98, 17, 0},
      {K::writing, 1, 17, 0},
      {K::reading, 0, 0, 2},       {K::reading, 0.15, 2, 2},      {K::reading, 0.25, 3, 2, 0.525}, {K::reading, 0.5, 4, 2},
      {K::reading, 0.98, 14, 1},   {K::reading, 1, 14, 1},
      {K::brushTeeth, 0, 0, 13},   {K::brushTeeth, 0.25, 6, 10, 0.475}, {K::brushTeeth, 0.5, 11, 7}, {K::brushTeeth, 0.98, 30, 0},
      {K::brushTeeth, 1, 30, 0},
      {K::mindfulness, 0, 0, 1},   {K::mindfulness, 0.039, 0, 1}, {K::mindfulness, 0.04, 2, 0},  {K::mindfulness, 0.25, 2, 0, 0.7875},
      {K::mindfulness, 0.5, 4, 0}, {K::mindfulness, 0.98, 14, 0}, {K::mindfulness, 1, 14, 0},
      {K::water, 0, 0, 1},         {K::water, 0.011, 2, 1},       {K::water, 0.25, 2, 1, 0.525}, {K::water, 0.5, 2, 1},
      {K::water, 0.98, 11, 0},     {K::water, 1, 11, 0},
      {K::supplements, 0, 0, 2},   {K::supplements, 0.011, 1, 2}, {K::supplements, 0.25, 1, 2, 0.5625},
      {K::supplements, 0.5, 1, 2}, {K::supplements, 0.98, 11, 0}, {K::supplements, 1, 11, 0},
      {K::other, 0, 0, 1},         {K::other, 0.02, 0, 1},        {K::other, 0.25, 1, 1, 0.5625}, {K::other, 0.5, 1, 1},
      {K::other, 0.98, 10, 0},     {K::other, 1, 10, 0},
  };
  const ui::Color color = ui::Color::rgb(0.2, 0.6, 0.9);
  for (const Row &r : rows) {
    SCOPED_TRACE(HabitObjectKinds::rawValue(r.kind).toStdString() + " at " + std::to_string(r.f));
    const std::vector<Op> ops = drawn(r.kind, r.f, color);
    int lit = 0, ink = 0;
    const Op *first = nullptr;
    for (const Op &op : ops) {
      // Colour is tested before ink, and an entry matching neither is left out of both counts.
      if (sameRgb(op.color, qt(color))) {
        ++lit;
        if (!first) first = &op;
      } else if (isOutlineInk(op)) {
        ++ink;
      }
    }
    EXPECT_EQ(lit, r.lit);
    EXPECT_EQ(ink, r.ink);
    if (r.firstLitAlpha >= 0 && first) EXPECT_NEAR(first->color.alphaF(), r.firstLitAlpha, 0.003);
    if (r.f == 0)
      for (const Op &op : ops) EXPECT_TRUE(sameRgb(op.color, kInk)) << "ink only at no progress";
  }
  // A colour with its own opacity is dimmer still in every lit part.
  const std::vector<Op> half = drawn(K::walk, 0.25, color.opacity(0.5));
  ASSERT_FALSE(half.empty());
  // The colour's own opacity multiplies the part's: 0.85 × 0.5 = 0.425.
  EXPECT_NEAR(half.front().color.alphaF(), 0.85 * 0.5, 0.003);
}

namespace object_icon_test {

// A parent whose value a test changes between passes.
struct EasedIcon : ui::Component<EasedIcon> {
  // The leading {} where this is built fills the component base; fraction and animated follow in
  // this order.
  double fraction = 0;
  bool animated = true;
  ui::View body() const {
    return ui::View(HabitObjectIcon{{}, HabitObjectKind::exercise, fraction, animated, habitObjectKindColor(HabitObjectKind::exercise)})
        .frame(104, 104);
  }
};

// The reference for one fraction, drawn without easing so that no time has to pass.
QImage still(double fraction) {
  ui::testing::Harness h(EasedIcon{{}, fraction, false}, {104, 104});
  h.update();
  return h.render(1);
}

// Pixels that differ by more than a rounding step.
int differingPixels(const QImage &a, const QImage &b) {
  // A pixel counts once if any channel is off by more than 3 of 255. Both images must have the
  // same size, because b is read at a's coordinates.
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
      if (std::abs(p.red() - q.red()) > 3 || std::abs(p.green() - q.green()) > 3 || std::abs(p.blue() - q.blue()) > 3 ||
          std::abs(p.alpha() - q.alpha()) > 3)
        ++n;
    }
  return n;
}

}  // namespace object_icon_test

using namespace object_icon_test;

TEST(HabitObjectIcon, EasesTheChangeOnlyWhenAnimated) {
  const QImage empty = still(0), full = still(1);
  // Without this guard, two blank pictures would make the zero differences below pass for nothing.
  ASSERT_GT(differingPixels(empty, full), 100);

  ui::testing::Harness h(EasedIcon{{}, 0, true}, {104, 104});
  h.update();
  // Replaces the root with the same component type and a new fraction, which is the change the
  // icon should ease.
  h.setRoot(EasedIcon{{}, 1, true});
  h.update();
  EXPECT_EQ(differingPixels(h.render(1), empty), 0) << "starts from what was on screen";
  // Away from the drawing's thresholds (quarters, one half), so a rounding step cannot cross one.
  h.advance(0.4);
  // The frame at 0.4 s must equal a still drawn at the eased fraction for that time; the next
  // check rules out the linear fraction.
  EXPECT_EQ(differingPixels(h.render(1), still(ui::Animation::easeInOut(HabitObjectIcon::easeSeconds).progress(0.4))), 0);
  EXPECT_GT(differingPixels(h.render(1), still(0.4 / HabitObjectIcon::easeSeconds)), 0) << "eased, not linear";
  h.advance(0.9);
  EXPECT_GT(differingPixels(h.render(1), full), 0) << "still moving at 1.3 s";
  // By now 0.4 + 0.9 + 0.35 = 1.65 s have passed, and the change must be complete.
  h.advance(0.35);
  EXPECT_EQ(differingPixels(h.render(1), full), 0);

  // The same change with animated off and no time advanced.
  ui::testing::Harness at(EasedIcon{{}, 0, false}, {104, 104});
  at.update();
  at.setRoot(EasedIcon{{}, 1, false});
  at.update();
  EXPECT_EQ(differingPixels(at.render(1), full), 0) << "without animated the new fraction shows at once";
}

// Four kinds at no, half and full progress, at the sizes the home row, the
// cells and the lab use.
TEST(HabitObjectIcon, Pictures) {
  using K = HabitObjectKind;
  for (double side : {44.0, 58.0, 104.0}) {
    ui::Views rows;
    for (double f : {0.0, 0.5, 1.0}) {
      ui::Views row;
      for (K kind : {K::walk, K::sleep, K::writing, K::water})
        row.push_back(ui::View(HabitObjectIcon{{}, kind, f, false, habitObjectKindColor(kind)}).frame(side, side));
      rows.push_back(ui::HStack(ui::VerticalAlignment::center(), 6.0, std::move(row)));
    }
    // Four icons with three gaps of 6 across, three with two gaps down, plus 8 of padding on each
    // side. For 44 that is 210 by 160; a changed gap or padding must be changed here too.
    const double width = 4 * side + 3 * 6 + 16, height = 3 * side + 2 * 6 + 16;
    ui::testing::Harness h(ui::VStack(ui::HorizontalAlignment::leading(), 6.0, std::move(rows))
                               .padding(8)
                               .background(ui::View(PaperPalette::backdrop())),
                           {width, height});
    h.update();
    EXPECT_TRUE(matchesReference(h, QStringLiteral("object-icon-%1").arg(int(side)), {.scale = 2}));
  }
}
