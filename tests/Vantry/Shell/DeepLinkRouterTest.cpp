/*
 * Hands links to DeepLinkRouter and judges them by the request counts they leave in shared objects
 * for the tab, the recorder, a habit and the protein log. The fixture resets those objects before
 * each test and installs a handler that counts sign-in callbacks. One table covers the link forms;
 * further tests cover repeated links, web activity without a page and the developer flows, which
 * need a developer account or a launch switch. The last test checks how those switches are parsed.
 */
#include "Account/AuthManager.h"
#include "Developer/QAUITour.h"
#include "Shell/DeepLinkRouter.h"
#include "Kit/HabitOpenRequest.h"
#include "Shell/LaunchSwitches.h"
#include "Kit/ProteinLogRequest.h"
#include "Kit/RecorderLaunchRequest.h"
#include "Kit/TabSelectionRequest.h"

#include "platform/core/Log.h"
#include "platform/core/UserDefaults.h"

#include <gtest/gtest.h>

using namespace vantry;

namespace {
// A snapshot of what a link set off. The defaulted comparison covers all the fields, so a row also
// fails when a link does something beyond what it expects.
struct Outcome {
  int tabRequests = 0;
  int tab = 0;
  int recorderRequests = 0;
  std::optional<int> returnTab;
  int habitRequests = 0;
  std::optional<QUuid> habitId;
  int proteinRequests = 0;
  int authCallbacks = 0;
  bool operator==(const Outcome &) const = default;
};

// Written in upper case so that the table can also try the lower-case form; both must give the
// same QUuid.
const char *kHabitId = "6BA7B810-9DAD-11D1-80B4-00C04FD430C8";

class DeepLinkTest : public ::testing::Test {
 protected:
  // Also called by hand before each row of the link table. The shared objects keep their counts
  // between links, so without the reset the second row would already see two tab requests.
  void SetUp() override {
    TabSelectionRequest::resetSharedForTesting();
    RecorderLaunchRequest::resetSharedForTesting();
    HabitOpenRequest::resetSharedForTesting();
    ProteinLogRequest::resetSharedForTesting();
    authCallbacks = 0;
    DeepLinkRouter::setAuthCallbackHandler([this](const QString &) { ++authCallbacks; });
  }
  Outcome outcome() const {
    Outcome o;
    o.tabRequests = TabSelectionRequest::shared().requestCount();
    o.tab = TabSelectionRequest::shared().tab();
    o.recorderRequests = RecorderLaunchRequest::shared().requestCount();
    o.returnTab = RecorderLaunchRequest::shared().returnTab();
    o.habitRequests = HabitOpenRequest::shared().requestCount();
    o.habitId = HabitOpenRequest::shared().habitId();
    o.proteinRequests = ProteinLogRequest::shared().requestCount();
    o.authCallbacks = authCallbacks;
    return o;
  }
  int authCallbacks = 0;
};
}  // namespace

TEST_F(DeepLinkTest, EveryLinkForm) {
  const Outcome none{};
  // The tab is 0 by default as well, so the count alone tells a request for the first tab from no
  // request at all.
  const Outcome habitsTab{.tabRequests = 1};
  const Outcome recorder{.tabRequests = 1, .recorderRequests = 1};
  const Outcome habit{.tabRequests = 1, .habitRequests = 1, .habitId = QUuid::fromString(QString::fromLatin1(kHabitId))};
  struct Row {
    const char *name;
    QString link;
    Outcome expected;
  };
  const QString id = QString::fromLatin1(kHabitId);
  // Letter case is ignored for the record links but matters for today. After habit, empty path
  // parts are skipped and the first other part must be the id: habit//<id> opens the habit, while
  // habit/x/<id> just selects the tab. A habit link without a usable id makes no habit request.
  const std::vector<Row> rows = {
      {"record", "vantry://record", recorder},
      {"record upper case", "VANTRY://RECORD", recorder},
      {"web record", "https://vantry.app/record", recorder},
      {"web record www and slashes", "http://www.vantry.app//Record/", recorder},
      {"web record deeper path", "https://vantry.app/record/x", none},
      {"web other path", "https://vantry.app/today", none},
      {"other web host", "https://example.com/record", none},
      {"today", "vantry://today", habitsTab},
      {"today in another case", "vantry://Today", none},
      {"scheme in another case", "VANTRY://today", none},
      {"habit with id", "vantry://habit/" + id, habit},
      {"habit lower-case id", "vantry://habit/" + id.toLower(), habit},
      {"habit with more path", "vantry://habit/" + id + "/extra", habit},
      {"habit with doubled slash", "vantry://habit//" + id, habit},
      {"habit without id", "vantry://habit", habitsTab},
      {"habit with junk id", "vantry://habit/not-a-uuid", habitsTab},
      {"habit junk then id", "vantry://habit/x/" + id, habitsTab},
      {"protein", "vantry://log-protein", {.tabRequests = 1, .proteinRequests = 1}},
      {"auth callback keeps the tab", "vantry://auth-callback#access_token=x", {.authCallbacks = 1}},
      {"unknown host", "vantry://elsewhere", none},
      {"no host", "vantry:today", none},
      {"empty", "", none},
      {"garbage", "::::", none},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    SetUp();
    DeepLinkRouter::handleURL(row.link);
    EXPECT_EQ(outcome(), row.expected);
  }
}

