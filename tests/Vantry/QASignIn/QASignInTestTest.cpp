// The scripted sign-in test over the real sign-in gate and the fake backend:
// the address is typed into the gate, the link request reaches the server, and
// the closing step says what the gate did.
#include "Account/Screens/AuthGateView.h"
#include "Account/Screens/QASignInHooks.h"
#include "Developer/AuthTestState.h"
#include "Developer/QAUITour.h"
#include "Vantry/Backend/BackendTestSupport.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/Testing.h"

namespace vantry::testing {
namespace {

class QASignInTest : public BackendTest {
 protected:
  void SetUp() override {
    BackendTest::SetUp();
    AuthTestState::resetSharedForTesting();
    QAUITour::resetSharedForTesting();
    installQASignInHooks();
  }
  void TearDown() override {
    QAUITour::installSignInHooks({});
    QAUITour::resetSharedForTesting();
    AuthTestState::resetSharedForTesting();
    BackendTest::TearDown();
  }
  // Moves the UI clock in small steps, letting requests be answered on the way.
  static void play(ui::testing::Harness &h, double seconds) {
    for (double t = 0; t < seconds; t += 0.05) {
      h.advance(0.05);
      EXPECT_TRUE(vantry_test::deliverPostedEvents());
    }
  }
  static bool settle(ui::testing::Harness &h, const QCoro::Task<> &run) {
    return vantry_test::runUntil([&] {
      h.advance(0.05);
      return run.isReady();
    });
  }
};

TEST_F(QASignInTest, TypesTheAddressSendsTheLinkAndSaysSo) {
  platform::UserDefaults::standard().set(QAUITour::testEmailKey, "qa@vantry.test");
  ui::testing::Harness h(AuthGateView{}, {860, 900});
  h.update();
  QAUITour &tour = QAUITour::shared();
  QCoro::Task<> run = tour.runAuthTest();
  play(h, 2.2 + 1.5 + 0.12 * 14);
  EXPECT_EQ(h.find("field-email-magic-link").value(), "qa@vantry.test");
  play(h, 0.6);
  ASSERT_EQ(tour.completedCount.get(), 4);
  // The gate's request goes over a real socket: wait for its answer on screen.
  ASSERT_TRUE(vantry_test::runUntil([&] {
    h.update();
    return h.find("field-code-email").exists();
  }));
  EXPECT_EQ(server.requests("POST", QStringLiteral("/auth/v1/otp")).size(), 1u);
  play(h, 3.1);
  EXPECT_EQ(tour.currentStep.get(), "📬 Link sent to qa@vantry.test — click it in the inbox to finish");
  ASSERT_TRUE(settle(h, run));
  EXPECT_EQ(tour.currentStep.get(), "Auth Test Complete");
}

TEST_F(QASignInTest, AnAddressTheGateRefusesIsReportedNotSent) {
  platform::UserDefaults::standard().set(QAUITour::testEmailKey, "qa-at-vantry");
  ui::testing::Harness h(AuthGateView{}, {860, 900});
  h.update();
  QAUITour &tour = QAUITour::shared();
  QCoro::Task<> run = tour.runAuthTest();
  play(h, 2.2 + 1.5 + 0.12 * 12 + 0.6 + 3.1);
  EXPECT_EQ(tour.currentStep.get(),
            "Magic link not sent: Enter your whole email address, like name@example.com.");
  EXPECT_TRUE(server.requests("POST", QStringLiteral("/auth/v1/otp")).empty());
  ASSERT_TRUE(settle(h, run));
}

}  // namespace
}  // namespace vantry::testing
