// Verification records, day reports and shared filter status against the fake
// backend: exact reads, upserts that merge on the key, and the cached fallbacks.
#include "BackendTestSupport.h"

#include "FilterPlatforms.h"

#include <QUuid>

namespace vantry::testing {
namespace {

// Two habits of the signed-in user, ids as the backend holds them.
const QString kHabitOne = QStringLiteral("a1000000-0000-4000-8000-000000000001");
const QString kHabitTwo = QStringLiteral("a1000000-0000-4000-8000-000000000002");

// The tests plant rows in the server's tables or upload them, then read them back through the
// sharing service. A dropped request or an undecodable reply makes a read fall back on what the
// service kept from before, so the order of reads within a test matters: an earlier one fills the
// cache that a later one relies on.
class SharedRowsTest : public BackendTest {
 protected:
  // The timestamp is stored exactly as given, so a test can plant any spelling, even one that does
  // not decode. The habit id is upper case, which the reader has to accept.
  QJsonObject verificationRow(const QString &userId, const QString &timestamp) {
    QJsonObject row{{"id", newUuid()}, {"user_id", userId}, {"habit_id", newUuid().toUpper()}, {"timestamp", timestamp},
                    {"is_verified", true}};
    server.tables().insert(QStringLiteral("verification_records"), row);
    return row;
  }
  // Counts every token request, of whatever grant, so clear the log first if a sign-in must not
  // count.
  int refreshCount() const { return server.count("POST", QStringLiteral("/auth/v1/token")); }
};

// The list passes through four states: a live reply, no connection, a reply that cannot be
// decoded, and a user for whom nothing was ever read.
TEST_F(SharedRowsTest, VerificationRecordsNewestFirstWithCacheFallback) {
  const fake::FakeUser &me = signIn();
  verificationRow(me.id, "2024-03-01T08:00:00.123+00:00");
  verificationRow(me.id, "2024-03-02T08:00:00Z");
  const QString friendId = newUuid();
  // Without the friendship the server would not show this user's rows to the signed-in one.
  befriend(friendId, me.id);
  verificationRow(friendId, "2024-03-03T08:00:00Z");
  const auto mine = await(sharing().fetchVerificationRecords(me.id));
  ASSERT_EQ(mine.size(), 2u);
  // The older row was inserted first, so the order comes from the query and not from the table.
  EXPECT_EQ(mine[0].timestamp, *platform::Iso8601::parse("2024-03-02T08:00:00Z", false));
  // The whole query is compared, so an added or missing parameter fails too. Only the named
  // columns are asked for, and at most 1000 rows.
  EXPECT_EQ(queryOf(server.requests("GET", QStringLiteral("/rest/v1/verification_records"))[0]),
            (std::map<QString, QString>{{"user_id", "eq." + me.id},
                                        {"select", "id,habit_id,timestamp,is_verified"},
                                        {"order", "timestamp.desc"},
                                        {"limit", "1000"}}));
  // Reads a second user before the connection drops. The offline read below must still give two
  // rows, so lists are kept per user.
  EXPECT_EQ(await(sharing().fetchVerificationRecords(friendId)).size(), 1u);

  // Offline, and a reply that does not decode: the last list of that same user.
  server.dropNext("GET", QStringLiteral("/rest/v1/verification_records"));
  const auto offline = await(sharing().fetchVerificationRecords(me.id));
  server.clearScriptedFailures();
  ASSERT_EQ(offline.size(), 2u);
  // The row was planted with .123 seconds. Equality with the whole second shows that this list was
  // read from the stored copy.
  EXPECT_EQ(offline[1].timestamp, *platform::Iso8601::parse("2024-03-01T08:00:00Z", false));  // whole seconds on disk
  // A bare date is no timestamp, and here one such row spoils the whole reply. The server now
  // holds three rows for this user, so a size of 2 means the cached list answered.
  verificationRow(me.id, "2024-03-05");
  EXPECT_EQ(await(sharing().fetchVerificationRecords(me.id)).size(), 2u);
  EXPECT_TRUE(await(sharing().fetchVerificationRecords(newUuid())).empty());
}

TEST_F(SharedRowsTest, VerificationUploadsMergeOnTheRowId) {
  const fake::FakeUser &me = signIn();
  // Nothing to upload counts as success and costs no request.
  EXPECT_TRUE(await(sharing().uploadVerificationRows({})));
  EXPECT_EQ(server.count("POST", QStringLiteral("/rest/v1/verification_records")), 0);

  // A row names a habit its user keeps on the backend.
  for (const QString &habit : {kHabitOne, kHabitTwo})
    server.tables().insert(
        QStringLiteral("habits"),
        QJsonObject{{"id", habit}, {"user_id", me.id}, {"verification_method_type", "manual"}});
  const QString id = newUuid();
  // The half second is there to be lost: the body checked below carries 08:00:00Z.
  const platform::Date day = platform::Date::fromUnixSeconds(1709280000.5);
  VerificationDayRow row{id, me.id, kHabitOne, day, true};
  EXPECT_TRUE(await(sharing().uploadVerificationRows({row})));
  // The row id stays and only the habit changes, so the second upload must replace the first one's
  // value and not add a row.
  row.habitId = kHabitTwo;
  EXPECT_TRUE(await(sharing().uploadVerificationRows({row})));  // the same day again updates it
  const auto posts = server.requests("POST", QStringLiteral("/rest/v1/verification_records"));
  ASSERT_EQ(posts.size(), 2u);
  // Uploads ask for no rows back, unlike the plain post() of the transport, whose default is
  // return=representation.
  EXPECT_EQ(posts[0].request.header("prefer"), "resolution=merge-duplicates,return=minimal");
  // No conflict column is named in the query, so the server merges on the primary key, the row's
  // id.
  EXPECT_TRUE(posts[0].request.query.isEmpty());
  // Even a single row is sent inside an array.
  EXPECT_EQ(posts[0].request.json()->array().at(0).toObject(),
            (QJsonObject{{"id", id},
                         {"user_id", me.id},
                         {"habit_id", kHabitOne},
                         {"timestamp", "2024-03-01T08:00:00Z"},
                         {"is_verified", true}}));
  ASSERT_EQ(server.tables().rows(QStringLiteral("verification_records")).size(), 1u);
  EXPECT_EQ(server.tables().rows(QStringLiteral("verification_records"))[0].value("habit_id").toString(),
            kHabitTwo);

  server.scriptFailure("POST", QStringLiteral("/rest/v1/verification_records"), fake::HttpReply::text(409, "conflict"));
  EXPECT_FALSE(await(sharing().uploadVerificationRows({row})));

  // An expired-token reply is sent once more with the new token; that answer decides.
  server.scriptFailure("POST", QStringLiteral("/rest/v1/verification_records"),
                       fake::HttpReply::postgrestError(401, "PGRST303", "JWT expired"));
  // Clears only the log. The scripted reply stays in place, so the count of 2 is the refused
  // request and its resend.
  server.clearLog();
  EXPECT_TRUE(await(sharing().uploadVerificationRows({row})));
  EXPECT_EQ(server.count("POST", QStringLiteral("/rest/v1/verification_records")), 2);

  server.clearLog();
  // Without an id there is no row to name, so no DELETE may go out. The call after it shows that
  // the id is the only condition the request carries.
  await(sharing().deleteVerificationRecords(QString()));
  EXPECT_EQ(server.count("DELETE", QStringLiteral("/rest/v1/verification_records")), 0);
  await(sharing().deleteVerificationRecords(id));
  EXPECT_EQ(queryOf(server.requests("DELETE", QStringLiteral("/rest/v1/verification_records"))[0]),
            (std::map<QString, QString>{{"id", "eq." + id}}));
  EXPECT_TRUE(server.tables().rows(QStringLiteral("verification_records")).empty());
}

// The backend takes 500 new rows a request: a longer sync goes up in parts, every row in its order.
TEST_F(SharedRowsTest, LongSyncsGoUpInPartsTheBackendTakes) {
  const fake::FakeUser &me = signIn();
  server.tables().insert(
      QStringLiteral("habits"),
      QJsonObject{{"id", kHabitOne}, {"user_id", me.id}, {"verification_method_type", "manual"}});
  // Every row gets a day and an id of its own, so no two merge and the stored count can equal the
  // number sent.
  const QDate first(2020, 1, 1);
  std::vector<VerificationDayRow> days;
  std::vector<DayReportRow> reports;
  // 1201 rows make parts of 500, 500 and 201: two full ones and a remainder, hence the three
  // requests expected below.
  for (int i = 0; i < 1201; ++i) {
    const QString day = first.addDays(i).toString(Qt::ISODate);
    days.push_back(
        {newUuid(), me.id, kHabitOne, *platform::Iso8601::parse(day + "T08:00:00Z", false), false});
    // All the reports leave the same values out. Reports with different columns would go up in
    // separate requests and upset the count of 3.
    reports.push_back({newUuid(), me.id, day, {}, std::nullopt, std::nullopt, {}, std::nullopt});
  }
  EXPECT_TRUE(await(sharing().uploadVerificationRows(days)));
  EXPECT_TRUE(await(sharing().upsertDayReports(reports)));
  for (const char *table : {"verification_records", "day_reports"}) {
    EXPECT_EQ(server.count("POST", QStringLiteral("/rest/v1/") + QLatin1String(table)), 3) << table;
    QStringList ids;
    // Comparing the joined ids in order shows at once that no row was lost, sent twice or moved
    // where one part ends and the next begins.
    for (size_t i = 0; i < days.size(); ++i) ids << (QLatin1String(table) == u"day_reports" ? reports[i].id : days[i].id);
    EXPECT_EQ(rowsSentInParts(table, "id").join(u' ').toStdString(), ids.join(u' ').toStdString()) << table;
    EXPECT_EQ(server.tables().rows(QLatin1String(table)).size(), days.size()) << table;
  }
  // A part refused is a sync that failed, as one request was.
  server.scriptFailure("POST", QStringLiteral("/rest/v1/day_reports"), fake::HttpReply::text(409, "conflict"));
  server.clearLog();
  // The refusal hits the first of three parts. The count of 1 below shows that the remaining parts
  // are not sent after it.
  EXPECT_FALSE(await(sharing().upsertDayReports(reports)));
  EXPECT_EQ(server.count("POST", QStringLiteral("/rest/v1/day_reports")), 1);
}

TEST_F(SharedRowsTest, DayReportUpsertsLeaveAbsentValuesOut) {
  const fake::FakeUser &me = signIn();
  EXPECT_TRUE(await(sharing().upsertDayReports({})));
  EXPECT_EQ(server.count("POST", QStringLiteral("/rest/v1/day_reports")), 0);

  DayReportRow bare{newUuid(), me.id, QStringLiteral("2024-03-01"), {}, std::nullopt, std::nullopt, {}, std::nullopt};
  // Differs from bare in the columns it fills, while bareToo below has the same ones as bare. The
  // list is passed as bare, full, bareToo, so rows of one kind must be brought together even when
  // they do not stand side by side: two requests, not three.
  DayReportRow full = bare;
  full.id = newUuid();
  full.day = QStringLiteral("2024-03-02");
  full.waterMilliliters = 1500;
  full.sleepStart = platform::Date::fromUnixSeconds(1709330400.9);
  full.recordings = {{QStringLiteral("r1"), QStringLiteral("h1"), QStringLiteral("Read"),
                      platform::Date::fromUnixSeconds(1709370000), platform::Date::fromUnixSeconds(1709370600)}};
  DayReportRow bareToo = bare;
  bareToo.id = newUuid();
  bareToo.day = QStringLiteral("2024-03-03");
  EXPECT_TRUE(await(sharing().upsertDayReports({bare, full, bareToo})));
  // The REST layer takes a batch only when its rows name the same columns: one request per kind of row.
  const auto posts = server.requests("POST", QStringLiteral("/rest/v1/day_reports"));
  ASSERT_EQ(posts.size(), 2u);
  // Gathered by id, so the test does not depend on which kind of row is sent first.
  std::map<QString, QJsonObject> sent;
  for (const auto &post : posts) {
    EXPECT_EQ(post.request.header("prefer"), "resolution=merge-duplicates,return=minimal");
    const QJsonArray rows = post.request.json()->array();
    for (const QJsonValue &row : rows) {
      // Within a request every row must have the keys of its first row.
      EXPECT_EQ(row.toObject().keys(), rows.first().toObject().keys());
      sent[row.toObject().value("id").toString()] = row.toObject();
    }
  }
  ASSERT_EQ(sent.size(), 3u);
  // Absent values have no key at all instead of a null. In a merge a column that is not named
  // keeps its stored value, whereas a null would erase it. Empty lists are values and are sent as
  // [].
  EXPECT_EQ(sent[bare.id], (QJsonObject{{"id", bare.id}, {"user_id", me.id}, {"day", "2024-03-01"},
                                        {"recordings", QJsonArray{}}, {"naps", QJsonArray{}}}));
  // The number is passed on as it is, 1500, without conversion.
  EXPECT_EQ(sent[full.id].value("water_oz").toInt(), 1500);
  // 1709330400.9 is 22:00:00.9, so the fraction is cut off and not rounded up to 22:00:01.
  EXPECT_EQ(sent[full.id].value("sleep_start").toString(), "2024-03-01T22:00:00Z");

  server.scriptFailure("POST", QStringLiteral("/rest/v1/day_reports"), fake::HttpReply::text(409, "conflict"));
  EXPECT_FALSE(await(sharing().upsertDayReports({bare})));
  // Expired twice: the first reply leads to a refresh and a resend, the second is final and makes
  // the upload fail.
  server.scriptFailure("POST", QStringLiteral("/rest/v1/day_reports"), fake::HttpReply::postgrestError(401, "PGRST303", "JWT expired"), 2);
  // Keeps the earlier uploads and the sign-in out of the two counts below.
  server.clearLog();
  EXPECT_FALSE(await(sharing().upsertDayReports({bare})));  // the second expired reply is judged by its status
  EXPECT_EQ(server.count("POST", QStringLiteral("/rest/v1/day_reports")), 2);
  EXPECT_EQ(refreshCount(), 1);
}

TEST_F(SharedRowsTest, DayReportsReadNewestFirstFromAnEarliestDay) {
  const fake::FakeUser &me = signIn();
  for (const char *day : {"2024-02-28", "2024-03-01", "2024-03-03"})
    server.tables().insert(QStringLiteral("day_reports"),
                           QJsonObject{{"id", newUuid()}, {"user_id", me.id}, {"day", day}, {"recordings", QJsonArray{}},
                                       {"naps", QJsonArray{}}, {"sleep_start", "2024-03-01T22:00:00.250+00:00"}});
  // The earliest day is included: of the three planted days 2024-03-01 and 2024-03-03 come back,
  // 2024-02-28 does not.
  const auto since = await(sharing().fetchDayReports(me.id, QStringLiteral("2024-03-01")));
  ASSERT_EQ(since.size(), 2u);
  EXPECT_EQ(since[0].day, QStringLiteral("2024-03-03"));
  EXPECT_EQ(queryOf(server.requests("GET", QStringLiteral("/rest/v1/day_reports"))[0]),
            (std::map<QString, QString>{{"user_id", "eq." + me.id},
                                        {"select", "user_id,day,recordings,sleep_start,wake_at,naps,water_oz"},
                                        {"order", "day.desc"},
                                        {"limit", "400"},
                                        {"day", "gte.2024-03-01"}}));
  server.clearLog();
  // Besides checking the open-ended read, this leaves all three reports in the cache for the
  // fallback below.
  EXPECT_EQ(await(sharing().fetchDayReports(me.id, std::nullopt)).size(), 3u);
  EXPECT_FALSE(queryOf(server.requests("GET", QStringLiteral("/rest/v1/day_reports"))[0]).count("day"));

  // An unreadable time falls back to the cached list; an empty reply replaces it.
  server.tables().rows(QStringLiteral("day_reports"))[0].insert(QStringLiteral("sleep_start"), "last night");
  // Three and not two: the unreadable row is not just skipped, the whole reply is given up for the
  // cached list.
  EXPECT_EQ(await(sharing().fetchDayReports(me.id, std::nullopt)).size(), 3u);
  server.tables().rows(QStringLiteral("day_reports")).clear();
  // An empty reply is a valid answer, not a failure. The dropped request after it proves that the
  // cache was overwritten, since otherwise the old three would return.
  EXPECT_TRUE(await(sharing().fetchDayReports(me.id, std::nullopt)).empty());
  server.dropNext("GET", QStringLiteral("/rest/v1/day_reports"));
  EXPECT_TRUE(await(sharing().fetchDayReports(me.id, std::nullopt)).empty());
}

// Three sources can answer: the server, the memory of this process and the copy on disk. The test
// empties or resets them in turn so that each result can come from only one of them.
TEST_F(SharedRowsTest, FilterStatusIsFetchedOncePerUserAndProcess) {
  const fake::FakeUser &me = signIn();
  const QString target = newUuid();
  befriend(target, me.id);
  // Fills in the user id, so that the rows below show just what differs between them.
  const auto history = [&](const QJsonObject &row) {
    QJsonObject r = row;
    r.insert(QStringLiteral("user_id"), target);
    server.tables().insert(QStringLiteral("filter_status_history"), r);
  };
  history({{"device_id", "mac-1"}, {"platform", "macos"}, {"at", "2024-03-01T08:00:00.5+01:00"}, {"is_on", true}});
  history({{"device_id", "mac-1"}, {"at", ""}, {"is_on", false}});
  history({{"device_id", "mac-1"}, {"at", "2024-03-02"}, {"is_on", false}});
  history({{"device_id", "mac-1"}, {"platform", QJsonValue::Null}, {"at", "2024-03-02T08:00:00Z"}, {"is_on", false},
           {"reason", "systemReboot"}});
  const auto events = await(sharing().fetchFilterStatusHistory(target, false));
  // Four rows were planted. The two whose time cannot be read are dropped one by one, while
  // verification records and day reports give up the whole reply in that case.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].platform, QStringLiteral("macos"));
  EXPECT_EQ(events[1].platform, QString());
  EXPECT_EQ(events[1].reason, QStringLiteral("systemReboot"));
  // The id joins the device and the time in Unix seconds with one decimal: 2024-03-02T08:00:00Z is
  // 1709366400.0.
  EXPECT_EQ(events[1].id(), QStringLiteral("mac-1@1709366400.0"));
  const auto calls = server.requests("POST", QStringLiteral("/rest/v1/rpc/filter_status_history"));
  ASSERT_EQ(calls.size(), 1u);
  // The user is named in the JSON body, as this is a function call and not a filtered table read.
  EXPECT_EQ(calls[0].request.jsonObject(), (QJsonObject{{"target_user", target}}));

  // Known for this process: no second request unless forced.
  EXPECT_EQ(await(sharing().fetchFilterStatusHistory(target, false)), events);
  EXPECT_EQ(server.count("POST", QStringLiteral("/rest/v1/rpc/filter_status_history")), 1);
  // With the table empty, the forced fetch can return nothing only if it really asked the server.
  // Its empty answer must also replace what was cached.
  server.tables().rows(QStringLiteral("filter_status_history")).clear();
  EXPECT_TRUE(await(sharing().fetchFilterStatusHistory(target, true)).empty());
  EXPECT_TRUE(sharing().cachedFilterStatusHistory(target).empty());

  // A new process reads the disk copy until it fetches; a failed fetch keeps it.
  SharingService::resetSharedForTesting();
  // Planted after the reset, so only a request by the new instance can find it. That fetch also
  // puts the one event on disk for the next step.
  history({{"device_id", "mac-2"}, {"at", "2024-03-03T08:00:00Z"}, {"is_on", true}});
  EXPECT_EQ(await(sharing().fetchFilterStatusHistory(target, false)).size(), 1u);
  // Forgets that the user was fetched, so that the next call tries the server again and meets the
  // scripted reply.
  SharingService::resetSharedForTesting();
  // The status is 200, but the body is an object where a list is expected, so decoding is what
  // fails.
  server.scriptFailure("POST", QStringLiteral("/rest/v1/rpc/filter_status_history"),
                       fake::HttpReply::json(200, QJsonObject{{"device_id", "x"}}));
  EXPECT_EQ(await(sharing().fetchFilterStatusHistory(target, false)).size(), 1u);
  server.clearLog();
  // Not forced, so the failed try above is not repeated in this process.
  EXPECT_EQ(await(sharing().fetchFilterStatusHistory(target, false)).size(), 1u);
  EXPECT_EQ(server.count("POST", QStringLiteral("/rest/v1/rpc/filter_status_history")), 0);  // a failed fetch still counts
}

TEST_F(SharedRowsTest, FilterDevicesReadTheirTimesAndNames) {
  const fake::FakeUser &me = signIn();
  const QString target = newUuid();
  // The two ids are in the opposite order to the history test: friendship counts in both
  // directions.
  befriend(me.id, target);
  const auto device = [&](const QJsonObject &row) {
    QJsonObject r = row;
    r.insert(QStringLiteral("user_id"), target);
    server.tables().insert(QStringLiteral("filter_device_statuses"), r);
  };
  // Has no signed_out value, which must read as false. Its retirement time is a bare date, and
  // unlike an event in the history the device is kept, only without that time.
  device({{"device_id", "mac-a"}, {"platform", "macos"}, {"is_on", true}, {"enrolled_at", "2024-01-01T00:00:00Z"},
          {"retired_at", "2024-02-01"}, {"name", "Studio"}});
  device({{"device_id", "phone-b"}, {"is_on", false}, {"signed_out", true}, {"last_off_at", "2024-03-01T10:00:00.5Z"},
          {"retired_at", "2024-03-02T00:00:00Z"}});
  const auto devices = await(sharing().fetchFilterDeviceStatuses(target, false));
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_FALSE(devices[0].signedOut);
  EXPECT_FALSE(devices[0].isRetired());  // an unreadable retirement time is no retirement
  EXPECT_EQ(devices[1].platform, QString());
  EXPECT_TRUE(devices[1].signedOut);
  EXPECT_TRUE(devices[1].isRetired());
  EXPECT_TRUE(devices[1].lastOffAt);
  // Reading the devices also makes their names known to this lookup, which is given nothing but
  // the device id.
  EXPECT_EQ(filterDeviceName(QStringLiteral("mac-a")), QStringLiteral("Studio"));

  // A row of the wrong shape fails the whole reply: the memo answers.
  device({{"device_id", "x"}, {"is_on", "yes"}});
  // Forced, so the server is asked. A string for is_on spoils the whole list, and the earlier one
  // comes back unchanged, without the new row.
  EXPECT_EQ(await(sharing().fetchFilterDeviceStatuses(target, true)), devices);
}

// Only the user and their friends see a user's filter: a stranger's token gets
// neither the history nor the devices, and the app keeps what it knew (nothing).
TEST_F(SharedRowsTest, AStrangersFilterIsNotAnswered) {
  signIn();
  const QString stranger = newUuid();
  // Rows do exist for the stranger in both tables, so the empty results below come from the rule
  // and not from a lack of data.
  server.tables().insert(QStringLiteral("filter_status_history"),
                         QJsonObject{{"user_id", stranger}, {"device_id", "mac-1"}, {"at", "2024-03-02T08:00:00Z"},
                                     {"is_on", false}});
  server.tables().insert(QStringLiteral("filter_device_statuses"),
                         QJsonObject{{"user_id", stranger}, {"device_id", "mac-1"}, {"is_on", true}});
  // Forced, so that an answer from memory cannot stand in for the server's.
  EXPECT_TRUE(await(sharing().fetchFilterStatusHistory(stranger, true)).empty());
  EXPECT_TRUE(await(sharing().fetchFilterDeviceStatuses(stranger, true)).empty());
  // Each call reached the server and was answered once, so the empty lists are not the result of a
  // request that was never sent.
  for (const char *procedure : {"/rest/v1/rpc/filter_status_history", "/rest/v1/rpc/filter_device_statuses"})
    EXPECT_EQ(server.answered("POST", QLatin1String(procedure)), 1) << procedure;
}

}  // namespace
}  // namespace vantry::testing
