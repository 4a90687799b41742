// The filter page's state without a daemon: the status card's table, the
// detailed-control counts, the banner's rows and their Cancel actions, the
// messaging switch, recorded sites, the landing pass and the history row's
// figures. Plus the page drawn headless in each status.
#include "Filter/Screens/FilterHistoryRow.h"
#include "Filter/Screens/FilterStatusCard.h"
#include "Filter/NetworkFilterController.h"
#include "Filter/Screens/NetworkFilterPageModel.h"
#include "Filter/Screens/NetworkFilterView.h"
#include "Filter/Screens/FilterDetailedControlPage.h"
#include "Filter/FilterUptimeService.h"
#include "Habits/Screens/NetworkFilterPageHooks.h"

#include "filter-model/src/FilterAppGroupStore.h"
#include "filter-model/src/FilterCatalog.h"

#include "platform/core/Calendar.h"
#include "platform/core/Date.h"
#include "platform/core/UserDefaults.h"
#include "platform/system/Pasteboard.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/Testing.h"
#include "platform/ui/WindowHost.h"
#include "support/AccessibleElements.h"
#include "support/ReferenceImages.h"
#include "support/Waits.h"

#include <QAccessible>
#include <QClipboard>
#include <QCoroTask>
#include <QGuiApplication>

#include <gtest/gtest.h>

namespace vantry::testing {
namespace {

using Kind = FilterPendingEdit::Kind;
// Every landing time in these tests is an offset from this instant, and the fixture freezes the
// clock on it, so times can be compared exactly instead of within a tolerance.
const platform::Date kNow = platform::Date::fromReferenceSeconds(800000000);

// Both switches are set explicitly, so the tests don't rest on the struct's defaults. Entries a
// test adds are then the ones that move the counts away from the empty page's 2 allowed and 0
// blocked.
FilterBlockSet plainSet() {
  FilterBlockSet set;
  set.adultFilterEnabled = false;
  set.vpnFilterEnabled = false;
  return set;
}

// The offset is relative to the frozen clock, so a negative value gives an edit that is already
// due: -5 landed five seconds ago, while 60 still has a minute to wait.
FilterPendingEdit pending(Kind kind, const QString &value, double inSeconds) {
  return {kind, value, kNow.addingTimeInterval(inSeconds)};
}

// Each test gets a frozen clock, a reset controller and a page model that reads its set from the
// app group's saved defaults. Page state and saved state are therefore separate things here, and a
// test that compares them has to let the background saves finish first.
class FilterPageModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::Clock::setFixed(kNow);
    NetworkFilterController::shared().resetForTesting();
    installNetworkFilterPageSupport();
  }
  // The wait comes first because saves run in the background: one still in flight could write to
  // the defaults after they are wiped and leak a set into the next test. The system clock returns
  // last, so everything before it still sees the frozen time.
  void TearDown() override {
    ASSERT_TRUE(vantry_test::waitForBackgroundWork());
    NetworkFilterController::shared().resetForTesting();
    platform::UserDefaults::resetForTesting();
    platform::Clock::useSystem();
  }
  // A page opened on this saved set.
  static std::shared_ptr<NetworkFilterPageModel> openPage(const FilterBlockSet &saved) {
    // The set is saved before the model is built because the constructor takes no set; the page
    // finds it in the store, as it would on a real opening.
    saveFilterBlockSet(saved, filterAppGroupDefaults());
    return std::make_shared<NetworkFilterPageModel>();
  }
  // The page's own set changes at once but the store follows later, so call this before reading
  // the store back with loadFilterBlockSet.
  static bool savesSettled() { return vantry_test::waitForBackgroundWork(); }
};

