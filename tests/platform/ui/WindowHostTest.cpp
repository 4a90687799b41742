// The window host: frames only on demand, input reaches the views.
#include <gtest/gtest.h>

#include "TestViews.h"
#include "platform/ui/Button.h"
#include "platform/ui/Clock.h"
#include "platform/ui/ForEach.h"
#include "platform/ui/Lazy.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Testing.h"
#include "platform/ui/Text.h"
#include "platform/ui/WindowHost.h"

#include "support/Waits.h"

#include <QMouseEvent>
#include <QScreen>
#include <QWheelEvent>

#include <functional>

using namespace ui;  // NOLINT: test file

namespace {

using vantry_test::runUntil;

// Counts the frames (update requests) a window is given, as they arrive.
class FrameCounter : public QObject {
 public:
  explicit FrameCounter(QWindow &window) { window.installEventFilter(this); }
  int delivered = 0;

 protected:
  bool eventFilter(QObject *, QEvent *e) override {
    if (e->type() == QEvent::UpdateRequest) ++delivered;
    return false;
  }
};

// Asks for a frame and runs the loop until it has been handled. Frames asked
// for before are merged into it at the latest, so whatever was pending has
// been built and painted by then.
bool nextFrame(QWindow &window, FrameCounter &frames) {
  const int before = frames.delivered;
  window.requestUpdate();
  return runUntil([&] { return frames.delivered > before; });
}

TEST(WindowHost, PaintsOnDemandAndPassesClicksToViews) {
  int taps = 0;
  WindowHost::Options options;
  options.title = QStringLiteral("Vantry");
  options.defaultSize = QSize(400, 300);
  options.minimumSize = QSize(320, 200);
  WindowHost window(Button([&] { ++taps; }, Text("Press")).frame(400, 300), options);
  FrameCounter frames(window);
  window.show();
  ASSERT_TRUE(runUntil([&] { return window.host().passCount() >= 1; }));
  ASSERT_TRUE(nextFrame(window, frames));
  EXPECT_EQ(window.size(), QSize(400, 300));
  EXPECT_EQ(window.minimumSize(), QSize(320, 200));
  const auto passes = window.host().passCount();
  // Idle: a later frame builds nothing again.
  ASSERT_TRUE(nextFrame(window, frames));
  EXPECT_EQ(window.host().passCount(), passes);
  EXPECT_FALSE(window.host().isAnimating());
  // Several invalidations before a frame make one pass.
  window.host().invalidate();
  window.host().invalidate();
  EXPECT_TRUE(runUntil([&] { return window.host().passCount() > passes; }));
  ASSERT_TRUE(nextFrame(window, frames));
  EXPECT_EQ(window.host().passCount(), passes + 1);

  const QPointF c(200, 150);
  QMouseEvent press(QEvent::MouseButtonPress, c, c, c, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&window, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, c, c, c, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&window, &release);
  ASSERT_TRUE(runUntil([&] { return taps > 0; }));
  ASSERT_TRUE(nextFrame(window, frames));
  EXPECT_EQ(taps, 1);
}

// The first steps of an animation waiting out its delay draw the picture of
// the step before, so they paint nothing: the window still asks for the
// steps after them and the animation runs to its end on screen.
TEST(WindowHost, AnAnimationWaitingOutItsDelayRunsToItsEnd) {
  auto screen = [](double x) {
    return View(ZStack(Alignment::topLeading(), {View(Rectangle().fill(Color(0.2, 0.4, 0.8)).frame(40, 40).offset(x, 0))}))
        .animation(Animation::linear(0.2).delay(0.3), x)
        .frame(200, 100, Alignment::topLeading())
        .background(Color::white());
  };
  WindowHost::Options options;
  options.defaultSize = QSize(200, 100);
  WindowHost window(screen(0), options);
  FrameCounter frames(window);
  window.show();
  ASSERT_TRUE(runUntil([&] { return window.host().passCount() >= 1; }));
  ASSERT_TRUE(nextFrame(window, frames));
  window.host().setRoot(screen(120));
  ASSERT_TRUE(runUntil([&] { return window.host().isAnimating(); }));
  ASSERT_TRUE(runUntil([&] { return !window.host().isAnimating(); })) << "the window stopped stepping";
  ASSERT_TRUE(nextFrame(window, frames));
  const QImage shown = window.screen()->grabWindow(window.winId()).toImage();
  const double dpr = window.devicePixelRatio();
  EXPECT_EQ(QColor(shown.pixel(QPoint(140 * dpr, 20 * dpr))), QColor::fromRgbF(0.2, 0.4, 0.8).toRgb());
  EXPECT_EQ(QColor(shown.pixel(QPoint(20 * dpr, 20 * dpr))), QColor(Qt::white));
}

TEST(WindowHost, WindowKeepsToItsContentsMinimumSize) {
  WindowHost::Options options;
  options.defaultSize = QSize(400, 300);
  options.resizesToContentMinimum = true;
  WindowHost window(Text("x").frame(FrameLimits{.minWidth = 350.0, .minHeight = 250.0}), options);
  FrameCounter frames(window);
  window.show();
  ASSERT_TRUE(runUntil([&] { return window.host().passCount() >= 1; }));
  ASSERT_TRUE(nextFrame(window, frames));
  EXPECT_EQ(window.minimumSize(), QSize(350, 250));
}

TEST(WindowHost, TooltipShowsAfterThePointerRests) {
  ui::testing::Harness h(Text("Hover me").padding(20).help(QStringLiteral("Back")), {200, 100});
  h.hover({100, 50});
  const QImage before = h.render(1);
  h.advance(1.0);
  const QImage after = h.render(1);
  EXPECT_NE(before, after);
  h.hover({1, 1});
  EXPECT_EQ(h.render(1), before);
}

}  // namespace

