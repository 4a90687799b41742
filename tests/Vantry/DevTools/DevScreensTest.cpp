/*
 * Exercises the developer tools from two sides: static helpers and models are called directly,
 * while whole screens are built in a UI harness, redrawn with update() and searched by element
 * name or text. The DevScreens fixture resets defaults, keychain, shared secrets and notifications
 * before each of its tests, so a test first writes the state it wants and then opens the screen
 * that reads it. Token tests also wait for pending keychain writes before looking at the keychain
 * itself. The list test serves its data from a local fake code host and counts the requests. The
 * last test needs none of that shared state and runs without the fixture.
 */
#include "Developer/AppInfoDevScreen.h"
#include "Developer/BuildInfo.h"
#include "Developer/DevSearchScreen.h"
#include "Developer/NotificationTestDevScreen.h"
#include "Developer/PATEntrySheet.h"
#include "Developer/QAScreenshotStore.h"
#include "Developer/ScreenshotGalleryView.h"
#include "Developer/SharedShinglesViewModel.h"
#include "Developer/ShingleListView.h"
#include "ShinglesKit/core/GitHubShinglesClient.h"
#include "ShinglesKit/core/ShinglesSecrets.h"
#include "fakes/github/FakeCodeHost.h"

#include "support/ReferenceImages.h"
#include "support/Waits.h"

#include "filter-model/src/FilterDeviceID.h"
#include "platform/core/Keychain.h"
#include "platform/core/Log.h"
#include "platform/core/UserDefaults.h"
#include "platform/system/NotificationCenter.h"
#include "platform/ui/Testing.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace vantry;
using Auth = platform::NotificationAuthorization;

// Gives each test fresh process-wide stores, so a token, user id or notification permission set by
// one test can't decide the result of the next. The shared view model is not among the things
// reset here.
class DevScreens : public ::testing::Test {
 protected:
  // Runs before each test body. Stored values a test depends on must therefore be written in the
  // body, after these resets.
  void SetUp() override {
    platform::UserDefaults::resetForTesting();
    platform::Keychain::resetMemoryBackend();
    shingles::ShinglesSecrets::resetSharedForTesting();
    platform::NotificationCenter::useMemoryBackendForTesting();
  }
  // Gives the live backend state by reference, so a change to authorization made here is what the
  // screens and models read next. The dereference relies on SetUp having switched to the memory
  // backend.
  platform::NotificationCenter::MemoryState &notifications() { return *platform::NotificationCenter::memoryStateForTesting(); }
};

// Takes the first row with the label. A label that isn't found gives a visible marker instead of
// an empty string, so a comparison can tell a missing row from a blank value.
QString rowValue(const std::vector<AppInfoRow> &rows, const QString &label) {
  for (const AppInfoRow &r : rows)
    if (r.label == label) return r.value;
  return QStringLiteral("<missing>");
}

TEST_F(DevScreens, BuildStampCarriesShortAndFullCommitAndCount) {
  const QString shortCommit = QString::fromLatin1(buildCommit());
  const QString full = QString::fromLatin1(buildFullCommit());
  // Without a checkout there is no hash to compare, so the test is skipped rather than failed.
  if (full == QLatin1String("unknown")) GTEST_SKIP() << "built outside a checkout";
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{40}$")).match(full).hasMatch()) << full.toStdString();
  EXPECT_TRUE(full.startsWith(shortCommit));
  // toInt() gives 0 for text that isn't a number, so this rejects a malformed count as well as a
  // zero one.
  EXPECT_GT(QString::fromLatin1(buildCommitCount()).toInt(), 0);
  EXPECT_EQ(sharedShinglesViewModel().config.currentCommitHash, full);
}

