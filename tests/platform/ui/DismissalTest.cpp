// Dismissed presentations animate out, take no input while leaving, and then
// let input through to what lies below.
#include <gtest/gtest.h>

#include "platform/ui/Button.h"
#include "platform/ui/Presentation.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Testing.h"
#include "platform/ui/Text.h"
#include "support/ReferenceImages.h"

#include <QKeyEvent>

using namespace ui;  // NOLINT: test file

namespace {

enum class LeavingKind { sheet, alert, popover };

// One page serves the three kinds. The button inside has the same identifier in each of them, so
// the test can run unchanged.
struct LeavingScreen : Component<LeavingScreen> {
  LeavingKind kind;
  int *belowTaps;
  int *insideTaps;
  View body(Context &ctx) const {
    auto shown = ctx.state(true);
    // The closures capture these copies of the pointers rather than the component itself.
    int *below = belowTaps, *inside = insideTaps;
    View ground = Rectangle()
                      .fill(Color(0.2, 0.55, 0.35))
                      .onTapGesture([below] { ++*below; })
                      .accessibilityIdentifier("leaving-ground");
    auto content = [inside] {
      return VStack({Text("Leaving soon"),
                     Button([inside] { ++*inside; }, Text("Count")).accessibilityIdentifier("leaving-count")})
          .padding(20);
    };
    switch (kind) {
      case LeavingKind::sheet: return ground.sheet(shown.binding(), content);
      case LeavingKind::alert:
        return ground.alert("Leaving soon", shown.binding(),
                            {AlertButton{"Count", ButtonRole::none, [inside] { ++*inside; }, "leaving-count"}});
      case LeavingKind::popover:
        return ZStack({ground, Text("Anchor").popover(shown.binding(), content)});
    }
    // Each enumerator returns above, so this only gives the function a result for a value outside
    // the enum.
    return ground;
  }
};

struct LeavingCase {
  LeavingKind kind;
  const char *name;
  const char *reference;
};

class PresentationLeaving : public ::testing::TestWithParam<LeavingCase> {};

QColor groundPixel(ui::testing::Harness &h, QPointF at) {
  const QImage img = h.render(1);
  return img.pixelColor(at.toPoint());
}

TEST_P(PresentationLeaving, AnimatesOutWithoutTakingInputThenLetsInputThrough) {
  int below = 0, inside = 0;
  ui::testing::Harness h(LeavingScreen{{}, GetParam().kind, &below, &inside}, {400, 300});
  h.advance(1);
  auto count = h.find("leaving-count");
  ASSERT_TRUE(count.exists());
  // The position is kept now, because the element can no longer be found once the presentation is
  // dismissed.
  const QPointF countAt = count.frame().center();
  // This is the ground's fill in 8 bits: 0.2, 0.55 and 0.35 times 255 give 51, 140 and 89.
  const QColor ground(51, 140, 89);
  // The presentation must cover this point, or finding the ground there at the end would prove
  // nothing.
  ASSERT_NE(groundPixel(h, countAt), ground);

  h.key(Qt::Key_Escape);
  // The layer and its elements go as soon as Escape is handled, while the drawing carries on until
  // the animation ends.
  EXPECT_TRUE(h.host().layerRoots().empty());
  EXPECT_FALSE(h.find("leaving-count").exists());
  h.advance(0.08);
  EXPECT_TRUE(h.host().isAnimating());
  // Part way out it is still drawn, fainter or moved.
  EXPECT_TRUE(matchesReference(h, GetParam().reference));
  // A click on the leaving presentation does not reach it but what lies below.
  h.tap(countAt);
  EXPECT_EQ(inside, 0);
  EXPECT_EQ(below, 1);

  h.advance(1);
  EXPECT_FALSE(h.host().isAnimating());
  const QColor after = groundPixel(h, countAt);
  // The differences of the three channels are added up, so 6 is the limit for all of them
  // together.
  EXPECT_LE(std::abs(after.red() - ground.red()) + std::abs(after.green() - ground.green()) +
                std::abs(after.blue() - ground.blue()),
            6);
  const int belowBefore = below;
  h.tap(countAt);
  EXPECT_EQ(below, belowBefore + 1);
  EXPECT_EQ(inside, 0);
}

// The last argument turns each case's name into the test's suffix, which GoogleTest requires to be
// unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Kinds, PresentationLeaving,
                         ::testing::Values(LeavingCase{LeavingKind::sheet, "Sheet", "leaving-sheet-midway"},
                                           LeavingCase{LeavingKind::alert, "Alert", "leaving-alert-midway"},
                                           LeavingCase{LeavingKind::popover, "Popover", "leaving-popover-midway"}),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
