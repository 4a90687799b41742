// Blocked-site alerts: the watcher's rules, the watcher against the real daemon
// fed through its packet socketpair, the alert panel and its stand-in, and the
// filter-off notification.
#include "Filter/Screens/BlockedDomainAlertPanelController.h"
#include "Filter/Screens/BlockedDomainAlertView.h"
#include "Filter/Screens/BlockedDomainWatcher.h"
#include "Filter/Screens/FilterMenuBarView.h"
#include "Filter/FilterOffAlert.h"
#include "Filter/NetworkFilterController.h"

#include "filter-model/src/FilterAppGroupStore.h"
#include "filter-model/src/FilterBuiltInTables.h"

#include "platform/core/Async.h"
#include "platform/core/UserDefaults.h"
#include "platform/system/FilterServiceChildProcess.h"
#include "platform/system/NotificationCenter.h"
#include "platform/ui/Testing.h"
#include "platform/ui/WindowHost.h"
#include "support/DaemonProcess.h"
#include "support/DnsTestPackets.h"
#include "support/FakeUpstream.h"
#include "support/ReferenceImages.h"
#include "support/Waits.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QRasterWindow>
#include <QScreen>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace vantry;
using platform::Date;

namespace {

// 2024-03-01T08:00:00Z. Events and clock settings in the fixtures below are given as seconds from
// this moment.
const Date kAlertT0 = Date::fromUnixSeconds(1709280000);

// Builds an event that lies `at` seconds after kAlertT0. It counts as blocked unless the caller
// says otherwise, because a forwarded lookup must not alert.
FilterDiagEvent diag(double at, const char *name, FilterDiagEvent::Verdict verdict = FilterDiagEvent::Verdict::blocked) {
  return FilterDiagEvent::make(kAlertT0.addingTimeInterval(at), QString::fromLatin1(name), verdict, {});
}
FilterDiagSnapshot snapshotOf(std::vector<FilterDiagEvent> events) {
  FilterDiagSnapshot s;
  s.events = std::move(events);
  return s;
}
std::vector<QString> domainsOf(const std::vector<BlockedDomainHit> &hits) {
  std::vector<QString> out;
  for (const auto &h : hits) out.push_back(h.domain);
  return out;
}

// The watcher is one shared object, so its cursor, quiet table and recent list would leak from one
// test into the next without the reset on both sides. The tests start with a cursor at kAlertT0
// and no site in its quiet time.
class WatcherRules : public ::testing::Test {
 protected:
  void SetUp() override {
    // The clock stands 1000 s past the base, so the small event offsets in the first tests lie in
    // the past. Quiet times follow this clock, while the cursor follows the stamps of the events.
    platform::Clock::setFixed(kAlertT0.addingTimeInterval(1000));
    BlockedDomainWatcher::resetSharedForTesting();
    // The first look only arms the cursor.
    EXPECT_TRUE(watcher().takeHits(snapshotOf({diag(0, "c.d")}), listed).empty());
    // The cursor takes the stamp of the event, not the clock's time, which is 1000 s later.
    EXPECT_EQ(watcher().lastSeenEventAt(), kAlertT0);
  }
  void TearDown() override {
    BlockedDomainWatcher::resetSharedForTesting();
    platform::Clock::useSystem();
  }
  static BlockedDomainWatcher &watcher() { return BlockedDomainWatcher::shared(); }
  // The last two entries come from the built-in host lists. They are listed like the others, so a
  // missing alert for them shows that the watcher leaves them out on purpose and not that they
  // failed to match.
  FilterNameSet listed{QStringLiteral("c.d"), QStringLiteral("casino.example"), QStringLiteral("1.2.3.4"),
                       FilterBuiltInTables::mandatoryBlockedHostSet().values().first(),
                       vpnAndEncryptedDNSHosts().front()};
};

}  // namespace

