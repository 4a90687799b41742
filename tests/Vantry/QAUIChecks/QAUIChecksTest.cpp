// The QA runner's screen checks against the real root content in a real
// window, driven through the live driver, with the fake backend: each passes
// when its screen is there and fails with its sentence when not.
#include "Vantry/HabitController/HabitControllerTestSupport.h"

#include "Developer/DevScreenDestinations.h"
#include "Developer/SharedShinglesViewModel.h"
#include "Developer/QAMainWindow.h"
#include "Filter/BrowserGuardService.h"
#include "Filter/NetworkFilterController.h"
#include "Developer/QARunnerStore.h"
#include "Shell/QAUIChecks.h"
#include "Shell/DevScreenRegistrations.h"
#include "Shell/MicrophoneQuestion.h"
#include "Shell/RootContentView.h"

#include "Filter/Screens/FilterSiteListPage.h"
#include "Habits/HabitController.h"
#include "Health/Screens/ActivityTabView.h"
#include "Health/VerificationController.h"
#include "Planning/Screens/MonthHabitsView.h"
#include "support/FilterListStandIn.h"
#include "support/ReferenceImages.h"

#include "Art/Nature/DuskScenes.h"
#include "Art/SceneKit/NatureScene.h"
#include "Art/SceneKit/PaperKit.h"

#include "ShinglesKit/core/GitHubShinglesClient.h"
#include "ShinglesKit/core/ShinglesSecrets.h"
#include "ShinglesKit/core/SyncEngine.h"
#include "support/RecorderOnSoundServer.h"
#include "support/ServedProcess.h"

#include "platform/core/Calendar.h"
#include "platform/ui/LiveDriver.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/WindowHost.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QProcess>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QWheelEvent>

#include <algorithm>
#include <iostream>
#include <tuple>

namespace vantry::testing {
namespace {

const char *const kNoVerification =
    "The tab container has no Verification tab: it holds Habits, Record, Friends and Account";
const char *const kNoScreenTime =
    "The tab container has no Screen Time tab: it holds Habits, Record, Friends and Account";
const char *const kNoHistory = "The tab container has no History tab: it holds Habits, Record, Friends and Account";
const char *const kSignedOut = "Signed out: the sign-in gate shows instead of the tab container";

// The whole smoke run over the harness: a hang guard like each check's limit.
constexpr std::chrono::milliseconds kSuiteLimit = 3 * vantry_test::kWaitTimeout;

struct Expected {
  const char *name;
  const char *failure;  // null: passes
};

class QAUIChecksTest : public ControllerTest {
 protected:
  void SetUp() override {
    ControllerTest::SetUp();
    QARunnerStore::resetSharedForTesting();
    // The checks wait for frames; their limit here only turns a hang into a
    // failure, however slow this machine is.
    installQAUIChecks(vantry_test::kWaitTimeout);
  }
  void TearDown() override {
    setQAMainWindow(nullptr);
    window.reset();
    QARunnerStore::removeInstalledChecksForTesting();
    QARunnerStore::resetSharedForTesting();
    // The services the signed-in content started keep timers of their own (the
    // filter's attendance sampling, a day report's delayed publish): they are
    // not waited out here as the controller's own tests do.
    BrowserGuardService::resetSharedForTesting();
    NetworkFilterController::shared().resetForTesting();
    resetHabitServices();
    platform::Pedometer::setSourceForTesting(nullptr);
    BackendTest::TearDown();
  }

  // The user's habits on the backend, then the sign-in that brings them down.
  void signInWithHabits(const std::vector<QString> &names) {
    const QString userId = server.addUser(QStringLiteral("me@vantry.test"), QStringLiteral("secret-1")).id;
    for (const QString &name : names) server.tables().insert(QStringLiteral("habits"), serverRow(userId, makeHabit(name)));
    const platform::Result<void> done = await(auth().signIn(QStringLiteral("me@vantry.test"), QStringLiteral("secret-1")));
    ASSERT_TRUE(done.ok());
    // Not every background task: an earlier test's services may still be winding down.
    ASSERT_TRUE(vantry_test::runUntil([&] {
      return controller().habits().size() == names.size() && controller().runningServerSyncs() == 0;
    }));
  }

  // The app's main window with its root content, named to the checks as the shell does.
  void openMainWindow(ui::View root = RootContentView{}, QSize size = {860, 900}) {
    ui::WindowHost::Options options;
    options.defaultSize = size;
    window = std::make_unique<ui::WindowHost>(std::move(root), options);
    window->show();
    setQAMainWindow(window.get());
    ASSERT_TRUE(vantry_test::runUntil([&] { return window->host().passCount() >= 1; }));
  }

  static std::vector<SmokeTestResult> run(SmokeTestSuite &suite) {
    QCoro::Task<> running = suite.runAll();
    EXPECT_TRUE(vantry_test::runUntil([&] { return running.isReady(); }));
    return suite.results.get();
  }

  static void expectRows(const std::vector<SmokeTestResult> &rows, const std::vector<Expected> &expected) {
    for (const Expected &e : expected) {
      const auto row = std::find_if(rows.begin(), rows.end(), [&](const SmokeTestResult &r) { return r.name == e.name; });
      ASSERT_NE(row, rows.end()) << e.name;
      EXPECT_EQ(row->status, e.failure ? SmokeTestStatus::fail : SmokeTestStatus::pass)
          << e.name << ": " << row->errorMessage.value_or(QString()).toStdString();
      EXPECT_EQ(row->errorMessage.value_or(QString()), e.failure ? QString::fromUtf8(e.failure) : QString()) << e.name;
    }
  }

