// The filter page's tasks against the real daemon (unprivileged, on a
// socketpair): the page catches the daemon up and reaches "In sync", the
// switch turns the filter off only through the typed confirmation, the sync
// task saves a carried-over delay once or nothing, and leaving the page stops
// its loops.
#include "Filter/NetworkFilterPageModel.h"
#include "Filter/NetworkFilterView.h"

#include "filter-model/src/FilterAppGroupStore.h"

#include "platform/core/Async.h"
#include "platform/ui/Clock.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/Testing.h"
#include "support/FilterDaemonTest.h"
#include "support/Waits.h"

#include <QObject>

#include <gtest/gtest.h>

namespace vantry::testing {
namespace {

using vantry_test::runUntil;

struct PageShown : platform::ObservableObject {
  platform::Published<bool> shown{this, true};
};

// The page inside a navigation stack while `visible` says so.
struct PageHost : ui::Component<PageHost> {
  std::shared_ptr<PageShown> visible;
  std::shared_ptr<NetworkFilterPageModel> page;
  ui::View body(ui::Context &ctx) const {
    ctx.observe(*visible);
    const std::shared_ptr<NetworkFilterPageModel> m = page;
    return ui::NavigationStack(ui::when(visible->shown.get(), [m] { return ui::View(NetworkFilterView{{}, m}); }));
  }
};

class FilterPageDaemonTest : public vantry_test::FilterDaemonTest {
 protected:
  // Advances the page's clock a little at a time while the daemon answers.
  static bool pumpUntil(ui::testing::Harness &h, const std::function<bool()> &done) {
    return runUntil([&] {
      h.advance(0.05);
      return done();
    });
  }
};

TEST_F(FilterPageDaemonTest, CatchesTheDaemonUpAndReachesInSync) {
  startFilter({QStringLiteral("old.example")});
  if (HasFatalFailure()) return;
  // Saved here but never handed to the daemon.
  saveFilterBlockSet(blockingSet({QStringLiteral("new.example")}), filterAppGroupDefaults());
  const auto page = std::make_shared<NetworkFilterPageModel>();
  ui::testing::Harness h(PageHost{{}, std::make_shared<PageShown>(), page}, {430, 900});
  ASSERT_TRUE(pumpUntil(h, [&] { return page->enforcedInSync.get() == true; }));
  h.advance(0.1);
  EXPECT_TRUE(h.findText(QStringLiteral("In sync")).exists());
  EXPECT_EQ(rcode("new.example"), 3);
  EXPECT_NE(rcode("old.example"), 3);
}

TEST_F(FilterPageDaemonTest, SwitchingOffAsksFirstAndConfirmingDisablesOnce) {
  startFilter({});
  if (HasFatalFailure()) return;
  // Each stop passes into "disconnecting" once (the daemon's own notice repeats it).
  int stops = 0;
  platform::FilterServiceStatus last = service_->status();
  QObject::connect(service_, &platform::FilterService::statusChanged, [&] {
    const platform::FilterServiceStatus now = service_->status();
    if (now == platform::FilterServiceStatus::disconnecting && last != now) ++stops;
    last = now;
  });
  const auto page = std::make_shared<NetworkFilterPageModel>();
  ui::testing::Harness h(PageHost{{}, std::make_shared<PageShown>(), page}, {430, 900});
  h.advance(0.5);

  h.tap(h.find(QStringLiteral("filter-switch")));
  h.advance(0.5);
  ASSERT_TRUE(h.find(QStringLiteral("give-up-field")).exists());
  EXPECT_EQ(controller().runState.get(), FilterRunState::on);
  h.tap(h.find(QStringLiteral("give-up-cancel")));
  h.advance(0.5);
  EXPECT_FALSE(page->confirmOff.get());
  EXPECT_EQ(controller().runState.get(), FilterRunState::on);

  h.tap(h.find(QStringLiteral("filter-switch")));
  h.advance(0.5);
  h.type(QStringLiteral("I want to give up"));
  h.advance(0.1);
  h.tap(h.find(QStringLiteral("give-up-confirm")));
  ASSERT_TRUE(pumpUntil(h, [&] { return controller().runState.get() == FilterRunState::disabled; }));
  EXPECT_EQ(stops, 1);
  EXPECT_FALSE(h.find(QStringLiteral("give-up-field")).exists());
}

TEST_F(FilterPageDaemonTest, SyncTaskSavesACarriedOverDelayOnceOrNothing) {
  prepareDaemon();
  if (HasFatalFailure()) return;
  useService(paths_);
  saveFilterBlockSet(blockingSet({QStringLiteral("a.example")}), filterAppGroupDefaults());

  // Nothing differs from what the controller's sync returns: no save.
  const auto quiet = std::make_shared<NetworkFilterPageModel>();
  QCoro::waitFor(NetworkFilterPageModel::syncTask({}, quiet));
  EXPECT_EQ(quiet->savesStarted(), 0);

  // The account's set has no delay while the page's copy gained one: kept and saved once.
  const auto page = std::make_shared<NetworkFilterPageModel>();
  FilterBlockSet withDelay = page->blockSet.get();
  withDelay.lockDelaySeconds = 900;
  page->blockSet.set(withDelay);
  EXPECT_TRUE(page->takeSynced(blockingSet({QStringLiteral("a.example")})));
  EXPECT_EQ(page->savesStarted(), 1);
  EXPECT_EQ(page->blockSet.get().lockDelaySeconds, 900);
  ASSERT_TRUE(vantry_test::waitForBackgroundWork());
  EXPECT_EQ(loadFilterBlockSet(filterAppGroupDefaults()).lockDelaySeconds, 900);
  EXPECT_EQ(loadFilterBlockSet(filterAppGroupDefaults()).customDomains, std::vector<QString>{"a.example"});
  // Both agree: nothing more.
  EXPECT_FALSE(page->takeSynced(withDelay));
  EXPECT_EQ(page->savesStarted(), 1);
}

TEST_F(FilterPageDaemonTest, LeavingThePageStopsItsLoops) {
  prepareDaemon();
  if (HasFatalFailure()) return;
  useService(paths_);
  saveFilterBlockSet(blockingSet({}), filterAppGroupDefaults());
  const auto visible = std::make_shared<PageShown>();
  const auto page = std::make_shared<NetworkFilterPageModel>();
  ui::testing::Harness h(PageHost{{}, visible, page}, {430, 900});
  ASSERT_TRUE(pumpUntil(h, [] { return vantry_test::backgroundWorkDone(); }));

  // While shown, an edit that fell due lands within one pass.
  FilterBlockSet due = blockingSet({});
  due.pendingEdits = {{FilterPendingEdit::Kind::allowDomain, QStringLiteral("due.example"),
                       platform::Clock::now().addingTimeInterval(-1)}};
  saveFilterBlockSet(due, filterAppGroupDefaults());
  h.advance(2.1);
  EXPECT_EQ(page->blockSet.get().allowedDomains, std::vector<QString>{"due.example"});
  const int saves = page->savesStarted();
  EXPECT_GE(saves, 1);
  ASSERT_TRUE(vantry_test::waitForBackgroundWork());

  visible->shown.set(false);
  h.advance(0.1);
  due.pendingEdits[0].value = QStringLiteral("later.example");
  saveFilterBlockSet(due, filterAppGroupDefaults());
  h.advance(10);
  EXPECT_EQ(page->savesStarted(), saves);
  EXPECT_EQ(loadFilterBlockSet(filterAppGroupDefaults()).pendingEdits.size(), 1u);
}

}  // namespace
}  // namespace vantry::testing
