// The entry log's backend sync against the fake's "habit_entries" table: the
// pull's query and merge, and the single-flight, coalesced push loop.
#include "BackendTestSupport.h"

#include <QUuid>

#include <set>

namespace vantry::testing {
namespace {

// Works on the shared entry log, which the base fixture resets before and after each test. A pull
// ends with a push of whatever is unsent, so the tests also use pull() to set off a push when they
// want one.
class EntryLogSyncTest : public BackendTest {
 protected:
  HabitEntryLog &log() { return HabitEntryLog::shared(); }
  // Pads n with zeros to the last 12 digits, so habit(2) ends in 000000000002 and each n gives the
  // same, distinct id on every call.
  static QUuid habit(int n) { return QUuid::fromString(QStringLiteral("{00000000-0000-4000-8000-%1}").arg(n, 12, 10, QChar(u'0'))); }
  // Puts a row straight into the server's table, as if another device had sent it. The habit id is
  // in upper case so that a merge has to normalise it.
  QJsonObject serverEntry(const QString &userId, const QString &id, const QString &day) {
    QJsonObject row{{"id", id}, {"user_id", userId}, {"habit_id", habit(1).toString(QUuid::WithoutBraces).toUpper()},
                    {"day", day}, {"amount", 1}, {"target", 1}, {"device_id", "other-device"},
                    {"created_at", "2024-03-01T08:00:00.123456+00:00"}};
    server.tables().insert(QStringLiteral("habit_entries"), row);
    return row;
  }
  // Counts requests since the log was last cleared, not the rows they carried.
  int posts() const { return server.count("POST", QStringLiteral("/rest/v1/habit_entries")); }
};

TEST_F(EntryLogSyncTest, PullWithoutAUserSendsNothing) {
  await(log().pull(QStringLiteral("2024-01-01")));
  // A request sent late would slip past the check below if it ran at once.
  ASSERT_TRUE(waitForBackgroundWork());
  EXPECT_TRUE(server.log().empty());
}

TEST_F(EntryLogSyncTest, PullMergesNewRowsThenPushesUnsent) {
  const fake::FakeUser &me = signIn();
  log().loadForUser(me.id);
  log().completeDay(habit(2), QStringLiteral("2024-03-02"));  // one local entry waiting to go out
  const QString localId = log().entries.get().at(0).id;
  // Once nothing is unsent the server holds the local entry too, so the pull below brings it back
  // and has to recognise it.
  ASSERT_TRUE(server.waitUntil([&] { return log().unsent().empty(); }));
  const QString early = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
  // A month before the day the pull starts from, so this row must stay out of the result.
  serverEntry(me.id, early, QStringLiteral("2024-02-01"));
  const QString later = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
  serverEntry(me.id, later, QStringLiteral("2024-03-05"));
  server.clearLog();

  await(log().pull(QStringLiteral("2024-03-01")));
  const auto gets = server.requests("GET", QStringLiteral("/rest/v1/habit_entries"));
  ASSERT_EQ(gets.size(), 1u);
  // The values are PostgREST filters: "gte." includes 2024-03-01 itself. The user_id filter is
  // needed because the row rules also let a user read rows that friends share.
  EXPECT_EQ(queryOf(gets[0]), (std::map<QString, QString>{{"user_id", "eq." + me.id},
                                                         {"day", "gte.2024-03-01"},
                                                         {"select", "id,habit_id,day,amount,target,device_id,created_at"},
                                                         {"order", "day.asc"},
                                                         {"limit", "10000"}}));
  // The own entry came back from the server too: only the new row is added.
  const auto &entries = log().entries.get();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].id, localId);
  // The server's id was in upper case. Without one spelling, a plain string comparison would take
  // the same entry for two.
  EXPECT_EQ(entries[1].id, later.toLower());
  EXPECT_EQ(entries[1].habitId, habit(1).toString(QUuid::WithoutBraces));
  EXPECT_TRUE(log().unsent().empty());  // merged rows are not sent back
  EXPECT_EQ(posts(), 0);                // and with nothing unsent, the push sends nothing

  // A second pull of the same rows adds nothing.
  await(log().pull(QStringLiteral("2024-03-01")));
  EXPECT_EQ(log().entries.get().size(), 2u);
}