// A name matches an entry when it equals it or lies below it at a label boundary: a.b.c.d climbs
// to c.d, while d is merely a parent of the entry and gives nothing. Capitals don't matter, and a
// full URL is reduced to its host. In notcasino.example.org the entry's text appears, but not as
// the end of the name, so it does not match.
TEST_F(WatcherRules, NamesMatchTheirNearestListedEntry) {
  const std::pair<const char *, std::optional<QString>> rows[] = {
      {"a.b.c.d", QStringLiteral("c.d")},      {"WWW.Casino.Example", QStringLiteral("casino.example")},
      {"https://casino.example/x", QStringLiteral("casino.example")}, {"d", std::nullopt},
      {"1.2.3.4", QStringLiteral("1.2.3.4")}, {"notcasino.example.org", std::nullopt},
  };
  for (const auto &[host, entry] : rows) {
    SCOPED_TRACE(host);
    EXPECT_EQ(BlockedDomainWatcher::matchBlockedDomain(QString::fromLatin1(host), listed), entry);
  }
}

TEST_F(WatcherRules, OneHitPerDomainAfterTheCursorOutsideTheBuiltInHosts) {
  // Seven events, two hits. The one at 0 sits on the cursor and gives none, 1 alerts for c.d, 2
  // falls under the same entry, 3 was forwarded, 4 and 5 are built-in hosts, and 6 alerts for
  // casino.example.
  const auto hits = watcher().takeHits(
      snapshotOf({diag(0, "x.c.d"), diag(1, "a.c.d"), diag(2, "b.c.d"), diag(3, "www.Casino.example", FilterDiagEvent::Verdict::forwarded),
                  diag(4, qPrintable(FilterBuiltInTables::mandatoryBlockedHostSet().values().first())),
                  diag(5, qPrintable(vpnAndEncryptedDNSHosts().front())), diag(6, "www.CASINO.example")}),
      listed);
  ASSERT_EQ(hits.size(), 2u);
  // A hit holds the list entry, the name that was looked up and the event's time. Of two lookups
  // under one entry, the earlier one is reported.
  EXPECT_EQ(hits[0], (BlockedDomainHit{"c.d", "a.c.d", kAlertT0.addingTimeInterval(1)}));
  EXPECT_EQ(hits[1], (BlockedDomainHit{"casino.example", "casino.example", kAlertT0.addingTimeInterval(6)}));
  EXPECT_EQ(domainsOf(watcher().recentBlocks.get()), (std::vector<QString>{"c.d", "casino.example"}));
  EXPECT_EQ(watcher().lastSeenEventAt(), kAlertT0.addingTimeInterval(6));
  // An empty snapshot leaves the cursor where it was.
  EXPECT_TRUE(watcher().takeHits(snapshotOf({}), listed).empty());
  EXPECT_EQ(watcher().lastSeenEventAt(), kAlertT0.addingTimeInterval(6));
}

// The daemon stamps events in milliseconds: a lookup in the cursor's millisecond
// is new all the same, and each event surfaces once.
TEST_F(WatcherRules, AnEventInTheCursorsMillisecondIsStillNew) {
  // SetUp has already taken c.d at offset 0, so the second event is the new one although both bear
  // the same stamp.
  const auto hits = watcher().takeHits(snapshotOf({diag(0, "c.d"), diag(0, "www.Casino.example")}), listed);
  EXPECT_EQ(domainsOf(hits), std::vector<QString>{"casino.example"});
  // 200 s is past the quiet time of 180 s, so the empty result below comes from the events having
  // been seen and not from the site being quiet.
  platform::Clock::advance(200);
  EXPECT_TRUE(watcher().takeHits(snapshotOf({diag(0, "c.d"), diag(0, "www.Casino.example")}), listed).empty());
  // A third event with the very same stamp still gets through. It alerts for c.d because the
  // lookup in SetUp armed the cursor without raising an alert, so that site has no quiet time
  // running.
  EXPECT_EQ(domainsOf(watcher().takeHits(
                snapshotOf({diag(0, "c.d"), diag(0, "www.Casino.example"), diag(0, "a.c.d")}), listed)),
            std::vector<QString>{"c.d"});
}

