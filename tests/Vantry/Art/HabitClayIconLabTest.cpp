// The clay icon lab: its readouts, and hosted on its own, the presets, the
// leaf chips and pose sliders, and the reset.
#include "Art/HabitClayIconLab.h"
#include "Art/HabitGalleries.h"

#include "platform/ui/Testing.h"
#include "support/ReferenceImages.h"

#include <gtest/gtest.h>

using namespace vantry;

// Pins how raw values become the text on screen, rounding above all. A leaf index as high as 7
// still reads Right, so callers get a name and not an error.
TEST(HabitClayIconLab, Readouts) {
  using namespace clay_lab;
  // Halves go away from zero, so -0.5 reads -1°, while -0.4 rounds to zero and must lose its minus
  // sign.
  const std::vector<std::pair<double, QString>> angles = {
      {-0.4, "0°"}, {-0.5, "-1°"}, {59.6, "60°"}, {12.0, "12°"}, {-7.2, "-7°"}};
  for (const auto &[degrees, text] : angles) EXPECT_EQ(angleText(degrees), text) << degrees;
  // Offsets differ from angles here: the sign stays even when the digits round to zero, so -0.001
  // reads -0.00.
  const std::vector<std::pair<double, QString>> offsets = {{0, "+0.00"}, {-0.15, "-0.15"}, {-0.001, "-0.00"}, {0.2, "+0.20"}};
  for (const auto &[offset, text] : offsets) EXPECT_EQ(offsetText(offset), text) << offset;
  EXPECT_EQ(wholePercent(49.5), 50);
  EXPECT_EQ(wholePercent(50.4), 50);
  EXPECT_EQ(leafName(0), QStringLiteral("Left"));
  EXPECT_EQ(leafName(1), QStringLiteral("Mid"));
  EXPECT_EQ(leafName(7), QStringLiteral("Right"));
}

namespace {

ui::testing::Element byLabel(const ui::testing::Harness &h, const QString &label) {
  const auto found = h.findAll([&label](const ui::testing::Element &e) { return e.label() == label; });
  // With no match this gives an empty element, since front() on an empty vector is undefined; the
  // caller's expectation then fails instead.
  return found.empty() ? ui::testing::Element() : found.front();
}

// A pose slider (its label row's text carries the same words).
ui::testing::Element slider(const ui::testing::Harness &h, const QString &label) {
  const auto found = h.findAll([&label](const ui::testing::Element &e) {
    return e.label() == label && e.hasTrait(ui::AccessibilityTrait::adjustable);
  });
  return found.empty() ? ui::testing::Element() : found.front();
}

// The movable icon of the compare card: 96 points square, 8 over its caption.
QImage movableIcon(ui::testing::Harness &h) {
  const QRectF caption = h.findText(QStringLiteral("Other (leaf)")).frame();
  // Half of 96 is 48, which centres the square on the caption. Rendering at scale 1 makes points
  // and pixels equal, so the rectangle can cut the image directly.
  const QRectF icon(caption.center().x() - 48, caption.top() - 8 - 96, 96, 96);
  return h.render(1).copy(icon.toRect());
}

}  // namespace

TEST(HabitClayIconLab, PresetsChipsSlidersAndReset) {
  {
    ui::testing::Harness first(HabitClayIconLabView{}, {860, 900});
    first.update();
    EXPECT_TRUE(matchesReference(first, "clay-lab-first"));
  }
  // Tall enough that every card is in view for the taps.
  ui::testing::Harness h(HabitClayIconLabView{}, {860, 2600});
  h.update();
  EXPECT_EQ(h.find(QStringLiteral("clay-icon-lab-percent")).text(), QStringLiteral("100%"));
  EXPECT_TRUE(byLabel(h, QStringLiteral("Select Right leaf")).hasTrait(ui::AccessibilityTrait::selected));
  EXPECT_EQ(slider(h, QStringLiteral("Angle (°)")).value(), QStringLiteral("0°"));
  EXPECT_EQ(slider(h, QStringLiteral("Offset X")).value(), QStringLiteral("+0.00"));

  h.tap(byLabel(h, QStringLiteral("Set 25 percent")));
  h.update();
  EXPECT_EQ(h.find(QStringLiteral("clay-icon-lab-percent")).text(), QStringLiteral("25%"));
  EXPECT_EQ(h.find(QStringLiteral("clay-icon-lab-slider")).value(), QStringLiteral("25 percent"));
  EXPECT_TRUE(byLabel(h, QStringLiteral("Walk clay icon, 25 percent")));
  // Taken at 25 percent, and the percentage stays there for the rest of the test, so later
  // differences come from the leaf poses.
  const QImage atRest = movableIcon(h);

  h.tap(byLabel(h, QStringLiteral("Select Mid leaf")));
  h.update();
  EXPECT_TRUE(byLabel(h, QStringLiteral("Select Mid leaf")).hasTrait(ui::AccessibilityTrait::selected));
  ui::testing::Element angle = slider(h, QStringLiteral("Angle (°)"));
  for (int i = 0; i < 3; ++i) angle.performAction(QStringLiteral("Increase"));
  h.update();
  EXPECT_NE(slider(h, QStringLiteral("Angle (°)")).value(), QStringLiteral("0°")) << "the Mid leaf turned";
  EXPECT_GT(differingShare(movableIcon(h), atRest), 0.01) << "the movable icon shows the turned leaf";
  h.writeArtifact("mid-leaf-turned", 1);

  // Selecting Left first means Reset must restore a turned leaf that is not the selected one, and
  // must move the selection back to Right.
  h.tap(byLabel(h, QStringLiteral("Select Left leaf")));
  h.tap(byLabel(h, QStringLiteral("Reset leaf poses to defaults")));
  h.update();
  EXPECT_TRUE(byLabel(h, QStringLiteral("Select Right leaf")).hasTrait(ui::AccessibilityTrait::selected));
  // The sliders show the selected leaf, so Mid has to be selected again before its angle can be
  // read.
  h.tap(byLabel(h, QStringLiteral("Select Mid leaf")));
  h.update();
  EXPECT_EQ(slider(h, QStringLiteral("Angle (°)")).value(), QStringLiteral("0°")) << "every pose back at rest";
  // The resting picture was taken with Right selected and this one with Mid, so a zero difference
  // also shows that selection leaves no mark on the icon.
  EXPECT_EQ(differingShare(movableIcon(h), atRest), 0) << "the leaves drawn back at rest";
}
