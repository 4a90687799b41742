#include "TutorialTestSupport.h"

#include "Planning/Screens/TutorialOverlay.h"

#include "platform/core/Observable.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/Clock.h"
#include "platform/ui/Color.h"
#include "platform/ui/Host.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Testing.h"
#include "platform/ui/WindowHost.h"
#include "support/AccessibleElements.h"
#include "support/FocusOrder.h"
#include "support/ReferenceImages.h"

#include <gtest/gtest.h>

#include <QAccessible>

#include <functional>
#include <memory>

namespace vantry::testing {
namespace {

using Advance = TutorialStep::Advance;
using OverlayTest = TutorialTest;

TutorialStep stepOf(Advance advance, const char *anchor = "open-button") {
  TutorialStep s;
  s.id = QStringLiteral("step");
  s.anchor = QString::fromLatin1(anchor);
  s.advance = advance;
  s.text = QStringLiteral("Click it to open it.");
  return s;
}

// A page with one anchored button at `top`, under the tutorial overlay, as
// the app lays them: the page draws a step that leaves it usable, the window
// every other.
struct AnchoredPage : ui::Component<AnchoredPage> {
  double top = 100;
  std::shared_ptr<int> presses = std::make_shared<int>(0);
  bool withOther = false;  // a second control, well below the anchored one
  ui::View body() const {
    const std::shared_ptr<int> count = presses;
    const ui::View button = ui::Button(QStringLiteral("Open"), [count] { ++*count; })
                                .frame(160, 44)
                                .accessibilityIdentifier(QStringLiteral("open-button"));
    const ui::View other = ui::when(withOther, [] {
      return ui::View(ui::VStack({ui::Spacer(80).fixedSize(), ui::Button(QStringLiteral("Other"), [] {})
                                                                   .frame(160, 44)
                                                                   .accessibilityIdentifier(QStringLiteral("other-button"))}));
    });
    const ui::View page = ui::VStack({TutorialAnchorModifier(QStringLiteral("open-button"), button), other, ui::Spacer()})
                              .padding(ui::EdgeInsets(top, 40, 0, 0))
                              .frame(ui::FrameLimits{.maxWidth = ui::infinity, .maxHeight = ui::infinity,
                                                     .alignment = ui::Alignment::topLeading()})
                              .background(ui::Color(0.93, 0.91, 0.86));
    return ui::ZStack(ui::Alignment::topLeading(), {TutorialOverlay::onPage(page), TutorialOverlay{}});
  }
};

TEST_F(OverlayTest, CaptionSitsBelowOrAboveTheSpotlightWithinSixtyPoints) {
  const double H = 900;
  const double h = 132;
  struct Case {
    const char *name;
    Advance advance;
    std::optional<QRectF> spot;
    double offset;
  };
  const std::vector<Case> cases = {
      {"below when it fits", Advance::tapAnywhere, QRectF(0, 100, 200, 50), 168},
      {"above near the bottom", Advance::tapAnywhere, QRectF(0, 700, 200, 50), 700 - 18 - h},
      {"kept 60 from the top", Advance::tapAnywhere, QRectF(0, 40, 200, 760), 60},
      {"kept 60 from the bottom", Advance::tapTarget, QRectF(0, 750, 200, 100), 750 - 18 - h},
      {"no spotlight: centred", Advance::tapAnywhere, std::nullopt, (H - h) / 2},
      {"act on page: low", Advance::actOnPage, std::nullopt, H - h - 140},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_DOUBLE_EQ(TutorialOverlay::captionOffset(stepOf(c.advance), c.spot, h, H), c.offset);
  }
  // A card taller than the window still starts 60 points down.
  EXPECT_DOUBLE_EQ(TutorialOverlay::captionOffset(stepOf(Advance::tapAnywhere), std::nullopt, 880, H), 60);
}

TEST_F(OverlayTest, SpotlightAndBlockersFollowTheStep) {
  const QSizeF size(400, 800);
  const TutorialStep target = stepOf(Advance::tapTarget);
  const std::optional<QRectF> spot =
      TutorialOverlay::spotlightRect(target, QRectF(110, 220, 100, 40), QPointF(10, 20), size);
  ASSERT_TRUE(spot);
  EXPECT_EQ(*spot, QRectF(90, 190, 120, 60));
  EXPECT_FALSE(TutorialOverlay::spotlightRect(target, QRectF(500, 20, 50, 50), QPointF(), size));
  EXPECT_FALSE(TutorialOverlay::spotlightRect(target, std::nullopt, QPointF(), size));

  const std::vector<QRectF> around = TutorialOverlay::blockerRects(target, spot, size);
  const std::vector<QRectF> expected = {QRectF(0, 0, 400, 190), QRectF(0, 250, 400, 550), QRectF(0, 190, 90, 60),
                                        QRectF(210, 190, 190, 60)};
  EXPECT_EQ(around, expected);
  EXPECT_EQ(TutorialOverlay::blockerRects(target, std::nullopt, size), std::vector<QRectF>{QRectF(0, 0, 400, 800)});
  EXPECT_EQ(TutorialOverlay::blockerRects(stepOf(Advance::tapAnywhere), spot, size),
            std::vector<QRectF>{QRectF(0, 0, 400, 800)});
  EXPECT_TRUE(TutorialOverlay::blockerRects(stepOf(Advance::actOnPage), spot, size).empty());
}

TEST_F(OverlayTest, WithoutARunEveryTapReachesThePage) {
  const AnchoredPage page;
  ui::testing::Harness h(page, {430, 900});
  EXPECT_FALSE(h.find("tutorial-card").exists());
  h.tap(h.find("open-button"));
  EXPECT_EQ(*page.presses, 1);
  // The anchor is registered in window coordinates while it is on screen.
  ASSERT_EQ(tutorial().frames().count(QStringLiteral("open-button")), 1u);
  EXPECT_EQ(tutorial().frames().at(QStringLiteral("open-button")), h.find("open-button").frame());
}

// Where the anchored button of MovingPage sits, as a model the test moves.
class AnchorTop : public platform::ObservableObject {
 public:
  platform::Published<double> top{this, 100};
};

struct MovingPage : ui::Component<MovingPage> {
  std::shared_ptr<AnchorTop> model;
  ui::View body(ui::Context &ctx) const {
    ctx.observe(*model);
    return AnchoredPage{{}, model->top.get()};
  }
};

// The UI clock runs on real time while it lives, as in the app.
struct RealUiClock {
  RealUiClock() { ui::clock::useFake(false); }
  ~RealUiClock() { ui::clock::useFake(true); }
};

TEST_F(OverlayTest, AnAnchorMovingUnderAnAnimationSettlesEachUpdate) {
  // On the real clock each pass sees a sliding anchor a little further on; its
  // report must not ask for yet another pass, or the passes never end while
  // anything moves (the app's main thread stayed busy on a page sliding in).
  // The spotlight on it follows once a frame, in the pass after the anchor's.
  const struct {
    const char *name;
    bool spotlit;
    std::uint64_t passes;
  } cases[] = {{"no step shows it", false, 1}, {"a step spotlights it", true, 2}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    resetTutorial();
    if (c.spotlit) tutorial().start({stepOf(Advance::tapAnywhere)});
    const RealUiClock realClock;
    const auto model = std::make_shared<AnchorTop>();
    ui::Host host(MovingPage{{}, model});
    host.setSize(QSizeF(430, 900));
    host.update();
    ASSERT_EQ(tutorial().frames().count(QStringLiteral("open-button")), 1u);
    const QRectF start = tutorial().frames().at(QStringLiteral("open-button"));
    ui::withAnimation(ui::Animation::linear(5.0), [&] { model->top = 500; });
    for (int i = 0; i < 5; ++i) {
      host.tick();
      host.invalidate();  // a frame of the animation
      const std::uint64_t before = host.passCount();
      host.update();
      EXPECT_FALSE(host.needsUpdate());
      EXPECT_LE(host.passCount() - before, c.passes);
    }
    EXPECT_NE(tutorial().frames().at(QStringLiteral("open-button")), start) << "the anchor moves";
  }
}

TEST_F(OverlayTest, ATapTargetLetsOnlyTheSpotlightThrough) {
  const AnchoredPage page;
  ui::testing::Harness h(page, {430, 900});
  tutorial().start({stepOf(Advance::tapTarget), stepOf(Advance::tapAnywhere)});
  h.advance(0.5);
  h.tap(QPointF(400, 40));  // the dimming
  h.tap(h.find("tutorial-card").center());
  h.advance(0.5);
  EXPECT_EQ(tutorial().index(), 0);
  EXPECT_EQ(*page.presses, 0);
  EXPECT_FALSE(h.find("tutorial-continue").exists());

  h.tap(h.find("open-button"));
  EXPECT_EQ(*page.presses, 1);
  h.advance(0.2);
  EXPECT_EQ(tutorial().index(), 0);
  h.advance(0.1);
  EXPECT_EQ(tutorial().index(), 1);

  // Now a tapAnywhere step over the same control: the control is covered.
  h.advance(0.5);
  h.tap(h.find("open-button").center());
  EXPECT_EQ(*page.presses, 1);
  EXPECT_FALSE(tutorial().isRunning());
  EXPECT_TRUE(tutorial().isLessonFinished(QStringLiteral("intro")));
}

// A step waiting for the anchored button goes on however the button is
// pressed: with the pointer, with Space or Return where it has the focus, or
// through a screen reader's Press. The button runs once, and the run moves
// one step, not two. A reader finds the button alone, not a second element
// around it whose Press would move the run without the button.
TEST_F(OverlayTest, ATapTargetAdvancesHoweverItsControlIsPressed) {
  const auto inHarness = [](const AnchoredPage &page, const std::function<void(ui::testing::Harness &)> &press) {
    ui::testing::Harness h(page, {430, 900});
    h.advance(0.5);
    press(h);
    h.advance(0.5);
  };
  const auto withKey = [inHarness](int key) {
    return [inHarness, key](const AnchoredPage &page) {
      inHarness(page, [key](ui::testing::Harness &h) {
        ASSERT_TRUE(vantry_testing::tabTo(h, QStringLiteral("open-button")));
        h.key(key);
      });
    };
  };
  const struct {
    const char *name;
    std::function<void(const AnchoredPage &)> press;
  } ways[] = {
      {"click", [inHarness](const AnchoredPage &page) {
         inHarness(page, [](ui::testing::Harness &h) { h.tap(h.find("open-button")); });
       }},
      {"Space with focus", withKey(Qt::Key_Space)},
      {"Return with focus", withKey(Qt::Key_Return)},
      {"a screen reader's Press", [](const AnchoredPage &page) {
         ui::WindowHost window(page);
         window.host().setSize(QSizeF(430, 900));
         window.host().update();
         QAccessibleInterface *button =
             accessibleElementWithId(QAccessible::queryAccessibleInterface(&window), QStringLiteral("open-button"));
         ASSERT_NE(button, nullptr);
         // The anchor adds no element around the button that a reader could press instead.
         QAccessibleActionInterface *around = button->parent()->actionInterface();
         EXPECT_FALSE(around && around->actionNames().contains(QAccessibleActionInterface::pressAction()));
         button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
         window.host().update();
         platform::Clock::advance(0.5);
       }},
  };
  for (const auto &way : ways) {
    SCOPED_TRACE(way.name);
    resetTutorial();
    const AnchoredPage page;
    tutorial().start({stepOf(Advance::tapTarget), stepOf(Advance::tapTarget), stepOf(Advance::tapAnywhere)});
    way.press(page);
    EXPECT_EQ(*page.presses, 1);
    EXPECT_EQ(tutorial().index(), 1);
  }
}

// A step that dims the window is read alone and keeps the keyboard: a reader
// finds the card as a modal dialog and nothing of the page beneath it, Tab
// walks the card only, and Space on a control it covers presses nothing; one
// waiting for a click on its control leaves just that control open beside the
// card. A step that leaves the page usable leaves all of it readable.
TEST_F(OverlayTest, AStepTakingEveryClickIsReadAloneAndKeepsTheKeyboard) {
  const struct {
    const char *name;
    Advance advance;
    const char *anchor;
    bool alone;
    bool buttonOpen;
  } cases[] = {{"a click anywhere over a spotlight", Advance::tapAnywhere, "open-button", true, false},
               {"a click anywhere, no spotlight", Advance::tapAnywhere, "missing", true, false},
               {"a click on a control not on screen", Advance::tapTarget, "missing", true, false},
               {"a click on the spotlight", Advance::tapTarget, "open-button", true, true},
               {"act on the page", Advance::actOnPage, "open-button", false, true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    resetTutorial();
    AnchoredPage page;
    page.withOther = true;
    {
      ui::WindowHost window(page);
      window.host().setSize(QSizeF(430, 900));
      window.host().update();
      tutorial().start({stepOf(c.advance, c.anchor), stepOf(c.advance, c.anchor)});
      platform::Clock::advance(1);
      window.host().update();
      QAccessibleInterface *root = QAccessible::queryAccessibleInterface(&window);
      QAccessibleInterface *overlay = accessibleElementWithId(root, QStringLiteral("tutorial-overlay"));
      ASSERT_NE(overlay, nullptr);
      EXPECT_EQ(overlay->state().modal, c.alone);
      EXPECT_EQ(accessibleElementWithId(root, QStringLiteral("open-button")) != nullptr, c.buttonOpen);
      // Beneath: the page's other control, under the dimming.
      EXPECT_EQ(accessibleElementWithId(root, QStringLiteral("other-button")) == nullptr, c.alone);
      EXPECT_NE(accessibleElementWithId(root, QStringLiteral("tutorial-skip")), nullptr);
    }
    resetTutorial();
    ui::testing::Harness h(page, {430, 900});
    ASSERT_TRUE(vantry_testing::tabTo(h, QStringLiteral("open-button")));
    tutorial().start({stepOf(c.advance, c.anchor), stepOf(c.advance, c.anchor)});
    h.advance(1);
    h.key(Qt::Key_Space);
    h.advance(0.5);
    EXPECT_EQ(*page.presses, c.buttonOpen ? 1 : 0);
    const QStringList cycle = vantry_testing::tabCycle(h);
    EXPECT_EQ(cycle.contains(QStringLiteral("open-button")), c.buttonOpen);
    EXPECT_EQ(cycle.contains(QStringLiteral("other-button")), !c.alone);
  }
}

// A step that moves on at a click anywhere moves on from the keyboard too:
// Tab reaches "Click anywhere" beside Skip, and Space or Return there goes to
// the next step, once; Return on Skip still ends the run.
TEST_F(OverlayTest, TheKeyboardClicksAnywhere) {
  for (const int key : {int(Qt::Key_Space), int(Qt::Key_Return)}) {
    resetTutorial();
    const AnchoredPage page;
    ui::testing::Harness h(page, {430, 900});
    tutorial().start({stepOf(Advance::tapAnywhere), stepOf(Advance::tapAnywhere), stepOf(Advance::tapAnywhere)});
    h.advance(1);
    EXPECT_EQ(vantry_testing::tabCycle(h), (QStringList{QStringLiteral("tutorial-skip"), QStringLiteral("tutorial-next")}));
    ASSERT_TRUE(vantry_testing::tabTo(h, QStringLiteral("tutorial-next")));
    h.key(key);
    h.advance(0.5);
    EXPECT_EQ(tutorial().index(), 1) << key;
    ASSERT_TRUE(vantry_testing::tabTo(h, QStringLiteral("tutorial-skip")));
    h.key(Qt::Key_Return);
    h.advance(0.5);
    EXPECT_FALSE(tutorial().isRunning());
    EXPECT_EQ(*page.presses, 0);
  }
}

TEST_F(OverlayTest, CardPlacementFollowsTheAnchor) {
  struct Case {
    const char *name;
    double top;
    bool below;
  };
  for (const Case &c : std::vector<Case>{{"near the top", 100, true}, {"near the bottom", 760, false}}) {
    SCOPED_TRACE(c.name);
    resetTutorial();
    AnchoredPage page;
    page.top = c.top;
    ui::testing::Harness h(page, {430, 900});
    tutorial().start({stepOf(Advance::tapAnywhere)});
    h.advance(1);
    const QRectF button = h.find("open-button").frame();
    const QRectF card = h.find("tutorial-card").frame();
    if (c.below) {
      EXPECT_NEAR(card.top(), button.bottom() + 10 + 18, 1);
    } else {
      EXPECT_NEAR(card.bottom(), button.top() - 10 - 18, 1);
    }
    EXPECT_NEAR(card.left(), 20, 1);
    EXPECT_NEAR(card.width(), 390, 1);
  }
}

// Escape closes the bubble as Skip does, whatever the step waits for, and the
// page under it takes clicks again.
TEST_F(OverlayTest, EscapeClosesTheBubbleOnEveryKindOfStep) {
  const struct {
    const char *name;
    Advance advance;
  } cases[] = {{"click anywhere", Advance::tapAnywhere},
               {"click the target", Advance::tapTarget},
               {"act on the page", Advance::actOnPage}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    AnchoredPage page;
    ui::testing::Harness h(page, {430, 900});
    tutorial().start({stepOf(c.advance), stepOf(Advance::tapAnywhere)});
    h.advance(1);
    ASSERT_TRUE(h.find("tutorial-card").exists());
    h.key(Qt::Key_Escape);
    h.advance(1);
    EXPECT_FALSE(tutorial().isRunning());
    EXPECT_FALSE(h.find("tutorial-card").exists());
    h.tap(h.find("open-button"));
    EXPECT_EQ(*page.presses, 1);
  }
}

TEST_F(OverlayTest, ThreeStepsAsTheyLook) {
  AnchoredPage page;
  page.top = 160;
  ui::testing::Harness h(page, {430, 900});
  const std::optional<QString> none;

  TutorialStep spotlit = stepOf(Advance::tapAnywhere);
  spotlit.text = QStringLiteral("These are your habits. Each one fills in over the day as you hold it, and "
                                "empties again tomorrow.");
  TutorialStep missing = stepOf(Advance::tapTarget, "tab-friends");
  missing.text = QStringLiteral("Your friends see your days, and you see theirs. Click Friends.");
  TutorialStep onPage = stepOf(Advance::actOnPage);
  onPage.anchor = none;
  onPage.text = QStringLiteral("Choose a habit you'd like to build.");
  tutorial().start({spotlit, missing, onPage});

  h.advance(1);
  EXPECT_TRUE(h.findText("Click anywhere").exists());
  EXPECT_EQ(h.find("tutorial-counter").label(), QStringLiteral("1 of 3"));
  EXPECT_TRUE(matchesReference(h, "tutorial-spotlight"));
  h.writeArtifact("tutorial-spotlight", 2);

  tutorial().next();
  h.advance(1);
  // The anchor is not on screen: the whole window dims and Continue moves on.
  ASSERT_TRUE(h.find("tutorial-continue").exists());
  EXPECT_TRUE(matchesReference(h, "tutorial-continue"));
  h.writeArtifact("tutorial-continue", 2);
  h.tap(h.find("tutorial-continue"));
  EXPECT_EQ(tutorial().index(), 2);

  h.advance(1);
  // Acting on the page: no dimming, no blocker, the page's control works.
  h.tap(h.find("open-button"));
  EXPECT_EQ(*page.presses, 1);
  EXPECT_FALSE(h.findText("Click anywhere").exists());
  EXPECT_TRUE(matchesReference(h, "tutorial-act-on-page"));
  h.writeArtifact("tutorial-act-on-page", 2);

  h.tap(h.find("tutorial-skip"));
  EXPECT_FALSE(tutorial().isRunning());
}

}  // namespace
}  // namespace vantry::testing
