// The item row in its states, the swipe row's folder actions and menu against a
// real engine on the fake code host, the list status views, and the home
// screen: its lists per tab, the token banner, the mascot's mood and ship-all.
#include "../Engine/EngineFixture.h"

#include "ShinglesKit/core/ScrollPerfProbe.h"
#include "ShinglesKit/src/HumanShinglesView.h"
#include "ShinglesKit/src/ShingleRow.h"
#include "ShinglesKit/src/ShingleSwipeRow.h"
#include "ShinglesKit/src/ShinglesViewModel.h"
#include "ShinglesKit/src/TobbinView.h"

#include "ShinglesKit/src/ShinglesBannerView.h"
#include "ShinglesKit/src/ShinglesTheme.h"

#include "platform/core/UserDefaults.h"
#include "platform/ui/Color.h"
#include "platform/ui/Environment.h"
#include "platform/ui/HostRender.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Testing.h"
#include "support/ReferenceImages.h"

#include <map>

using namespace engine_test;

namespace {

using Tab = HumanShinglesView::ShingleTab;

// Sets only the id and title and leaves every other field at its default, so each case below
// states just the fields it is about.
ShingleItem rowItem(const QString &id, const QString &title) {
  ShingleItem i;
  i.stableId = id;
  i.title = title;
  return i;
}

TEST(ShingleRowTest, StatusSlotPrecedence) {
  ShingleItem base = rowItem("a", "Title");
  base.currentAppCommitCount = QStringLiteral("100");
  ShingleItem working = base;
  working.workingOn = QStringLiteral("Fixing");
  ShingleItem emptyWorking = base;
  // A workingOn that is set but empty does not count as work: the verdict decides instead, and the
  // case expects passed.
  emptyWorking.workingOn = QString();
  emptyWorking.verdict = ShingleVerdict::passed();
  ShingleItem failed = base;
  failed.verdict = ShingleVerdict::failed("no");
  using S = ShingleRow::Status;
  // Committing outranks work in progress: the same working item gives working with committing
  // false and committing with it true. The verdict shows only when neither applies, and an item
  // with none of the three gives none.
  const struct {
    ShingleItem item;
    bool committing;
    S expected;
  } cases[] = {{base, false, S::none},          {working, false, S::working}, {working, true, S::committing},
               {emptyWorking, false, S::passed}, {failed, false, S::failed}};
  for (const auto &c : cases) EXPECT_EQ(ShingleRow::status(c.item, c.committing), c.expected) << c.item.title.toStdString();
}

// Gives each test a repository of its own, named after the test, on the fake code host. Tests seed
// it with put, sync it through model, act on the screens, and call drain before reading records
// back.
class Panel : public EngineTest {
 protected:
  // Pointers this fixture does not own; TearDown settles each of them. model fills the list, and a
  // test that makes its view model directly has to add the engine itself.
  std::vector<SyncEngine *> engines;
  void SetUp() override {
    EngineTest::SetUp();
    const QString name = QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name());
    config.githubRepo = QStringLiteral("panel/") + name;
    // The registries keep each repository's client and engine, with its
    // records and state file, for the process: a case run again
    // (--gtest_repeat) keeps its repository, whose name the screens show, but
    // works on a branch of its own.
    static std::map<QString, int> runs;
    // The counter starts at zero for a new name, so the first run keeps the branch name and the
    // second adds "-run2". This has to come before addRepository, which takes the branch.
    if (const int run = ++runs[name]; run > 1) config.githubBranch += QStringLiteral("-run") + QString::number(run);
    host.addRepository(config.githubRepo, config.githubBranch);
    config.currentCommitHash = QStringLiteral("abc1234");
    config.commitCount = QStringLiteral("100");
  }
  // Each engine finishes its outstanding work while it can still reach the host. Only then is it
  // told that it is offline, because it outlives the test and the base fixture is about to be torn
  // down.
  void TearDown() override {
    for (SyncEngine *e : engines) {
      EXPECT_TRUE(settle(*e));
      e->isOnline = [] { return false; };
    }
    EngineTest::TearDown();
  }
  // Commits the item straight to the fake host, for example as human/h1/shingle.json under the
  // configured path. The engine learns of it only by syncing, so call this before model.
  void put(ShingleFolder folder, const Shingle &s) {
    host.repository(config.githubRepo)
        .commit({{config.shinglesPath + u'/' + rawValue(folder) + u'/' + s.id + QStringLiteral("/shingle.json"), s.encode()}},
                QStringLiteral("Seed"));
  }
  // Waits for a whole sync before returning, so records seeded with put can be looked up at once.
  // The engine is listed before that sync, so TearDown settles it whatever the sync does.
  std::unique_ptr<ShinglesViewModel> model() {
    auto vm = std::make_unique<ShinglesViewModel>(config);
    engines.push_back(&vm->engine());
    run(vm->syncNow());
    return vm;
  }
  // Looks the record up anew on each call. Call it again after an action instead of keeping a
  // reference taken before it. The id must exist, because at does not add a missing one.
  static const ShingleRecord &record(ShinglesViewModel &vm, const QString &id) { return vm.engine().records().at(id); }
  // Lets the row's actions and the work they start run.
  static void drain(ui::testing::Harness &h) {
    // Covers one second of harness time in 20 steps of 0.05. Time and posted events alternate
    // because an action may post its result back, and that result may change the view again.
    for (int i = 0; i < 20; ++i) {
      h.advance(0.05);
      EXPECT_TRUE(vantry_test::deliverPostedEvents());
    }
  }
};