TEST_F(DevScreens, AppInfoRowsSignedOutAndSignedIn) {
  // The application version belongs to the whole process. It is saved here and put back at the
  // end, and the checks between are EXPECTs, which carry on after a failure and so still reach the
  // restore.
  const QString oldVersion = QCoreApplication::applicationVersion();
  QCoreApplication::setApplicationVersion(QString());
  std::vector<AppInfoRow> rows = AppInfoDevScreen::rows();
  EXPECT_EQ(rowValue(rows, "User id"), "— signed out");
  EXPECT_EQ(rowValue(rows, "Email"), "—");
  EXPECT_EQ(rowValue(rows, "Version"), "—");
  EXPECT_EQ(rowValue(rows, "Commit"), QString::fromLatin1(buildCommit()));
  EXPECT_EQ(rowValue(rows, "Commit count"), QString::fromLatin1(buildCommitCount()));
  // The device id is made when there is none, and the next read agrees.
  EXPECT_FALSE(rowValue(rows, "Filter device id").isEmpty());
  EXPECT_EQ(rowValue(rows, "Filter device id"), FilterDeviceID::current());

  platform::UserDefaults::standard().set(QStringLiteral("user_id"), QStringLiteral("u-1"));
  platform::UserDefaults::standard().set(QStringLiteral("user_email"), QStringLiteral("a@example.com"));
  QCoreApplication::setApplicationVersion(QStringLiteral("1.4"));
  // The first vector is a snapshot, so rows() has to be called again to pick up the user and
  // version just set.
  rows = AppInfoDevScreen::rows();
  EXPECT_EQ(rowValue(rows, "User id"), "u-1");
  EXPECT_EQ(rowValue(rows, "Email"), "a@example.com");
  EXPECT_EQ(rowValue(rows, "Version"), "1.4");
  QCoreApplication::setApplicationVersion(oldVersion);
}

TEST_F(DevScreens, AppInfoPicture) {
  // Stored before the harness exists, so the first draw already has a signed-in user.
  platform::UserDefaults::standard().set(QStringLiteral("user_id"), QStringLiteral("3f1c2a9e-0000-4000-8000-000000000001"));
  ui::testing::Harness h(AppInfoDevScreen{}, {390, 640});
  h.update();
  EXPECT_TRUE(h.find(QStringLiteral("appinfo-Commit")));
  // The commit, count and device id change between builds and machines.
  h.writeArtifact(QStringLiteral("dev-app-info"));
}

TEST_F(DevScreens, StatusNames) {
  // The raw values 0 to 4 have names. A number outside them is kept in the text, as 7 gives
  // "unknown(7)", so a new system status can still be read off the screen.
  const std::pair<int, const char *> cases[] = {{0, "not determined"}, {1, "denied"}, {2, "authorized"},
                                                {3, "provisional"},    {4, "ephemeral"}, {7, "unknown(7)"}};
  for (const auto &[raw, text] : cases) EXPECT_EQ(NotificationTestModel::statusName(raw), text);
}

// Follows one send from the tap, through the request held by the notification centre, to the
// result text. No authorization is set here, so the test also relies on the memory backend
// starting out as authorized.
TEST_F(DevScreens, AuthorizedSendSchedulesOneNotification) {
  ui::testing::Harness h(NotificationTestDevScreen{}, {390, 700});
  h.update();
  EXPECT_EQ(h.find(QStringLiteral("notification-test-status")).text(), "authorized");
  h.tap(h.find(QStringLiteral("notification-test-send")));
  h.update();
  const std::vector<platform::NotificationRequest> pending = platform::NotificationCenter::current().pendingNotificationRequests();
  // Stops the test here if nothing was scheduled, because the next line indexes the vector.
  ASSERT_EQ(pending.size(), 1u);
  const platform::NotificationRequest &r = pending[0];
  EXPECT_TRUE(r.identifier.startsWith("dev-test-notification-"));
  // The prefix "dev-test-notification-" is 22 characters long, so mid(22) is the part after it.
  // Comparing that with its own upper-case form shows that it holds no lower-case letters.
  EXPECT_EQ(r.identifier.mid(22), r.identifier.mid(22).toUpper());
  EXPECT_EQ(r.content.title, "Vantry test notification");
  EXPECT_TRUE(r.content.body.endsWith(QStringLiteral("Commit ") + QString::fromLatin1(buildCommit()) + "."));
  EXPECT_EQ(r.content.userInfo.value("dev_test").toBool(), true);
  EXPECT_EQ(r.trigger, platform::NotificationTrigger::afterInterval(1.0));
  EXPECT_EQ(h.find(QStringLiteral("notification-test-result")).text(),
            QStringLiteral("Scheduled ") + r.identifier + QStringLiteral(" — fires in ~1s. Look at the banner icon."));
  // The button is enabled again once the send is over, so another one can be sent without
  // reopening the screen.
  EXPECT_TRUE(h.find(QStringLiteral("notification-test-send")).isEnabled());
}

