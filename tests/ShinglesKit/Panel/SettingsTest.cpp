// Settings: the request budget and its colours, the pieces and rows of the
// diagnostics report, the queue snapshot against the fake code host, the
// token warning, the reporter e-mail, the copy button, and build details.
#include "../Engine/EngineFixture.h"

#include "ShinglesKit/core/SyncState.h"
#include "ShinglesKit/src/BuildDetailsView.h"
#include "ShinglesKit/src/ShingleSettingsView.h"
#include "ShinglesKit/src/ShinglesTheme.h"
#include "ShinglesKit/src/ShinglesViewModel.h"

#include "platform/core/UserDefaults.h"
#include "platform/system/Pasteboard.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/Testing.h"
#include "support/ReferenceImages.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>

#include <gtest/gtest.h>

namespace shingles {
namespace {

using engine_test::kStart;

// The fixed test time in seconds, the unit of rateReset and since. The texts are asked for at
// kStart, so offsets from this value come out exact.
double unixNow() { return kStart.toMSecsSinceEpoch() / 1000.0; }

// Used requests are the limit less what remains: 5,000 - 4,800 gives 200. With no limit stored,
// the app's own billed count is shown against 5,000.
TEST(RequestBudget, UsedOfLimitColourAndFooterFollowTheCounters) {
  // The expected texts have comma separators, so the locale is set here and not taken from the
  // machine. It applies to the whole process.
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  const ShinglesTheme &t = ShinglesTheme::current();
  // With a limit of 5,000 the colour follows what remains: 4,800 is fine, 500 warns and 100 is
  // danger. A limit of 60 is danger even when unused, because of what its footer says. In the last
  // row 5,000 - 6,000 would be -1,000, and 0 is shown.
  const struct {
    qint64 billed, limit, remaining;
    const char *text;
    ui::Color color;
    const char *footer;
  } cases[] = {
      {37, 0, 0, "37 of 5,000", t.textSecondary, "Shared by every app using this token."},
      {0, 5000, 4800, "200 of 5,000", t.success, "Shared by every app using this token."},
      {0, 5000, 500, "4,500 of 5,000", t.warning, "Shared by every app using this token."},
      {0, 5000, 100, "4,900 of 5,000", t.danger, "Shared by every app using this token."},
      {0, 5000, 0, "5,000 of 5,000", t.danger, "Shared by every app using this token."},
      {0, 60, 60, "0 of 60", t.danger, "A cap of 60 means the token is invalid or expired."},
      {0, 5000, 6000, "0 of 5,000", t.success, "Shared by every app using this token."},  // never negative
  };
  for (const auto &c : cases) {
    RequestCounters r;
    r.billed = c.billed, r.rateLimit = c.limit, r.rateRemaining = c.remaining;
    EXPECT_EQ(r.usedText(), c.text);
    EXPECT_EQ(r.usedColor(), c.color) << c.text;
    EXPECT_EQ(r.footer(), c.footer) << c.text;
  }
}

TEST(RequestBudget, ResetRateAndCountingTexts) {
  RequestCounters r;
  const double now = unixNow();
  // The expected clock time is converted to local time here too, so the check holds in any time
  // zone.
  const QString clock = [](double at) {
    return QDateTime::fromMSecsSinceEpoch(qint64(at * 1000)).toLocalTime().toString(QStringLiteral("HH:mm"));
  }(now + 23.5 * 60);
  // Minutes are rounded down, so 23.5 minutes reads as "in 23m".
  r.rateReset = now + 23.5 * 60;
  EXPECT_EQ(r.resetText(kStart), QStringLiteral("in 23m (") + clock + u')');
  r.rateReset = now + 30;
  EXPECT_TRUE(r.resetText(kStart).startsWith(QStringLiteral("in <1m (")));
  // A reset that has already passed gives "now" and no clock time.
  r.rateReset = now - 5;
  EXPECT_EQ(r.resetText(kStart), "now");

  r.billed = 5;
  r.since = now - 30;  // under a minute counts as a minute
  // Five requests in 30 seconds would be 600 an hour. Counted over a full minute they make 5 x 60
  // = 300, which keeps the rate from jumping just after counting starts.
  EXPECT_EQ(r.billedRateText(kStart), "300/hr");
  EXPECT_EQ(r.countingSinceText(kStart), "0m ago");
  const struct {
    double minutes;
    const char *text;
  } since[] = {{59, "59m ago"}, {60, "1h 0m ago"}, {125, "2h 5m ago"}};
  // From 60 minutes on, the text has hours and minutes, and the minutes stay even when zero: 125
  // gives "2h 5m ago".
  for (const auto &s : since) {
    r.since = now - s.minutes * 60;
    EXPECT_EQ(r.countingSinceText(kStart), s.text);
  }
}

TEST(RequestBudget, TheReportLeavesOutTheResetAndRateOnlyWhenNothingIsStored) {
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  ShinglesConfig config;
  config.githubRepo = QStringLiteral("acme/app");
  config.githubBranch = QStringLiteral("main");
  config.shinglesPath = QStringLiteral("shingles");
  config.commitCount = QStringLiteral("812");
  config.currentCommitHash = QStringLiteral("abc1234");
  // The report writes "?" for the empty version, with the build number beside it in brackets.
  QCoreApplication::setApplicationVersion(QString());
  qApp->setProperty("buildVersion", QStringLiteral("77"));

  RequestCounters r;
  // The numbers fit together: 12 sent less 9 billed leaves 3 free answers, and 2 tree, 5 read and
  // 2 write requests make up the 9. Neither rateReset nor since is set yet, so the first report
  // has no reset and no rate.
  r.total = 12, r.billed = 9, r.treeBilled = 2, r.readBilled = 5, r.writeBilled = 2, r.blobHit = 4, r.blobMiss = 1;
  r.rateLimit = 5000, r.rateRemaining = 4991;
  EXPECT_EQ(r.report(config, QStringLiteral("probe: idle"), QStringLiteral("# Shingles snapshot\n"), kStart),
            QStringLiteral("# Shingles diagnostics\n"
                           "app: ? (77) \u00B7 commit #812 \u00B7 abc1234\n"
                           "repo: acme/app@main \u00B7 shingles\n"
                           "requests this hour: 9 of 5,000\n"
                           "billed: 9 \u00B7 sent: 12 (3 free 304s)\n"
                           "tree/read/write: 2/5/2 \u00B7 blob hit/miss: 4/1\n"
                           "\n"
                           "probe: idle\n"
                           "\n"
                           "# Shingles snapshot\n"));

  // Now both are set: a reset one second ago reads "resets now", and 9 requests billed over
  // exactly one hour give 9/hr.
  r.rateReset = unixNow() - 1;
  r.since = unixNow() - 3600;
  r.total = 9;  // as many sent as billed: no free answers
  const QString report = r.report(config, QStringLiteral("probe"), QString(), kStart);
  EXPECT_TRUE(report.contains(QStringLiteral("requests this hour: 9 of 5,000 \u00B7 resets now\n")));
  EXPECT_TRUE(report.contains(QStringLiteral("sent: 9 (0 free 304s)")));
  EXPECT_TRUE(report.contains(QStringLiteral("billed rate: 9/hr \u00B7 counting since 1h 0m ago\n")));
  // An invalid value removes the property. The application object is shared by all tests, so the
  // build number must not stay behind.
  qApp->setProperty("buildVersion", QVariant());
}

// Gives each test a repository of its own and request counters that start from nothing. Most tests
// work on an engine kept offline over records they wrote themselves.
class Settings : public engine_test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    config.githubRepo = QStringLiteral("settings/") +
                        QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name());
    host.addRepository(config.githubRepo);
    config.emailKey = QStringLiteral("shingles_user_email");
    config.commitCount = QStringLiteral("812");
    config.currentCommitHash = QStringLiteral("abc1234");
    config.currentCommitMessage = QStringLiteral("unknown");
    platform::UserDefaults &d = platform::UserDefaults::standard();
    // The counters live in the user defaults, which outlast a test, so numbers left by an earlier
    // one would show up in the texts checked here.
    for (const char *key : {"ghReqTotal", "ghReqBilled", "ghTreeBilled", "ghReadBilled", "ghWriteBilled", "ghBlobHit",
                            "ghBlobMiss", "ghReqSince", "ghRateRemaining", "ghRateLimit", "ghRateReset"})
      d.remove(QString::fromLatin1(key));
    d.remove(config.emailKey);
  }
  void TearDown() override {
    // The engine is looked up by configuration, so a test must leave config's repository as SetUp
    // made it. A test that wants to show other values works on a copy.
    SyncEngine &engine = SyncEngine::shared(config);
    EXPECT_TRUE(settle(engine));
    engine.isOnline = [] { return false; };
    EngineTest::TearDown();
  }

  // The shared engine for this configuration over stored records, kept off
  // the network so the records stay as written.
  SyncEngine &offlineEngine(const ShingleRecords &records) {
    // The records are written before the engine is asked for, so that it finds them when it loads
    // its state.
    SyncStateStore(SyncStateStore::fileURL(SyncEngine::registryKey(config, false))).save(records);
    SyncEngine &engine = SyncEngine::shared(config);
    engine.isOnline = [] { return false; };
    return engine;
  }
  // Puts an item on the server only. With the engine offline it does not become a local record,
  // which lets the two sections of the snapshot differ.
  void put(ShingleFolder folder, const Shingle &s) {
    host.repository(config.githubRepo)
        .commit({{config.shinglesPath + u'/' + rawValue(folder) + u'/' + s.id + QStringLiteral("/shingle.json"), s.encode()}},
                QStringLiteral("Seed"));
  }
  void removeToken() {
    // Passing no value removes the stored token. The wait matters because views and snapshots read
    // it straight afterwards.
    ShinglesSecrets::shared().set(config.patKey, std::nullopt);
    ShinglesSecrets::shared().waitForWrites();
  }
};