  std::unique_ptr<ui::WindowHost> window;
};

TEST_F(QAUIChecksTest, SignedInWithHabitsTheChecksFindTheRealScreens) {
  signInWithHabits({QStringLiteral("Reading"), QStringLiteral("Stretching")});
  openMainWindow();
  expectRows(run(QARunnerStore::shared().ciSuite), {{"App Launch", nullptr},
                                                    {"Main Tab Navigation", nullptr},
                                                    {"Habit List Loads", nullptr},
                                                    {"Verification Hub", kNoVerification},
                                                    {"Screen Time Tab", kNoScreenTime},
                                                    {"History Tab", kNoHistory},
                                                    {"Account Tab", nullptr},
                                                    {"UserDefaults Read/Write", nullptr},
                                                    {"HabitController Load", nullptr},
                                                    {"Auth State Check", nullptr}});
  // The habit list's check left the habits page in front, as a user's click would.
  ui::testing::LiveDriver live(*window);
  EXPECT_TRUE(live.isOnScreen(live.find("page-habits")));
  EXPECT_FALSE(live.isOnScreen(live.find("page-account")));

  const std::vector<SmokeTestResult> smoke = run(QARunnerStore::shared().smokeSuite);
  ASSERT_EQ(smoke.size(), 23u);
  expectRows({smoke.begin(), smoke.begin() + 5}, {{"UI: Habits Tab Loads", nullptr},
                                                  {"UI: Verification Tab Loads", kNoVerification},
                                                  {"UI: Screen Time Tab Loads", kNoScreenTime},
                                                  {"UI: History Tab Loads", kNoHistory},
                                                  {"UI: Account Tab Loads", nullptr}});
}

TEST_F(QAUIChecksTest, WithoutTheirScreenTheChecksFailAndSaySo) {
  // No main window at all.
  expectRows(run(QARunnerStore::shared().ciSuite), {{"App Launch", "The main window is not open"},
                                                    {"Account Tab", "The main window is not open"},
                                                    {"Auth State Check", "The main window is not open"}});
  // Signed in without habits: the habits page shows onboarding, no list.
  signInWithHabits({});
  openMainWindow();
  expectRows(run(QARunnerStore::shared().ciSuite),
             {{"Main Tab Navigation", nullptr}, {"Habit List Loads", "HabitController has no habits to list"}});
  // A stored session that names someone else than AuthManager does.
  ASSERT_TRUE(defaults().set(QStringLiteral("user_id"), QStringLiteral("someone-else")));
  expectRows(run(QARunnerStore::shared().ciSuite),
             {{"Auth State Check", "AuthManager user ID does not match stored user ID"}});
  // Signed out: the gate shows, and the session agrees with it.
  auth().signOut();
  expectRows(run(QARunnerStore::shared().ciSuite), {{"App Launch", nullptr},
                                                    {"Main Tab Navigation", kSignedOut},
                                                    {"Habit List Loads", kSignedOut},
                                                    {"Account Tab", kSignedOut},
                                                    {"Auth State Check", nullptr}});
}

// The QA harness open over the app, as the developer index opens it ("qa.harness").
struct HarnessOverRoot : ui::Component<HarnessOverRoot> {
  ui::View body(ui::Context &) const {
    registerDevScreenDestinations();
    return ui::View(RootContentView{}).sheet(ui::Binding<bool>([] { return true; }, [](const bool &) {}),
                                             [] { return DevScreenDestinations::make(QStringLiteral("qa.harness")); });
  }
};

TEST_F(QAUIChecksTest, TheHarnessOverTheLiveAppRunsTheSmokeSuiteOnTheRealScreens) {
  signInWithHabits({QStringLiteral("Reading")});
  openMainWindow(HarnessOverRoot{}, {860, 1800});
  ui::testing::LiveDriver live(*window);
  const ui::testing::Element runSmoke = QCoro::waitFor(live.waitFor("qa-run-smoke", vantry_test::kWaitTimeout));
  ASSERT_TRUE(runSmoke);
  // The sheet lies over the tab bar: the checks cannot click its items and ask for the tabs instead.
  EXPECT_TRUE(live.isOnScreen(live.find("tab-friends")));
  EXPECT_FALSE(live.isHittable(live.find("tab-friends")));
  ASSERT_TRUE(live.press(runSmoke));

  // Every frame of the run, as the harness showed it.
  SmokeTestSuite &suite = QARunnerStore::shared().smokeSuite;
  QStringList progress;
  std::map<QString, QStringList> rowValues;
  const std::function<bool()> ended = [&] {
    const ui::testing::Element shown = live.find("qa-results-progress");
    if (shown && (progress.isEmpty() || progress.back() != shown.label())) progress << shown.label();
    for (const ui::testing::Element &row : live.findAll([](const auto &e) { return e.identifier() == "qa-result-row"; })) {
      QStringList &values = rowValues[row.label()];
      if (values.isEmpty() || values.back() != row.value()) values << row.value();
    }
    return !suite.isRunning.get() && !suite.results.get().empty();
  };
  ASSERT_TRUE(QCoro::waitFor(live.waitUntil(ended, kSuiteLimit)));
  expectRows(suite.results.get(), {{"UI: Habits Tab Loads", nullptr},
                                   {"UI: History Tab Loads", kNoHistory},
                                   {"UI: Account Tab Loads", nullptr},
                                   {"App Launch", nullptr},
                                   {"Main Tab Navigation", nullptr},
                                   {"Habit List Loads", nullptr},
                                   {"Verification Hub", kNoVerification}});
  // Rows turned live: the harness drew the run in progress and each row it built
  // went from running to its end.
  ASSERT_GE(progress.size(), 2);
  EXPECT_TRUE(progress.front().startsWith("Running test ")) << progress.join(" | ").toStdString();
  EXPECT_EQ(progress.back(), "Complete, 100%");
  EXPECT_EQ(rowValues["Main Tab Navigation"], (QStringList{"pending", "running", "pass"}));
  EXPECT_EQ(rowValues["UI: History Tab Loads"].back(), "fail");
  EXPECT_EQ(rowValues.size(), 23u);
}

// On a real X server: a developer signed in against the fake backend, the code
// host run as its own program with the items given, the token only in the
// keychain, and the harness open over the app.
class HarnessOnScreen : public QAUIChecksTest {
 protected:
  const QString token = QStringLiteral("ghp_onScreenToken");
  vantry_test::ServedProcess host;

  void TearDown() override {
    platform::MicrophoneConsent::setAsker({});
    platform::AudioRecorder::shared().discard();
    platform::AudioRecorder::setPreferredInput(std::nullopt);
    qunsetenv(shingles::GitHubShinglesClient::kApiBaseSetting);
    QAUIChecksTest::TearDown();
  }

  // Items by path below the configured root ("queue/t1" …).
  void openHarnessOverCodeHost(const std::vector<std::pair<QString, shingles::Shingle>> &items,
                               ui::View root = HarnessOverRoot{}) {
    const shingles::ShinglesConfig &config = sharedShinglesViewModel().config;
    const QString seed = QDir::home().filePath(QStringLiteral("code-host-seed"));
    for (const auto &[where, item] : items) {
      const QString path = seed + u'/' + config.shinglesPath + u'/' + where + QStringLiteral("/shingle.json");
      ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(item.encode());
    }
    ASSERT_TRUE(host.start(QStringLiteral(VANTRY_FAKE_CODE_HOST),
                           {QStringLiteral("--repo"), config.githubRepo, QStringLiteral("--branch"), config.githubBranch,
                            QStringLiteral("--token"), token, QStringLiteral("--seed"), seed, QStringLiteral("--storage"),
                            QDir::home().filePath(QStringLiteral("code-host-repository"))}));
    ASSERT_TRUE(host.firstLine.startsWith(QLatin1String("url: http://127.0.0.1:"))) << host.firstLine.toStdString();
    qputenv(shingles::GitHubShinglesClient::kApiBaseSetting, host.firstLine.section(u' ', 1).toUtf8());

    // The token is in the keychain alone: the key store reads it from there.
    ASSERT_TRUE(platform::Keychain::write(QString::fromLatin1(shingles::ShinglesSecrets::kKeychainService), config.patKey,
                                          token.toUtf8()));
    shingles::ShinglesSecrets::resetSharedForTesting();
    EXPECT_FALSE(defaults().contains(config.patKey));

    const QString userId = server.addUser(QStringLiteral("dev@vantry.test"), QStringLiteral("secret-1")).id;
    server.setDeveloper(userId);
    ASSERT_TRUE(await(auth().signIn(QStringLiteral("dev@vantry.test"), QStringLiteral("secret-1"))).ok());
    ASSERT_TRUE(vantry_test::runUntil([] { return AuthManager::shared().isDevAccount.get(); }));
    openMainWindow(std::move(root));
  }