TEST_F(DevScreens, DeniedAndRefusedSendsScheduleNothing) {
  // Denied: the button is off and the hint shows.
  notifications().authorization = Auth::denied;
  {
    // Built after the authorization was changed, so the screen opens with the denied status.
    ui::testing::Harness h(NotificationTestDevScreen{}, {390, 700});
    h.update();
    EXPECT_FALSE(h.find(QStringLiteral("notification-test-send")).isEnabled());
    EXPECT_TRUE(h.findText(QStringLiteral(
        "Notifications are denied. Enable them for Vantry in Settings → Notifications, then come back.")));
  }
  // An out-of-date screen status: the send reads denied and stops.
  NotificationTestModel stale;
  // Sets the model to 2, authorized, while the backend still says denied. The send must go by the
  // backend's current answer and not by the status the model holds.
  stale.setAuthStatusForTesting(2);
  stale.send();
  EXPECT_EQ(stale.lastResult(), "Permission denied — enable notifications in Settings first.");
  EXPECT_FALSE(stale.isSending());

  // Not determined and refused.
  notifications().authorization = Auth::notDetermined;
  // The request for permission will be answered with a refusal, which is a different path from a
  // status that is already denied and has its own result text.
  notifications().grantsRequest = false;
  NotificationTestModel asking;
  asking.send();
  // The one request comes from the undetermined case. The denied sends before it ended without
  // asking the user.
  EXPECT_EQ(notifications().authorizationRequests, 1);
  EXPECT_EQ(asking.lastResult(), "Permission not granted.");
  EXPECT_FALSE(asking.isSending());
  // Checked once at the end, so it covers the denied and the refused send together.
  EXPECT_TRUE(platform::NotificationCenter::current().pendingNotificationRequests().empty());
}

// A status the code doesn't know counts as not granted, yet it must not block sending: with 9 set
// on the model, the send still leaves one pending request.
TEST_F(DevScreens, UnknownStatusKeepsTheButtonAndSendsAtOnce) {
  NotificationTestModel m;
  m.setAuthStatusForTesting(9);
  EXPECT_EQ(NotificationTestModel::statusName(m.authStatus()), "unknown(9)");
  EXPECT_FALSE(NotificationTestModel::isGranted(9));
  m.send();
  EXPECT_EQ(platform::NotificationCenter::current().pendingNotificationRequests().size(), 1u);
}

// Keeps the order of the features, so comparing the resulting lists checks the order of the
// matches as well as their names.
QStringList names(const std::vector<DevFeature> &features) {
  QStringList out;
  for (const DevFeature &f : features) out << f.name;
  return out;
}

TEST_F(DevScreens, FeatureSearch) {
  const std::vector<DevFeature> all = DevFeature::allFeatures();
  ASSERT_EQ(all.size(), 7u);
  // A null query filters nothing out and gives all seven features.
  EXPECT_EQ(names(DevFeature::matching(QString())).size(), 7);
  EXPECT_EQ(DevSearchScreen::visibleCategories(QString()), QStringList{"Testing"});
  // Matching ignores case and looks beyond the name: "Run All Tests" is found by "qa" although its
  // name doesn't contain it. The query isn't trimmed either, so " qa" needs a space before the
  // letters and loses "Show What's Testing", which "qa" does find.
  const struct {
    const char *query;
    QStringList names;
  } cases[] = {
      {"QA", {"Show What's Testing", "Show QA Tests Button", "Run All Tests"}},
      {"qa", {"Show What's Testing", "Show QA Tests Button", "Run All Tests"}},
      {"pat", {"Set GitHub PAT"}},
      {" qa", {"Show QA Tests Button", "Run All Tests"}},
      {"xyz", {}},
  };
  for (const auto &c : cases) EXPECT_EQ(names(DevFeature::matching(QString::fromUtf8(c.query))), c.names) << c.query;
  EXPECT_TRUE(DevSearchScreen::visibleCategories(QStringLiteral("xyz")).isEmpty());
  // The two lookups answer separately for the same identifier: the token entry has a sheet as its
  // action but no destination, while "action.run_all_tests" has a destination.
  EXPECT_EQ(DevSearchScreen::actionFor("action.set_github_pat"), DevSearchScreen::Sheet::patSheet);
  EXPECT_EQ(DevSearchScreen::destinationFor("action.run_all_tests"), DevSearchScreen::Sheet::qaMenu);
  EXPECT_EQ(DevSearchScreen::destinationFor("action.set_github_pat"), DevSearchScreen::Sheet::none);
}