TEST_F(EntryLogSyncTest, PushSendsEveryUnsentEntryInOneBody) {
  const fake::FakeUser &me = signIn();
  log().loadForUser(me.id);
  // 100 failures are far more than five appends use up, so no push gets through by chance.
  server.scriptFailure("POST", QStringLiteral("/rest/v1/habit_entries"), fake::HttpReply::dropped(), 100);
  // Keeps each request open for a while, so that pushes running side by side would show in
  // maxConcurrent().
  server.delayPath(QStringLiteral("/rest/v1/habit_entries"), 20);
  for (int i = 1; i <= 5; ++i) log().completeDay(habit(i), QStringLiteral("2024-03-01"));
  ASSERT_TRUE(waitForBackgroundWork());
  EXPECT_FALSE(log().isPushing());
  EXPECT_EQ(server.maxConcurrent(QStringLiteral("/rest/v1/habit_entries")), 1);
  EXPECT_EQ(log().unsent().size(), 5u);  // offline: all still waiting
  // At most one push for each append; there may be fewer, as entries added while a push is out can
  // share the next one.
  EXPECT_LE(posts(), 5);

  // Back online: the next pull's push sends all five at once.
  server.clearScriptedFailures();
  server.clearLog();
  await(log().pull(QStringLiteral("2024-03-01")));
  const auto sent = server.requests("POST", QStringLiteral("/rest/v1/habit_entries"));
  ASSERT_EQ(sent.size(), 1u);
  // The conflict column and the ignore-duplicates preference work together: a row whose id is
  // already stored is skipped instead of failing the whole body.
  EXPECT_EQ(sent[0].request.queryValue(QStringLiteral("on_conflict")), QStringLiteral("id"));
  EXPECT_EQ(sent[0].request.header("prefer"), "return=representation,resolution=ignore-duplicates");
  const QJsonArray rows = sent[0].request.json()->array();
  ASSERT_EQ(rows.size(), 5);
  EXPECT_EQ(rows.at(0).toObject().value("user_id").toString(), me.id);
  // QJsonObject keeps its keys sorted, so this list is alphabetical and says nothing about the
  // order in which fields were set.
  EXPECT_EQ(rows.at(0).toObject().keys(),
            (QStringList{"amount", "created_at", "day", "device_id", "habit_id", "id", "target", "user_id"}));
  EXPECT_TRUE(log().unsent().empty());
  EXPECT_EQ(server.tables().rows(QStringLiteral("habit_entries")).size(), 5u);

  // Sending a row again is harmless: the server keeps the first copy.
  EXPECT_EQ(await(sharing().post(QStringLiteral("habit_entries?on_conflict=id"),
                                 platform::json::compact(QJsonArray{rows.at(0)}),
                                 QStringLiteral("resolution=ignore-duplicates")))
                .ok(),
            true);
  EXPECT_EQ(server.tables().rows(QStringLiteral("habit_entries")).size(), 5u);
}

// The backend takes 500 new rows a request: a long backlog goes up in parts, every entry in its order.
TEST_F(EntryLogSyncTest, ALongBacklogGoesUpInPartsTheBackendTakes) {
  const fake::FakeUser &me = signIn();
  log().loadForUser(me.id);
  // Enough failures to outlast every attempt that 1201 appends can cause, so the whole backlog
  // stays local.
  server.scriptFailure("POST", QStringLiteral("/rest/v1/habit_entries"), fake::HttpReply::dropped(), 100000);
  for (int i = 1; i <= 1201; ++i) log().completeDay(habit(i), QStringLiteral("2024-03-01"));
  ASSERT_TRUE(waitForBackgroundWork());
  ASSERT_EQ(log().unsent().size(), 1201u);

  server.clearScriptedFailures();
  server.clearLog();
  await(log().pull(QStringLiteral("2024-03-01")));
  // 1201 rows at 500 a request make parts of 500, 500 and 201, all sent by the one pull.
  EXPECT_EQ(posts(), 3);
  QStringList entries;
  for (const HabitEntry &e : log().entries.get()) entries << e.id;
  // Comparing the joined ids catches a missing, doubled or misplaced entry at once;
  // rowsSentInParts() also checks the size of each part.
  EXPECT_EQ(rowsSentInParts("habit_entries", "id").join(u' ').toStdString(), entries.join(u' ').toStdString());
  EXPECT_TRUE(log().unsent().empty());
  EXPECT_EQ(server.tables().rows(QStringLiteral("habit_entries")).size(), 1201u);
}