TEST_F(Panel, RowsInEveryStateMatchTheirPicture) {
  auto vm = model();
  // Every row gets the same app commit count of 100, so the latest counts below are either behind
  // it (42) or ahead of it (103).
  auto variant = [](const QString &id, const QString &title, auto edit) {
    ShingleItem i = rowItem(id, title);
    i.currentAppCommitCount = QStringLiteral("100");
    edit(i);
    return i;
  };
  // The flag paired with each item says whether it is being committed. That is state of the view
  // model and not of the item, so the loop below hands it to setCommitting.
  std::vector<std::pair<ShingleItem, bool>> items = {
      {variant("plain", "A pending item with nothing else", [](ShingleItem &) {}), false},
      {variant("critical", "Critical and passed", [](ShingleItem &i) { i.isCritical = true; i.verdict = ShingleVerdict::passed(); i.latestCommitCount = 42; }), false},
      {variant("ahead", "Fix ahead of this build", [](ShingleItem &i) { i.latestCommitCount = 103; i.latestCommitId = QStringLiteral("f00"); i.results = ResultHistory({agentEntry("2025-12-02T10:00:00Z")}); }), false},
      {variant("upload", "Waiting to upload", [](ShingleItem &i) { i.isPendingUpload = true; i.verdict = ShingleVerdict::failed("x"); }), false},
      {variant("stuck", "Upload failed", [](ShingleItem &i) { i.isPendingUpload = true; i.isUploadStuck = true; i.workKind = ShingleWorkKind::plan; }), false},
      {variant("working", "An agent works on it", [](ShingleItem &i) { i.workingOn = QStringLiteral("Fixing"); i.workKind = ShingleWorkKind::iterate; }), false},
      {variant("committing", "Being committed", [](ShingleItem &i) { i.workingOn = QStringLiteral("Fixing"); }), true},
  };
  ui::Views rows;
  for (auto &[item, committing] : items) {
    if (committing) vm->setCommitting(item.stableId, true);
    rows.push_back(ShingleSwipeRow(item, ShingleFolder::human, *vm, {}, {}));
  }
  ui::testing::Harness h(ui::VStack(ui::HorizontalAlignment::leading(), 0, rows).frame(520, std::nullopt).background(ui::Color::white()),
                         {520, 480});
  // The clock is pinned before the picture is compared, so nothing in it that depends on the time
  // can differ between runs.
  platform::Clock::setFixed(kStart);
  EXPECT_TRUE(h.findLabel("Critical — breaks the whole workflow").exists());
  EXPECT_TRUE(h.findLabel("An agent is working on this item").exists());
  EXPECT_TRUE(h.findText("Committing…").exists());
  EXPECT_TRUE(h.findText("Upload failed").exists());
  EXPECT_TRUE(h.findText("Pending").exists());
  EXPECT_TRUE(h.findText("Commit #42").exists());
  EXPECT_TRUE(matchesReference(h, "shingle-rows"));
}