TEST_F(DevScreens, FeatureScreenBuildsTheTestingPanelOnlyWhenItsSheetOpens) {
  ui::testing::Harness h(DevSearchScreen{}, {390, 844});
  h.update();
  // The query has to leave the testing panel's row in the list, since that row is tapped next.
  h.type(QStringLiteral("t"));
  h.update();
  // Shows that the panel isn't built along with the list. The same lookup succeeds after the tap,
  // so its failure here isn't caused by a wrong name.
  EXPECT_FALSE(h.find(QStringLiteral("shingles-tabs")));
  h.tap(h.find(QStringLiteral("action.open_testing_panel")));
  h.update();
  EXPECT_TRUE(h.find(QStringLiteral("shingles-tabs")));
}

TEST_F(DevScreens, FeatureScreenPictureAndPatRowOpensTheTokenSheet) {
  ui::testing::Harness h(DevSearchScreen{}, {390, 844});
  h.update();
  // Compared before the tap, so the picture holds the plain list without a sheet over it.
  EXPECT_TRUE(vantry_testing::matchesReference(h, QStringLiteral("dev-features"), {.scale = 1}));
  h.tap(h.find(QStringLiteral("action.set_github_pat")));
  h.update();
  EXPECT_TRUE(h.find(QStringLiteral("pat-field")));
}

TEST_F(DevScreens, TogglesReadBooleansOnlyAndWriteBack) {
  platform::UserDefaults &d = platform::UserDefaults::standard();
  d.set(QStringLiteral("showQATests"), QStringLiteral("yes"));
  // The stored text isn't a boolean, so the toggle gives the true from its own second member. The
  // extra parentheses keep the comma inside the braces from splitting the macro's argument.
  EXPECT_TRUE((DevToggle{QStringLiteral("showQATests"), true}.read()));
  ui::testing::Harness h(DevSearchScreen{}, {390, 844});
  h.update();
  // The switch starts as on, so one tap writes false, replacing the text "yes" with a real
  // boolean.
  h.tap(h.find(QStringLiteral("devtoggle-showQATests")));
  h.update();
  EXPECT_TRUE(d.value(QStringLiteral("showQATests")).isBool());
  // The fallback passed here is true, so a false result can only come from the stored value.
  EXPECT_FALSE(d.boolValue(QStringLiteral("showQATests"), true));

  // Nothing has been stored for the banner yet, so this is the state without a saved choice.
  EXPECT_TRUE(sharedShinglesViewModel().showWhatTesting());
  h.tap(h.find(QStringLiteral("devtoggle-testing_banner_enabled")));
  h.update();
  EXPECT_FALSE(d.boolValue(QStringLiteral("testing_banner_enabled"), true));
  EXPECT_FALSE(sharedShinglesViewModel().showWhatTesting());
  // Writes the value without a screen. The shared view model must follow this direct call just as
  // it followed the tap.
  DevToggleSwitch::persist({QStringLiteral("testing_banner_enabled"), true}, true);
  EXPECT_TRUE(sharedShinglesViewModel().showWhatTesting());
}