TEST_F(Settings, TheSnapshotListsTheServerFoldersAndEveryLocalRecordInIdOrder) {
  DirtyState dirty;
  dirty.json = true;
  dirty.mediaFilenames = {QStringLiteral("a.m4a"), QStringLiteral("b.jpg")};
  dirty.attempts = 3;
  dirty.lastError = QStringLiteral("HTTP 500");
  // The remote folders are given as human, agent and come out as [agent,human], so the snapshot
  // uses an order of its own.
  ShingleRecord gone = record(engine_test::item(QStringLiteral("b-item")), ShingleFolder::human,
                              {ShingleFolder::human, ShingleFolder::agent}, dirty);
  gone.deleted = true;
  // The records are given with b before a and expected with a before b. The clean a record shows
  // its folder and nothing more.
  offlineEngine({{QStringLiteral("b-item"), gone},
                 {QStringLiteral("a-item"), record(engine_test::item(QStringLiteral("a-item")), ShingleFolder::queue)}});
  Shingle withResults = engine_test::item(QStringLiteral("z-item"), QStringLiteral("2025-12-03T10:00:00Z"));
  // The first stored entry counts even though a later one is newer.
  withResults.results = {engine_test::agentEntry(QStringLiteral("2025-12-02T10:00:00Z")),
                         engine_test::testEntry(QStringLiteral("2025-12-05T10:00:00Z"), TestVerdict::passed)};
  put(ShingleFolder::human, withResults);
  // Filed after z-item but expected before it, so the server's folders are in id order as well.
  put(ShingleFolder::human, engine_test::item(QStringLiteral("c-item")));

  ShinglesViewModel vm(config);
  vm.engine().isOnline = [] { return false; };
  // The server part is fetched directly, so it arrives although the engine counts itself offline.
  const QString snapshot = run(vm.diagnosticsSnapshot());
  const QStringList lines = snapshot.split(u'\n');
  // The checks below index the first lines, so a snapshot that is too short must end the test
  // here.
  ASSERT_GE(lines.size(), 8);
  EXPECT_EQ(lines[0], "# Shingles snapshot");
  EXPECT_EQ(lines[1], "generated: 2025-12-29T09:20:00.000Z");
  EXPECT_EQ(lines[2], QStringLiteral("repo: %1  branch: main  path: shingles").arg(config.githubRepo));
  EXPECT_EQ(lines[3], "app commit: abc1234 (#812)");
  EXPECT_EQ(lines[4], "current tab: human   syncing: false");
  EXPECT_EQ(lines[5], "last synced: never   last error: none");
  EXPECT_TRUE(snapshot.contains(QStringLiteral("## Server (fresh GitHub fetch)\n"
                                               "### agent/  \u2014 parsed 0")));
  EXPECT_TRUE(snapshot.contains(QStringLiteral("### human/  \u2014 parsed 2 of 2 raw\n"
                                               "  c-item  updated=2025-12-01T10:00:00Z  no results\n"
                                               "  z-item  updated=2025-12-03T10:00:00Z  newest=agent_action@2025-12-02T10:00:00Z\n"
                                               "\n")));
  // Matching the end of the text also shows that the local records come after the server's folders
  // and that nothing follows the reading guide.
  EXPECT_TRUE(snapshot.endsWith(
      QStringLiteral("## Local records (this computer's source of truth)\n"
                     "  a-item  folder=queue\n"
                     "  b-item  folder=human  DELETED  dirty(json=true media=2 attempts=3)  lastError=HTTP 500  "
                     "remote=[agent,human]\n"
                     "\n"
                     "## How to read this\n"
                     "- record dirty with high attempts = an upload is failing; lastError says why.\n"
                     "- record folder differing from the server's = a change not yet pushed (or a stale server listing).\n"
                     "- same id in two server folders = a half-completed move; the next push heals it.\n")));
}

