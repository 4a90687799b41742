#include "Account/AuthManager.h"
#include "Account/SessionTokenStore.h"
#include "Backend/ServerReachability.h"
#include "Habits/HabitCelebrationCenter.h"
#include "Habits/HabitController.h"
#include "Planning/Screens/TutorialOverlay.h"
#include "Planning/TutorialController.h"
#include "Planning/TutorialProgressStore.h"
#include "Shell/GlobalErrorStore.h"
#include "Shell/RootContentView.h"
#include "Shell/StartupTiming.h"

#include "platform/ui/Testing.h"
#include "platform/ui/WindowHost.h"

#include <gtest/gtest.h>

#include "support/ClayStills.h"
#include "support/ReferenceImages.h"
#include "support/Waits.h"

#include <QCoreApplication>

using namespace vantry;

namespace {
// The saved session is judged once the keychain answered its first read: a
// test that sets the session's state itself waits for that first.
void waitForTheSavedSession() {
  AuthManager::shared();
  ASSERT_TRUE(vantry_test::runUntil([] { return SessionTokenStore::shared().isAnswered(); }));
}
}  // namespace

TEST(RootContent, GateOrTabContainer) {
  waitForTheSavedSession();
  struct Row {
    const char *name;
    bool loggedIn, lapsed, signedIn;
  };
  for (const Row &row : std::vector<Row>{{"signed in", true, false, true},
                                         {"lapsed", true, true, false},
                                         {"signed out", false, false, false},
                                         {"lapsed and out", false, true, false}}) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(RootContentView::showsSignedInContent(row.loggedIn, row.lapsed), row.signedIn);
    AuthManager::shared().isLoggedIn = row.loggedIn;
    AuthManager::shared().sessionLapsed = row.lapsed;
    ui::testing::Harness h(RootContentView{}, {860, 900});
    h.update();
    EXPECT_EQ(h.find("tab-habits").exists(), row.signedIn);
    EXPECT_EQ(h.find("auth-gate").exists(), !row.signedIn);
  }
  AuthManager::shared().isLoggedIn = true;
  AuthManager::shared().sessionLapsed = false;
  ui::testing::Harness h(RootContentView{}, {860, 900});
  h.update();
  h.advance(1.5);
  EXPECT_FALSE(h.writeArtifact("root-signed-in", 1.0).isEmpty());
  AuthManager::shared().isLoggedIn = false;
}

// A start draws the splash alone in its first frame and builds the page under
// it right after; a window that is never exposed gets its page all the same.
TEST(RootContent, AtStartTheSplashComesAloneAndThePageFollows) {
  waitForTheSavedSession();
  AuthManager::shared().isLoggedIn = false;
  AuthManager::shared().sessionLapsed = false;
  {
    StartupTiming::holdPageUntilFirstFrame(600000);  // only the first frame lets it go here
    ui::WindowHost window(RootContentView{});
    bool firstFrame = false;
    bool pageInFirstFrame = true;
    StartupTiming::watch(window, [&] {
      firstFrame = true;
      pageInFirstFrame = ui::testing::find(window.host(), QStringLiteral("auth-gate")).exists();
    });
    window.show();
    ASSERT_TRUE(vantry_test::runUntil([&] { return firstFrame; }));
    EXPECT_FALSE(pageInFirstFrame);
    EXPECT_TRUE(vantry_test::runUntil([&] { return ui::testing::find(window.host(), QStringLiteral("auth-gate")).exists(); }));
  }
  {
    StartupTiming::holdPageUntilFirstFrame(50);
    ui::testing::Harness h(RootContentView{}, {860, 900});
    h.update();
    EXPECT_FALSE(h.find("auth-gate").exists());
    EXPECT_TRUE(vantry_test::runUntil([&] {
      h.update();
      return h.find("auth-gate").exists();
    }));
  }
}