TEST_F(WatcherRules, ADomainStaysQuietFor180Seconds) {
  ASSERT_EQ(watcher().takeHits(snapshotOf({diag(1, "a.c.d")}), listed).size(), 1u);
  // The event stamps move by just one second between the steps, so it is the clock that measures
  // the quiet time. At 179 s the site is silent and at 180 s it alerts again.
  platform::Clock::advance(179);
  EXPECT_TRUE(watcher().takeHits(snapshotOf({diag(2, "a.c.d")}), listed).empty());
  platform::Clock::advance(1);
  // The lookup suppressed at 179 s did not start the quiet time anew; otherwise this one would be
  // silent too.
  EXPECT_EQ(watcher().takeHits(snapshotOf({diag(3, "a.c.d")}), listed).size(), 1u);
}

// A site stays quiet for 180 s after it alerted; its entry is dropped after
// that, so hours of new sites never pile up in the table.
TEST_F(WatcherRules, TheQuietTableKeepsOnlyWhatIsStillQuiet) {
  // The sites have to be listed before the loop, or their lookups would match nothing and the
  // table would stay empty.
  FilterNameSet many = listed;
  const auto site = [](int i) { return QStringLiteral("s%1.example").arg(i); };
  for (int i = 0; i < 600; ++i) many.insert(site(i));
  // Ten new sites a minute for an hour: at most thirty are within their quiet time
  // at once; the table may grow to twice what the last trim kept, plus 64.
  int at = 1;
  qsizetype largest = 0;
  for (int minute = 0; minute < 60; ++minute) {
    std::vector<FilterDiagEvent> events;
    // `at` rises with each event, which keeps them all beyond the cursor. The names don't repeat:
    // minute 0 uses s0 to s9, minute 59 uses s590 to s599.
    for (int i = 0; i < 10; ++i) events.push_back(diag(at++, qPrintable(site(10 * minute + i))));
    ASSERT_EQ(watcher().takeHits(snapshotOf(events), many).size(), 10u) << minute;
    largest = std::max(largest, watcher().quietEntryCount());
    platform::Clock::advance(60);
  }
  // The bound is 60 + 64 + 10 = 134, where the last 10 leave room for one more batch. A table that
  // dropped nothing would reach 600.
  EXPECT_LE(largest, 2 * 30 + 64 + 10) << "entries past their quiet time were kept";
  // What is still quiet stays quiet, whatever the trimming dropped; at 180 s a site alerts again.
  const struct {
    int minutesAgo;
    bool alerts;
  } rows[] = {{1, false}, {2, false}, {3, true}, {5, true}};
  for (const auto &row : rows) {
    // The loop has moved the clock to minute 60. Two minutes ago means minute 58, so s580 alerted
    // 120 s ago and is still quiet; three minutes ago means s570, exactly 180 s ago, and it
    // alerts.
    const int minute = 60 - row.minutesAgo;
    // The clock stands still between the rows, so their order does not change how old an alert is.
    const auto hits = watcher().takeHits(snapshotOf({diag(at++, qPrintable(site(10 * minute)))}), many);
    EXPECT_EQ(hits.size(), row.alerts ? 1u : 0u) << row.minutesAgo << " minutes ago";
  }
}