// An equal request must still count, or opening the same habit again would go unnoticed. The two
// links leave two tab requests, and selecting tab 0 directly makes the third.
TEST_F(DeepLinkTest, RepeatedRequestsAreSeenTwice) {
  DeepLinkRouter::handleURL("vantry://habit/" + QString::fromLatin1(kHabitId));
  DeepLinkRouter::handleURL("vantry://habit/" + QString::fromLatin1(kHabitId));
  EXPECT_EQ(HabitOpenRequest::shared().requestCount(), 2);
  int heard = 0;
  TabSelectionRequest::shared().subscribe([&] { ++heard; });
  TabSelectionRequest::shared().select(0);  // same tab: the count still moves
  EXPECT_EQ(TabSelectionRequest::shared().requestCount(), 3);
  EXPECT_GE(heard, 1);
}

// The missing page must leave no trace, so the count of 1 belongs to the web address that follows.
// The request stays pending because nothing in this test takes it up.
TEST_F(DeepLinkTest, WebActivityWithoutAPageIsIgnored) {
  DeepLinkRouter::handleWebActivity(std::nullopt);
  DeepLinkRouter::handleWebActivity(QUrl("https://vantry.app/record"));
  EXPECT_EQ(RecorderLaunchRequest::shared().requestCount(), 1);
  EXPECT_TRUE(RecorderLaunchRequest::shared().isPending());
}

TEST_F(DeepLinkTest, QaLinksNeedADeveloperAccountOrTheLaunchSwitch) {
  QStringList lines;
  // The sink writes into a local list, so it has to be removed before the test returns. The checks
  // in between are all EXPECT, so a failing one doesn't skip the removal at the end.
  platform::setLogSink([&](platform::LogLevel, const QString &m) { lines << m; });
  QAUITour::resetSharedForTesting();
  // Reads both counters as a pair, tours first and sign-in tests second. They add up over the
  // whole test, so (1, 1) at the end includes the tour started from the developer account.
  const auto started = [] {
    return std::make_pair(QAUITour::shared().toursStarted(), QAUITour::shared().authTestsStarted());
  };
  LaunchSwitches::setCurrent({});
  DeepLinkRouter::handleURL("vantry://qa-tour");
  DeepLinkRouter::handleURL("vantry://qa-auth-test");
  EXPECT_EQ(lines.filter("ignored a vantry://").size(), 2);
  EXPECT_EQ(started(), std::make_pair(0, 0));  // neither flow started

  // Drops the two refusals logged above, which would otherwise fail the check that nothing was
  // ignored this time.
  lines.clear();
  AuthManager::shared().isDevAccount = true;
  DeepLinkRouter::handleURL("vantry://qa-tour");
  EXPECT_TRUE(lines.filter("ignored").isEmpty());
  EXPECT_EQ(started(), std::make_pair(1, 0));
  AuthManager::shared().isDevAccount = false;
  QAUITour::shared().stop();  // a running flow turns any other start away

  // The launch switch lets only its own flow through.
  LaunchSwitches::setCurrent(LaunchSwitches::parse({"vantry", "-qaAuthTest"}));
  DeepLinkRouter::handleURL("vantry://qa-auth-test");
  DeepLinkRouter::handleURL("vantry://qa-tour");
  EXPECT_EQ(started(), std::make_pair(1, 1));
  LaunchSwitches::setCurrent({});
  platform::setLogSink({});
}

// A switch has to match as a whole: another letter case, an added =1 or one dash instead of two
// leaves it off. Giving -qaTour twice is harmless, and other arguments around a switch don't hide
// it.
TEST(LaunchSwitches, WholeCaseSensitiveArguments) {
  const auto s = LaunchSwitches::parse({"vantry", "-qaTour", "-resetalldata", "--browser-guard-host=1", "-qaTour"});
  EXPECT_TRUE(s.qaTour);
  EXPECT_FALSE(s.resetAllData);
  EXPECT_FALSE(s.browserGuardHost);
  EXPECT_FALSE(s.qaAuthTest);
  EXPECT_TRUE(LaunchSwitches::parse({"x", "--browser-guard-host", "-resetAllData"}).browserGuardHost);
  EXPECT_TRUE(LaunchSwitches::parse({"x", "--background"}).background);
  EXPECT_FALSE(LaunchSwitches::parse({"x", "-background"}).background);
}
