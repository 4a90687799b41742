// The uptime service's usage rows against the fake backend's filter tables:
// traffic blocks and day rows are upserts on the tables' conflict keys, the
// device-day read filters by device, and prunes take only older rows.
#include "Filter/FilterUptimeService.h"

#include "filter-model/src/FilterDeviceID.h"

#include "Vantry/Backend/BackendTestSupport.h"

#include <QJsonArray>

namespace vantry::testing {
namespace {

// Runs the uptime service's uploads, reads and prunes against the fake backend and checks both
// what was sent and what the tables hold afterwards. The service is one shared object that
// outlives a fixture, so it is reset before and after each test. Sign-in comes last in the setup,
// so every test begins with me as the current user. Tests seed rows directly into the tables or
// through the service, then look at them with rows() and find(), and the request log shows
// headers, query and body. Sign-out is used inside tests to check that calls fail without a user.
class FilterUsageRowsTest : public BackendTest {
 protected:
  fake::FakeUser me;

  void SetUp() override {
    BackendTest::SetUp();
    FilterUptimeService::resetSharedForTesting();
    me = signIn();
  }
  void TearDown() override {
    FilterUptimeService::resetSharedForTesting();
    BackendTest::TearDown();
  }
  static FilterUptimeService &service() { return FilterUptimeService::shared(); }
  // Gives the table's own row vector, not a copy. A reference or pointer into it may dangle once a
  // row is added, so look the row up again after each insert or upload.
  std::vector<QJsonObject> &rows(const char *table) { return server.tables().rows(QLatin1String(table)); }
  // Returns the first row whose column holds this text, or null when there is none. A number, a
  // JSON null or a missing column reads as an empty string here, so only text columns can be
  // looked up this way.
  const QJsonObject *find(const char *table, const char *key, const QString &value) {
    for (const QJsonObject &row : rows(table))
      if (row.value(QLatin1String(key)).toString() == value) return &row;
    return nullptr;
  }
  // The count and the list are independent: names only sets distinctDomainCount, while the list
  // always holds the one fixed name. That name is a marker, which the upload test searches for in
  // the request body.
  static FilterTrafficBlock usageBlock(double unixStart, qint64 names, std::optional<qint64> queries,
                                       std::optional<qint64> unlocked) {
    FilterTrafficBlock b;
    b.start = platform::Date::fromUnixSeconds(unixStart);
    b.distinctDomainCount = names;
    b.domains = {QStringLiteral("private.example")};
    b.totalQueryCount = queries;
    b.unlockedSeconds = unlocked;
    return b;
  }
  // Writes the row straight into the table, past the service, so reads can be tested without
  // relying on uploads. Each seeded day has two unlocked slots, 60 and null, and one steps slot,
  // 5.
  void seedDay(const QString &userId, const QString &deviceId, const char *day) {
    server.tables().insert(QStringLiteral("device_days"),
                           QJsonObject{{"user_id", userId}, {"device_id", deviceId}, {"platform", "macos"}, {"day", day},
                                       {"unlocked_seconds", QJsonArray{60, QJsonValue()}}, {"steps", QJsonArray{5}}});
  }
};

// Three cases must stay apart: no list gives JSON null, an empty list gives [], and an unknown
// slot gives null within the array. {3, nullopt, 0} becomes [3, null, 0], so slots keep their
// positions and a measured 0 is not mistaken for unknown.
TEST(FilterUsageRowsJson, NullableSlots) {
  EXPECT_TRUE(FilterUptimeService::jsonNullableInts(std::nullopt).isNull());
  EXPECT_EQ(FilterUptimeService::jsonNullableInts(DeviceDayRow::Slots{}), QJsonValue(QJsonArray{}));
  EXPECT_EQ(FilterUptimeService::jsonNullableInts(DeviceDayRow::Slots{3, std::nullopt, 0}),
            QJsonValue(QJsonArray{3, QJsonValue(), 0}));
}

TEST_F(FilterUsageRowsTest, TrafficBlocksAreUpsertedAsThisDeviceWithoutTheirNames) {
  // An empty list gives false and sends no request, so a caller cannot read false as proof that
  // the backend refused something.
  EXPECT_FALSE(await(service().uploadTrafficBlocks({})));
  EXPECT_EQ(server.count("POST", QStringLiteral("/rest/v1/filter_traffic_blocks")), 0);

  ASSERT_TRUE(await(service().uploadTrafficBlocks(
      {usageBlock(1710000000, 4, 9, 120), usageBlock(1710000900, 0, std::nullopt, std::nullopt)})));
  ASSERT_EQ(rows("filter_traffic_blocks").size(), 2u);
  // 1710000000 is 2024-03-09 16:00:00 UTC, and the second block starts 900 seconds later, at
  // 16:15. The expected text carries no zone suffix, so the key must be written in UTC whatever
  // the machine's time zone is.
  const QJsonObject *first = find("filter_traffic_blocks", "block_start", QStringLiteral("2024-03-09T16:00:00"));
  ASSERT_TRUE(first);
  EXPECT_EQ(first->value(QStringLiteral("user_id")).toString(), me.id);
  EXPECT_EQ(first->value(QStringLiteral("device_id")).toString(), FilterDeviceID::current());
  EXPECT_EQ(first->value(QStringLiteral("platform")).toString(), QStringLiteral("macos"));
  EXPECT_EQ(first->value(QStringLiteral("distinct_domain_count")).toInt(), 4);
  EXPECT_EQ(first->value(QStringLiteral("total_query_count")).toInt(), 9);
  EXPECT_EQ(first->value(QStringLiteral("unlocked_seconds")).toInt(), 120);
  const QJsonObject *second = find("filter_traffic_blocks", "block_start", QStringLiteral("2024-03-09T16:15:00"));
  ASSERT_TRUE(second);
  // A missing key would read as undefined, for which isNull() is false. The unknown counts must
  // therefore be present in the row as explicit nulls, not 0 and not left out.
  EXPECT_TRUE(second->value(QStringLiteral("total_query_count")).isNull());
  EXPECT_TRUE(second->value(QStringLiteral("unlocked_seconds")).isNull());
  const auto post = server.requests("POST", QStringLiteral("/rest/v1/filter_traffic_blocks")).back();
  // In PostgREST, merge-duplicates turns the insert into an upsert and on_conflict names the
  // columns that decide what a duplicate is. Both are needed for the repeated upload further down
  // to update its row.
  EXPECT_EQ(post.request.header("prefer"), "resolution=merge-duplicates,return=minimal");
  EXPECT_EQ(queryOf(post).at(QStringLiteral("on_conflict")), QStringLiteral("user_id,device_id,block_start"));
  EXPECT_FALSE(post.request.body.contains("private.example"));

  // Sent again with newer counts, the block replaces its row.
  ASSERT_TRUE(await(service().uploadTrafficBlocks({usageBlock(1710000000, 6, 12, 300)})));
  // The same user, device and start make the same key, so the count stays at two while the first
  // block's domain count goes from 4 to 6.
  ASSERT_EQ(rows("filter_traffic_blocks").size(), 2u);
  EXPECT_EQ(find("filter_traffic_blocks", "block_start", QStringLiteral("2024-03-09T16:00:00"))
                ->value(QStringLiteral("distinct_domain_count")).toInt(), 6);

  // A refusal and a signed-out service both say false.
  server.scriptFailure("POST", QStringLiteral("/rest/v1/filter_traffic_blocks"),
                       fake::HttpReply::postgrestError(500, QStringLiteral("XX000"), QStringLiteral("boom")));
  // This block starts at 16:30, a key not yet stored, so a row saved in spite of the false result
  // would show up as a third one in the last check.
  EXPECT_FALSE(await(service().uploadTrafficBlocks({usageBlock(1710001800, 1, 1, 1)})));
  auth().signOut();
  EXPECT_FALSE(await(service().uploadTrafficBlocks({usageBlock(1710001800, 1, 1, 1)})));
  EXPECT_EQ(rows("filter_traffic_blocks").size(), 2u);
}

// The backend takes 500 new rows a request: a longer upload goes up in parts, every row in its order.
TEST_F(FilterUsageRowsTest, LongUploadsGoUpInPartsTheBackendTakes) {
  std::vector<FilterTrafficBlock> blocks;
  std::vector<DeviceDayRow> days;
  std::vector<std::pair<platform::Date, qint64>> hours;
  // 1201 is two full parts of 500 and a rest of 201, which gives the three requests expected for
  // each table. Every i gives a new key: blocks step by 900 seconds, hours by 3600, and days run
  // from 2020-01-01 to 2023-04-15. No two rows can merge and hide a lost one.
  for (int i = 0; i < 1201; ++i) {
    blocks.push_back(usageBlock(1710000000 + 900.0 * i, 1, 1, 1));
    DeviceDayRow day;
    day.deviceId = FilterDeviceID::current();
    day.day = QDate(2020, 1, 1).addDays(i).toString(Qt::ISODate);
    days.push_back(day);
    hours.emplace_back(platform::Date::fromUnixSeconds(1710000000 + 3600.0 * i), i);
  }
  ASSERT_TRUE(await(service().uploadTrafficBlocks(blocks)));
  ASSERT_TRUE(await(service().uploadDeviceDays(days)));
  ASSERT_TRUE(await(service().upsertActivityHours(hours)));
  for (const auto &[table, key] : {std::pair{"filter_traffic_blocks", "block_start"}, std::pair{"device_days", "day"},
                                   std::pair{"activity_hours", "hour_start"}}) {
    EXPECT_EQ(server.count("POST", QStringLiteral("/rest/v1/") + QLatin1String(table)), 3) << table;
    // Collects the key column from the rows sent to this table, so the checks cover the requests
    // themselves and not just the end state of the table.
    const QStringList sent = rowsSentInParts(table, key);
    EXPECT_EQ(sent.size(), 1201) << table;
    QStringList inOrder = sent;
    // Each key is ISO text of fixed width, so sorting as text is sorting by time. The input was
    // built in rising order, so equality with the sorted copy means that the order held within the
    // parts and across them.
    inOrder.sort();
    EXPECT_TRUE(sent == inOrder) << table << ": not in the order given";
    EXPECT_EQ(rows(table).size(), 1201u) << table;
  }
  // A part refused is an upload that failed, as one request was.
  server.scriptFailure("POST", QStringLiteral("/rest/v1/activity_hours"),
                       fake::HttpReply::postgrestError(500, QStringLiteral("XX000"), QStringLiteral("boom")));
  // Drops the three successful posts from the log, so the count below covers the refused upload
  // alone.
  server.clearLog();
  EXPECT_FALSE(await(service().upsertActivityHours(hours)));
  // One request, not three: after the first part is refused the other two are not sent.
  EXPECT_EQ(server.count("POST", QStringLiteral("/rest/v1/activity_hours")), 1);
}

// An upsert changes only the columns it carries. The seeded row starts with platform macos,
// unlocked slots [60, null] and steps [5]. The upload replaces the slots with [null, 900] and sets
// the platform to null, but its body has no steps column, so [5] survives. Sending steps as null
// would wipe them.
TEST_F(FilterUsageRowsTest, UsageDayRowsLeaveTheDaysStepsAsStored) {
  seedDay(me.id, QStringLiteral("other-mac"), "2024-03-09");
  DeviceDayRow usage;
  usage.deviceId = QStringLiteral("other-mac");  // a row keeps its own device
  usage.day = QStringLiteral("2024-03-09");
  usage.unlockedSeconds = DeviceDayRow::Slots{std::nullopt, 900};
  usage.distinctDomains = std::nullopt;
  ASSERT_TRUE(await(service().uploadDeviceDays({usage})));
  ASSERT_EQ(rows("device_days").size(), 1u);
  const QJsonObject &row = rows("device_days").front();
  EXPECT_EQ(row.value(QStringLiteral("unlocked_seconds")), QJsonValue(QJsonArray{QJsonValue(), 900}));
  EXPECT_TRUE(row.value(QStringLiteral("distinct_domains")).isNull());
  EXPECT_TRUE(row.value(QStringLiteral("platform")).isNull());
  EXPECT_EQ(row.value(QStringLiteral("steps")), QJsonValue(QJsonArray{5}));
  const auto post = server.requests("POST", QStringLiteral("/rest/v1/device_days")).back();
  EXPECT_EQ(queryOf(post).at(QStringLiteral("on_conflict")), QStringLiteral("user_id,device_id,day"));
  EXPECT_FALSE(post.request.body.contains("steps"));
  EXPECT_FALSE(await(service().uploadDeviceDays({})));
}

// The seeds differ from a wanted row in one respect each: another device, a day past the range, or
// another user. The other user's row has this device's id and a day within the range, so a filter
// on device and day alone would let it in.
TEST_F(FilterUsageRowsTest, DeviceDaysByScopeAndForAFriend) {
  const QString mine = FilterDeviceID::current();
  seedDay(me.id, mine, "2024-03-08");
  seedDay(me.id, mine, "2024-03-10");
  seedDay(me.id, QStringLiteral("phone"), "2024-03-09");
  seedDay(me.id, mine, "2024-03-11");  // after the range
  seedDay(QStringLiteral("someone-else"), mine, "2024-03-09");
  befriend(me.id, QStringLiteral("someone-else"));  // only friends read each other's days
  using Scope = FilterUptimeService::DeviceDayScope;
  struct Case {
    Scope scope;
    std::vector<QString> days;
  };
  // Expected days are in rising order although 03-10 was seeded before 03-09, so the order of the
  // reply is checked too. Both ends of the range are included.
  const Case cases[] = {{Scope::all, {"2024-03-08", "2024-03-09", "2024-03-10"}},
                        {Scope::thisDevice, {"2024-03-08", "2024-03-10"}},
                        {Scope::otherDevices, {"2024-03-09"}}};
  for (const Case &c : cases) {
    const auto got = await(service().fetchDeviceDays(QStringLiteral("2024-03-08"), QStringLiteral("2024-03-10"), c.scope,
                                                     std::nullopt));
    ASSERT_TRUE(got) << int(c.scope);
    std::vector<QString> days;
    for (const DeviceDayRow &r : *got) days.push_back(r.day);
    EXPECT_EQ(days, c.days) << int(c.scope);
  }
  const auto row = await(service().fetchDeviceDays(QStringLiteral("2024-03-08"), QStringLiteral("2024-03-08"),
                                                   Scope::thisDevice, std::nullopt));
  // Checks that the read succeeded before looking at its size, since the optional is empty on
  // failure.
  ASSERT_TRUE(row && row->size() == 1u);
  EXPECT_EQ(row->front().platform, QStringLiteral("macos"));
  EXPECT_EQ(row->front().unlockedSeconds, (DeviceDayRow::Slots{60, std::nullopt}));
  EXPECT_EQ(row->front().steps, (DeviceDayRow::Slots{5}));
  // The seeded row has no such column, and a missing optional column leaves the field unset
  // without failing the row.
  EXPECT_FALSE(row->front().stepsQuarter);

  // A friend's read ignores the scope; a failure gives the friend the days kept from before, the own account none at all.
  const auto friends = await(service().fetchDeviceDays(QStringLiteral("2024-03-09"), QStringLiteral("2024-03-09"),
                                                       Scope::otherDevices, QStringLiteral("someone-else")));
  // The scope asked for is otherDevices, yet the row that comes back has this device's id.
  ASSERT_TRUE(friends && friends->size() == 1u);
  EXPECT_EQ(friends->front().deviceId, mine);
  server.scriptFailure("GET", QStringLiteral("/rest/v1/device_days"),
                       fake::HttpReply::postgrestError(500, QStringLiteral("XX000"), QStringLiteral("boom")), 2);
  // The scripted failure lasts for two requests. This read takes the first and the friend's read
  // below takes the second, so the order and number of reads here matter.
  EXPECT_EQ(await(service().fetchDeviceDays(QStringLiteral("2024-03-08"), QStringLiteral("2024-03-10"), Scope::all,
                                            std::nullopt)),
            std::nullopt);
  const auto failedFriend = await(service().fetchDeviceDays(QStringLiteral("2024-03-08"), QStringLiteral("2024-03-10"),
                                                            Scope::all, QStringLiteral("someone-else")));
  ASSERT_TRUE(failedFriend);
  EXPECT_EQ(*failedFriend, FilterUptimeService::cachedDeviceDays(QStringLiteral("someone-else")));

  // One row that cannot be read fails the reply.
  server.tables().insert(QStringLiteral("device_days"),
                         QJsonObject{{"user_id", me.id}, {"device_id", mine}, {"day", "2024-03-09"},
                                     {"steps", QJsonArray{"five"}}});
  // The bad row has text where a steps number belongs. The good rows in the same range are dropped
  // with it, so a caller gets nullopt and not a partial list that looks complete.
  EXPECT_EQ(await(service().fetchDeviceDays(QStringLiteral("2024-03-08"), QStringLiteral("2024-03-10"), Scope::all,
                                            std::nullopt)),
            std::nullopt);
  auth().signOut();
  defaults().remove(QStringLiteral("user_id"));
  // Both the session and the stored user_id are gone by now. The result is nullopt, not an empty
  // list, which would mean that the read worked and found no days.
  EXPECT_EQ(await(service().fetchDeviceDays(QStringLiteral("2024-03-08"), QStringLiteral("2024-03-10"), Scope::all,
                                            std::nullopt)),
            std::nullopt);
}

// Each table gets three rows that test the two conditions of a prune. The user's 09:45 row is
// older than the 10:00 limit and goes, the 10:00 row equals it and stays, and the other user's row
// stays although it is a month older.
TEST_F(FilterUsageRowsTest, PrunesTakeOnlyTheUsersStrictlyOlderRows) {
  const auto seed = [&](const char *table, const char *column, const QString &userId, const char *at) {
    server.tables().insert(QLatin1String(table), QJsonObject{{"user_id", userId}, {"device_id", "d"}, {column, at}});
  };
  for (const auto &[table, column] :
       {std::pair{"filter_traffic_blocks", "block_start"}, std::pair{"activity_hours", "hour_start"}}) {
    seed(table, column, me.id, "2024-03-01T09:45:00");
    seed(table, column, me.id, "2024-03-01T10:00:00");  // exactly at the limit: kept
    seed(table, column, QStringLiteral("someone-else"), "2024-02-01T10:00:00");
  }
  const platform::Date limit = platform::Date::fromUnixSeconds(1709287200);  // 2024-03-01 10:00 UTC
  await(service().pruneTrafficBlocks(limit));
  await(service().pruneActivityHours(limit));
  for (const auto &[table, column] :
       {std::pair{"filter_traffic_blocks", "block_start"}, std::pair{"activity_hours", "hour_start"}}) {
    std::vector<QString> left;
    for (const QJsonObject &r : rows(table)) left.push_back(r.value(QLatin1String(column)).toString());
    // The rows left are compared in the order they were seeded, so the February row comes last.
    EXPECT_EQ(left, (std::vector<QString>{"2024-03-01T10:00:00", "2024-02-01T10:00:00"})) << table;
  }
}

}  // namespace
}  // namespace vantry::testing