TEST_F(WatcherRules, RecentListKeepsEightNewestFirstWithoutDuplicates) {
  FilterNameSet many = listed;
  std::vector<FilterDiagEvent> events;
  for (int i = 0; i < 8; ++i) {
    many.insert(QStringLiteral("s%1.example").arg(i));
    events.push_back(diag(1 + i, qPrintable(QStringLiteral("s%1.example").arg(i))));
  }
  ASSERT_EQ(watcher().takeHits(snapshotOf(events), many).size(), 8u);
  // Within one snapshot the recent list keeps the order of the events, so s0 leads although s7 was
  // looked up last.
  EXPECT_EQ(watcher().recentBlocks.get().front().domain, QStringLiteral("s0.example"));
  // Past the quiet time, so that s5.example can alert a second time and show what a duplicate does
  // to the list.
  platform::Clock::advance(200);
  watcher().takeHits(snapshotOf({diag(20, "new.c.d"), diag(21, "s5.example")}), many);
  const auto recent = domainsOf(watcher().recentBlocks.get());
  // The new batch goes in front in its own order, c.d and then s5. The older s5 entry is removed,
  // which leaves 8 + 2 - 1 = 9 entries, and the last of them, s7, falls off.
  EXPECT_EQ(recent, (std::vector<QString>{"c.d", "s5.example", "s0.example", "s1.example", "s2.example", "s3.example",
                                           "s4.example", "s6.example"}));
}

// ---- The alert panel (offscreen here; on a real X server below).

namespace {

// The controller is a shared object with a panel, a dismissal timer and an animation, so it is
// reset before and after each test. The fixed clock lets the tests step to the moment of dismissal
// exactly.
class AlertPanel : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::Clock::setFixed(kAlertT0);
    panel().resetForTesting();
  }
  void TearDown() override {
    panel().resetForTesting();
    // Undoes the override that one of the tests sets. Without this a later test would get a
    // notification where it expects a panel.
    BlockedDomainAlertPanelController::setPlacesWindowsForTesting(std::nullopt);
    platform::Clock::useSystem();
  }
  static BlockedDomainAlertPanelController &panel() { return BlockedDomainAlertPanelController::shared(); }
  static bool settled() { return !panel().isAnimating(); }
  static BlockedDomainHit hit(const char *domain) { return {QString::fromLatin1(domain), QString::fromLatin1(domain), kAlertT0}; }
  static QRect expectedFrame() {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // QRect::center() rounds down because right() is left + width - 1. On an area 800 wide
    // starting at 0 it gives 399; adding 1 and taking off half the width of 420 puts the panel at
    // 190, with 190 left free on the other side.
    return {area.center().x() + 1 - 210, area.top(), 420, 84};
  }
};

}  // namespace

TEST_F(AlertPanel, SlidesInIsReplacedInPlaceAndDismissesItself) {
  panel().show(hit("casino.example"));
  ASSERT_NE(panel().panel(), nullptr);
  EXPECT_TRUE(panel().panel()->isVisible());
  // Geometry and opacity have their final values only after the slide, so the checks wait for it
  // to end.
  ASSERT_TRUE(vantry_test::runUntil(settled));
  EXPECT_EQ(panel().panel()->geometry(), expectedFrame());
  EXPECT_DOUBLE_EQ(panel().panel()->opacity(), 1.0);

  platform::Clock::advance(3);
  // The window is still up, so the new hit changes its content and restarts the ten seconds, but
  // doesn't move it.
  panel().show(hit("dice.example"));
  EXPECT_FALSE(panel().isAnimating());  // no second slide-in
  EXPECT_EQ(panel().panel()->geometry(), expectedFrame());
  EXPECT_EQ(panel().shownHit()->domain, QStringLiteral("dice.example"));
  // Ten seconds after the second alert, not the first.
  platform::Clock::advance(7.5);
  // This is 10.5 s after the first alert and 7.5 s after the second. A timer left over from the
  // first would have fired by now; the slide-out begins at 13 s.
  EXPECT_FALSE(panel().isSlidingOut());
  platform::Clock::advance(2.5);
  EXPECT_TRUE(panel().isSlidingOut());
  ASSERT_TRUE(vantry_test::runUntil(settled));
  EXPECT_FALSE(panel().panel()->isVisible());
  // The opacity is back at full once the panel is hidden, ready for the next alert.
  EXPECT_DOUBLE_EQ(panel().panel()->opacity(), 1.0);
}