  // A move on screen has settled enough for a picture: `frames` more passes
  // drawn, or nothing left to animate. Both come on any machine, so a false
  // is a window that stopped drawing.
  // An animation step paints without a pass of the host, so frames are counted as paints.
  bool framesDrawn(ui::testing::LiveDriver &live, std::uint64_t frames) {
    const std::uint64_t paints = window->paintCount();
    const std::uint64_t passes = window->host().passCount();
    return QCoro::waitFor(live.waitUntil(
        [&] {
          return window->paintCount() >= paints + frames || window->host().passCount() >= passes + frames ||
                 !window->host().isAnimating();
        },
        vantry_test::kWaitTimeout));
  }

  // The window as it stands, for looking at.
  void keepPicture(const char *name) {
    const QString picture =
        ui::testing::writeArtifact(window->screen()->grabWindow(window->winId()).toImage(), QString::fromLatin1(name));
    EXPECT_FALSE(picture.isEmpty());
    std::cout << "screenshot: " << picture.toStdString() << std::endl;
  }
};

// The harness's "Testable Todo List" pressed as a user would.
TEST_F(HarnessOnScreen, OnScreenTheHarnessTodoListShowsTheCodeHostsItems) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X server";
  const QStringList todo{QStringLiteral("Check the streak after midnight"), QStringLiteral("Sign in with a new account"),
                         QStringLiteral("Open the wallet offline")};
  std::vector<std::pair<QString, shingles::Shingle>> items;
  for (int i = 0; i < todo.size(); ++i) {
    const QString id = QStringLiteral("t%1").arg(i + 1);
    items.push_back({QStringLiteral("queue/") + id, {.id = id, .description = todo[i], .testInstructions = {QStringLiteral("Step one of ") + id}}});
  }
  items.push_back({QStringLiteral("done/d1"), {.id = QStringLiteral("d1"), .description = QStringLiteral("Fixed the banner")}});
  openHarnessOverCodeHost(items);

  ui::testing::LiveDriver live(*window);
  const ui::testing::Element row = QCoro::waitFor(live.waitFor("qa-todo-list", vantry_test::kWaitTimeout));
  ASSERT_TRUE(row);
  EXPECT_TRUE(row.label().contains(QStringLiteral("Testable Todo List"))) << row.label().toStdString();
  ASSERT_TRUE(live.press(row));
  const auto shown = [&live](const QString &text) {
    const ui::testing::Element e = live.findLabel(text);
    return e && live.isOnScreen(e);
  };
  const bool listed = QCoro::waitFor(
      live.waitUntil([&] { return std::all_of(todo.begin(), todo.end(), shown); }, vantry_test::kWaitTimeout));
  // Whether or not the list came.
  keepPicture("todo-list");
  // The host accepted the keychain's token: the listing's tree read was answered, not refused.
  const QString requests = QString::fromUtf8(host.process.readAllStandardOutput());
  EXPECT_TRUE(requests.contains(QRegularExpression(QStringLiteral("GET /repos/[^ ]+/git/trees/main\\?recursive=1 -> 200"))))
      << requests.toStdString();
  EXPECT_FALSE(requests.contains(QStringLiteral("-> 401"))) << requests.toStdString();

  ASSERT_TRUE(listed);
  EXPECT_TRUE(shown(QStringLiteral("Todo List")));
  EXPECT_TRUE(shown(QStringLiteral("Step one of t1")));
  EXPECT_FALSE(live.findLabel(QStringLiteral("Fixed the banner")));
  // Under the sheet, the row counts what the sync engine pulled into its folder.
  EXPECT_TRUE(live.find(QStringLiteral("qa-todo-list")).label().contains(QStringLiteral("3")))
      << live.find(QStringLiteral("qa-todo-list")).label().toStdString();
}

// Items waiting for the tester: the harness counts those without a verdict
// since the agent's last change, and offers the testing panel.
TEST_F(HarnessOnScreen, OnScreenTheHarnessCountsPendingShinglesAndOpensTheTestingPanel) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X server";
  shingles::TestResult passed;
  passed.at = QStringLiteral("2025-12-02T10:00:00.000Z");
  shingles::AgentAction fixed;
  fixed.at = QStringLiteral("2025-12-01T10:00:00.000Z");
  fixed.commitId = QStringLiteral("abc1234");
  shingles::AgentAction refixed = fixed;
  refixed.at = QStringLiteral("2025-12-03T10:00:00.000Z");
  openHarnessOverCodeHost({
      {QStringLiteral("human/h1"), {.id = QStringLiteral("h1"), .description = QStringLiteral("Check the streak")}},
      // Tested after the fix: not waiting.
      {QStringLiteral("human/h2"), {.id = QStringLiteral("h2"), .description = QStringLiteral("Tested"), .results = {passed, fixed}}},
      // Fixed again after the test: waiting once more.
      {QStringLiteral("human/h3"), {.id = QStringLiteral("h3"), .description = QStringLiteral("Refixed"), .results = {refixed, passed}}},
      {QStringLiteral("queue/q1"), {.id = QStringLiteral("q1"), .description = QStringLiteral("Not for the tester")}},
  });
  int panelRequests = 0;
  const int notice = shingles::ShinglesViewModel::onOpenTestingPanel([&panelRequests] { ++panelRequests; });

  ui::testing::LiveDriver live(*window);
  const bool counted = QCoro::waitFor(live.waitUntil(
      [&live] {
        const ui::testing::Element row = live.find(QStringLiteral("qa-pending-shingles"));
        return row && live.isOnScreen(row) && row.label().contains(QStringLiteral("Pending Shingles")) &&
               row.label().contains(QStringLiteral("2"));
      },
      vantry_test::kWaitTimeout));
  ASSERT_TRUE(counted) << live.find(QStringLiteral("qa-pending-shingles")).label().toStdString();
  EXPECT_EQ(sharedShinglesViewModel().pendingCount(), 2);

