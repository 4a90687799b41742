// "Filtering now" against a real daemon on a socketpair: in sync, catching up
// (the saved lists differ and the refresh pushes them), and off.
#include "Filter/FilterEnforcedStateModel.h"
#include "Filter/Screens/FilterEnforcedStateView.h"

#include "FilterAppGroupStore.h"

#include "platform/ui/Navigation.h"
#include "platform/ui/Testing.h"
#include "support/FilterDaemonTest.h"
#include "support/ReferenceImages.h"

namespace vantry::testing {
namespace {

FilterBlockSet blockingNames(std::vector<QString> names) {
  FilterBlockSet set;
  set.adultFilterEnabled = false;
  set.vpnFilterEnabled = false;
  set.customDomains = std::move(names);
  set.allowedDomains = {QStringLiteral("docs.first.example")};
  return set;
}

class FilterEnforcedStateTest : public vantry_test::FilterDaemonTest {
 protected:
  void SetUp() override { prepareDaemonWithDefaultSet(); }
  void enable(FilterBlockSet set) {
    vantry_test::awaitTask(controller().refresh());
    vantry_test::awaitTask(controller().enable(std::move(set)));
    ASSERT_TRUE(vantry_test::runUntil([] {
      return controller().runState.get() == FilterRunState::on && !controller().blockSetPendingForDaemon();
    }));
  }
  // The reply as drawn: the daemon's start time is the one thing that changes per run.
  static void pinStartTime(FilterEnforcedStateModel &m) {
    auto s = m.snapshot.get();
    if (s && s->startedAt) s->startedAt = platform::Date::fromReferenceSeconds(800000000);
    m.snapshot.set(s);
  }
};

TEST_F(FilterEnforcedStateTest, InSyncCatchingUpAndOff) {
  const FilterBlockSet first = blockingNames({QStringLiteral("first.example"), QStringLiteral("ads.example")});
  enable(first);
  auto model = std::make_shared<FilterEnforcedStateModel>(controller());
  // The daemon reloads on its own time; a later refresh finds the lists equal.
  auto refreshUntilInSync = [&] {
    return vantry_test::runUntil([&] {
      vantry_test::awaitTask(model->refresh());
      return model->inSync() == std::optional<bool>(true);
    });
  };
  EXPECT_TRUE(refreshUntilInSync());
  ASSERT_TRUE(model->live());

  // Lists saved behind the daemon's back: the refresh pushes them and asks again.
  const FilterBlockSet second = blockingNames({QStringLiteral("first.example"), QStringLiteral("second.example")});
  saveFilterBlockSet(second, filterAppGroupDefaults());
  vantry_test::awaitTask(model->refresh());
  EXPECT_EQ(model->savedConfig.get(), second);
  EXPECT_TRUE(vantry_test::runUntil([this] { return rcode("second.example") == 3; })) << "pushed by the refresh";
  EXPECT_TRUE(refreshUntilInSync());

  FilterEnforcedStateView view(controller());
  view.model = model;
  ui::testing::Harness h(ui::NavigationStack(view), {430, 1300});
  h.advance(0.1);
  model->stopPolling();
  // The poll's first refresh may still be under way: its answer would replace what is drawn.
  ASSERT_TRUE(vantry_test::runUntil([&] { return model->refreshesRunning() == 0; }));
  ASSERT_TRUE(model->live());
  pinStartTime(*model);
  h.tap(h.find(QStringLiteral("search-field")));
  h.type(QStringLiteral("https://www.m.first.example/x"));
  h.advance(0.1);
  EXPECT_TRUE(h.findText(QStringLiteral("Filter on")).exists());
  EXPECT_TRUE(h.findText(QStringLiteral("Blocked sites · 1 of 2")).exists());
  EXPECT_TRUE(h.findText(QStringLiteral("It’s covered by the blocked entry first.example, so the lookup gets no answer."))
                  .exists());
  EXPECT_FALSE(h.find(QStringLiteral("filter-copy-catching-up")).exists());
  EXPECT_TRUE(matchesReference(h, "filtering-now-in-sync"));

  // A saved set the daemon has not taken yet: the catching-up cards.
  model->savedConfig.set(blockingNames({QStringLiteral("first.example"), QStringLiteral("third.example")}));
  h.advance(0.1);
  EXPECT_EQ(model->inSync(), std::optional<bool>(false));
  EXPECT_TRUE(h.find(QStringLiteral("filter-copy-catching-up")).exists());
  EXPECT_TRUE(h.find(QStringLiteral("filter-catching-up")).exists());
  EXPECT_TRUE(matchesReference(h, "filtering-now-catching-up"));

  vantry_test::awaitTask(controller().disable());
  ASSERT_TRUE(vantry_test::runUntil([] { return controller().runState.get() != FilterRunState::on; }));
  vantry_test::awaitTask(model->refresh());
  h.advance(0.1);
  EXPECT_FALSE(model->snapshot.get());
  EXPECT_TRUE(h.findText(QStringLiteral("Filter off")).exists());
  EXPECT_FALSE(h.findText(QStringLiteral("Categories")).exists());
  EXPECT_TRUE(h.findText(QStringLiteral("Blocked — if the filter were on")).exists());
  EXPECT_TRUE(matchesReference(h, "filtering-now-off"));
}

}  // namespace
}  // namespace vantry::testing