TEST_F(AlertPanel, AShowDuringTheSlideOutStays) {
  panel().show(hit("casino.example"));
  ASSERT_TRUE(vantry_test::runUntil(settled));
  panel().dismiss();
  ASSERT_TRUE(panel().isSlidingOut());
  // Comes while the slide-out is running. The new alert has to stop it, or its end would hide the
  // panel with the new site in it.
  panel().show(hit("dice.example"));
  EXPECT_FALSE(panel().isSlidingOut());
  ASSERT_TRUE(vantry_test::runUntil(settled));
  EXPECT_TRUE(panel().panel()->isVisible());
  EXPECT_EQ(panel().panel()->geometry(), expectedFrame());
  EXPECT_DOUBLE_EQ(panel().panel()->opacity(), 1.0);
}

TEST_F(AlertPanel, ButtonsRunTheirActionsAndAClosedAlertStaysClosed) {
  int opened = 0, closed = 0;
  // The view is tested without the controller, so the counters show just what the two buttons
  // call. Tapping one must not run the other's action as well.
  ui::testing::Harness h(BlockedDomainAlertView{{}, hit("casino.example"), [&opened] { ++opened; }, [&closed] { ++closed; }},
                         {420, 84});
  h.tap(h.find(QStringLiteral("blocked-alert-open")));
  h.tap(h.find(QStringLiteral("blocked-alert-close")));
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(closed, 1);

  panel().show(hit("casino.example"));
  ASSERT_TRUE(vantry_test::runUntil(settled));
  panel().dismiss();
  ASSERT_TRUE(vantry_test::runUntil(settled));
  EXPECT_FALSE(panel().panel()->isVisible());
  // 20 s is twice the time an alert stays up, so a dismissal left pending would have started by
  // now.
  platform::Clock::advance(20);  // the cancelled dismissal never fires
  EXPECT_FALSE(panel().isSlidingOut());
}

TEST_F(AlertPanel, WithoutWindowPlacementANotificationStandsInForTenSeconds) {
  platform::NotificationCenter::useMemoryBackendForTesting();
  BlockedDomainAlertPanelController::setPlacesWindowsForTesting(false);
  panel().show(hit("casino.example"));
  // No window is created at all on this path, not even a hidden one.
  EXPECT_EQ(panel().panel(), nullptr);
  // The notification need not be there when show returns, so the test runs the event loop until it
  // turns up.
  ASSERT_TRUE(vantry_test::runUntil([] { return !platform::NotificationCenter::memoryStateForTesting()->shown.empty(); }));
  const auto &shown = platform::NotificationCenter::memoryStateForTesting()->shown;
  EXPECT_EQ(shown.back().content.body, QStringLiteral("casino.example is being blocked"));
  EXPECT_EQ(shown.back().identifier, QStringLiteral("blocked-domain"));
  EXPECT_TRUE(platform::NotificationCenter::memoryStateForTesting()->closed.empty());
  platform::Clock::advance(10);
  // After the ten seconds the notification is withdrawn, as the panel would have slid out. The
  // list of closed ones was empty just before.
  EXPECT_EQ(platform::NotificationCenter::memoryStateForTesting()->closed.size(), 1u);
}

TEST_F(AlertPanel, TurningAlertsOffInTheMenuSlidesTheAlertOut) {
  // With no stored value the default applies. It has to be on, since the single tap below turns
  // the alerts off.
  platform::UserDefaults::standard().remove(QLatin1String(BlockedDomainWatcher::kAlertsKey));
  panel().show(hit("casino.example"));
  ASSERT_TRUE(vantry_test::runUntil(settled));
  ui::testing::Harness h(FilterMenuBarView{}, {300, 400});
  h.update();
  h.tap(h.find(QStringLiteral("filter-menu-bell")));
  EXPECT_FALSE(BlockedDomainWatcher::blockedAlertsEnabled(platform::UserDefaults::standard()));
  EXPECT_TRUE(panel().isSlidingOut());
  ASSERT_TRUE(vantry_test::runUntil(settled));
  EXPECT_FALSE(panel().panel()->isVisible());
  // The store is shared by the tests in this process; a leftover "off" would change what later
  // ones see.
  platform::UserDefaults::standard().remove(QLatin1String(BlockedDomainWatcher::kAlertsKey));
}