  const ui::testing::Element open = live.find(QStringLiteral("qa-open-testing-panel"));
  ASSERT_TRUE(open && live.isOnScreen(open) && live.isHittable(open));
  keepPicture("pending-shingles");
  EXPECT_TRUE(open.label().contains(QStringLiteral("Open Testing Panel"))) << open.label().toStdString();
  ASSERT_TRUE(live.press(open));
  EXPECT_TRUE(vantry_test::runUntil([&panelRequests] { return panelRequests == 1; }));
  shingles::ShinglesViewModel::removeOpenTestingPanelHandler(notice);
}

// The way a developer reaches the QA tool in the running app: the banner over
// the tabs, its developer index, the harness in it and the harness's button
// back to the banner's panel; then the art galleries from the same index.
TEST_F(HarnessOnScreen, OnScreenTheBannersIndexOpensTheHarnessWhoseButtonShowsThePanel) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X server";
  openHarnessOverCodeHost(
      {{QStringLiteral("human/h1"), {.id = QStringLiteral("h1"), .description = QStringLiteral("Check the streak")}}},
      RootContentView{});
  ui::testing::LiveDriver live(*window);
  // Only for a picture: half a second of frames, so a move has settled (a
  // screen that stands still draws none and ends the wait early).
  const auto settleForPicture = [&] { EXPECT_TRUE(framesDrawn(live, 30)); };
  const auto onScreen = [&live](const QString &id) {
    const ui::testing::Element e = live.find(id);
    return e && live.isOnScreen(e);
  };
  // Shown and reachable by a click (the start screen lies over everything at first).
  const auto waitShown = [&](const QString &id) {
    return QCoro::waitFor(live.waitUntil([&] { return onScreen(id) && live.isHittable(live.find(id)); },
                                         vantry_test::kWaitTimeout));
  };
  // A fresh install opens the panel; closed, the banner shows.
  ASSERT_TRUE(waitShown(QStringLiteral("shingles-panel")));
  settleForPicture();
  keepPicture("banner-fresh-install");
  defaults().set(QStringLiteral("shingles.panelOpen"), false);
  ASSERT_TRUE(waitShown(QStringLiteral("shingles-banner-wrench")));
  settleForPicture();
  keepPicture("banner-over-the-app");

  ASSERT_TRUE(live.press(live.find(QStringLiteral("shingles-banner-wrench"))));
  ASSERT_TRUE(waitShown(QStringLiteral("dev-screen-qa.harness")));
  settleForPicture();
  keepPicture("developer-index");
  ASSERT_TRUE(live.press(live.find(QStringLiteral("dev-screen-qa.harness"))));
  const bool pendingShown = waitShown(QStringLiteral("qa-open-testing-panel"));
  settleForPicture();
  keepPicture("harness-from-the-banner");
  ASSERT_TRUE(pendingShown);
  ASSERT_TRUE(live.press(live.find(QStringLiteral("qa-open-testing-panel"))));
  ASSERT_TRUE(waitShown(QStringLiteral("shingles-panel")));
  EXPECT_TRUE(defaults().boolValue(QStringLiteral("shingles.panelOpen"), false));
  // The index closed for it.
  EXPECT_TRUE(QCoro::waitFor(
      live.waitUntil([&] { return !live.find(QStringLiteral("dev-screen-qa.harness")); }, vantry_test::kWaitTimeout)));
  settleForPicture();
  keepPicture("panel-from-the-harness");

  // The galleries, opened from the same index.
  defaults().set(QStringLiteral("shingles.panelOpen"), false);
  ASSERT_TRUE(waitShown(QStringLiteral("shingles-banner-wrench")));
  ASSERT_TRUE(live.press(live.find(QStringLiteral("shingles-banner-wrench"))));
  bool galleryPushed = false;
  for (const char *id : {"design.dayViews", "design.prototypesHub", "design.habitToday"}) {
    const QString row = QStringLiteral("dev-screen-") + QString::fromLatin1(id);
    if (galleryPushed) {
      // Back to the index: its sheet is still up, the gallery pushed on its stack.
      // The gallery's bar may still be coming in: wait for its Back to take a click.
      const auto backShown = [&] {
        const ui::testing::Element back = live.findLabel(QStringLiteral("Back"));
        return back && live.isOnScreen(back) && live.isHittable(back);
      };
      ASSERT_TRUE(QCoro::waitFor(live.waitUntil(backShown, vantry_test::kWaitTimeout))) << id;
      ASSERT_TRUE(live.press(live.findLabel(QStringLiteral("Back")))) << id;
    }
    ASSERT_TRUE(waitShown(row)) << id;
    ASSERT_TRUE(live.press(live.find(row))) << id;
    EXPECT_TRUE(QCoro::waitFor(live.waitUntil([&] { return !onScreen(row); }, vantry_test::kWaitTimeout))) << id;
    galleryPushed = true;
    settleForPicture();
    keepPicture((QStringLiteral("gallery-") + QString::fromLatin1(id)).toLatin1().constData());
  }
}

