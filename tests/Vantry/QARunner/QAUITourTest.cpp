/*
 * Runs the shared tour's two flows, the tab walk and the sign-in test, and checks their step texts
 * and counters as the harness advances the clock. Each flow is a coroutine that runs up to its
 * first wait when called, so its first state can be read at once. The fixture plays the sign-in
 * form by consuming typed characters, while installed hooks stand in for the session and the gate.
 * Tour, typing state and tap positions are shared singletons, so they are reset after each test.
 */
#include "Developer/AuthTestState.h"
#include "Developer/QAUITour.h"
#include "Developer/TapIndicator.h"
#include "Kit/QATapModifier.h"

#include "platform/core/UserDefaults.h"
#include "platform/ui/Testing.h"
#include "platform/ui/Text.h"

#include <gtest/gtest.h>

using namespace vantry;

namespace {

// A separate coroutine whose pointer is copied into its own frame, so the task does not depend on
// the captures of the lambda that returns it. The counter must outlive the task.
QCoro::Task<> noteSignOut(int *count) {
  ++*count;
  co_return;
}

class QAUITourTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::UserDefaults::resetForTesting();
    // The sign-in form's hooks: take each typed character and clear it.
    typing = AuthTestState::shared().subscribe([this] {
      AuthTestState &s = AuthTestState::shared();
      // Clearing the field also changes the observed state, so the empty check keeps that change
      // from being taken as typing. It also makes the second of two equal letters a visible change
      // again.
      if (!s.nextCharToType.get().isEmpty()) {
        typed += s.nextCharToType.get();
        s.nextCharToType.setIfChanged(QString());
      }
    });
  }
  void TearDown() override {
    // The callback captures the fixture, so it has to go before the fixture does.
    AuthTestState::shared().unsubscribe(typing);
    // Drops hooks that hold references to a finished test's local variables.
    QAUITour::installSignInHooks({});
    QAUITour::resetSharedForTesting();
    AuthTestState::resetSharedForTesting();
    TapIndicator::resetSharedForTesting();
    TapPositions::resetSharedForTesting();
    platform::UserDefaults::resetForTesting();
  }
  // Shows no tour screen; it is here to move the clock.
  ui::testing::Harness h{ui::Text("clock only"), {200, 100}};
  QString typed;
  int typing = 0;
};

TEST_F(QAUITourTest, TourWalksTheTabsTwiceAndRefusesASecondStart) {
  // Gives the first step a known position to tap, which produces the ripple checked below.
  TapPositions::shared().positions.mutate([](auto &p) { p["tab-habits"] = QPointF(20, 80); });
  QAUITour &tour = QAUITour::shared();
  QCoro::Task<> run = tour.run();
  EXPECT_TRUE(tour.isRunning.get());
  EXPECT_EQ(tour.currentStep.get(), "Habits Tab");
  EXPECT_EQ(TapIndicator::shared().activeRipples.get().size(), 1u);
  QCoro::Task<> again = tour.run();
  // The refused call finishes immediately and does not raise the start count.
  EXPECT_TRUE(again.isReady());
  EXPECT_EQ(tour.toursStarted(), 1);

  h.advance(1.6);
  EXPECT_EQ(tour.completedCount.get(), 1);
  EXPECT_EQ(tour.selectedTab.get(), 1);
  EXPECT_EQ(tour.currentStep.get(), "Friends Tab");
  // 6.1 s have now passed, so four steps of 1.5 s are done and the fifth is showing. Nine more
  // seconds reach 15.1 s, just past the tenth step's end at 15 s.
  h.advance(1.5 * 3);
  EXPECT_EQ(tour.currentStep.get(), "Account Tab");
  h.advance(1.5 * 6);
  ASSERT_TRUE(run.isReady());
  EXPECT_EQ(tour.currentStep.get(), "Tour Complete ✅");
  EXPECT_EQ(tour.completedCount.get(), 10);
  EXPECT_EQ(tour.stepCount.get(), 10);
  EXPECT_EQ(tour.selectedTab.get(), 4);
  EXPECT_FALSE(tour.isRunning.get());
}

TEST_F(QAUITourTest, StopEndsTheFlowAtItsNextWait) {
  QAUITour &tour = QAUITour::shared();
  QCoro::Task<> run = tour.run();
  h.advance(1.6);
  tour.stop();
  // Enough time for the whole tour, so the count staying at 1 shows that the flow really ended.
  h.advance(1.5 * 10);
  ASSERT_TRUE(run.isReady());
  EXPECT_EQ(tour.currentStep.get(), "Stopped");
  EXPECT_EQ(tour.completedCount.get(), 1);
  EXPECT_EQ(tour.selectedTab.get(), 1);
  EXPECT_FALSE(tour.isRunning.get());
}

// Signed in: the test signs out, types the whole address (doubled letters
// too) and reports what the gate says about the link.
TEST_F(QAUITourTest, SignInTestSignsOutTypesAndReportsTheGatesAnswer) {
  platform::UserDefaults::standard().set(QAUITour::testEmailKey, "qa+ll@example.com");
  int signOuts = 0;
  bool loggedIn = true;
  QString problem = "Too many requests";
  QAUITour::installSignInHooks({[&loggedIn] { return loggedIn; },
                                [&signOuts, &loggedIn] {
                                  // The session reads as signed out from here on, which is why the
                                  // second run below skips the sign-out.
                                  loggedIn = false;
                                  return noteSignOut(&signOuts);
                                },
                                [&problem] { return problem; }});
  QAUITour &tour = QAUITour::shared();
  QCoro::Task<> run = tour.runAuthTest();
  EXPECT_EQ(tour.stepCount.get(), 6);
  EXPECT_EQ(tour.selectedTab.get(), 4);
  h.advance(1.6);
  EXPECT_EQ(tour.currentStep.get(), "Logging out first...");
  h.advance(0.5);
  EXPECT_EQ(signOuts, 1);
  h.advance(1.5);
  EXPECT_TRUE(AuthTestState::shared().shouldNavigateToLogin.get());
  // The address has 17 characters at 0.12 s each, so typing takes 2.04 s between the step's wait
  // and the pause before submitting.
  h.advance(1.5 + 0.12 * 17 + 0.6);
  EXPECT_EQ(typed, "qa+ll@example.com");
  EXPECT_TRUE(AuthTestState::shared().shouldSubmit.get());
  h.advance(3);
  EXPECT_EQ(tour.currentStep.get(), "Magic link not sent: Too many requests");
  EXPECT_FALSE(AuthTestState::shared().shouldSubmit.get());
  h.advance(3);
  ASSERT_TRUE(run.isReady());
  EXPECT_EQ(tour.currentStep.get(), "Auth Test Complete");
  EXPECT_EQ(tour.completedCount.get(), 6);

  // Signed out and the gate shows the link sent: no sign-out, the sent text.
  problem.clear();
  QCoro::Task<> second = tour.runAuthTest();
  h.advance(2.1);
  EXPECT_EQ(tour.currentStep.get(), "Clicking Log In button...");
  // The same waits as in the first run plus 3 s for the gate's answer, about 7.14 s in all.
  h.advance(1.5 + 0.12 * 17 + 0.6 + 3);
  EXPECT_EQ(tour.currentStep.get(), "📬 Link sent to qa+ll@example.com — click it in the inbox to finish");
  EXPECT_EQ(signOuts, 1);
  h.advance(3);
  EXPECT_TRUE(second.isReady());
}

}  // namespace
