// The live driver over a real window: finding, pressing through the window's
// mouse events, and waits on the real clock that wake on the host's frames.
#include <gtest/gtest.h>

#include "TestViews.h"
#include "platform/core/Observable.h"
#include "platform/ui/Button.h"
#include "platform/ui/Color.h"
#include "platform/ui/Context.h"
#include "platform/ui/LiveDriver.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"
#include "platform/ui/WindowHost.h"

#include "support/Waits.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QTimer>

using namespace std::chrono_literals;
using ui::testing::Element;
using ui::testing::LiveDriver;

namespace {

struct Switches : platform::ObservableObject {
  platform::Published<int> presses{this, 0};
  platform::Published<bool> covered{this, false};
  platform::Published<bool> late{this, false};
};

Switches &switches() {
  static Switches s;
  return s;
}

// A button that counts presses and shows "pressed" once pressed; a cover that
// can lie over it; a text that shows only once `late` is set.
struct Screen : ui::Component<Screen> {
  ui::View body(ui::Context &ctx) const {
    Switches &s = ctx.observe(switches());
    ui::Views column;
    column.push_back(ui::ZStack({uitest::tagged(ui::Button([] { switches().presses = switches().presses.get() + 1; },
                                                          ui::Text("Press me").frame(200, 60)),
                                               "go"),
                                ui::when(s.covered.get(),
                                         [] { return uitest::tagged(ui::View(ui::Color::black()).frame(220, 80), "cover"); })}));
    column.push_back(uitest::tagged(ui::Text("Off to the side").frame(100, 20).offset(-900, 0), "outside"));
    column.push_back(ui::when(s.presses.get() > 0, [] { return uitest::tagged(ui::Text("pressed"), "pressed"); }));
    column.push_back(ui::when(s.late.get(), [] { return uitest::tagged(ui::Text("late"), "late"); }));
    return ui::VStack(std::move(column)).frame(400, 300);
  }
};

class LiveDriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    switches().presses = 0;
    switches().covered = false;
    switches().late = false;
    ui::WindowHost::Options options;
    options.defaultSize = QSize(400, 300);
    window = std::make_unique<ui::WindowHost>(Screen{}, options);
    window->show();
    ASSERT_TRUE(vantry_test::runUntil([&] { return window->host().passCount() >= 1; }));
  }
  std::unique_ptr<ui::WindowHost> window;
};

TEST_F(LiveDriverTest, PressesThroughTheWindowAndWaitsForWhatItShows) {
  LiveDriver live(*window);
  const Element go = live.find("go");
  ASSERT_TRUE(go);
  EXPECT_TRUE(live.isOnScreen(go));
  EXPECT_TRUE(live.isHittable(go));
  EXPECT_FALSE(live.find("pressed"));
  ASSERT_TRUE(live.press(go));
  // The click arrives on a later turn of the event loop, as a user's does.
  EXPECT_EQ(switches().presses.get(), 0);
  const Element pressed = QCoro::waitFor(live.waitFor("pressed", vantry_test::kWaitTimeout));
  ASSERT_TRUE(pressed);
  EXPECT_EQ(pressed.text(), "pressed");
  EXPECT_EQ(switches().presses.get(), 1);
}

TEST_F(LiveDriverTest, RefusesToPressWhatAUserCouldNotClick) {
  LiveDriver live(*window);
  // Beside the window, and under a cover: a click there would land elsewhere.
  const Element outside = live.find("outside");
  ASSERT_TRUE(outside);
  EXPECT_FALSE(live.isOnScreen(outside));
  EXPECT_FALSE(live.press(outside));
  switches().covered = true;
  ASSERT_TRUE(QCoro::waitFor(live.waitFor("cover", vantry_test::kWaitTimeout)));
  const Element go = live.find("go");
  EXPECT_TRUE(live.isOnScreen(go));
  EXPECT_FALSE(live.isHittable(go));
  EXPECT_FALSE(live.press(go));
  EXPECT_FALSE(live.press(Element()));
  EXPECT_EQ(switches().presses.get(), 0);
}

TEST_F(LiveDriverTest, AWaitWakesOnTheChangeNotOnItsTimeOut) {
  LiveDriver live(*window);
  QTimer::singleShot(50, [] { switches().late = true; });
  // A time-out far past the test's own limit: only a wait that wakes on the
  // change ends at all, however slow the machine, and one that slept to its
  // time-out fails as a hang.
  const Element late = QCoro::waitFor(live.waitFor("late", std::chrono::hours(24)));
  EXPECT_TRUE(late) << "the wait should end with the frame that showed it";
}

TEST_F(LiveDriverTest, AWaitJudgesTheTreeOnlyOnceItShowsTheCurrentState) {
  LiveDriver live(*window);
  // Until the next pass the tree still lacks "pressed"; the wait must not take that for an answer.
  switches().presses = 1;
  EXPECT_FALSE(QCoro::waitFor(live.waitUntil([&] { return !live.find("pressed"); }, 2s)));
  // The pass comes, however late on a busy machine.
  EXPECT_TRUE(QCoro::waitFor(live.waitUntil([&] { return bool(live.find("pressed")); }, vantry_test::kWaitTimeout)));
}

TEST_F(LiveDriverTest, AWaitEndsEmptyAfterItsTimeOut) {
  LiveDriver live(*window);
  QElapsedTimer clock;
  clock.start();
  EXPECT_FALSE(QCoro::waitFor(live.waitFor("never", 150ms)));
  EXPECT_GE(clock.elapsed(), 140);
  // Once the window is gone nothing is found and a wait ends at once.
  window.reset();
  EXPECT_FALSE(live.find("go"));
  EXPECT_FALSE(QCoro::waitFor(live.waitUntil([] { return false; }, vantry_test::kWaitTimeout)));
}

}  // namespace