// Checks the status card as a pure function of its inputs, with no page or controller. Each row is
// run three ways: as this account's filter, as an earlier account's stopped filter, and as another
// account's running one.
TEST(FilterStatusCardTable, RunStateAndSyncDecideTheCard) {
  using P = FilterStatusPresentation;
  struct Row {
    FilterRunState state;
    // Empty means the answer isn't known yet, which the card words as "Checking…" while the filter
    // is on, as opposed to false, "Catching up…".
    std::optional<bool> inSync;
    P::Icon icon;
    bool green;
    const char *title;
    bool spinner;
    const char *line;
    bool switchOn;
  };
  // Sync matters in the on state alone. The connecting row is given true and still expects
  // "Nothing is being filtered", so a stale sync answer can't make a stopped filter look active.
  // The spinner marks the two states in transition.
  const Row rows[] = {
      {FilterRunState::on, true, P::Icon::check, true, "Filter on", false, "In sync", true},
      {FilterRunState::on, false, P::Icon::dot, true, "Filter on", false, "Catching up…", true},
      {FilterRunState::on, std::nullopt, P::Icon::dot, true, "Filter on", false, "Checking…", true},
      {FilterRunState::connecting, true, P::Icon::dot, false, "Filter off", true, "Nothing is being filtered", false},
      {FilterRunState::disconnecting, false, P::Icon::dot, false, "Filter off", true, "Nothing is being filtered", false},
      {FilterRunState::disabled, true, P::Icon::dot, false, "Filter off", false, "Nothing is being filtered", false},
      {FilterRunState::notInstalled, std::nullopt, P::Icon::dot, false, "Filter off", false, "Nothing is being filtered",
       false},
  };
  for (const Row &r : rows) {
    const P p = P::of(r.state, r.inSync);
    SCOPED_TRACE(int(r.state));
    // An earlier account's filter, whatever this account's state: not this
    // account's, not "nothing filtered"; on while it runs.
    const P earlier = P::of(r.state, r.inSync, true);
    EXPECT_EQ(earlier.title, QStringLiteral("Filter off"));
    EXPECT_EQ(earlier.lineText(), QStringLiteral("Set up for an earlier account"));
    EXPECT_FALSE(earlier.switchOn);
    // The last argument says the other account's filter is running, and it outranks the run state:
    // even the disabled row must now read "Filter on" with a green icon. The switch stays off all
    // the same, since it stands for this account's filter.
    const P running = P::of(r.state, r.inSync, true, true);
    EXPECT_EQ(running.title, QStringLiteral("Filter on"));
    EXPECT_TRUE(running.iconGreen);
    EXPECT_EQ(running.lineText(), QStringLiteral("Set up for another account"));
    EXPECT_FALSE(running.switchOn);
    EXPECT_EQ(p.icon, r.icon);
    EXPECT_EQ(p.iconGreen, r.green);
    EXPECT_EQ(p.title, QString::fromUtf8(r.title));
    EXPECT_EQ(p.titleSpinner, r.spinner);
    EXPECT_EQ(p.lineText(), QString::fromUtf8(r.line));
    EXPECT_EQ(p.switchOn, r.switchOn);
  }
}

