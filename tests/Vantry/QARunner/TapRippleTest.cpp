#include "Developer/TapIndicator.h"
#include "Developer/TapRippleOverlay.h"
#include "Kit/QATapModifier.h"

#include "platform/ui/Button.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Testing.h"
#include "platform/ui/Text.h"

#include <gtest/gtest.h>

#include <QImage>

using namespace vantry;

namespace {

// A button whose centre is reported as "btn-go", inside a container that
// starts 120 points below the window's top, with the ripple overlay over it.
struct RippleScreen : ui::Component<RippleScreen> {
  std::shared_ptr<int> presses;
  double leading = 60;
  ui::View body() const {
    auto count = presses;
    const ui::View button = ui::Button("Go", [count] { ++*count; })
                                .accessibilityIdentifier("btn-go")
                                .frame(120, 44);
    return ui::VStack(ui::HorizontalAlignment::leading(), 0.0,
                      {ui::Text("Header").frame(std::nullopt, 120),
                       ui::HStack({ui::Spacer(leading), QATapModifier("btn-go", button), ui::Spacer()})
                           .frame(std::nullopt, 300)
                           .overlay(TapRippleOverlay{})});
  }
};

class TapRippleTest : public ::testing::Test {
 protected:
  void TearDown() override {
    TapIndicator::resetSharedForTesting();
    TapPositions::resetSharedForTesting();
  }
  std::shared_ptr<int> presses = std::make_shared<int>(0);
};

TEST_F(TapRippleTest, UnreportedNameShowsNothing) {
  ui::testing::Harness h(RippleScreen{{}, presses}, {400, 500});
  const auto changes = TapIndicator::shared().changeCount();
  for (const char *name : {"tab-chat", "tab-history", "btn-send-magic-link"}) TapIndicator::shared().tap(name);
  EXPECT_TRUE(TapIndicator::shared().activeRipples.get().empty());
  EXPECT_EQ(TapIndicator::shared().changeCount(), changes);
}

// The ripple is drawn on the control although the overlay does not start at
// the window's origin, and a click through it still reaches the button.
TEST_F(TapRippleTest, RippleLandsOnTheControlAndLetsClicksThrough) {
  ui::testing::Harness h(RippleScreen{{}, presses}, {400, 500});
  const QPointF centre = h.find("btn-go").center();
  ASSERT_GT(centre.y(), 120);
  EXPECT_EQ(TapPositions::shared().positions.get().at("btn-go"), centre);

  TapIndicator::shared().tap("btn-go");
  h.advance(0.1);
  ASSERT_EQ(TapIndicator::shared().activeRipples.get().size(), 1u);
  const QImage picture = h.render(1.0);
  const QColor dot = picture.pixelColor(centre.toPoint());
  EXPECT_GT(dot.blue(), 200);
  EXPECT_LT(dot.red(), 80) << dot.name().toStdString();
  h.writeArtifact("ripple", 2);

  h.tap(h.find("btn-go"));
  EXPECT_EQ(*presses, 1);
}

TEST_F(TapRippleTest, EachRippleLeavesOnItsOwnTimeAtTheNewestCentre) {
  ui::testing::Harness h(RippleScreen{{}, presses}, {400, 500});
  TapIndicator &indicator = TapIndicator::shared();
  indicator.tap("btn-go");
  h.advance(0.3);
  // The control moves; the next taps land on its new centre.
  h.setRoot(RippleScreen{{}, presses, 160});
  h.update();
  const QPointF moved = h.find("btn-go").center();
  indicator.tap("btn-go");
  h.advance(0.3);
  indicator.tap("btn-go");
  ASSERT_EQ(indicator.activeRipples.get().size(), 3u);
  EXPECT_EQ(indicator.activeRipples.get()[2].position, moved);
  EXPECT_NE(indicator.activeRipples.get()[0].position, moved);

  h.advance(0.25);  // 0.85 s after the first tap
  ASSERT_EQ(indicator.activeRipples.get().size(), 2u);
  h.advance(0.3);
  ASSERT_EQ(indicator.activeRipples.get().size(), 1u);
  h.advance(0.3);
  EXPECT_TRUE(indicator.activeRipples.get().empty());
}

}  // namespace