// Only rows in human carry a verdict: their trailing button records a failure and sends the item
// to agent, their leading one records a pass and sends it to done. In the other folders the
// buttons merely move or delete.
TEST_F(Panel, SwipeButtonsPerFolder) {
  using E = ShingleSwipeRow::Effect;
  const struct {
    ShingleFolder from;
    const char *trailing;
    E trailingEffect;
    const char *leading;
    E leadingEffect;
  } cases[] = {
      {ShingleFolder::agent, "Move to Queue", E::move, "Move to Human", E::move},
      {ShingleFolder::human, "Move to Agent", E::verdictFailed, "Move to Done", E::verdictPassed},
      {ShingleFolder::done, "Move to Human", E::move, "Delete", E::remove},
      {ShingleFolder::queue, "Delete", E::remove, "Move to Agent", E::move},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(ShingleSwipeRow::trailingButton(c.from).title, c.trailing);
    EXPECT_EQ(ShingleSwipeRow::trailingButton(c.from).effect, c.trailingEffect);
    EXPECT_EQ(ShingleSwipeRow::leadingButton(c.from).title, c.leading);
    EXPECT_EQ(ShingleSwipeRow::leadingButton(c.from).effect, c.leadingEffect);
  }
  // The targets leave out the row's own folder and keep a fixed order, which the comparison of
  // whole vectors pins down.
  EXPECT_EQ(ShingleSwipeRow::moveTargets(ShingleFolder::agent),
            (std::vector<ShingleFolder>{ShingleFolder::queue, ShingleFolder::human, ShingleFolder::done}));
}

TEST_F(Panel, FullSwipesDeleteOrPassAndTheMenuMovesWithoutAVerdict) {
  put(ShingleFolder::queue, item("q1"));
  put(ShingleFolder::human, item("h1"));
  put(ShingleFolder::human, item("h2"));
  auto vm = model();
  // Builds a row from the record as it stands before any action. The stack is not made again with
  // fresh items, so the row for h2 stays available for two menu actions in turn.
  auto rowFor = [&](const QString &id, ShingleFolder from) {
    return ui::View(ShingleSwipeRow(vm->makeItem(record(*vm, id).shingle), from, *vm, {}, {}));
  };
  ui::testing::Harness h(ui::VStack(ui::HorizontalAlignment::leading(), 0,
                                    {rowFor("q1", ShingleFolder::queue), rowFor("h1", ShingleFolder::human),
                                     rowFor("h2", ShingleFolder::human), ui::Spacer()}),
                         {500, 400});
  auto swipe = [&](const QString &id, double dx) {
    // The row's centre is looked up for each swipe, since earlier actions may have changed the
    // layout. A distance of 320 in a harness 500 wide is enough to count as a full swipe, and its
    // sign gives the direction.
    const QPointF c = h.find("shingle-row-" + id).center();
    h.drag(c, c + QPointF(dx, 0), 10, 0.3);
    drain(h);
  };
  // Queue: a full swipe toward the leading side deletes at once.
  swipe("q1", -320);
  // Deleting marks the record and does not erase it, so the lookup by id still finds it here.
  EXPECT_TRUE(record(*vm, "q1").deleted);
  // Human: a full swipe toward the trailing side passes the item.
  swipe("h1", 320);
  // Stops the test before front is called on an empty list. The entry is then checked for being a
  // test result at all, since testResult gives a null pointer when it is not.
  ASSERT_FALSE(record(*vm, "h1").shingle.results.empty());
  const TestResult *passed = record(*vm, "h1").shingle.results.front().testResult();
  ASSERT_NE(passed, nullptr);
  EXPECT_EQ(passed->result, TestVerdict::passed);
  EXPECT_EQ(record(*vm, "h1").folder, ShingleFolder::done);
  // The critical toggle sends the opposite.
  h.rightClick(h.find("shingle-row-h2"));
  ASSERT_TRUE(h.findText("Mark Critical").exists());
  h.tap(h.findText("Mark Critical"));
  drain(h);
  // The flag is optional, and an item without one counts as not critical, which is why the menu
  // offered "Mark Critical" above.
  EXPECT_TRUE(record(*vm, "h2").shingle.critical.value_or(false));
  // The menu's Move to Done is a plain move.
  h.rightClick(h.find("shingle-row-h2"));
  ASSERT_TRUE(h.findText("Move to Done").exists());
  EXPECT_FALSE(h.findText("Move to Human").exists()) << "never the row's own folder";
  h.tap(h.findText("Move to Done"));
  drain(h);
  EXPECT_EQ(record(*vm, "h2").folder, ShingleFolder::done);
  // This is what sets the menu apart from the swipe: h1 reached done with a passed result, h2
  // reaches the same folder with no result.
  EXPECT_TRUE(record(*vm, "h2").shingle.results.empty());
}