TEST_F(AlertPanel, PillLooksAsDesigned) {
  // The empty closures are enough here, since nothing is tapped. The pictures are compared at the
  // panel's real size of 420 by 84.
  ui::testing::Harness h(BlockedDomainAlertView{{}, {"casino.example", "www.casino.example", kAlertT0}, {}, {}}, {420, 84});
  EXPECT_TRUE(matchesReference(h, "blocked-alert-pill"));
  ui::testing::Harness longName(
      BlockedDomainAlertView{{}, {"a-very-long-subdomain-name.of-a-site.example", "x", kAlertT0}, {}, {}}, {420, 84});
  EXPECT_TRUE(matchesReference(longName, "blocked-alert-pill-long"));
}

// On a real X server (run by tests/support/xvfb-gtest.sh): placed, never focused.
TEST(AlertPanelOnScreen, SitsAtTheTopCentreAndNeverTakesFocus) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X server";
  // No fixture here: the clock is the system's, so the test resets the panel itself at the start
  // and at the end.
  auto &panel = BlockedDomainAlertPanelController::shared();
  panel.resetForTesting();
  QRasterWindow other;
  other.resize(200, 200);
  other.show();
  other.requestActivate();
  // Another window must really hold the focus before the alert appears, or the later focus checks
  // would prove nothing.
  ASSERT_TRUE(vantry_test::runUntil([&] { return QGuiApplication::focusWindow() == &other; }));
  panel.show({QStringLiteral("casino.example"), QStringLiteral("casino.example"), Date::now()});
  // Waiting for exposure as well as for the end of the slide makes sure the X server has put the
  // window on screen before its place is read.
  ASSERT_TRUE(vantry_test::runUntil([&] { return !panel.isAnimating() && panel.panel()->isExposed(); }));
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_EQ(panel.panel()->size(), QSize(420, 84));
  EXPECT_EQ(panel.panel()->position(), QPoint(area.center().x() + 1 - 210, area.top()));
  EXPECT_EQ(QGuiApplication::focusWindow(), &other);
  panel.show({QStringLiteral("dice.example"), QStringLiteral("dice.example"), Date::now()});
  // Read without waiting: a replaced alert doesn't slide in again, so the window should not have
  // moved.
  EXPECT_EQ(panel.panel()->position(), QPoint(area.center().x() + 1 - 210, area.top()));
  panel.dismiss();
  ASSERT_TRUE(vantry_test::runUntil([&] { return !panel.panel()->isVisible(); }));
  // Hiding the alert must not shift the focus either.
  EXPECT_EQ(QGuiApplication::focusWindow(), &other);
  panel.resetForTesting();
}

// ---- The filter-off alert.