TEST_F(Settings, WithoutATokenTheSnapshotAsksNothingAndAFailedFetchIsWrittenIn) {
  offlineEngine({});
  ShinglesViewModel vm(config);
  vm.engine().isOnline = [] { return false; };

  // Makes the server fetch fail with a 500. The snapshot is still completed: the failure is
  // written in place of the folders, and the local section follows, here empty.
  host.scriptFailure("GET", QStringLiteral("/repos/"), fake::CodeHostReply::error(500, QStringLiteral("boom")), 20);
  const QString failed = run(vm.diagnosticsSnapshot());
  EXPECT_TRUE(failed.contains(QStringLiteral("## Server fetch FAILED: "))) << failed.toStdString();
  EXPECT_TRUE(failed.contains(QStringLiteral("## Local records (this computer's source of truth)\n\n## How to read this\n")));
  // Cleared before the second half, so that only the missing token can explain what follows.
  host.clearScriptedFailures();

  removeToken();
  // The host logs what it is asked, so an unchanged length shows that no request was sent, not
  // merely that none succeeded.
  const size_t before = host.log().size();
  const QString snapshot = run(vm.diagnosticsSnapshot());
  EXPECT_EQ(host.log().size(), before);
  EXPECT_TRUE(snapshot.contains(QStringLiteral("\n## Server: no GitHub PAT configured \u2014 server truth unavailable\n\n"
                                               "## Local records")));
}