TEST(ListStatusTest, LastSyncedAndCounts) {
  const platform::Date at = kStart;
  // Ages are in seconds, and no value means never synced. Minutes are rounded down, so 119 still
  // gives 1 minute and 120 gives 2. An age of -300 puts the last sync five minutes ahead of now,
  // as after a clock change, and reads as just updated.
  const struct {
    std::optional<double> ago;
    const char *line;
  } times[] = {{std::nullopt, "Not yet updated"}, {0, "Just updated"}, {59, "Just updated"}, {60, "Updated 1 minute ago"},
               {119, "Updated 1 minute ago"}, {120, "Updated 2 minutes ago"}, {-300, "Just updated"}};
  for (const auto &t : times) {
    const std::optional<platform::Date> last = t.ago ? std::optional(at.addingTimeInterval(-*t.ago)) : std::nullopt;
    EXPECT_EQ(HumanShinglesView::lastSyncedLine(last, at), t.line);
  }
  // The first number is what the list shows, the second what the server's listing holds, if known.
  // With 7 shown of 9 listed, 2 failed to load; without a listing only the shown number is given.
  const struct {
    int listed;
    std::optional<int> listing;
    const char *text;
  } counts[] = {{5, std::nullopt, "5 files in folder"}, {5, 5, "5 files in folder"}, {1, 1, "1 file in folder"},
                {0, 3, "0 of 3 files (3 failed to load)"}, {7, 9, "7 of 9 files (2 failed to load)"},
                // More shown than listed (filed here, not uploaded yet): never a negative failure count.
                {4, 2, "4 files in folder"}};
  for (const auto &c : counts) EXPECT_EQ(HumanShinglesView::folderCountText(c.listed, c.listing), c.text);
}

TEST(ShingleTabTest, RawValues) {
  // The stored name of the done tab is "Shipped", so "Done" is not recognised. Matching is also
  // case-sensitive: "queue" gives no tab although "Queue" is one.
  EXPECT_EQ(HumanShinglesView::tabFromRaw("Shipped"), Tab::done);
  EXPECT_EQ(HumanShinglesView::tabFromRaw("Done"), std::nullopt);
  EXPECT_EQ(HumanShinglesView::tabFromRaw("queue"), std::nullopt);
  QStringList titles;
  for (Tab t : HumanShinglesView::kAllTabs) titles << HumanShinglesView::rawValue(t);
  EXPECT_EQ(titles, (QStringList{"Queue", "Agent", "Human", "Shipped"}));
}