// Opens a page on each set and checks the totals behind the Blocked and Allowed entries. The empty
// set already counts 2 allowed, so every expected allowed figure is 2 plus what the case adds.
TEST_F(FilterPageModelTest, DetailedControlCounts) {
  struct Case {
    const char *name;
    FilterBlockSet set;
    int allowed;
    int blocked;
    int enabledBundles;
  };
  FilterBlockSet moving = plainSet();
  moving.customDomains = {"a.example", "b.example"};
  // An unblock and an allow for the same site together make a move, and the site is counted on the
  // side it is heading for: allowed 2 + 1 = 3, blocked 2 - 1 = 1. The next case has the unblock
  // alone, where the site stays counted as blocked.
  moving.pendingEdits = {pending(Kind::unblockDomain, "a.example", 60), pending(Kind::allowDomain, "a.example", 60)};
  FilterBlockSet unblocking = plainSet();
  unblocking.customDomains = {"a.example"};
  unblocking.pendingEdits = {pending(Kind::unblockDomain, "a.example", 60)};
  FilterBlockSet mixed = plainSet();
  // Services and sites add up in one blocked figure, 2 + 3 = 5, and the one allowed site gives 2 +
  // 1 = 3.
  mixed.enabledBundleIds = {"gone-service", "another-gone"};
  mixed.customDomains = {"a.example", "b.example", "c.example"};
  mixed.allowedDomains = {"ok.example"};
  const std::vector<Case> cases = {
      {"empty", plainSet(), 2, 0, 0},
      {"a blocked site moving to allowed", moving, 3, 1, 0},
      {"an unblock still counts as blocked", unblocking, 2, 1, 0},
      // Ids the catalogue no longer knows still count.
      {"two services and three sites", mixed, 3, 5, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const auto page = openPage(c.set);
    EXPECT_EQ(page->allowedListCount(), c.allowed);
    EXPECT_EQ(page->blockedListCount(), c.blocked);
    EXPECT_EQ(page->catalogCounts().first, c.enabledBundles);
    // The total comes from the catalogue itself, so adding or removing a bundle there doesn't
    // break this test.
    EXPECT_EQ(page->catalogCounts().second, int(FilterCatalog::current().bundles.size()));
  }
}

// Turns a set with five waiting edits and a waiting delay into banner rows, checks their order and
// wording, then runs Cancel on three of them and checks what is left in the page and in the store.
TEST_F(FilterPageModelTest, BannerRowsOrderMovesAndCancels) {
  FilterBlockSet set = plainSet();
  set.lockDelaySeconds = 3600;
  // Shortening the delay is itself subject to the delay: 3600 stays in force and 600 waits until
  // kNow + 3600, which is what the first row shows.
  set.setLockDelay(600, kNow);  // waits out the hour
  set.customDomains = {"moved.example", "dropped.example"};
  set.enabledBundleIds = {"unknown-service"};
  // Five edits give four rows, because the two for moved.example merge into one. They are listed
  // out of order on purpose: expected order is by landing time, 60, 60, 120, 300 seconds.
  set.pendingEdits = {pending(Kind::allowDomain, "moved.example", 120),
                      pending(Kind::unblockDomain, "moved.example", 120),
                      pending(Kind::unblockDomain, "dropped.example", 60),
                      pending(Kind::allowDomain, "free.example", 60),
                      pending(Kind::removeBundle, "unknown-service", 300)};
  const auto page = openPage(set);
  std::vector<EditDelayPendingRow> rows =
      filterPendingChangeRows(page->blockSet.get(), page->pendingChangeRows(), [page] { page->cancelDelayChange(); });

  struct Expected {
    const char *id;
    const char *label;
    const char *from;
    const char *to;
    const char *subject;
  };
  // At 60 seconds the tie goes to dropped.example before free.example. Sorting by row id would
  // reverse them, as "allowDomain:" comes before "unblockDomain:", so this pair pins the value as
  // the tie-breaker.
  const Expected expected[] = {
      // The delay first, though it lands last.
      {"lockDelay", "Edit delay", "1 hour", "10 min", "Shorten the edit delay to 10 min"},
      // Same landing time: by value.
      {"unblockDomain:dropped.example", "dropped.example", "Blocked", "Not blocked", "Unblock dropped.example"},
      {"allowDomain:free.example", "free.example", "Not allowed", "Allowed", "Allow free.example"},
      {"allowDomain:moved.example", "moved.example", "Blocked", "Allowed", "Allow moved.example"},
      {"removeBundle:unknown-service", "unknown-service", "Blocked", "Removed", "Unblock unknown-service"},
  };
  // An assertion rather than an expectation, because the loop and the later lines index both lists
  // by position and would read past the end if the sizes differed.
  ASSERT_EQ(rows.size(), std::size(expected));
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(expected[i].id);
    EXPECT_EQ(rows[i].id, QString::fromUtf8(expected[i].id));
    ASSERT_EQ(rows[i].changes.size(), 1u);
    EXPECT_EQ(rows[i].changes[0].label, QString::fromUtf8(expected[i].label));
    EXPECT_EQ(rows[i].changes[0].from, QString::fromUtf8(expected[i].from));
    EXPECT_EQ(rows[i].changes[0].to, QString::fromUtf8(expected[i].to));
    EXPECT_EQ(rows[i].waiverSubject, QString::fromUtf8(expected[i].subject));
  }
  EXPECT_EQ(rows[0].waiverTarget, DelayWaiverTarget::filterDelay());
  EXPECT_EQ(rows[0].landsAt, kNow.addingTimeInterval(3600));
  // A merged move is waived through its allow edit, the same id the row itself carries, though the
  // unblock waits alongside it.
  EXPECT_EQ(rows[3].waiverTarget, DelayWaiverTarget::filterEdit(QStringLiteral("allowDomain:moved.example")));

  // Each Cancel acts at once and saves: the move drops both edits, the
  // service its removal, the delay row its waiting value.
  rows[3].cancel();
  // All rows were built from the set as it was before any Cancel. Running 3, 4 and 0 from that one
  // list shows that a row's action still works after earlier ones have changed the set.
  EXPECT_FALSE(page->blockSet.get().pendingEdit(Kind::unblockDomain, QStringLiteral("moved.example")));
  EXPECT_FALSE(page->blockSet.get().pendingEdit(Kind::allowDomain, QStringLiteral("moved.example")));
  rows[4].cancel();
  EXPECT_FALSE(page->blockSet.get().pendingEdit(Kind::removeBundle, QStringLiteral("unknown-service")));
  rows[0].cancel();
  EXPECT_FALSE(page->blockSet.get().pendingLockDelaySeconds);
  EXPECT_EQ(page->blockSet.get().lockDelaySeconds, 3600);
  // Five edits less two for the move and one for the service leaves dropped.example and
  // free.example. The waiting delay isn't in this list, so cancelling it doesn't change the size.
  EXPECT_EQ(page->blockSet.get().pendingEdits.size(), 2u);
  // One save for each Cancel, even though the move's drops two edits; they must go together so
  // that no half of a move is ever saved.
  EXPECT_EQ(page->savesStarted(), 3);
  ASSERT_TRUE(savesSettled());
  EXPECT_EQ(loadFilterBlockSet(filterAppGroupDefaults()), page->blockSet.get());

  // Nothing waiting: no rows.
  const auto quiet = openPage(plainSet());
  EXPECT_TRUE(filterPendingChangeRows(quiet->blockSet.get(), quiet->pendingChangeRows(), {}).empty());
}