// The two nature galleries as a developer reaches them: the banner's index,
// the prototypes hub in it, a firefly tapped in "Nature, ten ways", and "The
// fifty" scrolled to its end and back with the mouse wheel.
TEST_F(HarnessOnScreen, OnScreenTheNatureGalleriesOpenFromTheHub) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X server";
  openHarnessOverCodeHost(
      {{QStringLiteral("human/h1"), {.id = QStringLiteral("h1"), .description = QStringLiteral("Check the streak")}}},
      RootContentView{});
  ui::testing::LiveDriver live(*window);
  const auto shown = [&live](const ui::testing::Element &e) { return e && live.isOnScreen(e) && live.isHittable(e); };
  const auto waitShown = [&](const QString &id) {
    return QCoro::waitFor(live.waitUntil([&] { return shown(live.find(id)); }, vantry_test::kWaitTimeout));
  };
  // Passes run: the tree the driver reads (an element's place) follows the
  // moved clock only once the window has built it again.
  const auto waitFrames = [&](int passes) {
    const auto from = window->host().passCount();
    return QCoro::waitFor(
        live.waitUntil([&] { return window->host().passCount() >= from + std::uint64_t(passes); }, vantry_test::kWaitTimeout));
  };
  // Wheel notches over the middle of the window, each handled and the tree
  // brought up to date before the next, until `done`.
  const auto wheelUntil = [&](double dy, const std::function<bool()> &done) {
    const QPointF at(0.5 * window->width(), 0.6 * window->height());
    for (int notch = 0; notch < 600 && !done(); ++notch) {
      QWheelEvent wheel(at, window->mapToGlobal(at), QPoint(0, int(dy)), QPoint(0, int(3 * dy)), Qt::NoButton, Qt::NoModifier,
                        Qt::NoScrollPhase, false);
      QCoreApplication::sendEvent(window.get(), &wheel);
      if (!QCoro::waitFor(live.waitUntil([] { return true; }, vantry_test::kWaitTimeout))) return false;
    }
    return done();
  };
  const auto openFromHub = [&](const QString &row) {
    return wheelUntil(-120, [&] { return shown(live.find(row)); }) && live.press(live.find(row)) &&
           QCoro::waitFor(live.waitUntil([&] { return !live.find(row); }, vantry_test::kWaitTimeout));
  };
  const auto tally = [&live] {
    const auto found = live.findAll([](const ui::testing::Element &e) { return e.text().contains(QStringLiteral(" OF ")); });
    return found.empty() ? QString() : found.back().text();
  };

  ASSERT_TRUE(waitShown(QStringLiteral("shingles-panel")));
  defaults().set(QStringLiteral("shingles.panelOpen"), false);
  ASSERT_TRUE(waitShown(QStringLiteral("shingles-banner-wrench")));
  ASSERT_TRUE(live.press(live.find(QStringLiteral("shingles-banner-wrench"))));
  ASSERT_TRUE(waitShown(QStringLiteral("dev-screen-design.prototypesHub")));
  ASSERT_TRUE(live.press(live.find(QStringLiteral("dev-screen-design.prototypesHub"))));
  ASSERT_TRUE(waitShown(QStringLiteral("hub-row-Page through all thirty")));

  // Nature, ten ways: the first firefly (undone) tapped rises and glows.
  ASSERT_TRUE(openFromHub(QStringLiteral("hub-row-Nature, ten ways")));
  ASSERT_TRUE(waitShown(duskTargetIdentifier(0)));
  EXPECT_EQ(tally(), QStringLiteral("2 OF 6 AGLOW"));
  EXPECT_TRUE(waitFrames(10));
  keepPicture("nature-dusk-fireflies");
  const QPointF resting = live.find(duskTargetIdentifier(0)).center();
  ASSERT_TRUE(live.press(live.find(duskTargetIdentifier(0))));
  EXPECT_TRUE(QCoro::waitFor(live.waitUntil([&] { return tally() == QStringLiteral("3 OF 6 AGLOW"); }, vantry_test::kWaitTimeout)))
      << tally().toStdString();
  // The test's clock stands still: halfway through the 2.2 s rise, then past it.
  platform::Clock::setFixed(platform::Clock::now().addingTimeInterval(1.1));
  EXPECT_TRUE(waitFrames(3));
  keepPicture("nature-dusk-firefly-rising");
  platform::Clock::setFixed(platform::Clock::now().addingTimeInterval(1.5));
  EXPECT_TRUE(waitFrames(3));
  keepPicture("nature-dusk-firefly-tapped");
  // Risen from the grass, its tap target with it.
  EXPECT_LT(live.find(duskTargetIdentifier(0)).center().y(), resting.y() - 100);

  // Back in the hub, on to the fifty: the column from row 1 to its end and back.
  const auto backs = live.findAll([&](const ui::testing::Element &e) { return e.label() == QStringLiteral("Back") && shown(e); });
  ASSERT_FALSE(backs.empty()) << "no way back to the hub";
  ASSERT_TRUE(live.press(backs.front()));
  ASSERT_TRUE(QCoro::waitFor(live.waitUntil([&] { return !live.find(QStringLiteral("dusk-title")); }, vantry_test::kWaitTimeout)));
  ASSERT_TRUE(openFromHub(QStringLiteral("hub-row-The fifty")));
  ASSERT_TRUE(waitShown(QStringLiteral("fifty-scene-1")));
  EXPECT_TRUE(waitFrames(10));
  keepPicture("nature-fifty-top");
  const auto endShown = [&] {
    const ui::testing::Element last = live.find(QStringLiteral("fifty-scene-50"));
    const auto end = live.findAll([](const ui::testing::Element &e) { return e.text() == QString::fromUtf8("· fifty ·"); });
    return last && live.isOnScreen(last) && !end.empty() && live.isOnScreen(end.front());
  };
  ASSERT_TRUE(wheelUntil(-240, endShown));
  EXPECT_FALSE(live.find(QStringLiteral("fifty-scene-1")));  // built lazily, let go once far out of view
  EXPECT_TRUE(waitFrames(10));
  keepPicture("nature-fifty-end");
  ASSERT_TRUE(wheelUntil(240, [&] { return shown(live.find(QStringLiteral("fifty-title-1"))); }));
  EXPECT_FALSE(live.find(QStringLiteral("fifty-scene-50")));
  EXPECT_TRUE(waitFrames(10));
  keepPicture("nature-fifty-back-at-the-top");
}

// The parchment, ring and round galleries as a developer meets them: from the
// banner's index to the prototypes hub, each gallery's row scrolled into view
// and opened, and in each the tap its scenes take.
class ParchmentGalleriesOnScreen : public HarnessOnScreen {
 protected:
  std::unique_ptr<ui::testing::LiveDriver> live;

  bool onScreen(const QString &id) const {
    const ui::testing::Element e = live->find(id);
    return e && live->isOnScreen(e);
  }
  bool waitShown(const QString &id) {
    return QCoro::waitFor(
        live->waitUntil([&] { return onScreen(id) && live->isHittable(live->find(id)); }, vantry_test::kWaitTimeout));
  }
  bool waitText(const QString &text) {
    return QCoro::waitFor(live->waitUntil([&] { return bool(live->findLabel(text)); }, vantry_test::kWaitTimeout));
  }
  // Up to half a second of frames, so a move has settled (a screen that
  // stands still draws none and ends the wait early).
  void settle() { EXPECT_TRUE(framesDrawn(*live, 15)); }
  // The scenes ease by the date, which the fixture holds still: it moves on
  // here, and the next two frames of the scene's timeline draw the new time.
  void passTime(double seconds) {
    platform::Clock::advance(seconds);
    const auto passes = window->host().passCount();
    EXPECT_TRUE(QCoro::waitFor(
        live->waitUntil([&] { return window->host().passCount() >= passes + 2; }, vantry_test::kWaitTimeout)));
  }
  // A toggle's ease half way through its length and once it has run.
  void pictureTheEase(const char *name, double duration) {
    passTime(duration / 2);
    keepPicture((QString::fromLatin1(name) + QStringLiteral("-midway")).toLatin1().constData());
    passTime(duration / 2 + 0.1);
    keepPicture((QString::fromLatin1(name) + QStringLiteral("-settled")).toLatin1().constData());
  }
  // A click where a user would put it, queued as the window's own events.
  void clickAt(QPointF at) {
    const QPointF global = window->mapToGlobal(at);
    for (auto [type, button, held] : {std::tuple{QEvent::MouseMove, Qt::NoButton, Qt::MouseButtons()},
                                      std::tuple{QEvent::MouseButtonPress, Qt::LeftButton, Qt::MouseButtons(Qt::LeftButton)},
                                      std::tuple{QEvent::MouseButtonRelease, Qt::LeftButton, Qt::MouseButtons()}})
      QCoreApplication::postEvent(window.get(), new QMouseEvent(type, at, at, global, button, held, Qt::NoModifier));
  }
  // The wheel turned over the list until the row can be clicked.
  bool scrollTo(const QString &id) {
    for (int turn = 0; turn < 40; ++turn) {
      const bool reached = QCoro::waitFor(live->waitUntil(
          [&] { return onScreen(id) && live->isHittable(live->find(id)); }, std::chrono::milliseconds(300)));
      if (reached) return true;
      const QPointF at(430, 600);
      QCoreApplication::postEvent(window.get(), new QWheelEvent(at, window->mapToGlobal(at), QPoint(0, -240), QPoint(0, -720),
                                                                Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false));
    }
    return false;
  }
  void openFromHub(const char *row, const QString &title) {
    const QString id = QStringLiteral("hub-row-") + QString::fromUtf8(row);
    if (!live->find(id)) {  // back from the last gallery to the hub
      const ui::testing::Element back = live->findLabel(QStringLiteral("Back"));
      if (back) live->press(back);
    }
    ASSERT_TRUE(scrollTo(id)) << row;
    ASSERT_TRUE(live->press(live->find(id))) << row;
    ASSERT_TRUE(waitShown(title)) << row;
    settle();
  }
};

