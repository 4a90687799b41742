// The view model over the configuration's shared engine, against the fake
// code host: tabs, the bundled items, the load error, on-screen verdicts and
// every change a screen makes, down to what the engine stores.
#include "../Engine/EngineFixture.h"

#include "ShinglesKit/core/ScrollPerfProbe.h"
#include "ShinglesKit/src/HumanShinglesView.h"
#include "ShinglesKit/src/ShinglesViewModel.h"

#include "platform/core/UserDefaults.h"

#include <QRegularExpression>

using namespace engine_test;

namespace {

using Tab = ShinglesViewModel::QueueTab;

// These two dates bracket the default time that item() gives, and the human list runs newest
// first: kFuture puts an item at the top, kOld at the bottom. Tests use them to fix the list order
// they expect.
const QString kFuture = QStringLiteral("2026-02-01T10:00:00Z");  // after the fixed clock
const QString kOld = QStringLiteral("2025-11-01T10:00:00Z");

QStringList stableIds(const std::vector<ShingleItem> &items) {
  QStringList out;
  for (const ShingleItem &i : items) out << i.stableId;
  return out;
}

// Accepts a UTC time with exactly three decimals, such as 2025-12-02T10:00:00.123Z. kOld would not
// match, since it has no fraction, so a match shows the time was written by the verdict code and
// not copied from a seeded item.
bool isVerdictTime(const QString &at) {
  static const QRegularExpression form(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z$"));
  return form.match(at).hasMatch();
}

// Fixture for tests that seed the fake host with put(), build a view model with model(), act on
// it, and then look at both what a screen sees (itemOf) and what the engine stored (record).
// Seeding comes first because the items reach the view model only through a sync.
class ViewModel : public EngineTest {
 protected:
  // Not owned. An engine is shared by all view models of its configuration, so a test that calls
  // model() twice lists the same pointer twice; settling it again in TearDown does no harm.
  std::vector<SyncEngine *> engines;
  // Tokens of the static creation handlers. Each handler captures this fixture, so it has to be
  // removed before the fixture goes away.
  std::vector<int> notices;
  int created = 0;

  void SetUp() override {
    // The base set-up goes first, since everything below changes or uses the config and host it
    // prepares.
    EngineTest::SetUp();
    // Each test its own repository, so its own shared client and engine: the
    // registries keep them for the process, caches and all.
    config.githubRepo = QStringLiteral("vm/") + QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name());
    // The repository has to exist before a test seeds it or a view model starts its first sync.
    host.addRepository(config.githubRepo);
    config.emailKey = QStringLiteral("shingles_reporter_email");
    config.currentCommitHash = QStringLiteral("abc1234");
    config.commitCount = QStringLiteral("100");
    // The standard defaults are one store for the whole process. An address or banner setting left
    // by an earlier test would otherwise change what submit() fills in and what showWhatTesting()
    // reads.
    platform::UserDefaults::standard().remove(config.emailKey);
    platform::UserDefaults::standard().remove(QStringLiteral("testing_banner_enabled"));
    // Registered on the class and not on one view model, so created counts the notices of every
    // view model the test makes.
    notices.push_back(ShinglesViewModel::onShingleCreated([this] { ++created; }));
    // Verdict attachments are looked up by name under the documents folder. A leftover file would
    // turn an attachment meant to be missing into one that is found.
    QDir(platform::Paths::documentsDir()).removeRecursively();
  }
  // The order matters: the handlers that point at this fixture go first, then each engine finishes
  // its work while the fake host still exists, and only then does the base take its parts down.
  void TearDown() override {
    for (int token : notices) ShinglesViewModel::removeShingleCreatedHandler(token);
    // They live for the process: keep them off the later tests' hosts.
    for (SyncEngine *e : engines) {
      EXPECT_TRUE(settle(*e));
      // Set after settling, so that pending work could still end. The lambda captures nothing and
      // therefore stays valid for as long as the engine keeps it.
      e->isOnline = [] { return false; };
    }
    // The bundle folder is static too; an empty value ends the override so that no later test
    // reads this test's temporary folder.
    ShinglesViewModel::setBundleFolderForTesting({});
    EngineTest::TearDown();
  }

  // A view model whose first sync has ended.
  std::unique_ptr<ShinglesViewModel> model(const ShinglesConfig &c) {
    // Constructing the view model already starts a sync. The engine is noted before anything is
    // awaited, so TearDown settles it however the test goes on.
    auto vm = std::make_unique<ShinglesViewModel>(c);
    engines.push_back(&vm->engine());
    run(vm->syncNow());
    return vm;
  }
  std::unique_ptr<ShinglesViewModel> model() { return model(config); }

  // Commits straight to the fake host, past the engine, under a path such as
  // <shinglesPath>/human/h1/shingle.json. Taking raw bytes lets a test plant a document that does
  // not decode; the overload below encodes a proper item.
  void put(ShingleFolder folder, const QString &id, const QByteArray &bytes) {
    host.repository(config.githubRepo).commit({{config.shinglesPath + u'/' + rawValue(folder) + u'/' + id + QStringLiteral("/shingle.json"), bytes}},
                             QStringLiteral("Seed"));
  }
  void put(ShingleFolder folder, const Shingle &s) { put(folder, s.id, s.encode()); }

  // Looks past the view model at the engine's own record, with its folder, results and dirty
  // state, where itemOf() gives the mapped item with any on-screen override applied.
  const ShingleRecord &record(ShinglesViewModel &vm, const QString &id) { return vm.engine().records().at(id); }

  // Searches the human list only and returns a copy, a snapshot that later changes do not touch.
  // On a miss the failure is recorded but not fatal, because ASSERT macros need a void function;
  // the test then carries on with an empty item.
  static ShingleItem itemOf(ShinglesViewModel &vm, const QString &id) {
    for (const ShingleItem &i : vm.humanItems())
      if (i.stableId == id) return i;
    ADD_FAILURE() << "no human item " << id.toStdString();
    return {};
  }

  // Places a file where verdict attachments are looked for, in a folder such as ShingleImages or
  // ShingleAudio. A failed ASSERT leaves only this helper, and the test itself goes on.
  static void writeDocument(const QString &folder, const QString &name, const QByteArray &bytes) {
    const QString dir = platform::Paths::documentsDir() + u'/' + folder;
    ASSERT_TRUE(QDir().mkpath(dir));
    QFile f(dir + u'/' + name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
};

// Moved or deleted here and not pushed yet: the listing's count follows, so
// the caption never reads the item as failed to load.
TEST_F(ViewModel, ItemsMovedOrDeletedBeforeTheirPushAreNotCountedAsFailedToLoad) {
  for (const char *id : {"h1", "h2", "h3"}) put(ShingleFolder::human, item(QString::fromLatin1(id)));
  auto vm = model();
  ASSERT_EQ(vm->rawCount(Tab::human), 3);
  run(vm->sendToAgent(itemOf(*vm, QStringLiteral("h1"))));
  run(vm->deleteItem(QStringLiteral("h2")));
  // Both changes are still waiting for their push, so the host's listing still names three files.
  // The counts below have to come from that listing corrected by the pending changes.
  ASSERT_EQ(vm->engine().pendingIds().size(), 2u);
  EXPECT_EQ(stableIds(vm->humanItems()), QStringList{QStringLiteral("h3")});
  // Three listed, less h1 moved away and h2 deleted, leaves 1, which equals the single item shown.
  EXPECT_EQ(vm->rawCount(Tab::human), 1);
  EXPECT_EQ(HumanShinglesView::folderCountText(1, vm->rawCount(Tab::human)), QStringLiteral("1 file in folder"));
  // h1 is already in the agent folder locally, yet that folder's count stays 0: a pending
  // departure is taken off, but a pending arrival is not added.
  EXPECT_EQ(vm->rawCount(Tab::agent), 0);
}

TEST_F(ViewModel, TabsListTheirFoldersAndDoneIsListedOnlyWhileShown) {
  put(ShingleFolder::human, item(QStringLiteral("h1")));
  put(ShingleFolder::agent, item(QStringLiteral("a1")));
  put(ShingleFolder::done, item(QStringLiteral("d1")));
  put(ShingleFolder::queue, item(QStringLiteral("q1")));
  auto vm = model();
  EXPECT_EQ(vm->currentTab(), Tab::human);
  // By name, never by position: the two enumerations are declared in different orders.
  for (Tab tab : ShinglesViewModel::kAllTabs) {
    EXPECT_EQ(rawValue(ShinglesViewModel::folder(tab)), ShinglesViewModel::rawValue(tab));
    EXPECT_EQ(ShinglesViewModel::queueTabFromRaw(ShinglesViewModel::rawValue(tab)), tab);
  }
  // Raw names are matched case by case: "human" is a tab, "Human" is none.
  EXPECT_EQ(ShinglesViewModel::queueTabFromRaw(QStringLiteral("Human")), std::nullopt);
  EXPECT_EQ(stableIds(vm->humanItems()), QStringList{QStringLiteral("h1")});
  EXPECT_EQ(stableIds(vm->items(Tab::agent)), QStringList{QStringLiteral("a1")});
  EXPECT_EQ(stableIds(vm->items(Tab::queue)), QStringList{QStringLiteral("q1")});
  // While the done folder is not included its list is empty and its raw count is nullopt, not 0,
  // which keeps "not listed" apart from "listed and empty".
  EXPECT_TRUE(vm->items(Tab::done).empty());
  EXPECT_EQ(vm->rawCount(Tab::human), 1);
  EXPECT_EQ(vm->rawCount(Tab::done), std::nullopt);
  EXPECT_EQ(vm->count(Tab::agent), 1);

  // selectTab() is awaited because showing done needs its folder fetched; once it ends, d1 is
  // there. setCurrentTab() below is checked only for how it switches the engine's includeDone
  // flag.
  run(vm->selectTab(Tab::done));
  EXPECT_TRUE(vm->engine().includeDone);
  EXPECT_EQ(stableIds(vm->items(Tab::done)), QStringList{QStringLiteral("d1")});
  EXPECT_EQ(vm->rawCount(Tab::done), 1);
  vm->setCurrentTab(Tab::done);
  EXPECT_TRUE(vm->engine().includeDone);
  // Leaving done turns the flag off again.
  vm->setCurrentTab(Tab::agent);
  EXPECT_FALSE(vm->engine().includeDone);
  // Writing the same tab again puts the flag back.
  vm->engine().includeDone = true;
  vm->setCurrentTab(Tab::agent);
  EXPECT_FALSE(vm->engine().includeDone);
}

TEST_F(ViewModel, WithoutATokenTheBundledItemsShowAndTheErrorSaysSo) {
  QTemporaryDir bundle;
  // The ASSERTs are allowed here because the lambda returns void; a failure leaves the lambda, not
  // the test.
  const auto write = [&bundle](const char *name, const QByteArray &bytes) {
    QFile f(bundle.filePath(QLatin1String(name)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  };
  // Two of the three bundled files yield no items, one because it does not decode and one because
  // it is empty, so b1 and b2 can only come from the third. Neither of the first two may end the
  // search.
  write("shingle_human.json", "[{\"id\": \"x\", \"commit_id\": 7}]");  // does not decode
  write("shingles.json", "[]");                                       // nothing in it
  write("human_shingle.json", "[" + item(QStringLiteral("b1"), kFuture).encode() + "," + item(QStringLiteral("b2")).encode() + "]");
  ShinglesViewModel::setBundleFolderForTesting(bundle.path());

  ShinglesConfig noToken = config;
  // Nothing is stored under this key, so the view model finds no token while the rest of the
  // configuration stays the same.
  noToken.patKey = QStringLiteral("github_pat_never_set");
  // An item on the host that must not appear: without a token the list has to come from the bundle
  // alone.
  put(ShingleFolder::human, item(QStringLiteral("remote")));
  auto vm = model(noToken);
  EXPECT_FALSE(vm->hasGitHubToken());
  EXPECT_TRUE(vm->humanItems().empty()) << "no fallback read before it is asked for";
  vm->requestSync();
  EXPECT_EQ(stableIds(vm->humanItems()), (QStringList{QStringLiteral("b1"), QStringLiteral("b2")}));
  EXPECT_EQ(vm->pendingCount(), 2);
  EXPECT_TRUE(vm->hasLoadedOnce());
  EXPECT_EQ(vm->loadError(), "No GitHub PAT configured. Open Settings (gear icon) and paste a token.");
  // The bytes are no picture, so the submission is refused and applyError is set. The missing
  // token still wins in loadError, since nothing else can be put right before it.
  run(vm->submit(item(QStringLiteral("photo")), ShingleFolder::human, {{QByteArray("nope"), QStringLiteral("p.png")}}));
  EXPECT_TRUE(vm->applyError());
  EXPECT_EQ(vm->loadError(), "No GitHub PAT configured. Open Settings (gear icon) and paste a token.");

  // With a token the same empty list stays empty, and there is no error to show.
  ShinglesConfig withToken = config;
  // Engines are shared by configuration, so a different repository name is needed to get one that
  // has not already run without a token.
  withToken.githubRepo += QStringLiteral("-token");
  host.addRepository(withToken.githubRepo)
      .commit({{withToken.shinglesPath + QStringLiteral("/agent/x/shingle.json"), item(QStringLiteral("x")).encode()}},
              QStringLiteral("Seed"));
  auto tokened = model(withToken);
  tokened->requestSync();
  EXPECT_TRUE(tokened->hasGitHubToken());
  // The only item sits in the agent folder, so the human list is rightly empty. The bundle folder
  // is still set at this point, and its items must not fill the gap.
  EXPECT_TRUE(tokened->humanItems().empty());
  EXPECT_EQ(tokened->loadError(), std::nullopt);
}

TEST_F(ViewModel, TheTokenIsTrimmedAndMustHaveAGitHubForm) {
  // White space around a token is ignored and then its prefix decides: " \n ghp_abc \t" counts as
  // ghp_abc, while twenty plain hexadecimal characters do not count, nor does a blank.
  const struct {
    const char *token;
    bool counts;
  } cases[] = {{" \n ghp_abc \t", true}, {"github_pat_11X", true}, {"0123456789abcdef0123", false}, {"", false}, {"  ", false}};
  for (const auto &c : cases) {
    ShinglesSecrets::shared().set(config.patKey, QString::fromLatin1(c.token));
    // A fresh view model for each case, so that each one judges the token just stored.
    EXPECT_EQ(ShinglesViewModel(config).hasGitHubToken(), c.counts) << '"' << c.token << '"';
  }
  // None stored here: the developer's key file is asked.
  ShinglesSecrets::shared().set(config.patKey, std::nullopt);
  // Neither a stored token nor a key file exists yet. This check gives the one after the file is
  // written its meaning.
  EXPECT_FALSE(ShinglesViewModel(config).hasGitHubToken());
  ASSERT_TRUE(QDir().mkpath(QFileInfo(ShinglesSecrets::configFilePath()).path()));
  QFile keys(ShinglesSecrets::configFilePath());
  ASSERT_TRUE(keys.open(QIODevice::WriteOnly));
  keys.write(R"({"github_pat": "ghp_fromTheKeyFile"})");
  // Closed before the next check, because buffered text might not have reached the disk yet.
  keys.close();
  EXPECT_TRUE(ShinglesViewModel(config).hasGitHubToken());
  // Removed so that later tests without a stored token do not pick this one up.
  ASSERT_TRUE(keys.remove());
  // The view models above were temporaries and left no pointer behind. Asking for the shared
  // engine gives TearDown the one they used.
  engines.push_back(&SyncEngine::shared(config));
}

TEST_F(ViewModel, TheLoadErrorIsTheLastStoreFailureElseTheEngines) {
  // The host now accepts another token than the configured one, so the first sync fails and leaves
  // the engine an error to report.
  host.setToken(QStringLiteral("ghp_someoneElse"));
  auto vm = model();
  ASSERT_TRUE(vm->engine().lastError());
  EXPECT_EQ(vm->loadError(), vm->engine().lastError());

  const QString refused = QStringLiteral("Couldn't save the recording locally: ");
  // The attachment is checked before anything is stored. Its bytes do not fit a photo, so the
  // whole submission is dropped: no record, no creation notice, and an error that names the file.
  run(vm->submit(item(QStringLiteral("n1")), ShingleFolder::human, {{QByteArray("nope"), QStringLiteral("photo.jpg")}}));
  ASSERT_TRUE(vm->applyError());
  EXPECT_TRUE(vm->applyError()->startsWith(refused + QStringLiteral("“photo.jpg”"))) << vm->applyError()->toStdString();
  EXPECT_EQ(vm->loadError(), vm->applyError());
  EXPECT_FALSE(vm->hasRecord(QStringLiteral("n1")));
  EXPECT_EQ(created, 0);

  // The same id goes through with a real picture. Success clears applyError, and loadError falls
  // back to the engine's error, which is still there because the host still refuses the token.
  run(vm->submit(item(QStringLiteral("n1")), ShingleFolder::human, {{png(), QStringLiteral("photo.png")}}));
  EXPECT_EQ(vm->applyError(), std::nullopt);
  EXPECT_EQ(vm->loadError(), vm->engine().lastError());
  EXPECT_TRUE(vm->isDirty(QStringLiteral("n1")));
  // The notice goes out on storing, not on pushing: n1 is still dirty and cannot reach the host.
  EXPECT_EQ(created, 1);
}

TEST_F(ViewModel, OnScreenVerdictsCountAtOnceAndCarryNotesAndPictures) {
  Shingle tested = item(QStringLiteral("t"), kFuture);
  tested.results = {testEntry(QStringLiteral("2025-12-02T10:00:00Z"), TestVerdict::passed)};
  put(ShingleFolder::human, tested);
  put(ShingleFolder::human, item(QStringLiteral("a")));
  put(ShingleFolder::human, item(QStringLiteral("b"), kOld));
  auto vm = model();
  ASSERT_EQ(stableIds(vm->humanItems()), (QStringList{QStringLiteral("t"), QStringLiteral("a"), QStringLiteral("b")}));
  // t brings a passed result of its own, so only a and b are undecided: 2 pending and 1 tested.
  EXPECT_EQ(vm->pendingCount(), 2);
  EXPECT_EQ(vm->testedCount(), 1);

  // An empty note is kept in the verdict as failed("") but shows as no pending note. With a
  // decided, pending falls from 2 to 1.
  vm->setFailedOverride(itemOf(*vm, QStringLiteral("a")), QString(), {});
  const ShingleItem a = itemOf(*vm, QStringLiteral("a"));
  EXPECT_EQ(a.verdict, ShingleVerdict::failed(QString()));
  EXPECT_EQ(a.pendingNotes, std::nullopt);
  EXPECT_EQ(vm->pendingCount(), 1);
  EXPECT_EQ(vm->failedCount(), 1);

  vm->setPassedOverride(itemOf(*vm, QStringLiteral("b")), QStringLiteral("works now"), {QStringLiteral("proof.png")});
  const ShingleItem b = itemOf(*vm, QStringLiteral("b"));
  EXPECT_EQ(b.verdict, ShingleVerdict::passed());
  EXPECT_EQ(b.pendingNotes, "works now");
  EXPECT_EQ(b.imageUrls, QStringList{QStringLiteral("proof.png")});
  EXPECT_EQ(vm->pendingCount(), 0);
  EXPECT_EQ(vm->testedCount(), 3);

  // An override covers even a verdict that the item already carries. Clearing it uncovers the
  // stored one again, so t returns to passed and not to undecided.
  vm->setFailedOverride(itemOf(*vm, QStringLiteral("t")), QStringLiteral("broke again"), {});
  EXPECT_EQ(itemOf(*vm, QStringLiteral("t")).verdict, ShingleVerdict::failed(QStringLiteral("broke again")));
  vm->clearOverride(itemOf(*vm, QStringLiteral("t")));
  EXPECT_EQ(itemOf(*vm, QStringLiteral("t")).verdict, ShingleVerdict::passed()) << "the item's own verdict again";
  EXPECT_TRUE(vm->hasVerdictOverrides());
  vm->clearAllOverrides();
  EXPECT_FALSE(vm->hasVerdictOverrides());
  // Only the overrides are gone. The stored result of t still counts, which leaves a and b
  // pending.
  EXPECT_EQ(vm->pendingCount(), 2);

  // Another view model of the configuration: the same items, its own overrides.
  vm->setPassedOverride(itemOf(*vm, QStringLiteral("a")), std::nullopt, {});
  auto other = model();
  EXPECT_EQ(itemOf(*other, QStringLiteral("b")), itemOf(*vm, QStringLiteral("b")));
  // The first view model has a overridden and would count 1. The second shares the engine but not
  // the overrides, so it still counts both.
  EXPECT_EQ(other->pendingCount(), 2);
}

TEST_F(ViewModel, CleanItemsAreReusedUntilTheirKeyChangesAndDirtyOnesAlwaysRebuilt) {
  Shingle s = item(QStringLiteral("m"));
  put(ShingleFolder::human, s);
  auto vm = model();
  // A copy, so the edits below reach makeItem() without touching the engine's record, which stays
  // clean.
  Shingle renamed = vm->engine().shingles(ShingleFolder::human).at(0);
  const QString title = vm->makeItem(renamed).title;
  renamed.description = QStringLiteral("Renamed without a new time");
  // For a clean item the memo goes by id, update time and critical mark. A new description alone
  // finds the old entry, so an edit to a clean item has to come with a new time to be seen.
  EXPECT_EQ(vm->makeItem(renamed).title, title) << "nothing in the key changed";
  renamed.updatedAt = kFuture;
  EXPECT_EQ(vm->makeItem(renamed).title, "Renamed without a new time");
  renamed.description = QStringLiteral("Marked critical");
  renamed.critical = true;
  EXPECT_EQ(vm->makeItem(renamed).title, "Marked critical");

  // Marking through the engine makes the record dirty, and makeItem() then skips the memo: the
  // next change of description shows at once although neither time nor mark changed.
  run(vm->setCritical(itemOf(*vm, QStringLiteral("m")), true));
  ASSERT_TRUE(vm->isDirty(QStringLiteral("m")));
  Shingle dirty = vm->engine().shingles(ShingleFolder::human).at(0);
  EXPECT_TRUE(vm->makeItem(dirty).isPendingUpload);
  dirty.description = QStringLiteral("Changed while dirty");
  EXPECT_EQ(vm->makeItem(dirty).title, "Changed while dirty");
}

TEST_F(ViewModel, WorkKindsFromTheWordingWhenTheThreadSaysNothing) {
  // The steps count as well as the description, and a curly apostrophe in "don’t" is understood.
  // Mentioning a plan is not enough: "We have a plan for it: fix the crash" is still work to do in
  // one go.
  const struct {
    const char *description;
    QStringList steps;
    ShingleWorkKind kind;
  } cases[] = {
      {"Just plan the release", {}, ShingleWorkKind::plan},
      {"Onboarding", {QStringLiteral("Make a plan for the welcome pages")}, ShingleWorkKind::plan},
      {"Please don’t implement it yet, outline it", {}, ShingleWorkKind::plan},
      {"We have a plan for it: fix the crash", {}, ShingleWorkKind::oneShot},
      {"The streak resets after midnight", {QStringLiteral("Open the habit")}, ShingleWorkKind::oneShot},
  };
  auto vm = model();
  for (const auto &c : cases) {
    // Each its own id: the memo would hand back an item of the same id and key.
    Shingle s = item(QString::fromUtf8(c.description).left(12), kOld, QString::fromUtf8(c.description));
    // The first twelve characters serve as the id, for example "Just plan th" and "We have a pl";
    // they differ for each row, as the memo requires. A new row has to keep that up.
    s.testInstructions = c.steps;
    EXPECT_EQ(vm->makeItem(s).workKind, c.kind) << c.description;
  }
}

TEST_F(ViewModel, TheScrollProbeCountsRealMappingsAndRidesAlongWithAVerdict) {
  put(ShingleFolder::human, item(QStringLiteral("a"), kFuture));
  put(ShingleFolder::human, item(QStringLiteral("b")));
  auto vm = model();
  ScrollPerfProbe &probe = ScrollPerfProbe::shared();
  // The probe is one object for the process, so it is reset here and again at the end to keep
  // counts out of other tests.
  probe.resetForTesting();
  probe.start();
  vm->humanItems();
  vm->humanItems();
  // The first pass maps a and b, the second maps nothing: 2 in all, not 4.
  EXPECT_EQ(probe.itemMappings, 2) << "the second pass reuses both";
  vm->setPassedOverride(itemOf(*vm, QStringLiteral("a")), std::nullopt, {});
  // Read after the override is set and before the next pass. That pass then maps a again and still
  // reuses b, hence exactly one more.
  const std::int64_t before = probe.itemMappings;
  vm->humanItems();
  EXPECT_EQ(probe.itemMappings, before + 1) << "an overridden item is mapped on every pass";

  ASSERT_TRUE(run(vm->submitVerdict(itemOf(*vm, QStringLiteral("b")), true, QString(), {})).ok());
  EXPECT_EQ(record(*vm, QStringLiteral("b")).shingle.results.at(0).testResult()->scrollProbe, std::nullopt)
      << "no drag, no frame: no report";
  probe.noteScrollDrag();
  // Fetched before the report is taken, because listing the items maps the overridden a once more
  // and moves the probe's counter. Between taking the report and submitting, nothing may change
  // the probe, or the two texts could differ.
  const ShingleItem a = itemOf(*vm, QStringLiteral("a"));
  const std::optional<QString> report = probe.reportTextIfAny();
  ASSERT_TRUE(report);
  ASSERT_TRUE(run(vm->submitVerdict(a, true, QString(), {})).ok());
  EXPECT_EQ(record(*vm, QStringLiteral("a")).shingle.results.at(0).testResult()->scrollProbe, report);
  probe.resetForTesting();
}

// The human list is handed back unchanged only while nothing it was made from changed.
TEST_F(ViewModel, TheHumanListFollowsEngineChangesAndVerdicts) {
  put(ShingleFolder::human, item(QStringLiteral("a"), kFuture));
  put(ShingleFolder::human, item(QStringLiteral("b")));
  auto vm = model();
  ASSERT_EQ(stableIds(vm->humanItems()), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
  EXPECT_EQ(vm->humanItems(), vm->humanItems());

  // Applied to the engine directly, so no view model method announces it; the kept list must
  // notice by itself. b also passes a newer a, as critical goes before time.
  ASSERT_TRUE(vm->engine().apply(SyncChange::setCritical(QStringLiteral("b"), true)).ok());
  EXPECT_EQ(stableIds(vm->humanItems()), (QStringList{QStringLiteral("b"), QStringLiteral("a")})) << "critical first";
  EXPECT_TRUE(itemOf(*vm, QStringLiteral("b")).isCritical);

  vm->setPassedOverride(itemOf(*vm, QStringLiteral("a")), std::nullopt, {});
  EXPECT_TRUE(itemOf(*vm, QStringLiteral("a")).verdict.isDecided());
  // Clearing has to drop the kept list just as setting does, or a would stay decided on screen.
  vm->clearOverride(itemOf(*vm, QStringLiteral("a")));
  EXPECT_FALSE(itemOf(*vm, QStringLiteral("a")).verdict.isDecided());
}

TEST_F(ViewModel, SubmitFillsInTheReporterAndBatchesCountWhatWasStored) {
  auto vm = model();
  // The stored address is trimmed before use and fills in only where the item names none, as with
  // s1.
  platform::UserDefaults::standard().set(config.emailKey, QStringLiteral("  tester@vantry.test \n"));
  run(vm->submit(item(QStringLiteral("s1")), ShingleFolder::human, {}));
  Shingle chosen = item(QStringLiteral("s2"));
  chosen.email = QString();
  run(vm->submit(chosen, ShingleFolder::queue, {}));
  EXPECT_EQ(record(*vm, QStringLiteral("s1")).shingle.email, "tester@vantry.test");
  EXPECT_EQ(record(*vm, QStringLiteral("s1")).folder, ShingleFolder::human);
  EXPECT_EQ(record(*vm, QStringLiteral("s2")).shingle.email, "") << "an e-mail given, even empty, is kept";
  EXPECT_EQ(record(*vm, QStringLiteral("s2")).folder, ShingleFolder::queue);
  // An address of blanks counts as none: the field stays unset instead of becoming an empty
  // string.
  platform::UserDefaults::standard().set(config.emailKey, QStringLiteral("   "));
  run(vm->submit(item(QStringLiteral("s3")), ShingleFolder::human, {}));
  EXPECT_EQ(record(*vm, QStringLiteral("s3")).shingle.email, std::nullopt);
  EXPECT_EQ(created, 3);

  created = 0;
  // An id with a slash is refused, since ids serve as folder names in the repository. The batch
  // goes on past it, so b3 is stored and the result is 2 of 3.
  EXPECT_EQ(run(vm->submitBatch({item(QStringLiteral("b1")), item(QStringLiteral("not/one")), item(QStringLiteral("b3"))})), 2);
  // One notice for the whole batch, however many items it stored; an empty batch, below, sends
  // none.
  EXPECT_EQ(created, 1);
  EXPECT_EQ(record(*vm, QStringLiteral("b1")).folder, ShingleFolder::agent);
  EXPECT_EQ(record(*vm, QStringLiteral("b3")).folder, ShingleFolder::agent);
  EXPECT_EQ(run(vm->submitBatch({})), 0);
  EXPECT_EQ(created, 1);
}

TEST_F(ViewModel, MovesMarksAndDeletionGoThroughTheEngineAndReachTheHost) {
  put(ShingleFolder::human, item(QStringLiteral("h")));
  put(ShingleFolder::human, item(QStringLiteral("gone")));
  auto vm = model();
  // A snapshot from the human folder, used for all the steps below. It goes stale after the first
  // move, yet the later changes still find the record by its id.
  const ShingleItem h = itemOf(*vm, QStringLiteral("h"));
  run(vm->move(h, ShingleFolder::human, ShingleFolder::human));
  EXPECT_FALSE(vm->isDirty(QStringLiteral("h"))) << "no move to where it is";

  run(vm->sendToAgent(h));
  EXPECT_EQ(record(*vm, QStringLiteral("h")).folder, ShingleFolder::agent);
  EXPECT_EQ(record(*vm, QStringLiteral("h")).shingle.promotedBy, "human");
  run(vm->move(h, ShingleFolder::agent, ShingleFolder::queue));
  EXPECT_EQ(record(*vm, QStringLiteral("h")).folder, ShingleFolder::queue);
  run(vm->setCritical(h, true));
  EXPECT_EQ(record(*vm, QStringLiteral("h")).shingle.critical, true);
  run(vm->deleteItem(itemOf(*vm, QStringLiteral("gone"))));
  EXPECT_TRUE(vm->humanItems().empty());

  // Pushes the changes. A move has to show on the host as both halves, the file under queue and
  // none left under human, or the item would exist twice.
  run(vm->syncNow());
  EXPECT_TRUE(host.repository(config.githubRepo).readFile(config.shinglesPath + QStringLiteral("/queue/h/shingle.json")).has_value());
  EXPECT_FALSE(host.repository(config.githubRepo).readFile(config.shinglesPath + QStringLiteral("/human/h/shingle.json")).has_value());
  EXPECT_FALSE(host.repository(config.githubRepo).readFile(config.shinglesPath + QStringLiteral("/human/gone/shingle.json")).has_value());
  run(vm->returnToHuman(vm->makeItem(record(*vm, QStringLiteral("h")).shingle)));
  EXPECT_EQ(record(*vm, QStringLiteral("h")).folder, ShingleFolder::human);
}

TEST_F(ViewModel, ReopenSendsBackWithTheTrimmedNoteAndMarkDoneRecordsTheAgent) {
  auto vm = model();
  const struct {
    QString note;
    QString recorded;
  } cases[] = {{QStringLiteral("  still crashes \n"), QStringLiteral("still crashes")}, {QStringLiteral(" \n "), QStringLiteral("Re-opened")}};
  for (const auto &c : cases) {
    // The distance of c from the start of the array gives its index, so the ids are r0 and r1 and
    // each row gets its own record.
    const QString id = QStringLiteral("r") + QString::number(int(&c - cases));
    // The item is on neither the host nor the engine, so reopening also has to store it. A note
    // that is blank after trimming becomes "Re-opened", so the agent always finds a reason.
    run(vm->reopen(item(id), c.note));
    const ShingleRecord &r = record(*vm, id);
    EXPECT_EQ(r.folder, ShingleFolder::agent);
    ASSERT_FALSE(r.shingle.results.empty());
    // New results go in front, so index 0 is the one just recorded. testResult() gives null for an
    // entry of another kind, hence the check before use.
    const TestResult *t = r.shingle.results[0].testResult();
    ASSERT_TRUE(t);
    EXPECT_EQ(t->result, TestVerdict::failed);
    EXPECT_EQ(t->notes, c.recorded);
    EXPECT_TRUE(isVerdictTime(t->at)) << t->at.toStdString();
    EXPECT_EQ(r.shingle.updatedAt, t->at);
    EXPECT_EQ(vm->makeItem(r.shingle).verdict, ShingleVerdict::failed(c.recorded));
  }
  Shingle worked = item(QStringLiteral("done-by-agent"));
  worked.results = {agentEntry(QStringLiteral("2025-12-01T11:00:00Z"))};
  run(vm->markDoneFromAgent(worked));
  const ShingleRecord &r = record(*vm, QStringLiteral("done-by-agent"));
  EXPECT_EQ(r.folder, ShingleFolder::done);
  // The agent's own entry is kept, and the passing result is placed before it.
  ASSERT_EQ(r.shingle.results.size(), 2u);
  ASSERT_TRUE(r.shingle.results[0].testResult());
  EXPECT_EQ(r.shingle.results[0].testResult()->notes, "Marked done from agent");
  EXPECT_EQ(r.shingle.results[0].testResult()->result, TestVerdict::passed);
}

TEST_F(ViewModel, AVerdictIsFiledWithItsAttachmentsAndEndsTheOverride) {
  Shingle s = item(QStringLiteral("v"));
  s.results = {agentEntry(QStringLiteral("2025-12-01T11:00:00Z"))};
  put(ShingleFolder::human, s);
  auto vm = model();
  // The same name in both folders with different bytes, to show which folder is asked first; the
  // stored copy is compared with the image folder's bytes below.
  writeDocument(QStringLiteral("ShingleImages"), QStringLiteral("both.png"), png("from images"));
  writeDocument(QStringLiteral("ShingleAudio"), QStringLiteral("both.png"), png("from audio"));
  // The length is given because the data starts with zero bytes, where a plain C string would end.
  // The literal is split because the f of ftyp would otherwise be read as part of the \x18 escape.
  writeDocument(QStringLiteral("ShingleAudio"), QStringLiteral("voice.m4a"), QByteArray("\0\0\0\x18" "ftypM4A ", 12));
  const QStringList attached{QStringLiteral("both.png"), QStringLiteral("voice.m4a"), QStringLiteral("missing.png")};

  vm->setFailedOverride(itemOf(*vm, QStringLiteral("v")), QStringLiteral("broken"), {});
  const QString updatedAt = record(*vm, QStringLiteral("v")).shingle.updatedAt;
  // The override says "broken", but the note passed here is empty, and the argument is what gets
  // filed: the result carries no note at all.
  const platform::Result<void> filed = run(vm->submitVerdict(itemOf(*vm, QStringLiteral("v")), false, QString(), attached));
  ASSERT_TRUE(filed.ok()) << filed.error().description.toStdString();
  const ShingleRecord &r = record(*vm, QStringLiteral("v"));
  EXPECT_EQ(r.folder, ShingleFolder::agent);
  ASSERT_EQ(r.shingle.results.size(), 2u);
  const TestResult *t = r.shingle.results[0].testResult();
  ASSERT_TRUE(t);
  EXPECT_EQ(t->result, TestVerdict::failed);
  EXPECT_EQ(t->notes, std::nullopt);
  EXPECT_EQ(t->imageUrls, attached) << "a missing attachment is still named";
  EXPECT_EQ(t->scrollProbe, std::nullopt);
  EXPECT_TRUE(isVerdictTime(t->at));
  // A single verdict leaves the item's update time alone, unlike submitTestedVerdicts(), which
  // sets it to the time of the results.
  EXPECT_EQ(r.shingle.updatedAt, updatedAt);
  ASSERT_TRUE(r.dirty);
  // Three names are attached but only two files were found. The result keeps all three names,
  // while the list of media to upload holds just those that exist.
  EXPECT_EQ(r.dirty->mediaFilenames, (QStringList{QStringLiteral("both.png"), QStringLiteral("voice.m4a")}));
  QFile stored(vm->engine().mediaRoot() + QStringLiteral("/v/both.png"));
  ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
  EXPECT_EQ(stored.readAll(), png("from images"));
  EXPECT_FALSE(vm->hasVerdictOverrides());
  // Without a note the stored failure reads as "Failed".
  EXPECT_EQ(vm->makeItem(r.shingle).verdict, ShingleVerdict::failed(QStringLiteral("Failed")));

  // An item shown without a record (bundled content) is filed as a new one.
  ShingleItem shown;
  shown.stableId = QStringLiteral("shown-only");
  shown.title = QStringLiteral("From the bundle");
  shown.testInstructions = {QStringLiteral("Look")};
  shown.updatedAt = kOld;
  ASSERT_TRUE(run(vm->submitVerdict(shown, true, QStringLiteral("fine"), {})).ok());
  const Shingle &made = record(*vm, QStringLiteral("shown-only")).shingle;
  EXPECT_EQ(record(*vm, QStringLiteral("shown-only")).folder, ShingleFolder::done);
  EXPECT_EQ(made.description, "From the bundle");
  // A new record is built from what the screen showed: the title becomes the description, and the
  // shown update time becomes the creation time.
  EXPECT_EQ(made.createdAt, kOld);
  ASSERT_EQ(made.results.size(), 1u);
  EXPECT_EQ(made.results[0].testResult()->notes, "fine");

  // A refused change: the error comes back and the override stays.
  vm->setPassedOverride(shown, std::nullopt, {});
  writeDocument(QStringLiteral("ShingleImages"), QStringLiteral("bad.png"), "not a picture");
  // The attachment exists but is no picture, so this is a refusal and not the missing-file case
  // above, which is let through.
  const platform::Result<void> refused = run(vm->submitVerdict(shown, true, QString(), {QStringLiteral("bad.png")}));
  EXPECT_FALSE(refused.ok());
  EXPECT_TRUE(vm->hasVerdictOverrides());
}

TEST_F(ViewModel, PassAllHumanPassesEachItemListedAtTheStartPastAFailure) {
  put(ShingleFolder::human, item(QStringLiteral("first"), kFuture));
  // Bytes that do not decode are still listed, as an item named after its folder. Its place
  // between the other two means the run has to get past it to reach last.
  put(ShingleFolder::human, QStringLiteral("broken"), "{ this is no item");
  put(ShingleFolder::human, item(QStringLiteral("last"), kOld));
  auto vm = model();
  ASSERT_EQ(stableIds(vm->humanItems()), (QStringList{QStringLiteral("first"), QStringLiteral("broken"), QStringLiteral("last")}));
  // Works through the list as it stood at the start, because each pass moves an item out of the
  // folder. The refusal for broken does not stop it.
  run(vm->passAllHuman());
  EXPECT_EQ(record(*vm, QStringLiteral("first")).folder, ShingleFolder::done);
  EXPECT_EQ(record(*vm, QStringLiteral("last")).folder, ShingleFolder::done);
  EXPECT_EQ(stableIds(vm->humanItems()), QStringList{QStringLiteral("broken")}) << "a stand-in is never written over";
  const TestResult *t = record(*vm, QStringLiteral("last")).shingle.results.at(0).testResult();
  ASSERT_TRUE(t);
  EXPECT_EQ(t->result, TestVerdict::passed);
  EXPECT_EQ(t->notes, std::nullopt);
}

TEST_F(ViewModel, TestedVerdictsAreCommittedTogetherWithOneTime) {
  put(ShingleFolder::human, item(QStringLiteral("p"), kFuture));
  put(ShingleFolder::human, item(QStringLiteral("f")));
  put(ShingleFolder::human, item(QStringLiteral("untested"), kOld));
  auto vm = model();
  // Only the audio folder has this name, so finding it takes the second place of the lookup.
  writeDocument(QStringLiteral("ShingleAudio"), QStringLiteral("only-audio.png"), png());
  vm->setPassedOverride(itemOf(*vm, QStringLiteral("p")), std::nullopt, {QStringLiteral("only-audio.png")});
  vm->setFailedOverride(itemOf(*vm, QStringLiteral("f")), QStringLiteral("nope"), {});
  ASSERT_TRUE(run(vm->submitTestedVerdicts()).ok());
  EXPECT_FALSE(vm->isSubmitting());
  EXPECT_FALSE(vm->hasVerdictOverrides());
  const ShingleRecord &p = record(*vm, QStringLiteral("p"));
  const ShingleRecord &f = record(*vm, QStringLiteral("f"));
  EXPECT_EQ(p.folder, ShingleFolder::done);
  EXPECT_EQ(f.folder, ShingleFolder::agent);
  EXPECT_EQ(record(*vm, QStringLiteral("untested")).folder, ShingleFolder::human);
  EXPECT_FALSE(vm->isDirty(QStringLiteral("untested")));
  const TestResult *pt = p.shingle.results.at(0).testResult();
  const TestResult *ft = f.shingle.results.at(0).testResult();
  ASSERT_TRUE(pt && ft);
  // One time is taken for the whole submission, so every result in it carries the same one; the
  // items' update times follow it.
  EXPECT_EQ(pt->at, ft->at);
  EXPECT_EQ(p.shingle.updatedAt, pt->at);
  EXPECT_EQ(ft->notes, "nope");
  EXPECT_EQ(ft->result, TestVerdict::failed);
  EXPECT_EQ(p.dirty->mediaFilenames, QStringList{QStringLiteral("only-audio.png")}) << "found in the audio folder";
}

TEST_F(ViewModel, TestedVerdictsStopAtTheFirstRefusalAndNeedAToken) {
  put(ShingleFolder::human, item(QStringLiteral("a"), kFuture));
  put(ShingleFolder::human, QStringLiteral("broken"), "{ this is no item");
  put(ShingleFolder::human, item(QStringLiteral("c"), kOld));
  auto vm = model();
  // All three get an override, even the one that cannot be written, so the submission meets its
  // refusal in the middle.
  for (const ShingleItem &i : vm->humanItems()) vm->setPassedOverride(i, std::nullopt, {});
  const platform::Result<void> result = run(vm->submitTestedVerdicts());
  EXPECT_FALSE(result.ok());
  EXPECT_FALSE(vm->isSubmitting());
  EXPECT_EQ(record(*vm, QStringLiteral("a")).folder, ShingleFolder::done);
  EXPECT_EQ(record(*vm, QStringLiteral("c")).folder, ShingleFolder::human) << "nothing after the refusal";
  // Three overrides were set and only a was filed, so those of broken and c remain and can be
  // submitted again.
  EXPECT_EQ(vm->verdictOverrides().size(), 2u);

  // Not a GitHub form, so it counts as no token. The check comes before any item is filed, and c
  // stays where it was.
  ShinglesSecrets::shared().set(config.patKey, QStringLiteral("not a token"));
  const platform::Result<void> noToken = run(vm->submitTestedVerdicts());
  ASSERT_FALSE(noToken.ok());
  EXPECT_EQ(noToken.error(), SubmitError::makeNoPAT());
  EXPECT_EQ(noToken.error().description, "No GitHub PAT configured. Set one in Dev Features → Set GitHub PAT.");
  EXPECT_FALSE(vm->isSubmitting());
  EXPECT_EQ(record(*vm, QStringLiteral("c")).folder, ShingleFolder::human);
}

TEST_F(ViewModel, ANewModelWhileASyncRunsAsksForOneMoreInsteadOfASecond) {
  // Built directly and not through model(), which would wait for the first sync to end; this test
  // needs it still running.
  auto first = std::make_unique<ShinglesViewModel>(config);
  engines.push_back(&first->engine());
  ASSERT_TRUE(first->engine().isRunning());
  const int before = pulls();
  ShinglesViewModel second(config);
  // Both the second view model and this call ask for a sync while one runs. The two requests merge
  // into a single further run, so 2 pulls follow and not 3.
  first->kickSync();
  ASSERT_TRUE(settle(first->engine()));
  EXPECT_EQ(pulls() - before, 2) << "the running sync and one more after it";
  EXPECT_TRUE(second.hasLoadedOnce());
}

TEST_F(ViewModel, AnItemsPictureIsFetchedOnceUnderItsOwnTrigger) {
  const QString path = config.shinglesPath + QStringLiteral("/human/pic/shot.png");
  host.repository(config.githubRepo).commit({{path, png("the shot")}}, QStringLiteral("Seed"));
  auto vm = model();
  // Attached after the first sync, so that only the picture's requests are recorded. It is
  // detached again because the client is shared for the life of the process while the log belongs
  // to the test.
  vm->client().setRequestLog(log.get());
  const std::optional<QString> local = run(vm->localImageURL(path));
  vm->client().setRequestLog(nullptr);
  ASSERT_TRUE(local);
  QFile file(*local);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), png("the shot"));
  const std::vector<GitHubRequestRecord> requests = log->snapshot();
  ASSERT_FALSE(requests.empty());
  for (const GitHubRequestRecord &r : requests) EXPECT_EQ(r.trigger, QStringLiteral("media:") + path) << r.path.toStdString();
  EXPECT_EQ(run(vm->localImageURL(path)), local);
  // The second call gives the same local path without a single new request.
  EXPECT_EQ(log->snapshot().size(), requests.size()) << "the copy is kept";
}

TEST_F(ViewModel, ScreensHearOfChangesOnlyWhenSomethingChanged) {
  auto vm = model();
  // Hides the fixture's list of handler tokens of the same name; here it counts change notices.
  int notices = 0;
  const auto token = vm->subscribe([&notices] { ++notices; });
  // The human tab is already the current one, and the next line writes back the value just read,
  // so neither may send a notice.
  vm->setCurrentTab(Tab::human);
  vm->setShowWhatTesting(vm->showWhatTesting());
  EXPECT_EQ(notices, 0);
  vm->setCurrentTab(Tab::queue);
  EXPECT_EQ(notices, 1);
  ShingleItem shown;
  shown.stableId = QStringLiteral("x");
  vm->setPassedOverride(shown, std::nullopt, {});
  vm->setCommitting(QStringLiteral("x"), true);
  vm->setCommitting(QStringLiteral("x"), true);
  // One for the tab, one for the override and one for the first setCommitting(); repeating the
  // same value adds none.
  EXPECT_EQ(notices, 3);
  vm->unsubscribe(token);

  // A screen that lists the human items redraws on the view model's changes
  // and on the engine's, even while the list is empty.
  std::vector<std::shared_ptr<platform::detail::ObservableCore>> reads;
  // While the sink is set, each observable that is read adds its core to the vector. The previous
  // sink is put back right after the read, so nothing writes to the local vector once it is gone.
  auto *previous = platform::detail::setObservableReadSink(&reads);
  vm->humanItems();
  platform::detail::setObservableReadSink(previous);
  const auto read = [&reads](const platform::ObservableObject &o) {
    return std::find(reads.begin(), reads.end(), o.observableCore()) != reads.end();
  };
  EXPECT_TRUE(read(*vm));
  EXPECT_TRUE(read(vm->engine()));
}

TEST_F(ViewModel, TheTestingBannerSettingReadsAnythingButFalseAsOn) {
  platform::UserDefaults &d = platform::UserDefaults::standard();
  auto vm = model();
  // With the setting removed in SetUp, a missing value reads as on.
  EXPECT_TRUE(vm->showWhatTesting());
  d.set(QStringLiteral("testing_banner_enabled"), false);
  // The view model keeps the value it read before, so a change made directly in the defaults shows
  // only after a reload.
  vm->reloadShowWhatTesting();
  EXPECT_FALSE(vm->showWhatTesting());
  d.set(QStringLiteral("testing_banner_enabled"), 0);
  vm->reloadShowWhatTesting();
  EXPECT_TRUE(vm->showWhatTesting()) << "a number is no Boolean";
  vm->setShowWhatTesting(false);
  EXPECT_EQ(d.value(QStringLiteral("testing_banner_enabled")), QJsonValue(false));
  // A new view model reads the stored setting as it is built, which shows that the setter wrote it
  // through.
  EXPECT_FALSE(ShinglesViewModel(config).showWhatTesting());
}

}  // namespace
