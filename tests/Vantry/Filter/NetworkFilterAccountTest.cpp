// The account's copy of the lists when the backend fails: a save that could
// not go up is marked and pushed at the next start, pushes go one at a time
// with the newest save last, and a failed read never changes or uploads the
// lists of a computer that does not own them.
#include "Filter/FilterUptimeService.h"
#include "Filter/NetworkFilterController.h"

#include "filter-model/src/FilterAppGroupStore.h"

#include "Vantry/Backend/BackendTestSupport.h"

#include <QJsonArray>

namespace vantry::testing {
namespace {

class FilterAccountPushTest : public BackendTest {
 protected:
  fake::FakeUser me;

  void SetUp() override {
    BackendTest::SetUp();
    FilterUptimeService::resetSharedForTesting();
    controller().resetForTesting();
    me = signIn();
  }
  void TearDown() override {
    ASSERT_TRUE(waitForBackgroundWork());
    controller().resetForTesting();
    FilterUptimeService::resetSharedForTesting();
    BackendTest::TearDown();
  }
  static NetworkFilterController &controller() { return NetworkFilterController::shared(); }
  static FilterBlockSet listing(std::vector<QString> names) {
    FilterBlockSet set = FilterBlockSet::defaultSet();
    set.customDomains = std::move(names);
    return set;
  }
  // The custom names of the account's stored set; none without a row.
  std::optional<QJsonArray> accountNames() {
    const auto &rows = server.tables().rows(QStringLiteral("filter_configs"));
    if (rows.empty()) return std::nullopt;
    return rows.front().value(QStringLiteral("block_set")).toObject().value(QStringLiteral("customDomains")).toArray();
  }
  static std::optional<QString> standardString(const char *key) {
    return defaults().string(QLatin1String(key));
  }
  const QString configs = QStringLiteral("/rest/v1/filter_configs");
};

TEST_F(FilterAccountPushTest, AFailedSaveIsMarkedAndPushedAtTheNextStart) {
  server.scriptFailure("POST", configs, fake::HttpReply::postgrestError(503, QStringLiteral("XX000"), QStringLiteral("down")));
  await(controller().saveBlockSet(listing({QStringLiteral("offline.example")})));
  ASSERT_TRUE(waitForBackgroundWork());
  EXPECT_EQ(accountNames(), std::nullopt);
  EXPECT_EQ(standardString(FilterStandardKeys::kConfigUnsyncedFor), me.id);

  // The next start pushes the local lists, clears the mark and claims the lists.
  const FilterBlockSet inForce = await(controller().syncCloudConfig());
  EXPECT_EQ(inForce.customDomains, std::vector<QString>{QStringLiteral("offline.example")});
  EXPECT_EQ(accountNames(), QJsonArray{QStringLiteral("offline.example")});
  EXPECT_EQ(standardString(FilterStandardKeys::kConfigUnsyncedFor), std::nullopt);
  EXPECT_EQ(standardString(FilterStandardKeys::kConfigOwner), me.id);
}

TEST_F(FilterAccountPushTest, PushesGoOneAtATimeAndTheNewestSaveLands) {
  server.holdPath(configs);
  await(controller().saveBlockSet(listing({QStringLiteral("a.example")})));
  ASSERT_TRUE(server.waitForRequests("GET", configs, 1));
  // Two more saves while the first push waits: the middle one is overtaken.
  await(controller().saveBlockSet(listing({QStringLiteral("b.example")})));
  await(controller().saveBlockSet(listing({QStringLiteral("c.example")})));
  server.releaseHeld();
  ASSERT_TRUE(waitForBackgroundWork());
  EXPECT_FALSE(controller().accountPushRunning());
  EXPECT_EQ(accountNames(), QJsonArray{QStringLiteral("c.example")});
  EXPECT_EQ(server.count("POST", configs), 2);
  EXPECT_EQ(server.maxConcurrent(configs), 1);
  EXPECT_EQ(standardString(FilterStandardKeys::kConfigUnsyncedFor), std::nullopt);
}

TEST_F(FilterAccountPushTest, AFailedReadKeepsListsOwnedByAnotherAccount) {
  saveFilterBlockSet(listing({QStringLiteral("theirs.example")}), filterAppGroupDefaults());
  defaults().set(QLatin1String(FilterStandardKeys::kConfigOwner), QStringLiteral("another-user"));
  server.tables().insert(QStringLiteral("filter_configs"),
                         QJsonObject{{"user_id", me.id}, {"block_set", listing({QStringLiteral("mine.example")}).toJson()}});
  struct Case {
    const char *name;
    fake::HttpReply reply;
    int times;
  };
  const Case cases[] = {{"refused", fake::HttpReply::postgrestError(500, QStringLiteral("XX000"), QStringLiteral("boom")), 1},
                        {"offline", fake::HttpReply::dropped(), fake::FakeBackend::kDropTimes}};
  for (const Case &c : cases) {
    server.clearScriptedFailures();
    server.scriptFailure("GET", configs, c.reply, c.times);
    const FilterBlockSet inForce = await(controller().syncCloudConfig());
    EXPECT_EQ(inForce.customDomains, std::vector<QString>{QStringLiteral("theirs.example")}) << c.name;
    EXPECT_EQ(loadFilterBlockSet(filterAppGroupDefaults()).customDomains,
              std::vector<QString>{QStringLiteral("theirs.example")}) << c.name;
    EXPECT_EQ(server.count("POST", configs), 0) << c.name;
  }
  // Once the read works, the account's lists are adopted.
  server.clearScriptedFailures();
  EXPECT_EQ(await(controller().syncCloudConfig()).customDomains, std::vector<QString>{QStringLiteral("mine.example")});
  EXPECT_EQ(standardString(FilterStandardKeys::kConfigOwner), me.id);
}

}  // namespace
}  // namespace vantry::testing
