/*
 * Draws the menu bar panel and its label headless and checks that they follow the shared filter
 * state. A test sets the controller's run state or the watcher's recent hits, updates the view and
 * looks elements up by identifier or text. What the footer buttons do leaves the view through a
 * quit callback and an open-window action, which the fixture replaces with ones that record the
 * calls. The controller and the watcher are process-wide, so SetUp puts both back to a known state
 * before each test. The last tests cover the height of the panel window and starting up without a
 * tray.
 */
#include "Filter/Screens/BlockedDomainWatcher.h"
#include "Filter/Screens/FilterMenuBarLabel.h"
#include "Filter/Screens/FilterMenuBarView.h"
#include "Filter/NetworkFilterController.h"
#include "Shell/MenuBarExtra.h"

#include "platform/core/Date.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/Environment.h"
#include "platform/ui/Host.h"
#include "platform/ui/OpenWindow.h"
#include "platform/ui/Testing.h"
#include "support/ReferenceImages.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace vantry::testing {
namespace {

using Hit = BlockedDomainHit;

class FilterMenuBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The age of a hit is counted from now, so the clock must stand still for a text such as "1
    // min, 5 sec" to be exact. TearDown gives the system clock back to other tests.
    platform::Clock::setFixed(platform::Date::fromReferenceSeconds(800000000));
    BlockedDomainWatcher::resetSharedForTesting();
    NetworkFilterController::shared().runState = FilterRunState::notInstalled;
  }
  void TearDown() override { platform::Clock::useSystem(); }

  // Makes n hits on different sites, all of the same age, with site0 first. The default of 65
  // seconds reads as "1 min, 5 sec".
  static std::vector<Hit> hits(int n, double secondsAgo = 65) {
    std::vector<Hit> out;
    for (int i = 0; i < n; ++i)
      out.push_back({QStringLiteral("site%1.example").arg(i), QStringLiteral("www.site%1.example").arg(i),
                     platform::Date::now().addingTimeInterval(-secondsAgo)});
    return out;
  }
  // Both callbacks capture the fixture, so the returned view must not be used after the test has
  // ended.
  ui::View panel() {
    FilterMenuBarView v;
    v.quit = [this] { ++quits; };
    return ui::View(v).environment<ui::OpenWindowKey>(
        ui::OpenWindowAction([this](const QString &id) { opened << id; }));
  }

  QStringList opened;
  int quits = 0;
};

// One harness serves all the rows, so each step checks that a panel already drawn follows the
// change, not just that a new one starts out right. The empty line shows because SetUp left the
// watcher without hits.
TEST_F(FilterMenuBarTest, HeaderEmptyLineAndIconFollowTheRunState) {
  struct Row {
    FilterRunState state;
    const char *header;
    const char *emptyLine;
    const char *asset;
  };
  const char *off = "Turn the filter on in Vantry to start blocking.";
  const std::vector<Row> rows{
      {FilterRunState::notInstalled, "Filter not set up", off, "FilterMenuBarPlantSlash"},
      {FilterRunState::disabled, "Filter off", off, "FilterMenuBarPlantSlash"},
      {FilterRunState::connecting, "Filter turning on\u2026", off, "FilterMenuBarPlantSlash"},
      {FilterRunState::on, "Filter on", "Nothing blocked recently.", "FilterMenuBarPlant"},
      {FilterRunState::disconnecting, "Filter turning off\u2026", off, "FilterMenuBarPlantSlash"},
  };
  ui::testing::Harness h(panel(), {300, 400});
  for (const Row &row : rows) {
    SCOPED_TRACE(row.header);
    NetworkFilterController::shared().runState = row.state;
    h.update();
    EXPECT_EQ(h.find("filter-menu-header").text(), QString::fromUtf8(row.header));
    EXPECT_TRUE(h.findText(QString::fromUtf8(row.emptyLine)));
    EXPECT_FALSE(h.findText(QStringLiteral("Recently blocked")));
    // Only the on state has the icon without the slash; turning on and turning off still count as
    // not filtering.
    EXPECT_EQ(FilterMenuBarLabel::assetName(row.state), QLatin1String(row.asset));
  }
}