// Walks one screen through its tabs in order, and the steps build on each other: the ship-all
// prompt is opened from Agent so that the switch back to Human can be seen.
TEST_F(Panel, HomeListsPerTabWithMascotMoodAndShipAll) {
  for (int i = 0; i < 12; ++i) put(ShingleFolder::agent, item(QStringLiteral("a%1").arg(i)));
  put(ShingleFolder::human, item("h1", "2025-12-01T10:00:00Z", "Check the login screen"));
  put(ShingleFolder::human, item("h2", "2025-12-02T10:00:00Z", "The chart draws its axis"));
  put(ShingleFolder::human, item("h3", "2025-12-03T10:00:00Z", "Saving a note keeps its title"));
  std::shared_ptr<ShinglesViewModel> vm = model();
  int closes = 0;
  // The last argument is the tab to open with. Without one the screen opens on Human, as the login
  // item found below shows. The callback only counts, so the screen stays up after a close.
  ui::testing::Harness h(ui::View(TobbinView{{}, vm, [&closes] { ++closes; }, std::nullopt}), {600, 860});
  drain(h);
  EXPECT_FALSE(h.find("shingles-pat-banner").exists()) << "the fixture's token is a fine-grained one";
  EXPECT_EQ(vm->engine().count(ShingleFolder::agent), 12);
  EXPECT_TRUE(h.findText("Check the login screen").exists());
  EXPECT_TRUE(matchesReference(h, "home-human", {.ignoredAreas = {}}));

  // The Shipped tab: empty, with its count row and footer.
  h.tap(h.findText("Shipped"));
  drain(h);
  // The tab titled "Shipped" is done in the view model, so title and enumerator differ here.
  EXPECT_EQ(vm->currentTab(), ShinglesViewModel::QueueTab::done);
  EXPECT_TRUE(h.findText("Nothing shipped yet").exists());
  EXPECT_TRUE(h.findText("0 files in folder").exists());
  // The mascot's mood turns when the tab's listing lands, a moment the
  // engine's worker decides; its faces have references of their own.
  EXPECT_TRUE(matchesReference(h, "home-shipped", {.ignoredAreas = {h.find("shingles-tobbin").frame()}}));

  h.tap(h.findText("Agent"));
  drain(h);
  EXPECT_TRUE(h.findText("12 files in folder").exists());
  EXPECT_TRUE(matchesReference(h, "home-agent"));

  // A long press on the mascot offers to ship the three human items; shipping switches to Human.
  h.longPress(h.findLabel("Tobbin"), 0.6);
  drain(h);
  EXPECT_TRUE(h.findText("Ship all 3 items in Human to Shipped?").exists());
  h.tap(h.find("shingles-ship-all"));
  drain(h);
  EXPECT_EQ(vm->currentTab(), ShinglesViewModel::QueueTab::human);
  // The oldest and the newest of the three items are checked, to show that shipping did not stop
  // at the first.
  EXPECT_EQ(record(*vm, "h1").folder, ShingleFolder::done);
  EXPECT_EQ(record(*vm, "h3").folder, ShingleFolder::done);
  EXPECT_TRUE(h.findText("No shingles").exists());
  h.longPress(h.findLabel("Tobbin"), 0.6);
  drain(h);
  // With nothing left in Human the long press still opens the prompt, but it offers only a way out
  // and no ship button.
  EXPECT_TRUE(h.findText("Nothing in Human to ship.").exists());
  EXPECT_FALSE(h.find("shingles-ship-all").exists());
  // The prompt is dismissed before Escape is pressed, so that the key reaches the screen itself
  // and is counted as a close.
  h.tap(h.find("shingles-ship-cancel"));
  drain(h);

  h.key(Qt::Key_Escape);
  EXPECT_EQ(closes, 1);
  h.tap(h.find("shingles-close"));
  // Escape and the close button run the same callback, so the count goes from 1 to 2.
  EXPECT_EQ(closes, 2);
}