TEST(FilterOffAlert, PostsOncePerOffPeriodOutsideTheQuietTime) {
  // Posts and withdrawals are recorded in memory. `state` stays in use through the whole test, so
  // its lists are cleared by hand between the steps.
  platform::NotificationCenter::useMemoryBackendForTesting();
  auto *state = platform::NotificationCenter::memoryStateForTesting();
  platform::UserDefaults suite(QDir(qEnvironmentVariable("HOME")).filePath(QStringLiteral("off-alert-suite.json")));
  const QString quietKey = QLatin1String(FilterAppGroupKeys::kOffAlertQuietAt);
  // Set once an off period has been dealt with. It is what keeps a second stop from posting again
  // until the filter is back on.
  const QString markKey = QLatin1String(FilterAppGroupKeys::kOffAlertedAt);
  const Date now = kAlertT0;
  struct Row {
    const char *name;
    FilterStopReason reason;
    std::optional<double> quietBefore;  // seconds before now
    const char *title;                  // nullptr: nothing posted
    bool marked;
  };
  // A reboot neither posts nor marks. A stop by the user is silent while the quiet stamp is less
  // than 20 s old: 19.9 is still quiet, 20 is not. A stamp that lies in the future doesn't silence
  // anything.
  const Row rows[] = {
      {"reboot", FilterStopReason::systemReboot, {}, nullptr, false},
      {"fail-open", FilterStopReason::failOpen, {}, "Your filter turned itself off", true},
      {"removed", FilterStopReason::configurationRemoved, {}, "Your filter is off", true},
      {"user, quiet 5 s ago", FilterStopReason::userDisabled, 5, nullptr, false},
      {"user, quiet 19.9 s ago", FilterStopReason::userDisabled, 19.9, nullptr, false},
      {"user, quiet 20 s ago", FilterStopReason::userDisabled, 20, "Your filter is off", true},
      {"user, quiet 5 s ahead", FilterStopReason::userDisabled, -5, "Your filter is off", true},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // Both keys go before each row, or the mark left by one row would suppress the next one's
    // alert.
    suite.remove(markKey);
    suite.remove(quietKey);
    // The key holds seconds since 1970. Quiet 5 s ago stores 1709279995; the row with -5 stores
    // 1709280005, which is ahead of now.
    if (row.quietBefore) suite.set(quietKey, now.timeIntervalSince1970() - *row.quietBefore);
    state->shown.clear();
    int completions = 0;
    postFilterOffAlert(row.reason, &suite, now, [&completions] { ++completions; });
    // The completion runs in the rows without a post too, so a caller can wait for it whatever the
    // outcome.
    ASSERT_TRUE(vantry_test::runUntil([&] { return completions == 1; }));
    EXPECT_EQ(suite.contains(markKey), row.marked);
    ASSERT_EQ(state->shown.size(), row.title ? 1u : 0u);
    if (row.title) {
      EXPECT_EQ(state->shown[0].content.title, QLatin1String(row.title));
      EXPECT_EQ(state->shown[0].identifier, QStringLiteral("filter-off"));
    }
  }
  // A second stop before the filter was on again posts nothing; on again withdraws it.
  state->shown.clear();
  int completions = 0;
  // Relies on the last row above having left its mark in the suite; a new last row that sets no
  // mark would break this step.
  postFilterOffAlert(FilterStopReason::userDisabled, &suite, now, [&completions] { ++completions; });
  // No event loop is run here: when the mark is already set, the completion has been called by the
  // time the function returns.
  EXPECT_EQ(completions, 1);
  EXPECT_TRUE(state->shown.empty());
  clearFilterOffAlert(&suite);
  EXPECT_FALSE(suite.contains(markKey));
  EXPECT_EQ(state->closed.size(), 1u);

  // Denied: nothing shown, but marked, so no retry until on again.
  state->authorization = platform::NotificationAuthorization::denied;
  completions = 0;
  // The mark was removed just above, so this call does go as far as the denied permission.
  postFilterOffAlert(FilterStopReason::failOpen, &suite, now.addingTimeInterval(100), [&completions] { ++completions; });
  ASSERT_TRUE(vantry_test::runUntil([&] { return completions == 1; }));
  EXPECT_TRUE(state->shown.empty());
  EXPECT_TRUE(suite.contains(markKey));
  // Needed by the last step, which expects its notifications to be shown.
  state->authorization = platform::NotificationAuthorization::authorized;

  // No suite: no de-duplication, nothing stored, and still posted.
  clearFilterOffAlert(nullptr);
  postFilterOffAlert(FilterStopReason::userDisabled, nullptr, now);
  // Without a suite there is nowhere to keep the mark, so two calls give two notifications. The
  // completion is optional and is left out here.
  postFilterOffAlert(FilterStopReason::userDisabled, nullptr, now);
  ASSERT_TRUE(vantry_test::runUntil([&] { return state->shown.size() == 2u; }));
}