namespace root_layers_test {

AppError offlineError() {
  return AppError::make(platform::Error(QStringLiteral("NSURLErrorDomain"), -1009, QStringLiteral("Offline.")),
                        QStringLiteral("RootLayersTest"), QStringLiteral("Sync failed"));
}

// Stacking, back to front: pages and tab bar, error banner, ..., celebration
// card; the splash above all while it shows. What is on top takes the tap.
TEST(RootContent, LayersAndOverlaysStackInOrder) {
  // The tutorial starts afresh: a step an earlier test left running ("Tap
  // anywhere") would take the tap meant for the banner.
  TutorialController::shared().resetForTesting();
  TutorialProgressStore::resetSharedForTesting();
  waitForTheSavedSession();
  ASSERT_TRUE(vantry_test::loadAllClayStills());
  AuthManager::shared().isLoggedIn = true;
  AuthManager::shared().sessionLapsed = false;
  GlobalErrorStore::shared().autoDismissSeconds = 3600;
  // Celebrations wait until the app has been active for a few seconds.
  platform::Clock::setFixed(platform::Date::now());
  HabitCelebrationCenter::resetSharedForTesting([] { return true; });
  HabitCelebrationCenter::shared();
  platform::Clock::advance(10);
  ui::testing::Harness h(RootContentView{}, {860, 900});
  h.update();

  h.advance(1.5);  // past the splash

  // The error banner lies above the pages and the tab bar: a tap on it opens its details.
  GlobalErrorStore::shared().add(offlineError());
  ASSERT_TRUE(vantry_test::deliverPostedEvents());
  h.advance(1);
  const ui::testing::Element banner = h.findText(QStringLiteral("Sync failed"));
  ASSERT_TRUE(banner);
  EXPECT_GT(banner.frame().top(), 900 - 200) << "the banner sits at the bottom edge";

  // The celebration card lies above the banner: a tap there dismisses the card, not opens details.
  HabitCelebrationCenter::shared().celebrate(QStringLiteral("Reading"), HabitObjectKind::reading, 3, platform::Date::now());
  h.advance(0.5);
  ASSERT_TRUE(h.findText(QStringLiteral("Checked off")));
  h.tap(banner.center());
  h.advance(0.5);
  EXPECT_FALSE(HabitCelebrationCenter::shared().current.get().has_value());
  EXPECT_FALSE(h.findText(QStringLiteral("Error Details")));

  // With the card gone, the same tap reaches the banner.
  h.tap(h.findText(QStringLiteral("Sync failed")));
  h.advance(1);
  EXPECT_TRUE(h.findText(QStringLiteral("Error Details")));
  AuthManager::shared().isLoggedIn = false;
  platform::Clock::useSystem();
}

}  // namespace root_layers_test

namespace first_habit_bubble_test {

// The intro's first step for a user without habits ("Choose a habit…") is
// about the template list: its card sits low over that list alone, every row
// scrolls clear of it and takes a click, and on the other tabs it neither
// shows nor takes the clicks meant for their pages.
TEST(RootContent, TheFirstHabitBubbleStaysOnTheTemplateList) {
  TutorialController::shared().resetForTesting();
  TutorialProgressStore::resetSharedForTesting();
  waitForTheSavedSession();
  ASSERT_TRUE(vantry_test::loadAllClayStills());
  GlobalErrorStore::shared().clear();
  ServerReachability::shared().reset();
  HabitController::shared().habits = {};
  AuthManager::shared().isLoggedIn = true;
  AuthManager::shared().sessionLapsed = false;
  platform::Clock::setFixed(platform::Date::now());  // the tutorial's delays follow it
  {
    // A height at which a bubble low over the window lay on the Friends page's contracts card.
    constexpr double kHeight = 640;
    ui::testing::Harness h(RootContentView{}, {430, kHeight});
    h.update();
    h.advance(1.5);  // past the splash; the intro starts 1.2 s after the list shows
    h.advance(1.5);
    ASSERT_TRUE(TutorialController::shared().currentStep());
    ASSERT_EQ(TutorialController::shared().currentStep()->id, QStringLiteral("pick-first"));
    const ui::testing::Element card = h.find("tutorial-card");
    ASSERT_TRUE(card.exists());
    EXPECT_FALSE(card.isHidden());
    EXPECT_TRUE(vantry_testing::matchesReference(h, "first-habit-bubble"));
    h.writeArtifact("first-habit-bubble", 2);

    h.tap(h.find("tab-friends"));
    h.advance(0.5);
    for (const auto &e : h.findAllIdentified(QStringLiteral("tutorial-card"))) EXPECT_TRUE(e.isHidden());
    const ui::testing::Element contracts = h.find("friends-contracts-open");
    ASSERT_TRUE(contracts.exists());
    // Click the contracts card where a card laid over the whole window lay on it.
    const double top = TutorialOverlay::captionOffset(*TutorialController::shared().currentStep(), std::nullopt,
                                                      card.frame().height(), kHeight);
    const QRectF covered = contracts.frame().intersected(QRectF(0, top, 430, card.frame().height()));
    ASSERT_FALSE(covered.isEmpty());
    h.tap(covered.center());
    h.advance(0.6);
    EXPECT_TRUE(h.find("contracts-page").exists()) << "the click reached the contracts card";
    EXPECT_EQ(TutorialController::shared().currentStep()->id, QStringLiteral("pick-first"));

    // Back on the list, its last row scrolls clear of the card and takes the click.
    h.tap(h.find("tab-habits"));
    h.advance(0.5);
    const ui::testing::Element list = h.find("habit-selection");
    for (int i = 0; i < 12; ++i) h.scroll(list.frame().center(), QPointF(0, -400));
    h.advance(1);
    std::vector<ui::testing::Element> templates = h.findAll([](const ui::testing::Element &e) {
      return e.identifier().startsWith(QStringLiteral("template-")) && !e.isHidden();
    });
    ASSERT_FALSE(templates.empty());
    const ui::testing::Element last = templates.back();
    EXPECT_LE(last.frame().bottom(), h.find("tutorial-card").frame().top()) << "the last row clears the card";
    h.tap(last.frame().center());
    h.advance(0.5);
    EXPECT_EQ(HabitController::shared().habits().size(), 1u) << "the click reached the last row";
  }
  TutorialController::shared().resetForTesting();
  HabitController::shared().habits = {};
  AuthManager::shared().isLoggedIn = false;
  platform::Clock::useSystem();
}

}  // namespace first_habit_bubble_test