TEST_F(DevScreens, TokenLivesInTheKeychainAndAnOldDefaultsValueMovesOnce) {
  const QString key = QStringLiteral("github_pat_for_vantry_testables");
  // An older build left its copy in the defaults before this one started: it
  // is there before anything reads the token (the view model's first look does).
  platform::UserDefaults &d = platform::UserDefaults::standard();
  // Must come before the first use of the shared view model in this test, or the token would be
  // looked up before there is an old copy to move.
  d.set(key, QStringLiteral("ghp_old"));
  EXPECT_EQ(sharedShinglesViewModel().config.patKey, key);
  shingles::ShinglesSecrets::shared().preload(key);
  // Keychain writes finish later than the call that starts them. Without this wait the direct
  // keychain read below could come too early.
  shingles::ShinglesSecrets::shared().waitForWrites();
  EXPECT_EQ(PATEntrySheet::loadToken(), "ghp_old");
  EXPECT_FALSE(d.contains(key));
  EXPECT_EQ(platform::Keychain::read(QString::fromLatin1(shingles::ShinglesSecrets::kKeychainService), key),
            QByteArray("ghp_old"));
  EXPECT_TRUE(sharedShinglesViewModel().hasGitHubToken());

  // Spaces are stored as typed; the token check trims them and finds none.
  ASSERT_TRUE(PATEntrySheet::saveToken(QStringLiteral("   ")));
  // Read before the wait, so a saved token must be available at once, even while its keychain
  // write may still be pending.
  EXPECT_EQ(PATEntrySheet::loadToken(), "   ");
  shingles::ShinglesSecrets::shared().waitForWrites();
  EXPECT_EQ(platform::Keychain::read(QString::fromLatin1(shingles::ShinglesSecrets::kKeychainService), key), QByteArray("   "));
  EXPECT_FALSE(sharedShinglesViewModel().hasGitHubToken());
  // Not blank, but still refused: the check looks at the form of the token, and accepts "ghp_old"
  // and "github_pat_11ABC".
  PATEntrySheet::saveToken(QStringLiteral("not-a-token"));
  EXPECT_FALSE(sharedShinglesViewModel().hasGitHubToken());
  PATEntrySheet::saveToken(QStringLiteral("github_pat_11ABC"));
  EXPECT_TRUE(sharedShinglesViewModel().hasGitHubToken());
  // Later saves must not bring back the copy in the defaults that the move removed.
  EXPECT_FALSE(d.contains(key));
}

TEST_F(DevScreens, TokenSheetShowsTheStoredTokenAndSaves) {
  PATEntrySheet::saveToken(QStringLiteral("ghp_stored"));
  // Settles the save before the sheet is built, so the sheet opens with the token in place.
  shingles::ShinglesSecrets::shared().waitForWrites();
  ui::testing::Harness h(PATEntrySheet{}, {390, 600});
  h.update();
  // Save is on only while the field holds text: the stored token was loaded.
  EXPECT_TRUE(h.find(QStringLiteral("pat-save")).isEnabled());
  EXPECT_TRUE(vantry_testing::matchesReference(h, QStringLiteral("dev-token-sheet"), {.scale = 1}));
}

