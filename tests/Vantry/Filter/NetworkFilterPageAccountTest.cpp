// The filter page with the account on the fake backend: a "status" notice for
// the signed-in user refreshes both history lists, one for anyone else does
// nothing, a change of the run state refreshes them two seconds later; and a
// friend's waiver that lands while the page is open survives the next edit.
#include "Vantry/Backend/BackendTestSupport.h"

#include "Filter/FilterStatusRealtime.h"
#include "Filter/NetworkFilterController.h"
#include "Filter/Screens/NetworkFilterPageModel.h"
#include "Habits/DelayWaiverService.h"
#include "Habits/Screens/NetworkFilterPageHooks.h"

#include "filter-model/src/FilterAppGroupStore.h"

#include "platform/ui/Clock.h"

namespace vantry::testing {
namespace {

// Drives the page model directly, with no view built, and judges each refresh by the requests that
// reach the fake server.
class FilterPageHistoryTest : public BackendTest {
 protected:
  // Counts add up over the whole test, so one refresh after another reads as 0, 1, 2. The name is
  // the bare function name: "filter_status_history" counts posts to
  // /rest/v1/rpc/filter_status_history.
  int rpcCount(const char *name) { return server.count("POST", QStringLiteral("/rest/v1/rpc/") + QLatin1String(name)); }
};

TEST_F(FilterPageHistoryTest, OwnNoticesAndRunStateChangesRefresh) {
  installNetworkFilterPageSupport();
  // The controller is shared by the whole process, so state from an earlier test has to go before
  // the page is built.
  NetworkFilterController::shared().resetForTesting();
  const auto page = std::make_shared<NetworkFilterPageModel>();
  // Nobody signed in: a notice without an owner matches no one's history to fetch.
  page->realtimeChanged(std::nullopt);
  ASSERT_TRUE(waitForBackgroundWork());
  EXPECT_TRUE(page->historyDevices.get().empty());

  const fake::FakeUser &me = signIn();
  // Gives the later refresh one device to return; the insert itself starts no fetch, as the count
  // of 0 below shows.
  server.tables().insert(QStringLiteral("filter_device_statuses"),
                         QJsonObject{{"user_id", me.id}, {"device_id", "mac-a"}, {"platform", "macos"}, {"is_on", true}});
  // A fresh id can't equal the signed-in user's. Waiting before counting gives a wrongly started
  // fetch time to show up.
  page->realtimeChanged(FilterStatusRealtime::Change{newUuid(), 1});
  ASSERT_TRUE(waitForBackgroundWork());
  EXPECT_EQ(rpcCount("filter_device_statuses"), 0);

  page->realtimeChanged(FilterStatusRealtime::Change{me.id, 2});
  ASSERT_TRUE(waitForBackgroundWork());
  EXPECT_EQ(rpcCount("filter_device_statuses"), 1);
  EXPECT_EQ(rpcCount("filter_status_history"), 1);
  // Stops the test here if the list is empty, since the next line reads element 0.
  ASSERT_EQ(page->historyDevices.get().size(), 1u);
  EXPECT_EQ(page->historyDevices.get()[0].deviceId, "mac-a");

  // Must come before the run state change, so that its two-second delay is measured on the clock
  // the test moves.
  ui::clock::useFake(true);
  page->runStateChanged();
  // Handles the change without moving the clock: the count staying at 1 shows that the refresh is
  // still waiting.
  EXPECT_TRUE(vantry_test::deliverPostedEvents());
  EXPECT_EQ(rpcCount("filter_device_statuses"), 1);
  ui::clock::advance(2.0);
  ASSERT_TRUE(waitForBackgroundWork());
  EXPECT_EQ(rpcCount("filter_device_statuses"), 2);
  EXPECT_EQ(rpcCount("filter_status_history"), 2);
  ui::clock::useFake(false);
}

// The page is built before the waiver lands, so an edit saved from its older copy would bring the
// pending edit back and lose the allowed domain.
TEST_F(FilterPageHistoryTest, AWaiverLandingWhileOpenIsKeptByTheNextEdit) {
  NetworkFilterController::shared().resetForTesting();
  DelayWaiverService::resetSharedForTesting();
  const fake::FakeUser &me = signIn();
  FilterBlockSet set;
  set.adultFilterEnabled = false;
  set.vpnFilterEnabled = false;
  set.lockDelaySeconds = 3600;
  // Due an hour from now, so it can't fall due during the test and only the waiver can let it
  // through.
  set.pendingEdits = {{FilterPendingEdit::Kind::allowDomain, QStringLiteral("waived.example"),
                       platform::Clock::now().addingTimeInterval(3600)}};
  saveFilterBlockSet(set, filterAppGroupDefaults());
  const auto page = std::make_shared<NetworkFilterPageModel>();

  // A friend lets the allow through while the page is shown.
  const QString friendId = newUuid();
  server.tables().insert(QStringLiteral("friends"),
                         QJsonObject{{"id", newUuid()}, {"user_id", me.id}, {"friend_id", friendId}});
  await(sharing().loadFriends());
  // The target has to name the pending edit by kind and value, here allowDomain and
  // waived.example.
  server.tables().insert(QStringLiteral("delay_waivers"),
                         QJsonObject{{"id", newUuid()},
                                     {"from_user_id", me.id},
                                     {"to_user_id", friendId},
                                     {"target", "filter.edit:allowDomain:waived.example"},
                                     {"subject", "Allow waived.example"},
                                     {"approved", true},
                                     {"created_at", "2024-03-05T09:00:00Z"},
                                     {"decided_at", "2024-03-05T10:00:00Z"}});
  await(DelayWaiverService::shared().refreshDecisions());
  ASSERT_TRUE(waitForBackgroundWork());
  // Proves the waiver reached the stored set before the edit; otherwise a later failure could not
  // tell a lost domain from one never allowed.
  ASSERT_EQ(loadFilterBlockSet(filterAppGroupDefaults()).allowedDomains, std::vector<QString>{"waived.example"});

  // Touches only new.example, so any change to waived.example comes from the set the edit started
  // from.
  page->edit([](FilterBlockSet &s) { s.blockDomain(QStringLiteral("new.example")); });
  ASSERT_TRUE(waitForBackgroundWork());
  const FilterBlockSet saved = loadFilterBlockSet(filterAppGroupDefaults());
  EXPECT_EQ(saved.allowedDomains, std::vector<QString>{"waived.example"});
  EXPECT_TRUE(saved.pendingEdits.empty());
  EXPECT_EQ(saved.customDomains, std::vector<QString>{"new.example"});
  // The page's copy and the stored set must end up equal, not just hold the same domains.
  EXPECT_EQ(page->blockSet.get(), saved);
  DelayWaiverService::resetSharedForTesting();
}

}  // namespace
}  // namespace vantry::testing