TEST_F(FilterMenuBarTest, RecentHitsStayListedWhateverTheStateAtMostEight) {
  NetworkFilterController::shared().runState = FilterRunState::on;
  // Ten hits against a limit of eight: site0 to site7 are listed and site8 is the first one left
  // out.
  BlockedDomainWatcher::shared().recentBlocks = hits(10);
  ui::testing::Harness h(panel(), {300, 600});
  h.update();
  EXPECT_TRUE(h.findText(QStringLiteral("Recently blocked")));
  EXPECT_EQ(h.findAllIdentified("filter-menu-blocked-row").size(), 8u);
  EXPECT_TRUE(h.findText(QStringLiteral("site0.example")));
  EXPECT_FALSE(h.findText(QStringLiteral("site8.example")));
  EXPECT_TRUE(h.findText(QStringLiteral("1 min, 5 sec")));
  EXPECT_TRUE(matchesReference(h, "filter-menu-hits"));

  // Turning the filter off keeps the list; the header follows.
  NetworkFilterController::shared().runState = FilterRunState::disabled;
  h.update();
  EXPECT_EQ(h.find("filter-menu-header").text(), QStringLiteral("Filter off"));
  EXPECT_EQ(h.findAllIdentified("filter-menu-blocked-row").size(), 8u);
  // The hint belongs to an empty list, so it stays away while there are hits, even with the filter
  // off.
  EXPECT_FALSE(h.findText(QStringLiteral("Turn the filter on in Vantry to start blocking.")));

  // The time since a hit is live.
  h.advance(60, 1.0);
  EXPECT_TRUE(h.findText(QStringLiteral("2 min, 5 sec")));
}

// The bell's label names what a tap will do, not the present setting: "off" in the label means
// that alerts are on.
TEST_F(FilterMenuBarTest, TheBellFlipsTheStoredAlertSetting) {
  const QString key = QString::fromLatin1(FilterMenuBarView::alertsKey);
  ui::testing::Harness h(panel(), {300, 400});
  h.update();
  // Never written: alerts count as on.
  EXPECT_FALSE(platform::UserDefaults::standard().contains(key));
  EXPECT_EQ(h.find("filter-menu-bell").label(), QStringLiteral("Turn blocked-site notifications off"));

  h.tap(h.find("filter-menu-bell"));
  h.update();
  // The fallback passed here is true, so reading false proves that the tap stored a value.
  EXPECT_FALSE(platform::UserDefaults::standard().boolValue(key, true));
  EXPECT_EQ(h.find("filter-menu-bell").label(), QStringLiteral("Turn blocked-site notifications on"));

  // A write from elsewhere (the watcher reads and writes the same key) shows at once.
  platform::UserDefaults::standard().set(key, true);
  h.update();
  EXPECT_EQ(h.find("filter-menu-bell").label(), QStringLiteral("Turn blocked-site notifications off"));
}

TEST_F(FilterMenuBarTest, FooterOpensTheMainWindowAndQuits) {
  ui::testing::Harness h(panel(), {300, 400});
  h.update();
  h.tap(h.find("filter-menu-open"));
  // Comparing the whole list shows that one window was asked for, and once only.
  EXPECT_EQ(opened, QStringList{QStringLiteral("main")});
  h.tap(h.find("filter-menu-quit"));
  EXPECT_EQ(quits, 1);
}

TEST_F(FilterMenuBarTest, ShowingTheLabelStartsTheWatcher) {
  // Without this check a watcher left running by an earlier test would make the test pass for
  // nothing.
  ASSERT_FALSE(BlockedDomainWatcher::shared().isStarted());
  ui::testing::Harness h(FilterMenuBarLabel{}, {22, 22});
  h.update();
  EXPECT_TRUE(BlockedDomainWatcher::shared().isStarted());
}

// The panel window is sized to its content: more rows, a taller panel.
TEST_F(FilterMenuBarTest, ThePanelIsAsTallAsItsContent) {
  ui::Host host{FilterMenuBarView{}};
  // The host is given more height than the panel needs, so a panel that simply filled it would
  // break the upper limit of 700 below.
  host.setSize({300, 900});
  host.update();
  const QSizeF empty = MenuBarExtra::panelSize(host);
  BlockedDomainWatcher::shared().recentBlocks = hits(8);
  host.update();
  const QSizeF full = MenuBarExtra::panelSize(host);
  EXPECT_EQ(empty.width(), 300);
  EXPECT_GT(empty.height(), 100);
  // Eight rows must add more than 240 in height, over 30 each on average.
  EXPECT_GT(full.height(), empty.height() + 8 * 30);
  EXPECT_LT(full.height(), 700);
}

TEST_F(FilterMenuBarTest, WithoutATrayTheExtraStillStartsTheWatcher) {
  MenuBarExtra extra([](const QString &) {});
  EXPECT_FALSE(extra.start());  // the offscreen test platform has no tray
  // No label is ever shown without a tray, so here the watcher has to be started by start()
  // itself, although that returns false.
  EXPECT_TRUE(BlockedDomainWatcher::shared().isStarted());
}

}  // namespace
}  // namespace vantry::testing