TEST_F(Settings, WithoutATokenTheWarningShowsAndTheEmailIsSavedTrimmed) {
  removeToken();
  offlineEngine({});
  auto vm = std::make_shared<ShinglesViewModel>(config);
  vm->engine().isOnline = [] { return false; };
  // Stored before the view is made: 5,000 less 127 remaining gives the 4,873 checked below.
  platform::UserDefaults::standard().set(QStringLiteral("ghRateLimit"), 5000);
  platform::UserDefaults::standard().set(QStringLiteral("ghRateRemaining"), 127);
  ui::testing::Harness h(ShingleSettingsView{{}, config, vm}, {600, 900});
  h.update();
  EXPECT_TRUE(h.find("settings-no-pat"));
  EXPECT_TRUE(h.findText("Without one, nothing you file leaves this computer."));
  EXPECT_TRUE(h.find("settings-requests").label().contains(QStringLiteral("4,873 of 5,000")));
  EXPECT_TRUE(matchesReference(h, "settings-no-token", {.scale = 2}));

  EXPECT_FALSE(h.find("settings-save-email").isEnabled());
  h.tap(h.find("settings-email"));
  // Spaces alone do not enable the button, since the address is judged after trimming.
  h.type(QStringLiteral("   "));
  h.update();
  EXPECT_FALSE(h.find("settings-save-email").isEnabled());
  // Typing adds to the three spaces already there. The stored address loses the spaces at both
  // ends, while the field keeps what was typed.
  h.type(QStringLiteral("tess@example.com "));
  h.update();
  h.tap(h.find("settings-save-email"));
  h.update();
  EXPECT_EQ(platform::UserDefaults::standard().string(config.emailKey), QStringLiteral("tess@example.com"));
  EXPECT_TRUE(h.findText("Saved!"));
  EXPECT_EQ(h.find("settings-email").value(), "   tess@example.com ");

  // Opened again: the stored address, and no "Saved!".
  ui::testing::Harness again(ShingleSettingsView{{}, config, vm}, {600, 900});
  again.update();
  EXPECT_EQ(again.find("settings-email").value(), "tess@example.com");
  EXPECT_FALSE(again.findText("Saved!"));

  h.tap(h.find("settings-configure-pat"));
  // Gives the token setup time to come up before its field is looked for.
  h.advance(0.6);
  EXPECT_TRUE(h.find("pat-setup-field"));
}

