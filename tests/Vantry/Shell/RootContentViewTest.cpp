#include "Account/AuthManager.h"
#include "Account/SessionTokenStore.h"
#include "Habits/HabitCelebrationCenter.h"
#include "Planning/TutorialController.h"
#include "Planning/TutorialProgressStore.h"
#include "Shell/GlobalErrorStore.h"
#include "Shell/RootContentView.h"
#include "Shell/StartupTiming.h"

#include "platform/ui/Testing.h"
#include "platform/ui/WindowHost.h"

#include <gtest/gtest.h>

#include "support/ClayStills.h"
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