namespace {

// What a screenshot starts from: the hosts alive, oldest first, each drawn as
// its window shows it.
TEST(WindowHost, ListsOpenHostsAndRendersTheirContent) {
  const std::vector<WindowHost *> before = WindowHost::openHosts();
  WindowHost::Options options;
  options.defaultSize = QSize(40, 30);
  WindowHost first(Rectangle().fill(Color(1, 0, 0)).frame(40, 30), options);
  {
    WindowHost second(Text("x"), options);
    std::vector<WindowHost *> open = WindowHost::openHosts();
    ASSERT_EQ(open.size(), before.size() + 2);
    EXPECT_EQ(open[open.size() - 2], &first);
    EXPECT_EQ(open.back(), &second);
  }
  EXPECT_EQ(WindowHost::openHosts().back(), &first);
  EXPECT_EQ(WindowHost::openHosts().size(), before.size() + 1);

  const QImage image = first.renderImage(2.0);
  EXPECT_EQ(image.size(), QSize(80, 60));
  EXPECT_EQ(image.pixelColor(40, 30), QColor(255, 0, 0));
}

}  // namespace

namespace {

// The window keeps its picture and paints only changes: what it shows after
// an edit and after scrolling is what a whole painting draws.
TEST(WindowHost, ShowsTheWholePaintingAfterEditsAndScrolls) {
  auto value = std::make_shared<int>(0);
  auto list = [value] {
    return ScrollView(verticalAxis, false, LazyVStack(HorizontalAlignment::leading(), 4.0, Views{ForEach::range(0, 60, [value](int i) {
                        return Text(QStringLiteral("Row %1 %2").arg(i).arg(i == 3 ? *value : 0))
                            .padding(6)
                            .frameMaxWidth(infinity, Alignment::leading())
                            .background(Color(0.9, 0.85 - 0.01 * (i % 10), 0.7));
                      })}))
        .background(Color(0.5, 0.6, 0.7));
  };
  WindowHost::Options options;
  options.defaultSize = QSize(240, 200);
  WindowHost window(list(), options);
  FrameCounter frames(window);
  window.show();
  ASSERT_TRUE(runUntil([&] { return window.host().passCount() >= 1; }));
  ASSERT_TRUE(nextFrame(window, frames));
  auto shown = [&] { return window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32); };
  auto painted = [&] { return window.renderImage(window.devicePixelRatio()).convertToFormat(QImage::Format_RGB32); };
  ASSERT_EQ(shown(), painted());

  *value = 42;
  window.host().setRoot(list());
  ASSERT_TRUE(runUntil([&] { return window.host().passCount() >= 2; }));
  ASSERT_TRUE(nextFrame(window, frames));
  EXPECT_EQ(shown(), painted());

  for (int step = 0; step < 3; ++step) {
    const QPointF at(120, 100);
    QWheelEvent wheel(at, window.mapToGlobal(at), QPoint(0, -24), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&window, &wheel);
    // Compared once the scroll has come to rest, so both draw the same moment.
    ASSERT_TRUE(runUntil([&] { return !window.host().isAnimating(); }));
    ASSERT_TRUE(nextFrame(window, frames));
    EXPECT_EQ(shown(), painted()) << step;
  }
  ui::testing::writeArtifact(shown(), QStringLiteral("window-after-scrolls"));
}

}  // namespace