TEST_F(Settings, ATokenHidesTheWarningAndTheCopyButtonCopiesOneReport) {
  offlineEngine({});
  auto vm = std::make_shared<ShinglesViewModel>(config);
  vm->engine().isOnline = [] { return false; };
  // Only the billed count is stored, with no limit, so the budget falls back to 37 of 5,000.
  platform::UserDefaults::standard().set(QStringLiteral("ghReqBilled"), 37);
  ui::testing::Harness h(ShingleSettingsView{{}, config, vm}, {600, 900});
  h.update();
  EXPECT_FALSE(h.find("settings-no-pat"));
  EXPECT_TRUE(h.find("settings-requests").label().contains(QStringLiteral("37 of 5,000")));
  EXPECT_EQ(h.find("settings-requests-footer").text(), "Shared by every app using this token.");

  // Emptied first, so that any text found later must come from this tap.
  platform::Pasteboard::clearContents();
  h.tap(h.find("settings-copy-diagnostics"));
  h.update();
  EXPECT_FALSE(h.find("settings-copy-diagnostics").isEnabled());  // a second tap is ignored while building
  // The report is built in the background, so the view is updated on every poll until it says that
  // the copy is done.
  ASSERT_TRUE(vantry_test::runUntil([&] {
    h.update();
    return h.findText("Copied!").exists();
  }));
  // The pasteboard is waited for separately, because its text may arrive later than the label
  // changes.
  ASSERT_TRUE(vantry_test::runUntil([] { return !platform::Pasteboard::string().isEmpty(); }));
  const QString copied = platform::Pasteboard::string();
  EXPECT_TRUE(copied.startsWith(QStringLiteral("# Shingles diagnostics\n")));
  EXPECT_TRUE(copied.contains(QStringLiteral("requests this hour: 37 of 5,000\n")));
  EXPECT_TRUE(copied.contains(QStringLiteral("# Shingles snapshot\n")));
  EXPECT_TRUE(h.find("settings-copy-diagnostics").isEnabled());
}

TEST_F(Settings, BuildDetailsShowTheConfigurationAsStoredAndQuestionMarksForAMissingVersion) {
  QCoreApplication::setApplicationVersion(QString());
  qApp->setProperty("buildVersion", QStringLiteral("77"));
  // Changes a copy, because TearDown finds the engine through config, and another repository there
  // would lead it to a different one.
  ShinglesConfig shown = config;
  shown.githubRepo = QStringLiteral("acme/app");
  ui::testing::Harness h(ui::NavigationStack(BuildDetailsView{{}, shown}), {600, 780});
  h.update();
  EXPECT_TRUE(h.findText("App"));
  EXPECT_TRUE(h.findText("Repository"));
  EXPECT_TRUE(h.findText("?"));
  EXPECT_TRUE(h.findText("77"));
  EXPECT_TRUE(h.findText("unknown"));
  EXPECT_TRUE(matchesReference(h, "build-details", {.scale = 2}));
  qApp->setProperty("buildVersion", QVariant());
}

}  // namespace
}  // namespace shingles