// The sheet left open with nothing changing, alone and as the app shows it
// (the banner's panel over a page): no frame paints anything and no pass
// runs, the mascot resting still until something changes.
TEST_F(Panel, AnIdleSheetPaintsNothingAndRunsNoPass) {
  for (int i = 0; i < 6; ++i) put(ShingleFolder::human, item(QStringLiteral("h%1").arg(i)));
  std::shared_ptr<ShinglesViewModel> vm = model();
  const ShinglesConfig c = config;
  const struct {
    const char *name;
    // A function and not a finished view, so each screen is built only when its turn in the loop
    // comes.
    std::function<ui::View()> screen;
  } cases[] = {
      {"the list sheet",
       [vm] {
         return ui::View(TobbinView{{}, vm, [] {}, std::nullopt})
             .background(ui::View(ShinglesTheme::backgroundGradient()).ignoresSafeArea());
       }},
      {"the banner's panel over a page",
       [c] {
         return ui::View(ui::ZStack({ui::View(ui::Color(0.95, 0.94, 0.9)).ignoresSafeArea(),
                                     ui::View(ShinglesBannerView{{}, c, {}}).environment<ui::ColorSchemeKey>(ui::ColorScheme::dark)}));
       }},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.name);
    ui::testing::Harness h(k.screen(), {600, 860});
    drain(h);
    // Checks that the list has really loaded. An empty screen would also stay still, and the test
    // would then prove nothing.
    ASSERT_TRUE(h.findText("Item h3").exists());
    ASSERT_TRUE(h.find("shingles-tobbin").exists());
    const double scale = 2;
    ui::RetainedFrame frame;
    // The first update draws the whole screen. It happens before counting starts, so that anything
    // drawn later is a real repaint.
    frame.update(h.host(), Qt::white, scale);
    const std::uint64_t passesBefore = h.host().passCount();
    QRegion painted;
    int animatingSteps = 0;
    // 240 steps of a sixtieth of a second make 4 seconds, so each part of the mascot's cycle would
    // fall inside the loop if it ran.
    for (int step = 0; step < 4 * 60; ++step) {  // more than the mascot's whole cycle (3.7 s)
      h.advance(1.0 / 60);
      animatingSteps += h.host().isAnimating();
      frame.update(h.host(), Qt::white, scale);
      // The regions are joined over all steps, so a repaint in a single frame is enough to fail
      // the check, and the message gives its bounds.
      painted += frame.drawn();
    }
    const QRect p = painted.boundingRect();
    EXPECT_TRUE(painted.isEmpty()) << "repainted " << p.x() << "," << p.y() << " " << p.width() << "x" << p.height() << " px";
    EXPECT_EQ(animatingSteps, 0);
    EXPECT_EQ(h.host().passCount() - passesBefore, 0u);
  }
}

TEST_F(Panel, WithoutATokenTheBannerShowsAndTheListSaysSo) {
  // Uses a key of its own, so the token stored under the fixture's key is left alone.
  config.patKey = QStringLiteral("panel_no_token");
  ShinglesSecrets::shared().set(config.patKey, QString());
  // The change is waited for, so the view model made next already finds the token missing.
  ShinglesSecrets::shared().waitForWrites();
  auto vm = std::make_shared<ShinglesViewModel>(config);
  // This view model does not come from model, which would sync first, so its engine is listed by
  // hand for TearDown.
  engines.push_back(&vm->engine());
  ui::testing::Harness h(ui::View(TobbinView{{}, vm, [] {}, Tab::queue}), {600, 860});
  drain(h);
  EXPECT_TRUE(h.findLabel("No GitHub PAT configured. Click to configure.").exists());
  EXPECT_TRUE(h.findText("PAT not configured").exists());
  EXPECT_FALSE(h.findText("0 files in folder").exists()) << "an error row stands alone";
  EXPECT_TRUE(matchesReference(h, "home-no-token"));
  EXPECT_FALSE(TobbinView::patConfigured(*vm));
}

}  // namespace

