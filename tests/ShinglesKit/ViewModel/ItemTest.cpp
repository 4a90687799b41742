// Display items from items alone: the verdict, the voice note, local image
// paths, upload state, commit position and the work kind.
#include "../Engine/EngineFixture.h"

#include "ShinglesKit/core/ShingleItem.h"
#include "ShinglesKit/src/ShinglesTheme.h"
#include "ShinglesKit/src/ShinglesViewModel.h"

#include "platform/core/Hash.h"

using namespace engine_test;

namespace {

// Leaving the notes out is not the same as passing an empty text: a failed test without notes gets
// the reason "Failed", while an empty note stays empty.
ResultEntry test(const QString &at, TestVerdict verdict, std::optional<QString> notes = std::nullopt,
                 QStringList images = {}) {
  TestResult t;
  t.at = at;
  t.result = verdict;
  t.notes = std::move(notes);
  t.imageUrls = std::move(images);
  return t;
}

// By default the action lists one change and so counts as work done. An empty list or no list
// makes it one that changed nothing, which the work kind reads as a plan. The commit count is
// absent unless given.
ResultEntry agent(const QString &at, std::optional<QStringList> changes = QStringList{QStringLiteral("Fixed")},
                  QStringList images = {}, std::optional<qint64> count = std::nullopt, QString commit = QStringLiteral("abc1234")) {
  AgentAction a;
  a.at = at;
  a.commitId = std::move(commit);
  a.commitCount = count;
  a.changes = std::move(changes);
  a.imageUrls = std::move(images);
  return a;
}

// Both times are in UTC and written with the same width, so their order as text is also their
// order in time.
const QString kMay1 = QStringLiteral("2024-05-01T10:00:00Z");
const QString kMay2 = QStringLiteral("2024-05-02T10:00:00Z");

// The commit count is text, as the item also holds it, and has to be parsed before it can be
// compared. The icon mapping goes by an item's id: "mapped" gets the star and other ids fall back
// to the ladybug.
ShinglesConfig itemConfig() {
  ShinglesConfig c;
  c.currentCommitHash = QStringLiteral("abc1234def");
  c.commitCount = QStringLiteral("120");
  c.defaultIcon = QStringLiteral("ladybug");
  c.iconMapping = {{QStringLiteral("mapped"), QStringLiteral("star")}};
  return c;
}

// kStart is passed as the current time, so the age of a queued change is exact and does not depend
// on the clock. A null dirty state means that nothing waits to be uploaded.
ShingleItem map(const Shingle &s, const DirtyState *dirty = nullptr, const ShinglesConfig &config = itemConfig(),
                PlanRequestTest plan = nullptr) {
  return makeShingleItem(s, dirty, config, kStart, plan);
}

// A test's verdict stands until an agent acts strictly later; then the item is pending until it is
// tested again. A failed test on 1 May followed by an agent on 2 May is pending, but with both on
// 1 May the failure stands.
TEST(ItemVerdict, NewestTestUnlessAnAgentActedLater) {
  const ShingleVerdict failedReason = ShingleVerdict::failed(QStringLiteral("still broken"));
  const struct {
    const char *what;
    // The order in the list does not decide which test is newest; the time does. The position
    // counts only between tests of equal time, where the one listed first wins.
    std::vector<ResultEntry> results;
    ShingleVerdict verdict;
  } cases[] = {
      {"no history", {}, ShingleVerdict::pending()},
      {"agent actions only", {agent(kMay2), agent(kMay1)}, ShingleVerdict::pending()},
      {"agent on 2 May after a failed test on 1 May", {agent(kMay2), test(kMay1, TestVerdict::failed)}, ShingleVerdict::pending()},
      {"agent listed first but older than the test", {agent(kMay1), test(kMay2, TestVerdict::passed)}, ShingleVerdict::passed()},
      {"test at the very time of the agent", {agent(kMay1), test(kMay1, TestVerdict::failed, QStringLiteral("still broken"))}, failedReason},
      {"failed without notes", {test(kMay1, TestVerdict::failed)}, ShingleVerdict::failed(QStringLiteral("Failed"))},
      {"failed with an empty note", {test(kMay1, TestVerdict::failed, QString())}, ShingleVerdict::failed(QString())},
      {"equal times: the one listed first", {test(kMay1, TestVerdict::passed), test(kMay1, TestVerdict::failed)}, ShingleVerdict::passed()},
      {"the greatest time, not the first listed", {test(kMay1, TestVerdict::passed), test(kMay2, TestVerdict::failed, QStringLiteral("still broken"))}, failedReason},
  };
  for (const auto &c : cases) {
    Shingle s = item(QStringLiteral("v"));
    s.results = c.results;
    EXPECT_EQ(map(s).verdict, c.verdict) << c.what;
    // The same results go straight to verdictFromResults, so the function and the item built from
    // it cannot drift apart.
    EXPECT_EQ(verdictFromResults(c.results), c.verdict) << c.what;
  }
}

TEST(ItemFields, TextsIconImagesAndCommitsComeFromTheItem) {
  // This id is the key in the icon mapping, and it is also the folder name in the media paths
  // below.
  Shingle s = item(QStringLiteral("mapped"));
  s.testInstructions = {QStringLiteral("First step"), QStringLiteral("Second step")};
  s.imageUrls = {QStringLiteral("shot.png"), QStringLiteral("gone.png"), QStringLiteral("plain.png")};
  s.mediaURLs = {QStringLiteral("/m/mapped/shot.png"), QStringLiteral("/m/mapped/fix.png"), QStringLiteral("/m/mapped/xplain.png"),
                 QStringLiteral("/m/mapped/old.png")};
  // The link ends in "/fix.png" just like a local file, so matching by name alone would find it.
  // It must be recognised as a link first, also with its scheme in capitals.
  s.results = {test(kMay2, TestVerdict::passed, std::nullopt, {QStringLiteral("proof.png")}),
               agent(kMay1, QStringList{QStringLiteral("x")}, {QStringLiteral("fix.png"), QStringLiteral("HTTPS://x/fix.png")}, std::nullopt,
                     QStringLiteral("newest")),
               agent(QStringLiteral("2024-04-01T00:00:00Z"), QStringList{QStringLiteral("y")}, {QStringLiteral("old.png")}, 96, QStringLiteral("older"))};
  s.platform = QStringLiteral("linux");
  s.critical = true;
  const ShingleItem i = map(s);
  // An MD5 digest has 16 bytes, exactly the size of a UUID, so the same stable id gives the same
  // display id on each mapping.
  EXPECT_EQ(i.id, QUuid::fromRfc4122(platform::Hash::md5("mapped")));
  EXPECT_EQ(i.stableId, "mapped");
  EXPECT_EQ(i.subtitle, "First step");
  EXPECT_EQ(i.icon, "star");
  EXPECT_EQ(map(item(QStringLiteral("other"))).icon, "ladybug");
  // These are the images of the test, as named in the result. They need no local file: proof.png
  // is not among the media.
  EXPECT_EQ(i.imageUrls, QStringList{QStringLiteral("proof.png")});
  EXPECT_EQ(i.reportImageUrls, s.imageUrls);
  // Only "/" + name matches: "xplain.png" is not "plain.png"; a name with no media is skipped.
  EXPECT_EQ(i.reportImagePaths, QStringList{QStringLiteral("/m/mapped/shot.png")});
  // Every agent action's images, oldest agent last; links are never local.
  EXPECT_EQ(i.agentImagePaths, (QStringList{QStringLiteral("/m/mapped/fix.png"), QStringLiteral("/m/mapped/old.png")}));
  EXPECT_EQ(i.latestCommitId, "newest");
  // The newest action has no count, so the 96 comes from the older one, while the commit id above
  // is the newest action's. The two fields can therefore describe different commits.
  EXPECT_EQ(i.latestCommitCount, 96);
  EXPECT_EQ(i.platformLabel(), "Linux");
  EXPECT_TRUE(i.isCritical);
  EXPECT_FALSE(i.isPendingUpload);
  EXPECT_EQ(i.currentAppCommitCount, "120");
  EXPECT_EQ(map(item(QStringLiteral("bare"))).subtitle, "Open it");
  Shingle bare = item(QStringLiteral("bare"));
  // With no instructions there is no first step, and the subtitle is empty instead of missing.
  bare.testInstructions.clear();
  EXPECT_EQ(map(bare).subtitle, "");
}

TEST(ItemVoiceNote, TheItemsOwnRecordingNotOneAttachedToItsThread) {
  const struct {
    const char *what;
    QStringList media;
    QStringList resultImages;
    QStringList pendingUploads;  // a dirty state when not empty
    std::optional<QString> filename;
    std::optional<QString> url;
  } cases[] = {
      {"a result's recording", {QStringLiteral("/m/a/note.m4a"), QStringLiteral("/m/a/shot.png")}, {QStringLiteral("note.m4a")}, {},
       std::nullopt, std::nullopt},
      {"upper case found, kept as named", {QStringLiteral("/m/a/shot.png"), QStringLiteral("/m/a/VOICE.WAV")}, {}, {},
       QStringLiteral("VOICE.WAV"), QStringLiteral("/m/a/VOICE.WAV")},
      {"the first of several", {QStringLiteral("/m/a/one.mp3"), QStringLiteral("/m/a/two.m4a")}, {}, {}, QStringLiteral("one.mp3"),
       QStringLiteral("/m/a/one.mp3")},
      {"still uploading", {QStringLiteral("/m/a/note.m4a")}, {QStringLiteral("note.m4a")},
       {QStringLiteral("shot.png"), QStringLiteral("TAKE.M4A")}, QStringLiteral("TAKE.M4A"), std::nullopt},
  };
  for (const auto &c : cases) {
    Shingle s = item(QStringLiteral("a"));
    s.mediaURLs = c.media;
    if (!c.resultImages.isEmpty()) s.results = {test(kMay1, TestVerdict::passed, std::nullopt, c.resultImages)};
    DirtyState dirty = DirtyState::fresh(true, kStart);
    dirty.mediaFilenames = c.pendingUploads;
    // The dirty state is built for each case but passed on only when uploads are pending, so the
    // first three cases run as items with nothing queued.
    const ShingleItem i = map(s, c.pendingUploads.isEmpty() ? nullptr : &dirty);
    EXPECT_EQ(i.audioFilename, c.filename) << c.what;
    EXPECT_EQ(i.audioUrl, c.url) << c.what;
  }
}

// The limits are inclusive: 5 attempts or 86400 seconds, which is 24 hours, make an upload stuck,
// while 4 attempts and 86399 seconds do not. An error text adds to this only together with a
// counted attempt.
TEST(ItemUpload, StuckAfterAFailedPushFiveFailuresOrADay) {
  const struct {
    qint64 attempts;
    double queuedSecondsAgo;
    bool stuck;
    const char *lastError = nullptr;
  } cases[] = {{4, 86399, false},
               {5, 0, true},
               {0, 86400, true},
               {0, 10, false},
               // A failed push shows until the change is pushed, not only after its fifth try.
               {1, 10, true, "GitHub server error."},
               // A rate limit counts no attempt: the change waits, nothing failed.
               {0, 10, false, "GitHub rate limit reached. Polling resumes at 10:00."}};
  for (const auto &c : cases) {
    // The queue time is counted back from kStart, which map passes as the current time, so the
    // one-second difference at the limit is exact.
    DirtyState dirty = DirtyState::fresh(true, kStart.addingTimeInterval(-c.queuedSecondsAgo));
    dirty.attempts = c.attempts;
    if (c.lastError) dirty.lastError = QString::fromUtf8(c.lastError);
    const ShingleItem i = map(item(QStringLiteral("u")), &dirty);
    // Being pending follows from having a dirty state at all, stuck or not.
    EXPECT_TRUE(i.isPendingUpload);
    EXPECT_EQ(i.isUploadStuck, c.stuck) << c.attempts << " attempts, " << c.queuedSecondsAgo << " s";
  }
}

// Two usable counts decide alone: 125 against 120 is 5 ahead, whatever the hashes say. Otherwise
// the item's commit is compared with the build's hash, and abc1 counts as the same commit because
// abc1234 starts with it. The reverse does not hold: abc1234567 against abc1234 is ahead. Without
// a commit id, or with the hash "unknown", nothing is ahead.
TEST(ItemCommits, FixAheadOfTheBuildByCountThenByHash) {
  const struct {
    std::optional<qint64> latestCount;
    // A leading plus sign is accepted, but a leading blank, a word, an empty text or a number too
    // large for 64 bits makes the count unusable. A latest count of 0 is unusable as well.
    QString appCount;
    std::optional<QString> latestId;
    QString hash;
    bool ahead;
    // Negative when the build is newer: 110 - 120 = -10. It is empty whenever the hashes had to
    // decide, since they give an order of sorts but no distance.
    std::optional<qint64> commitsAhead;
  } cases[] = {
      {125, QStringLiteral("120"), QStringLiteral("zzz"), QStringLiteral("abc"), true, 5},
      {120, QStringLiteral("120"), QStringLiteral("zzz"), QStringLiteral("abc"), false, 0},
      {110, QStringLiteral("+120"), QStringLiteral("zzz"), QStringLiteral("abc"), false, -10},
      // No usable count: the hashes decide.
      {125, QStringLiteral("unknown"), QStringLiteral("abc1"), QStringLiteral("abc1234"), false, std::nullopt},
      {125, QString(), QStringLiteral("abd"), QStringLiteral("abc1234"), true, std::nullopt},
      {125, QStringLiteral(" 120"), QStringLiteral("abd"), QStringLiteral("abc1234"), true, std::nullopt},
      {125, QStringLiteral("99999999999999999999"), QStringLiteral("abd"), QStringLiteral("abc1234"), true, std::nullopt},
      {0, QStringLiteral("120"), QStringLiteral("abd"), QStringLiteral("abc1234"), true, std::nullopt},
      {std::nullopt, QStringLiteral("120"), QStringLiteral("abc1234567"), QStringLiteral("abc1234"), true, std::nullopt},
      {std::nullopt, QStringLiteral("120"), QStringLiteral("abc1234"), QStringLiteral("abc1234"), false, std::nullopt},
      {std::nullopt, QStringLiteral("120"), QStringLiteral("abd"), QStringLiteral("unknown"), false, std::nullopt},
      {std::nullopt, QStringLiteral("120"), QString(), QStringLiteral("abc1234"), false, std::nullopt},
      {std::nullopt, QStringLiteral("120"), std::nullopt, QStringLiteral("abc1234"), false, std::nullopt},
  };
  for (const auto &c : cases) {
    // Filled by hand and not through map, so that each of the four inputs can be set on its own.
    ShingleItem i;
    i.latestCommitCount = c.latestCount;
    i.currentAppCommitCount = c.appCount;
    i.latestCommitId = c.latestId;
    i.currentCommitHash = c.hash;
    const std::string what = c.appCount.toStdString() + " / " + c.latestId.value_or("(none)").toStdString() + " / " +
                             c.hash.toStdString();
    EXPECT_EQ(i.fixIsAheadOfBuild(), c.ahead) << what;
    EXPECT_EQ(i.commitsAheadOfBuild(), c.commitsAhead) << what;
  }
}

// Each step hides one notice more. Work in progress hides the promotion, and a fix ahead of the
// build hides both.
TEST(ItemNotices, WorkingAndPromotedGiveWayToAFixAhead) {
  ShingleItem i;
  i.currentCommitHash = QStringLiteral("abc");
  i.promotedBy = QStringLiteral("human");
  EXPECT_TRUE(i.showsPromotedNotice());
  i.workingOn = QStringLiteral("agent-7");
  EXPECT_TRUE(i.showsWorkingNotice());
  EXPECT_FALSE(i.showsPromotedNotice());
  // No counts are set, so the hashes decide: "abc" does not start with "def", and the fix is
  // ahead.
  i.latestCommitId = QStringLiteral("def");
  EXPECT_FALSE(i.showsWorkingNotice());
  // With nobody working on the item, the fix ahead is the sole reason left for hiding the
  // promotion.
  i.workingOn = QString();
  EXPECT_FALSE(i.showsPromotedNotice());
}

// The lookup ignores case, and ipad and iPadOS share one label. A platform it does not know, such
// as tvos, gets no label instead of its raw text.
TEST(ItemPlatform, Labels) {
  const struct {
    std::optional<QString> platform;
    std::optional<QString> label;
  } cases[] = {{QStringLiteral("iOS"), QStringLiteral("iOS")},        {QStringLiteral("iPadOS"), QStringLiteral("iPad")},
               {QStringLiteral("ipad"), QStringLiteral("iPad")},      {QStringLiteral("MACOS"), QStringLiteral("macOS")},
               {QStringLiteral("linux"), QStringLiteral("Linux")},    {QStringLiteral("android"), QStringLiteral("Android")},
               {QStringLiteral("web"), QStringLiteral("Web")},        {QStringLiteral("visionos"), QStringLiteral("visionOS")},
               {QStringLiteral("watchOS"), QStringLiteral("watchOS")}, {QStringLiteral("tvos"), std::nullopt},
               {std::nullopt, std::nullopt}};
  for (const auto &c : cases) {
    ShingleItem i;
    i.platform = c.platform;
    EXPECT_EQ(i.platformLabel(), c.label) << c.platform.value_or("(none)").toStdString();
  }
}

// Agrees to every wording, so a case that uses it and still gets another kind shows that an
// earlier rule took precedence.
bool alwaysPlan(const QString &, const StepList &) { return true; }

// The rules apply in order, and the first that fits wins. With a stored kind the results are not
// consulted. An agent action without changes means a plan, even with a failed test after it. A
// test directly after an agent's changes means iterate, and only then is the wording asked; one
// shot is what remains.
TEST(ItemWorkKind, StoredThenPlanThenIterateThenTheWording) {
  const struct {
    const char *what;
    std::optional<ShingleWorkKind> stored;
    std::vector<ResultEntry> results;
    PlanRequestTest plan;
    ShingleWorkKind kind;
  } cases[] = {
      {"stored wins", ShingleWorkKind::iterate, {agent(kMay2, std::nullopt)}, alwaysPlan, ShingleWorkKind::iterate},
      {"newest agent changed nothing", std::nullopt, {agent(kMay2, QStringList{}), agent(kMay1)}, nullptr, ShingleWorkKind::plan},
      {"no changes listed at all", std::nullopt, {test(kMay2, TestVerdict::failed), agent(kMay1, std::nullopt)}, nullptr,
       ShingleWorkKind::plan},
      {"a test right after the agent's work", std::nullopt, {test(kMay2, TestVerdict::failed), agent(kMay1)}, alwaysPlan,
       ShingleWorkKind::iterate},
      {"a test after a test is no iteration", std::nullopt, {test(kMay2, TestVerdict::failed), test(kMay1, TestVerdict::failed)},
       nullptr, ShingleWorkKind::oneShot},
      {"the wording asks for a plan", std::nullopt, {}, alwaysPlan, ShingleWorkKind::plan},
  };
  for (const auto &c : cases) {
    Shingle s = item(QStringLiteral("k"));
    s.workKind = c.stored;
    // The results are listed newest first, so the first agent in the list is the one whose changes
    // count.
    s.results = c.results;
    EXPECT_EQ(map(s, nullptr, itemConfig(), c.plan).workKind, c.kind) << c.what;
  }
  EXPECT_EQ(workKindLabel(ShingleWorkKind::oneShot), "One shot");
  EXPECT_EQ(workKindTint(ShingleWorkKind::iterate), ShinglesTheme::current().success);
  // A plan has no tint of its own, so the caller must be ready for an empty value.
  EXPECT_EQ(workKindTint(ShingleWorkKind::plan), std::nullopt);
  EXPECT_EQ(workKindSymbol(ShingleWorkKind::iterate), "arrow.triangle.2.circlepath");
}

// The second argument says whether there are items to show. With items the error is a banner above
// them; without, it takes their place. A missing and an empty error text both give the default
// placement, which shows nothing.
TEST(LoadErrorPlacement, BannerOverItemsBlockingWithout) {
  using K = LoadErrorPlacement::Kind;
  const QString e = QStringLiteral("Offline");
  EXPECT_EQ(ShinglesViewModel::loadErrorPlacement(std::nullopt, true), LoadErrorPlacement{});
  EXPECT_EQ(ShinglesViewModel::loadErrorPlacement(QString(), false), LoadErrorPlacement{});
  EXPECT_EQ(ShinglesViewModel::loadErrorPlacement(e, true), (LoadErrorPlacement{K::banner, e}));
  EXPECT_EQ(ShinglesViewModel::loadErrorPlacement(e, false), (LoadErrorPlacement{K::blocking, e}));
}

}  // namespace