TEST_F(ParchmentGalleriesOnScreen, OnScreenTheHubOpensTheParchmentRingAndRoundGalleries) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X server";
  openHarnessOverCodeHost(
      {{QStringLiteral("human/h1"), {.id = QStringLiteral("h1"), .description = QStringLiteral("Check the streak")}}},
      RootContentView{});
  live = std::make_unique<ui::testing::LiveDriver>(*window);
  defaults().set(QStringLiteral("shingles.panelOpen"), false);
  ASSERT_TRUE(waitShown(QStringLiteral("shingles-banner-wrench")));
  ASSERT_TRUE(live->press(live->find(QStringLiteral("shingles-banner-wrench"))));
  ASSERT_TRUE(waitShown(QStringLiteral("dev-screen-design.prototypesHub")));
  ASSERT_TRUE(live->press(live->find(QStringLiteral("dev-screen-design.prototypesHub"))));

  // On parchment: a tap just right of twelve o'clock keeps the first habit.
  openFromHub("On parchment", QStringLiteral("paper-gallery-title"));
  keepPicture("parchment-laurel");
  ASSERT_TRUE(waitText(QStringLiteral("2 OF 6 KEPT")));
  QRectF area = live->find(QStringLiteral("paper-gallery-scene")).frame();
  const PaperGeom paper = PaperGeom::forCanvas(area.size());
  clickAt(area.topLeft() + polarPoint(paper.c, paper.R, 0.3));
  EXPECT_TRUE(waitText(QStringLiteral("3 OF 6 KEPT")));
  pictureTheEase("parchment-laurel", 1.8);

  // On parchment II: Walk's sector opens its page; "Mark not done" there
  // empties its element once back on the ring.
  openFromHub("On parchment II", QStringLiteral("ring-gallery-title"));
  keepPicture("ring-bloom");
  const QRectF ring = live->find(QStringLiteral("ring-scaffold")).frame();
  clickAt(ring.topLeft() + PaperGeom::forCanvas(ring.size()).c + QPointF(20, -200));
  ASSERT_TRUE(waitText(QStringLiteral("Mark not done")));
  settle();
  keepPicture("ring-walk-detail");
  ASSERT_TRUE(live->press(live->findLabel(QStringLiteral("Mark not done"))));
  ASSERT_TRUE(waitText(QStringLiteral("Mark done")));
  ASSERT_TRUE(live->press(live->findLabel(QStringLiteral("Back"))));
  EXPECT_TRUE(waitText(QString::fromUtf8("Today 33% · 1 of 7 complete")));
  settle();
  pictureTheEase("ring-bloom", 1.6);

  // In the round: a tap high on the web strings Walk's dew.
  openFromHub("In the round", QStringLiteral("round-gallery-title"));
  keepPicture("round-web");
  ASSERT_TRUE(waitText(QStringLiteral("2 OF 6 STRUNG")));
  area = live->find(QStringLiteral("round-gallery-scene")).frame();
  clickAt(area.center() + QPointF(0, -0.3 * area.height()));
  EXPECT_TRUE(waitText(QStringLiteral("3 OF 6 STRUNG")));
  pictureTheEase("round-web", 2.2);
}

// The banner's mic in the running app: the one-time microphone question, a
// take from the private sound server's voice, the HUD's send, and the item
// with its voice note in the code host's repository; then the panel opens.
TEST_F(HarnessOnScreen, OnScreenTheMicFilesAVoiceNoteTheCodeHostReceives) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X server";
  if (!vantry_test::recordFromInput(vantry_test::SoundInput::voice))
    GTEST_SKIP() << vantry_test::PrivateSoundServer::shared().whyNot().toStdString();
  platform::UserDefaults::standard().remove(QString::fromLatin1(platform::MicrophoneConsent::kDefaultsKey));
  installMicrophoneQuestion();
  defaults().set(QStringLiteral("shingles.panelOpen"), false);
  openHarnessOverCodeHost(
      {{QStringLiteral("human/h1"), {.id = QStringLiteral("h1"), .description = QStringLiteral("Check the streak")}}},
      RootContentView{});
  const shingles::ShinglesConfig &config = sharedShinglesViewModel().config;
  platform::AudioRecorder &recorder = platform::AudioRecorder::shared();
  ui::testing::LiveDriver live(*window);
  const auto waitShown = [&](ui::testing::LiveDriver &driver, const QString &id) {
    return QCoro::waitFor(driver.waitUntil(
        [&] {
          const ui::testing::Element e = driver.find(id);
          return e && driver.isOnScreen(e) && driver.isHittable(e);
        },
        vantry_test::kWaitTimeout));
  };
  ASSERT_TRUE(waitShown(live, QStringLiteral("shingles-banner-mic")));
  ASSERT_TRUE(live.press(live.find(QStringLiteral("shingles-banner-mic"))));

  // Asked once, in a sheet of the app's own window.
  ASSERT_TRUE(waitShown(live, QStringLiteral("microphone-question-allow")));
  EXPECT_EQ(ui::WindowHost::openHosts().size(), 1u);
  ASSERT_TRUE(live.press(live.find(QStringLiteral("microphone-question-allow"))));

  ASSERT_TRUE(vantry_test::runUntil([&] { return recorder.recordingDuration.get() >= 1.6 || recorder.errorMessage.get(); }))
      << "the take never got going";
  ASSERT_FALSE(recorder.errorMessage.get().has_value()) << recorder.errorMessage.get()->toStdString();
  EXPECT_EQ(platform::UserDefaults::standard().integer(QString::fromLatin1(platform::MicrophoneConsent::kDefaultsKey)),
            int(platform::MicrophoneAccess::allowed));
  const QString take = QFileInfo(*recorder.recordingPath.get()).fileName();
  ASSERT_TRUE(waitShown(live, QStringLiteral("recorder-hud-send")));
  keepPicture("composer-recording");
  ASSERT_TRUE(live.press(live.find(QStringLiteral("recorder-hud-send"))));

  // Filed into the agent folder, pushed, and the panel opens on it.
  shingles::SyncEngine &engine = shingles::SyncEngine::shared(config);
  QString id;
  ASSERT_TRUE(vantry_test::runUntil([&] {
    const auto filed = engine.shingles(shingles::ShingleFolder::agent);
    if (filed.empty()) return false;
    id = filed.front().id;
    return !engine.pendingIds().count(id);
  })) << "the item was not pushed";
  EXPECT_TRUE(id.startsWith(QLatin1String("voice-"))) << id.toStdString();
  EXPECT_TRUE(waitShown(live, QStringLiteral("shingles-panel")));
  keepPicture("panel-after-the-voice-note");

  // The host keeps the repository bare, one folder per owner_name.
  QString bare = config.githubRepo;
  bare.replace(u'/', u'_');
  const QString gitDir = QDir::home().filePath(QStringLiteral("code-host-repository/") + bare + QStringLiteral(".git"));
  const QString object = config.githubBranch + u':' + config.shinglesPath + QStringLiteral("/agent/") + id + u'/' + take;
  QProcess git;
  git.start(QStringLiteral("git"),
            {QStringLiteral("--git-dir=") + gitDir, QStringLiteral("cat-file"), QStringLiteral("-s"), object});
  ASSERT_TRUE(git.waitForFinished(vantry_test::kWaitTimeoutMs));
  EXPECT_EQ(git.exitCode(), 0) << git.readAllStandardError().toStdString();
  EXPECT_GT(git.readAllStandardOutput().trimmed().toLongLong(), 1000) << "the voice note is not in the repository";
}