// The switch stands for three domains at once. Turning it on queues the ones still missing behind
// the edit delay, while turning it off takes effect immediately.
TEST_F(FilterPageModelTest, MessagingSwitch) {
  FilterBlockSet set = plainSet();
  set.lockDelaySeconds = 600;
  set.allowedDomains = {"whatsapp.com"};
  const auto page = openPage(set);
  EXPECT_FALSE(page->messagingState().isOn());  // only some allowed, none pending

  page->setMessagingAllowed(true);
  const FilterBlockSet &on = page->blockSet.get();
  EXPECT_EQ(on.allowedDomains, std::vector<QString>{"whatsapp.com"});  // allows wait
  // whatsapp.com is already allowed and gets no edit, so two are queued for the three domains. A
  // third would mean the switch re-adds what is there.
  ASSERT_EQ(on.pendingEdits.size(), 2u);
  EXPECT_EQ(on.pendingEdits[0].value, "whatsapp.net");
  EXPECT_EQ(on.pendingEdits[1].value, "wa.me");
  EXPECT_EQ(on.pendingEdits[0].landsAt, kNow.addingTimeInterval(600));
  EXPECT_TRUE(page->messagingState().pending);
  // The switch shows on while the allows are still waiting, so that a press has a visible effect;
  // the pending flag is what tells this apart from being fully allowed.
  EXPECT_TRUE(page->messagingState().isOn());

  page->setMessagingAllowed(false);
  // Turning off removes both the allowed domain, which was there before the switch was touched,
  // and the two waiting edits. Leaving the edits would let the domains become allowed later with
  // the switch off.
  EXPECT_TRUE(page->blockSet.get().allowedDomains.empty());
  EXPECT_TRUE(page->blockSet.get().pendingEdits.empty());
  EXPECT_FALSE(page->messagingState().isOn());
  EXPECT_EQ(page->savesStarted(), 2);
}

// Applies one recording with sites on both lists. Blocks take effect at once and allows wait out
// the delay; entries also have to be normalised, and those with no host left are dropped.
TEST_F(FilterPageModelTest, RecordedSitesBlockAtOnceAndAllowLater) {
  FilterBlockSet set = plainSet();
  set.lockDelaySeconds = 120;
  set.allowedDomains = {"both.example"};
  const auto page = openPage(set);
  // Opened first so that the later check of showRecordingFlow proves that applying closed it, not
  // that it was closed all along.
  page->openRecordingFlow();
  const std::vector<CapturedDomain> block = {{QStringLiteral("HTTPS://WWW.Block.Example/path")},
                                             {QStringLiteral("both.example")},
                                             {QStringLiteral("www.")}};
  const std::vector<CapturedDomain> allow = {{QStringLiteral("both.example")}, {QStringLiteral("2001:DB8::0001")},
                                             {QStringLiteral("https:///nothing")}};
  page->applyRecordedSites(allow, block);
  const FilterBlockSet &after = page->blockSet.get();
  EXPECT_EQ(after.customDomains, (std::vector<QString>{"block.example", "both.example"}));
  EXPECT_TRUE(after.allowedDomains.empty());  // blocking took it off at once
  // The block is applied before the allow: both.example leaves the allowed list, joins the blocked
  // one, and is then queued as a move, an unblock plus an allow. In the other order it would have
  // been an allowed site with nothing to queue.
  EXPECT_TRUE(after.pendingEdit(Kind::unblockDomain, QStringLiteral("both.example")));
  EXPECT_TRUE(after.pendingEdit(Kind::allowDomain, QStringLiteral("both.example")));
  const auto ip = after.pendingEdit(Kind::allowDomain, QStringLiteral("2001:db8::1"));
  ASSERT_TRUE(ip);
  EXPECT_EQ(ip->landsAt, kNow.addingTimeInterval(120));
  EXPECT_FALSE(page->showRecordingFlow.get());
  // The whole recording counts as one save, however many sites it holds.
  EXPECT_EQ(page->savesStarted(), 1);

  // Nothing to apply still saves once and closes.
  page->openRecordingFlow();
  page->applyRecordedSites({}, {});
  EXPECT_EQ(page->savesStarted(), 2);
  EXPECT_FALSE(page->showRecordingFlow.get());
}

// Covers the pass that applies edits whose time has come. It returns true when it changed the set,
// and a repeat at the same frozen time must find nothing and start no save.
TEST_F(FilterPageModelTest, LandingPassSavesADueAllowOnce) {
  FilterBlockSet set = plainSet();
  set.pendingEdits = {pending(Kind::allowDomain, "due.example", -5), pending(Kind::allowDomain, "later.example", 60)};
  const auto page = openPage(set);
  EXPECT_TRUE(page->landDueEdits());
  EXPECT_EQ(page->blockSet.get().allowedDomains, std::vector<QString>{"due.example"});
  EXPECT_EQ(page->savesStarted(), 1);
  EXPECT_FALSE(page->landDueEdits());
  EXPECT_EQ(page->savesStarted(), 1);
  ASSERT_TRUE(savesSettled());
  // This third pass differs from the second in that the save has now reached the store, so the
  // page meets its own write there and must not take it for a change to act on.
  EXPECT_FALSE(page->landDueEdits());  // its own save read back is not someone else's
  EXPECT_EQ(page->savesStarted(), 1);
  EXPECT_EQ(loadFilterBlockSet(filterAppGroupDefaults()).allowedDomains, std::vector<QString>{"due.example"});
}