TEST_F(EntryLogSyncTest, APushWhoseReplyIsLostIsSentAgainWithoutDoubleRows) {
  const fake::FakeUser &me = signIn();
  log().loadForUser(me.id);
  // Every push lands on the server, but no answer comes back (to resends neither).
  server.scriptFailure("POST", QStringLiteral("/rest/v1/habit_entries"), fake::HttpReply::replyLost(), 100);
  for (int i = 1; i <= 3; ++i) log().completeDay(habit(i), QStringLiteral("2024-03-01"));
  ASSERT_TRUE(waitForBackgroundWork());
  // The exact number depends on how the appends were grouped and how often they were resent.
  EXPECT_GE(posts(), 1);
  // Three rows however many pushes arrived: repeats are matched by id.
  EXPECT_EQ(server.tables().rows(QStringLiteral("habit_entries")).size(), 3u);
  EXPECT_EQ(log().unsent().size(), 3u);  // the app never heard that they arrived

  // The next push sends them again; the server keeps one copy of each.
  server.clearScriptedFailures();
  server.clearLog();
  await(log().pull(QStringLiteral("2024-03-01")));
  EXPECT_EQ(posts(), 1);
  EXPECT_TRUE(log().unsent().empty());
  std::set<QString> stored;
  for (const QJsonObject &row : server.tables().rows(QStringLiteral("habit_entries")))
    stored.insert(row.value("id").toString());
  std::set<QString> local;
  for (const HabitEntry &e : log().entries.get()) local.insert(e.id);
  EXPECT_EQ(stored, local);
  // The sets above would hide a doubled id, so the rows are counted as well.
  EXPECT_EQ(server.tables().rows(QStringLiteral("habit_entries")).size(), 3u);
}

TEST_F(EntryLogSyncTest, AnAppendDuringAPushGoesInASecondRound) {
  const fake::FakeUser &me = signIn();
  log().loadForUser(me.id);
  // Holds the first push open long enough for the second append to happen during it.
  server.delayPath(QStringLiteral("/rest/v1/habit_entries"), 40);
  log().completeDay(habit(1), QStringLiteral("2024-03-01"));
  // The first body has already left when this returns, so the next entry cannot be part of it.
  ASSERT_TRUE(server.waitForRequests("POST", QStringLiteral("/rest/v1/habit_entries"), 1));
  log().completeDay(habit(2), QStringLiteral("2024-03-01"));
  ASSERT_TRUE(server.waitUntil([&] { return log().unsent().empty() && !log().isPushing(); }));
  const auto sent = server.requests("POST", QStringLiteral("/rest/v1/habit_entries"));
  // The second entry is neither lost nor sent alongside the first: it waits for that push to end
  // and then goes out by itself.
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].request.json()->array().size(), 1);
  EXPECT_EQ(sent[1].request.json()->array().size(), 1);
  EXPECT_EQ(server.maxConcurrent(QStringLiteral("/rest/v1/habit_entries")), 1);
}

TEST_F(EntryLogSyncTest, AFailedPullStillPushesAndASwitchedUserMergesNothing) {
  const fake::FakeUser &me = signIn();
  log().loadForUser(me.id);
  // No count is given and the failure applies to one request only: the second post below succeeds.
  server.scriptFailure("POST", QStringLiteral("/rest/v1/habit_entries"), fake::HttpReply::text(500, "down"));
  log().completeDay(habit(1), QStringLiteral("2024-03-01"));
  ASSERT_TRUE(server.waitUntil([&] { return posts() == 1 && !log().isPushing(); }));
  ASSERT_EQ(log().unsent().size(), 1u);

  server.scriptFailure("GET", QStringLiteral("/rest/v1/habit_entries"), fake::HttpReply::text(500, "down"));
  await(log().pull(QStringLiteral("2024-03-01")));
  // The failed first push and the one this pull made, even though its own GET got an error.
  EXPECT_EQ(posts(), 2);
  EXPECT_TRUE(log().unsent().empty());

  // The user changes while the pull is out: nothing is merged.
  serverEntry(me.id, QUuid::createUuid().toString(QUuid::WithoutBraces), QStringLiteral("2024-03-03"));
  server.delayPath(QStringLiteral("/rest/v1/habit_entries"), 30);
  // Kept as a task instead of awaited, so the user can be switched while the answer is still held
  // back by the 30 ms delay.
  QCoro::Task<> pull = log().pull(QStringLiteral("2024-03-01"));
  log().loadForUser(QStringLiteral("someone-else"));
  // The pull has to finish before the check, or the log would be empty merely because no answer
  // had come yet.
  QCoro::waitFor(pull);
  EXPECT_TRUE(log().entries.get().empty());
}

}  // namespace
}  // namespace vantry::testing