// Banner, panel, an item: its thread shows, and a typed reply reaches the code
// host's repository once, as a verdict that the fix did not work.
TEST_F(HarnessOnScreen, OnScreenAnItemsThreadShowsAndAReplyReachesTheCodeHostOnce) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X server";
  // No microphone here: the composer's voice note stays closed and typing remains.
  platform::UserDefaults::standard().set(QString::fromLatin1(platform::MicrophoneConsent::kDefaultsKey),
                                         int(platform::MicrophoneAccess::denied));
  defaults().set(QStringLiteral("shingles.panelOpen"), false);
  openHarnessOverCodeHost(
      {{QStringLiteral("human/h1"), {.id = QStringLiteral("h1"), .description = QStringLiteral("Check the streak")}}},
      RootContentView{});
  const shingles::ShinglesConfig &config = sharedShinglesViewModel().config;
  ui::testing::LiveDriver live(*window);
  const auto waitShown = [&](const QString &id) {
    return QCoro::waitFor(live.waitUntil(
        [&] {
          const ui::testing::Element e = live.find(id);
          return e && live.isOnScreen(e) && live.isHittable(e);
        },
        vantry_test::kWaitTimeout));
  };
  ASSERT_TRUE(waitShown(QStringLiteral("shingles-banner-wrench")));
  defaults().set(QStringLiteral("shingles.panelOpen"), true);
  ASSERT_TRUE(waitShown(QStringLiteral("shingle-row-h1")));
  ASSERT_TRUE(live.press(live.find(QStringLiteral("shingle-row-h1"))));
  ASSERT_TRUE(waitShown(QStringLiteral("shingle-report")));
  ASSERT_TRUE(waitShown(QStringLiteral("composer-text")));
  keepPicture("thread-from-the-panel");

  ASSERT_TRUE(live.press(live.find(QStringLiteral("composer-text"))));
  // Queued behind the click, as typed keys arrive: the field has the keyboard by then.
  for (const QChar c : QStringLiteral("Still no streak")) {
    QCoreApplication::postEvent(window.get(), new QKeyEvent(QEvent::KeyPress, 0, Qt::NoModifier, QString(c)));
    QCoreApplication::postEvent(window.get(), new QKeyEvent(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c)));
  }
  ASSERT_TRUE(QCoro::waitFor(live.waitUntil(
      [&] { return live.find(QStringLiteral("composer-text")).text() == QStringLiteral("Still no streak"); },
      vantry_test::kWaitTimeout)));
  const ui::testing::Element send = live.find(QStringLiteral("composer-send"));
  ASSERT_TRUE(live.press(send));
  live.press(send);  // a second press while the first is on its way

  // Stored, the sheet closes; pushed, the code host has it once.
  ASSERT_TRUE(QCoro::waitFor(live.waitUntil([&] { return !live.find(QStringLiteral("shingle-report")); },
                                            vantry_test::kWaitTimeout)));
  shingles::SyncEngine &engine = shingles::SyncEngine::shared(config);
  EXPECT_EQ(engine.pendingIds(), std::set<QString>{QStringLiteral("h1")});
  // Moved to the agent and not listed there yet: the Human tab's count never reads it as lost.
  ASSERT_TRUE(QCoro::waitFor(live.waitUntil([&] { return live.isOnScreen(live.find(QStringLiteral("shingles-list-empty"))); },
                                            vantry_test::kWaitTimeout)));
  EXPECT_TRUE(live.findAll([](const ui::testing::Element &e) { return e.label().contains(QStringLiteral("failed to load")); }).empty());
  // The mascot idles on: a frame drawn after the empty list is what the picture needs.
  ASSERT_TRUE(framesDrawn(live, 1));
  keepPicture("panel-before-the-push");
  // The fixture holds the clock still: the engine's quiet interval after a change passes here.
  platform::Clock::advance(engine.debounceInterval + 1);
  ASSERT_TRUE(vantry_test::runUntil([&] { return engine.pendingIds().empty(); }))
      << "the verdict was not pushed: " << engine.lastError().value_or(QString()).toStdString() << "\n"
      << QStringList(engine.pendingIds().begin(), engine.pendingIds().end()).join(u' ').toStdString() << "\n"
      << host.process.readAllStandardOutput().toStdString();
  keepPicture("panel-after-the-reply");
  QString bare = config.githubRepo;
  bare.replace(u'/', u'_');
  QProcess git;
  git.start(QStringLiteral("git"),
            {QStringLiteral("--git-dir=") +
                 QDir::home().filePath(QStringLiteral("code-host-repository/") + bare + QStringLiteral(".git")),
             QStringLiteral("grep"), QStringLiteral("-c"), QStringLiteral("Still no streak"), config.githubBranch});
  ASSERT_TRUE(git.waitForFinished(vantry_test::kWaitTimeoutMs));
  const QStringList hits = QString::fromUtf8(git.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
  ASSERT_EQ(hits.size(), 1) << hits.join(u' ').toStdString();
  EXPECT_TRUE(hits.front().endsWith(QStringLiteral(":1"))) << hits.front().toStdString();
  QProcess show;
  show.start(QStringLiteral("git"),
             {QStringLiteral("--git-dir=") +
                  QDir::home().filePath(QStringLiteral("code-host-repository/") + bare + QStringLiteral(".git")),
              QStringLiteral("show"), hits.front().section(u':', 0, -2)});
  ASSERT_TRUE(show.waitForFinished(vantry_test::kWaitTimeoutMs));
  const QJsonObject item = QJsonDocument::fromJson(show.readAllStandardOutput()).object();
  bool failedVerdict = false;
  for (const QJsonValue r : item.value(QStringLiteral("results")).toArray())
    failedVerdict |= r.toObject().value(QStringLiteral("notes")).toString() == u"Still no streak" &&
                     r.toObject().value(QStringLiteral("result")).toString() == u"failed";
  EXPECT_TRUE(failedVerdict) << show.readAllStandardOutput().toStdString();
}