// Opens both lists against a local host, first without a token and then with one, and uses the
// host's request count to show when the network is used.
TEST_F(DevScreens, ListsWithoutATokenFetchNothingAndWithOneShowTheRepositorysItems) {
  const shingles::ShinglesConfig &config = sharedShinglesViewModel().config;
  fake::FakeCodeHost host;
  ASSERT_TRUE(host.listen());
  host.addRepository(config.githubRepo, config.githubBranch);
  // The same text is saved as the app's token further down, so the later requests carry what the
  // host expects.
  host.setToken(QStringLiteral("ghp_x"));
  shingles::Shingle todo{.id = QStringLiteral("t1"), .description = QStringLiteral("Check the sign-in"),
                         .testInstructions = {QStringLiteral("Sign in with a new account")}};
  // This single result is what the "1 result" text of the to-do list comes from.
  todo.addResult(shingles::TestResult{.at = QStringLiteral("2025-01-02T00:00:00.000Z"), .result = shingles::TestVerdict::failed});
  const shingles::Shingle done{.id = QStringLiteral("d1"), .description = QStringLiteral("Fix the banner")};
  // Puts one item in each folder, so an item turning up in the wrong list would show.
  host.repository().commit({{config.queuePath() + QStringLiteral("/t1/shingle.json"), todo.encode()},
                            {config.donePath() + QStringLiteral("/d1/shingle.json"), done.encode()}},
                           QStringLiteral("Seed"));
  // Points the client at the fake host. The setting is an environment variable and so holds for
  // the whole process, which is why it is unset after the last request.
  qputenv(shingles::GitHubShinglesClient::kApiBaseSetting, host.url().toUtf8());

  // No token: nothing is asked of the repository and the lists stay empty.
  shingles::ShinglesSecrets::shared().preload(config.patKey);
  shingles::ShinglesSecrets::shared().waitForWrites();
  for (const ShingleListView &list : {ShingleListView::todoList(), ShingleListView::doneList()}) {
    ui::testing::Harness h(list, {390, 600});
    h.update();
    EXPECT_TRUE(h.findText(QStringLiteral("No items")));
    EXPECT_TRUE(h.findText(list.title));
  }
  // Counts requests of every kind, so it would also catch a list that asks and then drops the
  // answer.
  EXPECT_EQ(host.count(), 0);

  // With one, each list shows its folder's items.
  PATEntrySheet::saveToken(QStringLiteral("ghp_x"));
  shingles::ShinglesSecrets::shared().waitForWrites();
  // Pairs each list with the texts it must show. The first text is the one waited for, the rest
  // are checked once it has appeared.
  const std::pair<ShingleListView, QStringList> lists[] = {
      {ShingleListView::todoList(), {QStringLiteral("Check the sign-in"), QStringLiteral("Sign in with a new account"), QStringLiteral("1 result")}},
      {ShingleListView::doneList(), {QStringLiteral("Fix the banner")}},
  };
  for (const auto &entry : lists) {
    const QStringList &texts = entry.second;
    ui::testing::Harness h(entry.first, {390, 600});
    // The items arrive some time after the list opens, so the screen is redrawn until the first
    // text shows or the wait gives up.
    EXPECT_TRUE(vantry_test::runUntil([&h, &texts] {
      h.update();
      return static_cast<bool>(h.findText(texts.first()));
    })) << entry.first.title.toStdString();
    for (const QString &text : texts) EXPECT_TRUE(h.findText(text)) << text.toStdString();
  }
  // One listing each time a sheet opens, however often it draws: a tree read and the item it holds.
  ui::testing::Harness again(ShingleListView::doneList(), {390, 600});
  ASSERT_TRUE(vantry_test::runUntil([&again] {
    again.update();
    return static_cast<bool>(again.findText(QStringLiteral("Fix the banner")));
  }));
  // Redraws after the items have arrived must not start another fetch, or the counts below would
  // grow.
  for (int i = 0; i < 5; ++i) again.update();
  // Three lists were opened with a token: to-do, done and done again.
  EXPECT_EQ(host.count("GET", QStringLiteral("git/trees/")), 3);
  // Three of the five are tree reads. The other two fit one read each of t1 and d1, with no second
  // read of d1 when the done list is opened again.
  EXPECT_EQ(host.count(), 5);
  qunsetenv(shingles::GitHubShinglesClient::kApiBaseSetting);

  EXPECT_EQ(ShingleListView::folder(ShingleListView::ListKind::todo), "queue");
  EXPECT_EQ(ShingleListView::resultsText(1), "1 result");
  EXPECT_EQ(ShingleListView::resultsText(2), "2 results");
}

}  // namespace

namespace {

TEST(DevScreenSheets, GalleryExplainsItsEmptyStoreAndTheLogSheetShowsLines) {
  // Declared outside the harness blocks because the views hold a pointer to it, so it has to
  // outlive them.
  vantry::QAScreenshotStore store;
  {
    ui::testing::Harness h(vantry::ScreenshotGalleryView{{}, &store}, {390, 600});
    h.update();
    EXPECT_TRUE(h.findText(QStringLiteral("No Screenshots")));
    EXPECT_FALSE(h.findText(QStringLiteral("Save All")));
  }
  // The pixels of this image are left uninitialised, which doesn't matter here because only texts
  // are checked.
  store.setScreenshots({{QStringLiteral("tab-1"), QImage(4, 4, QImage::Format_ARGB32)}});
  {
    ui::testing::Harness h(vantry::ScreenshotGalleryView{{}, &store}, {390, 600});
    h.update();
    EXPECT_TRUE(h.findText(QStringLiteral("Screenshots are iOS-only")));
    EXPECT_TRUE(h.findText(QStringLiteral("Save All")));
  }
  ui::testing::Harness log(vantry::ShareSheet{{}, {QStringLiteral("✅ one"), QStringLiteral("❌ two")}}, {390, 300});
  log.update();
  // The lines are joined with a break between them and none after the last.
  EXPECT_EQ(log.find(QStringLiteral("qa-log-share")).text(), QStringLiteral("✅ one\n❌ two"));
}

}  // namespace
