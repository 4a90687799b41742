// The smoke suite's device, session and offline checks as the app installs
// them, signed out: what each finds and says.
#include "Developer/QARunnerStore.h"
#include "Shell/GlobalErrorStore.h"
#include "Account/AuthManager.h"
#include "Developer/QAUITour.h"
#include "Shell/QASmokeChecks.h"
#include "platform/core/Keychain.h"
#include "platform/core/UserDefaults.h"
#include "Vantry/Backend/BackendTestSupport.h"

namespace vantry::testing {
namespace {

class QASmokeChecksTest : public BackendTest {
 protected:
  // The checks are installed after the store is reset, and TearDown removes them before the
  // backend fixture goes down.
  void SetUp() override {
    BackendTest::SetUp();
    QARunnerStore::resetSharedForTesting();
    installQASmokeChecks();
  }
  void TearDown() override {
    QARunnerStore::removeInstalledChecksForTesting();
    QARunnerStore::resetSharedForTesting();
    BackendTest::TearDown();
  }
};

TEST_F(QASmokeChecksTest, SignedOutChecksSayWhatTheyFound) {
  // An old error from the same source cannot make the offline check pass by itself.
  GlobalErrorStore::shared().report(platform::Error("X", 1, "old"), "NetworkSmokeTest", "");
  // Lets queued events run first, so the old report is dealt with before the suite starts.
  ASSERT_TRUE(vantry_test::deliverPostedEvents());
  SmokeTestSuite &suite = QARunnerStore::shared().smokeSuite;
  QCoro::Task<> run = suite.runAll();
  // Only waits. Unlike a run of sleeping checks on a fixed clock, this one needs no time steps
  // from the test.
  ASSERT_TRUE(vantry_test::runUntil([&] { return run.isReady(); }));
  // Rows are positions in the 23-entry smoke list, and only those listed here are judged. Row 12,
  // signing out, passes even though row 10 never signed in: having no session is not an error
  // there.
  const struct {
    int row;
    SmokeTestStatus status;
    const char *message;
  } cases[] = {
      {5, SmokeTestStatus::fail, "No auth token found in UserDefaults"},
      {6, SmokeTestStatus::fail, "Step counting is not available on this device"},
      {9, SmokeTestStatus::pass, ""},
      {10, SmokeTestStatus::fail, "Sign in failed: no test account is set up"},
      {11, SmokeTestStatus::fail, "User is not logged in — no active session"},
      {12, SmokeTestStatus::pass, ""},
  };
  const auto &rows = suite.results.get();
  ASSERT_EQ(rows.size(), 23u);
  for (const auto &c : cases) {
    EXPECT_EQ(rows[size_t(c.row)].status, c.status) << rows[size_t(c.row)].name.toStdString();
    // An unset message compares equal to the empty text used for passes. The texts are read as
    // UTF-8 because row 11 holds a long dash.
    EXPECT_EQ(rows[size_t(c.row)].errorMessage.value_or(""), QString::fromUtf8(c.message));
  }
  QStringList fromCheck;
  for (const AppError &e : GlobalErrorStore::shared().errors.get())
    if (e.source == "NetworkSmokeTest") fromCheck << e.shortMessage;
  // Exactly one entry: the offline check's own error is there, and the old one from the same
  // source is gone by the end of the run.
  EXPECT_EQ(fromCheck, QStringList{"No internet connection"});
}

}  // namespace
}  // namespace vantry::testing

namespace vantry::testing {
namespace {

// The test account signs in, the session agrees, and signing out clears it.
TEST_F(QASmokeChecksTest, TheTestAccountSignsInAndOut) {
  // The sign-in check needs three things to agree: the user on the server, the address in the
  // defaults, and the password in the keychain filed under that address.
  server.addUser("qa@vantry.test", "correct horse");
  platform::UserDefaults::standard().set(QAUITour::testEmailKey, "qa@vantry.test");
  ASSERT_TRUE(platform::Keychain::write(kTestAccountService, "qa@vantry.test", "correct horse"));
  SmokeTestSuite &suite = QARunnerStore::shared().smokeSuite;
  QCoro::Task<> run = suite.runAll();
  ASSERT_TRUE(vantry_test::runUntil([&] { return run.isReady(); }));
  const auto &rows = suite.results.get();
  // These rows build on each other in list order: 10 opens the session, 11 finds it and 12 ends
  // it. Rows 10 and 11 are the ones that fail when no account is set up.
  for (int i : {10, 11, 12})
    EXPECT_EQ(rows[size_t(i)].status, SmokeTestStatus::pass)
        << rows[size_t(i)].name.toStdString() << ": " << rows[size_t(i)].errorMessage.value_or("").toStdString();
  // Checked on the manager itself, so row 12 passing is backed by the actual session state.
  EXPECT_FALSE(AuthManager::shared().isLoggedIn.get());
  // Takes back the password written above, since the signed-out test expects no test account.
  platform::Keychain::remove(kTestAccountService, "qa@vantry.test");
}

}  // namespace
}  // namespace vantry::testing