// Scrolling as a person does, in a real window (run at 2x by its ctest case):
// the month page under its translucent bars, a long blocked list and the
// Activity tab. After each wheel turn the window's pixels on the X server,
// kept between frames (moved, new strips painted, a bar's blur redone), must
// equal the same page painted whole: a seam, a stale strip or a blur left from
// before a move shows as a difference.
class ScrollWalkOnScreen : public QAUIChecksTest {
 protected:
  // Counts the window's paints; each is flushed to the server before the next event.
  struct PaintCounter : QObject {
    int count = 0;
    bool eventFilter(QObject *, QEvent *e) override {
      if (e->type() == QEvent::UpdateRequest || e->type() == QEvent::Paint) ++count;
      return false;
    }
  };

  void walk(const char *name, int turnsDown, int turnsUp) {
    PaintCounter paints;
    window->installEventFilter(&paints);
    const QPointF at(0.5 * window->width(), 0.55 * window->height());
    int turn = 0;
    const auto check = [&](int dy) {
      QWheelEvent wheel(at, window->mapToGlobal(at), QPoint(0, dy / 3), QPoint(0, dy), Qt::NoButton, Qt::NoModifier,
                        Qt::NoScrollPhase, false);
      QCoreApplication::sendEvent(window.get(), &wheel);
      ASSERT_TRUE(vantry_test::runUntil([&] { return !window->host().needsUpdate() && !window->host().isAnimating(); }));
      // A frame painted and flushed to the server after the turn, then read back.
      const int before = paints.count;
      window->update();
      ASSERT_TRUE(vantry_test::runUntil([&] { return paints.count > before; }));
      const QImage shown = window->screen()->grabWindow(window->winId()).toImage();
      const QImage whole = window->renderImage(window->devicePixelRatio());
      ASSERT_EQ(shown.size(), whole.size());
      const QString label = QStringLiteral("%1-turn-%2").arg(QString::fromLatin1(name)).arg(++turn);
      const double differing = vantry_testing::differingShare(shown, whole);
      EXPECT_EQ(differing, 0.0) << label.toStdString();
      std::cout << "screenshot: " << ui::testing::writeArtifact(shown, label).toStdString() << std::endl;
      if (differing > 0) ui::testing::writeArtifact(whole, label + QStringLiteral("-painted-whole"));
    };
    for (int i = 0; i < turnsDown; ++i) check(-120);
    for (int i = 0; i < turnsUp; ++i) check(120);
  }
  static constexpr QSize kWindow{560, 470};  // within Xvfb's screen at 2x
};

TEST_F(ScrollWalkOnScreen, OnScreenTheMonthPageScrollsUnderItsBarsAsPaintedWhole) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X server";
  signInWithHabits({QStringLiteral("Walk"), QStringLiteral("Read"), QStringLiteral("Stretch")});
  std::vector<platform::Date> months;
  const platform::Date now = platform::Calendar::startOfMonth(platform::Date::now());
  for (int i = -12; i <= 0; ++i) months.push_back(platform::Calendar::addingMonths(now, i));
  openMainWindow(ui::NavigationStack(MonthHabitsView{{}, months, now, months[9]}), kWindow);
  ui::testing::LiveDriver live(*window);
  ASSERT_TRUE(QCoro::waitFor(live.waitFor("calendar-month-percent", vantry_test::kWaitTimeout)));
  walk("month-page", 8, 4);
}

TEST_F(ScrollWalkOnScreen, OnScreenTheBlockedListScrollsAsPaintedWhole) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X server";
  auto set = std::make_shared<FilterBlockSet>();
  for (int i = 0; i < 400; ++i) set->customDomains.push_back(QStringLiteral("site%1.example%2.com").arg(i).arg(i % 97));
  openMainWindow(vantry_test::FilterListStandIn{{}, set}, kWindow);
  ui::testing::LiveDriver live(*window);
  ASSERT_TRUE(QCoro::waitFor(live.waitFor("site-count-line", vantry_test::kWaitTimeout)));
  walk("blocked-list", 10, 4);
}

TEST_F(ScrollWalkOnScreen, OnScreenTheActivityTabScrollsAsPaintedWhole) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X server";
  UserHabit sleep;
  sleep.templateName = QStringLiteral("Sleep");
  sleep.configValue = QStringLiteral("22:30-07:00");
  sleep.verificationMethod.type = VerificationType::activity;
  sleep.verificationMethods = {sleep.verificationMethod};
  HabitController::shared().habits.set({sleep});
  openMainWindow(ui::NavigationStack(ActivityTabView{}), kWindow);
  // The day as the hub holds it once loaded: a morning walked, some blocks on the phone.
  auto &hub = VerificationController::shared();
  const platform::Date dayStart = platform::Calendar::startOfDay(platform::Date::now());
  std::vector<ActivityBucket> day;
  for (int i = 0; i < 144; ++i) {
    ActivityBucket b;
    b.index = i;
    b.start = dayStart.addingTimeInterval(i * 600.0);
    b.end = b.start.addingTimeInterval(600);
    b.hasData = i < 90;
    if (b.hasData && i >= 40) b.steps = (i * 37) % 5 == 0 ? 0 : 20 + (i * 53) % 400;
    if (b.hasData && i % 7 == 0) b.remotePhoneUnlockedSeconds = 240;
    day.push_back(b);
  }
  ui::testing::LiveDriver live(*window);
  // The tab's own load (nothing to read here) may end after the day is set: set again until it shows.
  ASSERT_TRUE(QCoro::waitFor(live.waitUntil(
      [&] {
        if (!hub.isLoadingBuckets.get() && hub.activityBuckets.get() != day) hub.activityBuckets.set(day);
        return bool(live.find(QStringLiteral("activity-block-60")));
      },
      vantry_test::kWaitTimeout)));
  walk("activity-tab", 10, 4);
}

}  // namespace
}  // namespace vantry::testing