namespace {

// Stands in for an app screen that presents the panel as a sheet. The state starts as true, so the
// sheet is open from the beginning, and an empty onClose means the opener gave no action.
struct SheetOpener : ui::Component<SheetOpener> {
  ShinglesConfig config;
  std::function<void()> onClose;
  ui::View body(ui::Context &ctx) const {
    auto shown = ctx.state(true);
    // The sheet's content function may run after body has returned, so it captures copies and not
    // this component.
    const ShinglesConfig c = config;
    const std::function<void()> close = onClose;
    return ui::Text("Developer screen").sheet(shown.binding(), [c, close] { return ui::View(HumanShinglesView{{}, c, close}); });
  }
};

TEST_F(Panel, CloseDismissesTheScreenUnlessTheOpenerGaveAnAction) {
  put(ShingleFolder::human, item("h1"));
  {
    // The block ends this harness before the second one opens, so the two presentations never
    // exist together.
    ui::testing::Harness h(SheetOpener{{}, config, {}}, {700, 900});
    drain(h);
    ASSERT_TRUE(h.find("shingles-tabs").exists());
    h.tap(h.find("shingles-close"));
    drain(h);
    EXPECT_FALSE(h.find("shingles-tabs").exists()) << "closed from its presentation";
  }
  int closes = 0;
  ui::testing::Harness h(SheetOpener{{}, config, [&closes] { ++closes; }}, {700, 900});
  drain(h);
  auto &probe = ScrollPerfProbe::shared();
  probe.start();
  h.tap(h.find("shingles-close"));
  drain(h);
  // With an action given, the close button calls it and leaves the sheet up. Dismissing is then
  // the opener's task, and this one only counts.
  EXPECT_EQ(closes, 1);
  EXPECT_TRUE(h.find("shingles-tabs").exists()) << "the opener's action decides";
  // Forces the panel to be built again while the probe is recording. The probe is shared by the
  // whole process, hence the stop at the end.
  h.host().invalidate();
  h.update();
  EXPECT_GT(probe.panelBuilds, 0);
  probe.stop();
}

TEST_F(Panel, EmojiReplacesTheKindGlyphAndRowBuildsAreCountedWhileRecording) {
  auto vm = model();
  ShingleItem i = rowItem("e1", "With an emoji");
  auto emoji = [](const ShingleItem &) -> std::optional<QString> { return QStringLiteral("🐞"); };
  // No value means that there is no emoji for the item, and the row falls back to the glyph of its
  // kind.
  auto none = [](const ShingleItem &) -> std::optional<QString> { return std::nullopt; };
  auto &probe = ScrollPerfProbe::shared();
  // Recording starts before the harness exists, so the first build of both rows is counted.
  probe.start();
  ui::testing::Harness h(ui::VStack({ShingleSwipeRow(i, ShingleFolder::queue, *vm, emoji, {}),
                                     ShingleSwipeRow(rowItem("e2", "Without"), ShingleFolder::queue, *vm, none, {})}),
                         {500, 200});
  EXPECT_TRUE(h.findText("🐞").exists());
  // "One shot" labels the kind glyph. Finding it once for two rows shows that the emoji took its
  // place in the first row and was not added beside it.
  EXPECT_EQ(h.findAll([](const ui::testing::Element &e) { return e.label() == "One shot"; }).size(), 1u);
  EXPECT_GE(probe.rowBodyBuilds, 2);
  probe.stop();
  // The count is taken after stop, and the view is then rebuilt by force, so an equal number shows
  // that the rebuild was ignored.
  const auto counted = probe.rowBodyBuilds;
  h.host().invalidate();
  h.update();
  EXPECT_EQ(probe.rowBodyBuilds, counted) << "no counting outside a recording";
}

}  // namespace
