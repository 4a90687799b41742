// The filter page as the tech-use lesson opens it in a fresh account (filter
// off, no daemon): the page slides in while the step that spotlights its
// switch is current, under the app's tutorial overlay, on the real clock.
#include "Vantry/Backend/BackendTestSupport.h"

#include "Filter/NetworkFilterController.h"
#include "Filter/Screens/NetworkFilterView.h"
#include "Habits/Screens/NetworkFilterPageHooks.h"
#include "Kit/VTPushedPageChrome.h"
#include "Planning/Screens/TutorialOverlay.h"
#include "Planning/TutorialController.h"
#include "Planning/TutorialLesson.h"

#include "platform/core/Log.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Clock.h"
#include "platform/ui/Host.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/Text.h"

namespace vantry::testing {
namespace {

struct Opener : platform::ObservableObject {
  platform::Published<bool> open{this, false};
};

// The habit list's stack with the filter page pushed when `opener` says so,
// under the tutorial's spotlight as the signed-in tabs put it.
struct LessonWindow : ui::Component<LessonWindow> {
  std::shared_ptr<Opener> opener;
  ui::View body(ui::Context &ctx) const {
    ctx.observe(*opener);
    const std::shared_ptr<Opener> o = opener;
    const ui::Binding<bool> open([o] { return o->open.get(); }, [o](const bool &v) { o->open.set(v); });
    return ui::NavigationStack(pushedPageDestination(ui::Text(QStringLiteral("Habits")), open,
                                                     [] { return ui::View(NetworkFilterView{}); }))
        .overlay(TutorialOverlay{});
  }
};

class FilterPageLessonTest : public BackendTest {
 protected:
  void SetUp() override {
    BackendTest::SetUp();
    TutorialController::shared().resetForTesting();
    NetworkFilterController::shared().resetForTesting();
    installNetworkFilterPageSupport();
    previousSink_ = platform::setLogSink([this](platform::LogLevel, const QString &line) { logLines_ << line; });
  }
  void TearDown() override {
    platform::setLogSink(previousSink_);
    ui::clock::useFake(wasFake_);
    ASSERT_TRUE(waitForBackgroundWork());
    TutorialController::shared().resetForTesting();
    NetworkFilterController::shared().resetForTesting();
    BackendTest::TearDown();
  }
  // The tech-use lesson, at its step on the page's switch.
  static void startAtTheSwitchStep() {
    TutorialController &tutorial = TutorialController::shared();
    for (const TutorialLesson &lesson : TutorialLesson::all())
      if (lesson.id == QStringLiteral("habit.tech-use.v2")) tutorial.start(lesson.steps);
    const std::vector<TutorialStep> &steps = tutorial.steps.get();
    const auto at =
        std::find_if(steps.begin(), steps.end(), [](const TutorialStep &s) { return s.id == "tech-switch"; });
    ASSERT_NE(at, steps.end());
    tutorial.index = int(at - steps.begin());
  }
  const bool wasFake_ = ui::clock::isFake();
  platform::LogSink previousSink_;
  QStringList logLines_;
};

// Each pass on the real clock sees the sliding switch a little further on; its
// report must not ask for yet another pass in the same update, or every frame
// of the slide ran the host's limit of passes and the app logged that state
// keeps changing.
TEST_F(FilterPageLessonTest, TheSwitchSlidingInUnderItsSpotlightSettlesEachUpdate) {
  signIn();
  startAtTheSwitchStep();
  if (HasFatalFailure()) return;
  ui::clock::useFake(false);
  const auto opener = std::make_shared<Opener>();
  {
    ui::Host host(LessonWindow{{}, opener});
    host.setSize(QSizeF(430, 820));
    host.update();
    // A slow slide, so that no machine is too slow to catch it moving.
    ui::withAnimation(ui::Animation::linear(60), [&] { opener->open = true; });
    std::optional<QRectF> first;
    for (int frame = 0; frame < 5; ++frame) {
      SCOPED_TRACE(frame);
      host.tick();
      host.invalidate();  // a frame of the slide
      const std::uint64_t before = host.passCount();
      host.update();
      EXPECT_FALSE(host.needsUpdate());
      EXPECT_LE(host.passCount() - before, 2u) << "its own pass and the spotlight's";
      const std::optional<QRectF> shown = TutorialController::shared().currentAnchorFrame();
      ASSERT_TRUE(shown);
      if (!first) first = shown;
    }
    EXPECT_NE(TutorialController::shared().currentAnchorFrame(), first) << "the switch moves under the slide";
  }
  const QString log = logLines_.join(u'\n');
  EXPECT_FALSE(log.contains(QStringLiteral("state keeps changing"))) << log.toStdString();
}

}  // namespace
}  // namespace vantry::testing