// The stored setting and the model's observable value have to change together, in both directions;
// the page draws from one and the next launch reads the other.
TEST_F(FilterPageModelTest, DevOverlayLongPressFlipsTheSetting) {
  const auto page = openPage(plainSet());
  EXPECT_FALSE(page->devEnabled.get());
  page->toggleDevOverlay();
  EXPECT_TRUE(platform::UserDefaults::standard().boolValue(QStringLiteral("filter.devOverlayEnabled")));
  EXPECT_TRUE(page->devEnabled.get());
  page->toggleDevOverlay();
  EXPECT_FALSE(platform::UserDefaults::standard().boolValue(QStringLiteral("filter.devOverlayEnabled")));
  EXPECT_FALSE(page->devEnabled.get());
}

// Checks the history row's percentage and off time from hand-made events. Percentages that depend
// on how far into the day kNow falls are left unchecked, while off times are exact.
TEST_F(FilterPageModelTest, HistoryRowFigures) {
  const QString mac = QStringLiteral("mac-1"), other = QStringLiteral("mac-2");
  const platform::Date midnight = platform::Calendar::startOfDay(kNow);
  const auto device = [](const QString &id) {
    FilterDeviceShareStatus d;
    d.deviceId = id;
    d.platform = QStringLiteral("macos");
    d.isOn = true;
    return d;
  };
  const auto event = [](const QString &id, platform::Date at, bool on) {
    FilterStatusEvent e;
    e.deviceId = id;
    e.platform = QStringLiteral("macos");
    e.at = at;
    e.isOn = on;
    return e;
  };
  const std::vector<FilterDeviceShareStatus> one = {device(mac)}, two = {device(mac), device(other)};
  // An hour before midnight, so a device with this event enters today already on. Without such an
  // event the start of the day is unreported rather than on.
  const platform::Date before = midnight.addingTimeInterval(-3600);
  // Three hours before now. It has to fall after midnight, or part of the off stretch would belong
  // to yesterday and the expected minutes wouldn't hold.
  const platform::Date offAt = kNow.addingTimeInterval(-3 * 3600);
  struct Case {
    const char *name;
    std::vector<FilterStatusEvent> events;
    std::vector<FilterDeviceShareStatus> devices;
    // Null skips the check for that case; an empty string in the field below is a real
    // expectation, that no off text is shown.
    const char *percent;
    const char *off;
  };
  const std::vector<Case> cases = {
      // Nothing reported: the row agrees with the history's days, which say "No data".
      {"no events", {}, one, "No data yet today", ""},
      {"on since yesterday", {event(mac, before, true)}, one, "100", "· on all day"},
      // Turned on for the first time a minute ago: the day before went
      // unreported, which is not "on all day".
      {"first turned on a minute ago", {event(mac, kNow.addingTimeInterval(-60), true)}, one, nullptr, ""},
      {"off 90 minutes",
       {event(mac, before, true), event(mac, offAt, false), event(mac, offAt.addingTimeInterval(5400), true)},
       one, nullptr, "· off 1h 30m today"},
      {"two devices off together",
       {event(mac, before, true), event(other, before, true), event(mac, offAt, false), event(other, offAt, false),
        event(mac, offAt.addingTimeInterval(600), true), event(other, offAt.addingTimeInterval(600), true)},
       two, nullptr, "· off 20 min today"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const FilterHistoryRow::Texts t = FilterHistoryRow::texts(c.events, c.devices, kNow);
    // Off times follow from the events: 5400 seconds gives 1h 30m. With two devices off over the
    // same 10 minutes the expected figure is 20 min, so off time is summed per device and overlaps
    // aren't merged.
    if (c.percent) EXPECT_EQ(t.percent, QString::fromUtf8(c.percent));
    EXPECT_EQ(t.offText, QString::fromUtf8(c.off));
  }
  // Cases are picked by position, 3 for "off 90 minutes" and 2 for "first turned on a minute ago",
  // so inserting or reordering cases above means changing these indexes.
  const FilterHistoryRow::Texts off = FilterHistoryRow::texts(cases[3].events, one, kNow);
  EXPECT_TRUE(off.accessibilityValue.endsWith(QStringLiteral("off 1h 30m today")));
  const FilterHistoryRow::Texts first = FilterHistoryRow::texts(cases[2].events, one, kNow);
  EXPECT_NE(first.percent, QStringLiteral("100"));
  EXPECT_TRUE(first.accessibilityValue.endsWith(QStringLiteral(" percent of today so far"))) << first.accessibilityValue.toStdString();

  // This computer's entry follows the live switch and loses its name.
  std::vector<FilterDeviceShareStatus> devices = two;
  devices[0].name = QStringLiteral("Studio");
  const auto live = FilterHistoryRow::liveHistoryDevices(devices, mac, false);
  EXPECT_FALSE(live[0].isOn);
  EXPECT_FALSE(live[0].name);
  EXPECT_TRUE(live[1].isOn);
}

// Draws the page in four statuses against reference images, then opens detailed control from it
// and flips the messaging switch through the interface.
TEST_F(FilterPageModelTest, PageInEachStatusAndDetailedControl) {
  FilterBlockSet set = plainSet();
  set.lockDelaySeconds = 600;
  set.customDomains = {"news.example", "video.example"};
  set.pendingEdits = {pending(Kind::allowDomain, "docs.example", 300)};
  const auto page = openPage(set);
  NetworkFilterController &controller = NetworkFilterController::shared();
  struct Status {
    const char *reference;
    FilterRunState state;
    std::optional<bool> inSync;
    std::optional<QString> error;
    std::optional<QString> notice;
    const char *line;
  };
  const Status statuses[] = {
      {"filter-page-in-sync", FilterRunState::on, true, std::nullopt, std::nullopt, "In sync"},
      {"filter-page-catching-up", FilterRunState::on, false,
       QStringLiteral("The filter is on but has seen no traffic for 3 minutes."), QStringLiteral("hidden behind the error"),
       "Catching up…"},
      {"filter-page-connecting", FilterRunState::connecting, std::nullopt,
       QStringLiteral("Failed to enable filter: the daemon did not start"), std::nullopt, "Nothing is being filtered"},
      {"filter-page-off", FilterRunState::disabled, std::nullopt, std::nullopt,
       QStringLiteral("Sign in again to read your lists on this computer."), "Nothing is being filtered"},
  };
  for (const Status &s : statuses) {
    SCOPED_TRACE(s.reference);
    // The page reads its status from two shared services as well as its own model, so all four
    // values are set on every pass, including the empty ones; otherwise an error or notice from
    // the previous status would carry over.
    controller.runState.set(s.state);
    controller.lastError.set(s.error);
    FilterUptimeService::shared().listsNotice.set(s.notice);
    page->enforcedInSync.set(s.inSync);
    ui::testing::Harness h(ui::NavigationStack(NetworkFilterView::Content{{}, page}), {430, 820});
    h.advance(0.5);
    EXPECT_TRUE(h.findText(QString::fromUtf8(s.line)).exists());
    EXPECT_EQ(h.find(QStringLiteral("filterActivationError")).exists(), s.error.has_value());
    if (s.error) {
      // "Try again" only while off, and not while the filter is busy starting.
      const auto retry = h.findText(QStringLiteral("Try again"));
      // Of the statuses here, two have an error. The on one offers no retry, and the connecting
      // one offers it disabled, which is why a retry that exists is always expected to be
      // disabled.
      EXPECT_EQ(retry.exists(), s.state != FilterRunState::on);
      if (retry.exists()) EXPECT_FALSE(retry.isEnabled());
    }
    EXPECT_EQ(h.findText(QStringLiteral("Sign in again to read your lists on this computer.")).exists(),
              s.state == FilterRunState::disabled);
    EXPECT_TRUE(matchesReference(h, s.reference));
  }
  // This notice lives in the shared uptime service, which the fixture's teardown doesn't reset, so
  // it is cleared here to keep it out of later tests.
  FilterUptimeService::shared().listsNotice.set(std::nullopt);
  controller.lastError.set(std::nullopt);

  controller.runState.set(FilterRunState::on);
  ui::testing::Harness h(ui::NavigationStack(NetworkFilterView::Content{{}, page}), {430, 820});
  h.advance(0.5);
  h.tap(h.find(QStringLiteral("filter-detailed-control")));
  h.advance(1);
  EXPECT_TRUE(page->showDetailedControl.get());
  EXPECT_EQ(h.find(QStringLiteral("filter-blocked-entry")).value(), QStringLiteral("2 sites"));
  // No site is allowed yet: the figure is the base 2 plus docs.example, whose allow is still
  // waiting. A waiting allow counts on the list it is heading for.
  EXPECT_EQ(h.find(QStringLiteral("filter-allowed-entry")).value(), QStringLiteral("3 sites"));
  EXPECT_TRUE(h.findText(QStringLiteral("Allow WhatsApp")).exists());
  EXPECT_TRUE(matchesReference(h, "filter-detailed-control"));
  h.tap(h.find(QStringLiteral("filter-messaging-switch")));
  h.advance(0.5);
  EXPECT_TRUE(page->messagingState().pending);
  EXPECT_TRUE(h.findText(QStringLiteral("Waiting out your edit delay")).exists());
}

// A screen reader reaches the filter's switch by its name, as a check box it can press.
TEST_F(FilterPageModelTest, AScreenReaderNamesTheFilterSwitch) {
  const auto page = openPage(plainSet());
  NetworkFilterController::shared().runState.set(FilterRunState::disabled);
  // The accessibility query takes a QObject, so the page sits in a real window host here instead
  // of the test harness. Size and update come before the query so that the elements have been
  // built and laid out.
  ui::WindowHost window(ui::NavigationStack(NetworkFilterView::Content{{}, page}));
  window.host().setSize(QSizeF(430, 820));
  window.host().update();
  QAccessibleInterface *toggle =
      accessibleElementWithId(QAccessible::queryAccessibleInterface(&window), QStringLiteral("filter-switch"));
  // Stops the test on a null interface, since the lines below dereference it; the action interface
  // gets the same treatment.
  ASSERT_NE(toggle, nullptr);
  EXPECT_EQ(toggle->text(QAccessible::Name), QStringLiteral("Network filter"));
  EXPECT_EQ(toggle->role(), QAccessible::CheckBox);
  EXPECT_FALSE(toggle->state().checked);
  ASSERT_NE(toggle->actionInterface(), nullptr);
  EXPECT_TRUE(toggle->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
}

// On a wide window the "Allow WhatsApp" row reads like the entries above it:
// its title where theirs start, its switch at the card's trailing end.
TEST_F(FilterPageModelTest, TheMessagingSwitchRowKeepsItsLabelLeadingAndSwitchTrailing) {
  const auto page = openPage(plainSet());
  ui::testing::Harness h(ui::NavigationStack(NetworkFilterView::Content{{}, page}), {1200, 900});
  h.advance(0.5);
  h.tap(h.find(QStringLiteral("filter-detailed-control")));
  h.advance(1);
  const QRectF entry = h.find(QStringLiteral("filter-allowed-entry")).frame();
  const QRectF toggle = h.find(QStringLiteral("filter-messaging-switch")).frame();
  EXPECT_NEAR(h.findText(QStringLiteral("Allow WhatsApp")).frame().left(), h.findText(QStringLiteral("Allowed")).frame().left(),
              0.5);
  // The switch's frame covers its whole row, label included, so its two edges are enough to show
  // that the row fills the card: 16 in from each side of the entry above, 32 narrower in all.
  EXPECT_NEAR(toggle.left(), entry.left() + 16, 0.5) << "the row starts at the card's inset";
  EXPECT_NEAR(toggle.right(), entry.right() - 16, 0.5) << "the switch ends at the card's inset";
}

// Without the daemon the message names the command that installs it, apart and
// selectable; "Copied" shows only once the clipboard holds the command, not
// while another program takes the clipboard from us.
TEST_F(FilterPageModelTest, TheMissingDaemonsCommandIsCopiedOnlyWhenTheClipboardHoldsIt) {
  const auto page = openPage(plainSet());
  NetworkFilterController &controller = NetworkFilterController::shared();
  using C = NetworkFilterController::ActivationOutcome::Case;
  // The app names this checkout's folder, whose length differs between
  // checkouts: the page under test is given a command of its own.
  const QString command = QStringLiteral("bash /opt/vantry/scripts/install-filter");
  // Set before the message is built and the page is drawn, so both see the same fixed command and
  // the reference image doesn't depend on the folder.
  NetworkFilterController::setFilterServiceInstallCommandForTesting(command);
  controller.runState.set(FilterRunState::notInstalled);
  controller.lastError.set(NetworkFilterController::activationFailureMessage({C::notInstalled, {}}));
  ui::testing::Harness h(ui::NavigationStack(NetworkFilterView::Content{{}, page}), {430, 820});
  h.advance(0.5);
  EXPECT_EQ(h.find(QStringLiteral("filterActivationCommand")).text(), command);
  EXPECT_TRUE(h.findText(QStringLiteral("Vantry's filter service (Sievegate) isn't installed on this computer, so the "
                                        "filter can't start. Install it by running this in a terminal, then turn the "
                                        "filter on again:")).exists());
  EXPECT_TRUE(matchesReference(h, "filter-page-not-installed"));

  // Redraws and looks the button up afresh on every call, because its label changes after a tap
  // and an earlier lookup could show the old one.
  const auto copyLabel = [&h] {
    h.update();
    return h.find(QStringLiteral("filterActivationCommand-copy")).label();
  };
  EXPECT_EQ(copyLabel(), QStringLiteral("Copy"));
  QClipboard *clipboard = QGuiApplication::clipboard();
  // Another program takes the clipboard the moment the command lands on it.
  const QMetaObject::Connection taker = QObject::connect(clipboard, &QClipboard::dataChanged, [clipboard, command] {
    // setText emits dataChanged again from inside this handler. The comparison ends it there: the
    // second time the text is no longer the command, so the handler does nothing.
    if (clipboard->text() == command) clipboard->setText(QStringLiteral("another program's text"));
  });
  h.tap(h.find(QStringLiteral("filterActivationCommand-copy")));
  EXPECT_NE(platform::Pasteboard::string(), command);
  EXPECT_EQ(copyLabel(), QStringLiteral("Copy"));
  // Must come before the second tap, or the handler would take the clipboard again and "Copied"
  // could never appear.
  QObject::disconnect(taker);
  h.tap(h.find(QStringLiteral("filterActivationCommand-copy")));
  EXPECT_EQ(platform::Pasteboard::string(), command);
  EXPECT_EQ(copyLabel(), QStringLiteral("Copied"));
  controller.lastError.set(std::nullopt);
}

// The list pages change the page's set: an add on the Blocked page pushed from
// the page starts from a set another writer saved meanwhile.
TEST_F(FilterPageModelTest, TheBlockedListPageKeepsASetSavedElsewhere) {
  FilterBlockSet set = plainSet();
  set.customDomains = {"news.example"};
  const auto page = openPage(set);
  NetworkFilterController::shared().runState.set(FilterRunState::disabled);
  ui::testing::Harness h(ui::NavigationStack(NetworkFilterView::Content{{}, page}), {430, 820});
  h.advance(0.5);
  h.tap(h.find(QStringLiteral("filter-detailed-control")));
  h.advance(1);
  h.tap(h.find(QStringLiteral("filter-blocked-entry")));
  h.advance(1);
  ASSERT_TRUE(h.find(QStringLiteral("blocked-list-page")).exists());

  // Written straight to the store after the page has read its set, so the page's copy lacks
  // elsewhere.example. Saving that copy with the new site added would erase the other writer's
  // entry.
  FilterBlockSet elsewhere = set;
  elsewhere.customDomains.push_back(QStringLiteral("elsewhere.example"));
  saveFilterBlockSet(elsewhere, filterAppGroupDefaults());

  h.tap(h.find(QStringLiteral("add-site-field")));
  h.type(QStringLiteral("games.example"));
  h.key(Qt::Key_Return);
  h.advance(0.5);
  ASSERT_TRUE(savesSettled());
  const FilterBlockSet saved = loadFilterBlockSet(filterAppGroupDefaults());
  // The order shows how the add was made: the stored set first, with the other writer's site, and
  // games.example appended to it.
  EXPECT_EQ(saved.customDomains,
            (std::vector<QString>{"news.example", "elsewhere.example", "games.example"}));
  EXPECT_EQ(page->blockSet.get(), saved);
  // Counts saves started by the page; the direct write above went round it and isn't included.
  EXPECT_EQ(page->savesStarted(), 1);
}

TEST_F(FilterPageModelTest, PendingChangesBannerAndPadlock) {
  FilterBlockSet set = plainSet();
  set.lockDelaySeconds = 3600;
  set.setLockDelay(600, kNow);
  set.customDomains = {"moved.example"};
  // The two edits for moved.example land together and show as one move. docs.example is due first,
  // at 900 seconds, so its countdown is the one looked for below.
  set.pendingEdits = {pending(Kind::allowDomain, "moved.example", 1800),
                      pending(Kind::unblockDomain, "moved.example", 1800),
                      pending(Kind::allowDomain, "docs.example", 900)};
  const auto page = openPage(set);
  NetworkFilterController::shared().runState.set(FilterRunState::disabled);
  ui::testing::Harness h(ui::NavigationStack(NetworkFilterView::Content{{}, page}), {430, 820});
  h.advance(0.5);
  h.tap(h.find(QStringLiteral("edit-delay-pending-toggle")));
  // 1.25 s after opening: the countdown shows the whole seconds left, 899, whenever the
  // banner last happened to be rebuilt (it once showed "15 min" after a late rebuild).
  h.advance(0.75);
  // 900 less 1.25 is 898.75, shown as 899 whole seconds: 14 × 60 + 59.
  EXPECT_TRUE(h.findText(QStringLiteral("14 min, 59 sec")).exists());
  EXPECT_TRUE(matchesReference(h, "filter-pending-banner"));
  h.tap(h.find(QStringLiteral("edit-delay-button")));
  h.advance(1);
  EXPECT_TRUE(page->showEditDelayPage.get());
}

// Reaches the same setting as the toggle test above, but through a press held for 1.6 seconds on
// the drawn icon, so it also covers the gesture being wired to the model.
TEST_F(FilterPageModelTest, LongPressOnTheStatusIconFlipsTheOverlaySetting) {
  const auto page = openPage(plainSet());
  NetworkFilterController::shared().runState.set(FilterRunState::disabled);
  ui::testing::Harness h(ui::NavigationStack(NetworkFilterView::Content{{}, page}), {430, 820});
  h.advance(0.5);
  ASSERT_TRUE(h.find(QStringLiteral("filter-status-icon")).exists());
  h.longPress(h.find(QStringLiteral("filter-status-icon")), 1.6);
  h.advance(0.5);
  EXPECT_TRUE(page->devEnabled.get());
  EXPECT_TRUE(platform::UserDefaults::standard().boolValue(QStringLiteral("filter.devOverlayEnabled")));
}

}  // namespace
}  // namespace vantry::testing
