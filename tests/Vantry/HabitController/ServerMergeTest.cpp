// Merging the local habits with the backend's rows by name, the today
// progress rules of a match, and a whole sync against the fake backend.
#include "HabitControllerTestSupport.h"

namespace vantry::testing {
namespace {

using Merge = HabitController;

UserHabit synced(UserHabit h) {
  h.syncedWithServer = true;
  return h;
}

TEST(ServerMerge, LocalOnlyHabitsAreCreatedUnlessTheyWereSyncedBefore) {
  platform::Clock::setFixed(testNow());
  const UserHabit fresh = makeHabit(QStringLiteral("Reading"));
  const UserHabit gone = synced(makeHabit(QStringLiteral("Writing")));
  const auto r = Merge::mergeServerHabits({fresh, gone}, {}, {});
  EXPECT_EQ(namesOf(r.merged), std::vector<QString>{QStringLiteral("Reading")});
  EXPECT_EQ(namesOf(r.toCreate), std::vector<QString>{QStringLiteral("Reading")});
  EXPECT_TRUE(r.toUpdate.empty());
  EXPECT_TRUE(r.changed);
  EXPECT_FALSE(Merge::mergeServerHabits({fresh}, {}, {}).changed);
}

TEST(ServerMerge, WhichSideWinsAMatch) {
  platform::Clock::setFixed(testNow());
  const platform::Date earlier = testNow().addingTimeInterval(-86400 * 2);
  const platform::Date later = testNow().addingTimeInterval(-86400);
  struct Row {
    const char *name;
    std::optional<platform::Date> localDate, serverDate;
    qint64 localStreak, serverStreak;
    bool localSynced;
    bool localWins;
  };
  const std::vector<Row> rows{
      {"local completed later", later, earlier, 1, 9, false, true},
      {"server completed later", earlier, later, 9, 1, false, false},
      {"only local has a date", later, std::nullopt, 0, 5, false, true},
      {"only server has a date", std::nullopt, later, 5, 0, false, false},
      {"same date, local streak as long", later, later, 4, 4, false, true},
      {"same date, shorter local streak", later, later, 3, 4, false, false},
      {"synced before: the server always wins", later, earlier, 9, 1, true, false},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    UserHabit local = makeHabit(QStringLiteral("Reading"));
    local.lastCompletedDate = row.localDate;
    local.streak = row.localStreak;
    local.syncedWithServer = row.localSynced ? std::optional<bool>(true) : std::nullopt;
    local.color = QStringLiteral("#111111");
    UserHabit server = makeHabit(QStringLiteral("Reading"));
    server.lastCompletedDate = row.serverDate;
    server.streak = row.serverStreak;
    server.color = QStringLiteral("#222222");

    const auto r = Merge::mergeServerHabits({local}, {server}, {});
    ASSERT_EQ(r.merged.size(), 1u);
    const UserHabit &m = r.merged[0];
    EXPECT_EQ(m.id, server.id);  // the server's id either way
    EXPECT_EQ(m.syncedWithServer, std::optional<bool>(true));
    EXPECT_EQ(m.color, row.localWins ? local.color : server.color);
    EXPECT_EQ(m.streak, row.localWins ? local.streak : server.streak);
    EXPECT_EQ(r.toUpdate.size(), row.localWins ? 1u : 0u);
    EXPECT_TRUE(r.toCreate.empty());
    EXPECT_TRUE(r.changed);
  }
}

TEST(ServerMerge, TodaysCompletionFromHistoryPromotesTheServerCopy) {
  platform::Clock::setFixed(testNow());
  const platform::Date completedAt = testNow().addingTimeInterval(-600);
  for (const char *name : {"Reading", "Supplements"}) {
    SCOPED_TRACE(name);
    UserHabit local = synced(makeHabit(QString::fromLatin1(name)));
    UserHabit server = makeHabit(QString::fromLatin1(name));
    server.streak = 0;
    const std::map<QString, platform::Date> today{{lowerId(server), completedAt}};
    const auto r = Merge::mergeServerHabits({local}, {server}, today);
    const UserHabit &m = r.merged[0];
    const bool promoted = QString::fromLatin1(name) == QStringLiteral("Reading");
    EXPECT_EQ(m.isCompletedToday, promoted);
    EXPECT_EQ(m.streak, promoted ? 1 : 0);
    EXPECT_EQ(m.lastCompletedDate, promoted ? std::optional<platform::Date>(completedAt) : std::nullopt);
    EXPECT_EQ(r.toUpdate.size(), promoted ? 1u : 0u);
  }
}

TEST(ServerMerge, ServerHabitsAreMatchedOnceAndAddedOnlyWhenTheNameIsNew) {
  platform::Clock::setFixed(testNow());
  const UserHabit local = makeHabit(QStringLiteral("Reading"));
  UserHabit first = makeHabit(QStringLiteral("Reading"));
  UserHabit second = makeHabit(QStringLiteral("Reading"));
  UserHabit other = makeHabit(QStringLiteral("Exercise"));
  UserHabit otherAgain = makeHabit(QStringLiteral("Exercise"));
  const auto r = Merge::mergeServerHabits({local}, {first, second, other, otherAgain}, {});
  ASSERT_EQ(r.merged.size(), 2u);
  EXPECT_EQ(r.merged[0].id, first.id);
  EXPECT_EQ(r.merged[1].id, other.id);
  EXPECT_EQ(r.merged[1].syncedWithServer, std::optional<bool>(true));
}

TEST(ServerMerge, VerificationMethodsWhenTheServerWins) {
  platform::Clock::setFixed(testNow());
  const VerificationMethod video = method(VerificationType::video, QStringLiteral("Record a video"));
  const VerificationMethod place = method(VerificationType::location, QStringLiteral("Verify location"));
  const VerificationMethod steps = method(VerificationType::stepCount, QStringLiteral("Walk X steps"));
  struct Row {
    const char *name;
    std::vector<VerificationMethod> local;
    VerificationMethod server;
    std::vector<VerificationType> expected;
  };
  const std::vector<Row> rows{
      {"several, server's unknown: it leads, one per kind", {video, place}, steps,
       {VerificationType::stepCount, VerificationType::video, VerificationType::location}},
      {"several, server's among them: unchanged", {video, place}, place,
       {VerificationType::video, VerificationType::location}},
      {"one, different: replaced", {video}, steps, {VerificationType::stepCount}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    UserHabit local = synced(makeHabit(QStringLiteral("Exercise")));
    local.verificationMethod = row.local.front();
    local.verificationMethods = row.local;
    UserHabit server = makeHabit(QStringLiteral("Exercise"));
    server.verificationMethod = row.server;
    server.verificationMethods = {row.server};
    const UserHabit m = Merge::mergeServerHabits({local}, {server}, {}).merged[0];
    std::vector<VerificationType> types;
    for (const VerificationMethod &v : m.verificationMethods) types.push_back(v.type);
    EXPECT_EQ(types, row.expected);
    EXPECT_EQ(m.verificationMethod.type, row.expected.front());
  }
}

TEST(ServerMerge, TodaysWaterTakesTheLargerReadingOfToday) {
  platform::Clock::setFixed(testNow());
  const platform::Date localAt = testNow().addingTimeInterval(-3600);
  const platform::Date serverAt = testNow().addingTimeInterval(-1800);
  const platform::Date yesterday = testNow().addingTimeInterval(-86400);
  struct Row {
    const char *name;
    qint64 localMl, serverMl;
    platform::Date localWhen, serverWhen;
    std::optional<qint64> ml;
    std::optional<platform::Date> when;
  };
  const std::vector<Row> rows{
      {"server has more", 800, 1200, localAt, serverAt, 1200, serverAt},
      {"equal amounts keep the local time", 900, 900, localAt, serverAt, 900, localAt},
      {"only the server read today", 800, 600, yesterday, serverAt, 600, serverAt},
      {"both from yesterday", 800, 1200, yesterday, yesterday, std::nullopt, std::nullopt},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    UserHabit local = synced(makeHabit(QStringLiteral("Drink Water"), VerificationType::water, QStringLiteral("2 L")));
    local.todayWaterMilliliters = row.localMl;
    local.todayWaterAt = row.localWhen;
    UserHabit server = local;
    server.id = QUuid::createUuid();
    server.todayWaterMilliliters = row.serverMl;
    server.todayWaterAt = row.serverWhen;
    const UserHabit m = Merge::mergeServerHabits({local}, {server}, {}).merged[0];
    EXPECT_EQ(m.todayWaterMilliliters, row.ml);
    EXPECT_EQ(m.todayWaterAt, row.when);
  }
}

class ServerSyncTest : public ControllerTest {};

TEST_F(ServerSyncTest, SignInMergesTheLocalFileWithTheRowsAndPushesTheDifferences) {
  fake::FakeUser &user = server.addUser(QStringLiteral("me@vantry.test"), QStringLiteral("secret-1"));
  UserHabit newHere = makeHabit(QStringLiteral("Reading"));
  UserHabit deletedElsewhere = synced(makeHabit(QStringLiteral("Writing")));
  UserHabit newer = makeHabit(QStringLiteral("Exercise"));
  newer.lastCompletedDate = testNow().addingTimeInterval(-86400);
  newer.streak = 4;
  LocalHabitStore::shared().save({newHere, deletedElsewhere, newer}, user.id);

  UserHabit exerciseRow = makeHabit(QStringLiteral("Exercise"));
  exerciseRow.streak = 1;
  UserHabit mindfulRow = makeHabit(QStringLiteral("Mindfulness"));
  server.tables().insert(QStringLiteral("habits"), serverRow(user.id, exerciseRow));
  server.tables().insert(QStringLiteral("habits"), serverRow(user.id, mindfulRow));

  signInAndSync();
  EXPECT_EQ(namesOf(controller().habits.get()),
            (std::vector<QString>{QStringLiteral("Mindfulness"), QStringLiteral("Exercise"), QStringLiteral("Reading")}));
  const UserHabit exercise = controller().habits.get()[1];
  EXPECT_EQ(exercise.id, exerciseRow.id);
  EXPECT_EQ(exercise.streak, 4);  // the local copy was newer
  // Reading was created; Writing, deleted elsewhere, was not.
  std::vector<QString> rowNames;
  for (const QJsonObject &row : habitRows()) rowNames.push_back(row.value(QStringLiteral("template_name")).toString());
  std::sort(rowNames.begin(), rowNames.end());
  EXPECT_EQ(rowNames, (std::vector<QString>{QStringLiteral("Exercise"), QStringLiteral("Mindfulness"), QStringLiteral("Reading")}));
  // The local file holds the merged list.
  EXPECT_EQ(namesOf(LocalHabitStore::shared().load(user.id)), namesOf(controller().habits.get()));
  bool exerciseRowUpdated = false;
  for (const QJsonObject &row : habitRows())
    if (row.value(QStringLiteral("template_name")).toString() == QStringLiteral("Exercise"))
      exerciseRowUpdated = row.value(QStringLiteral("streak")).toInt() == 4;
  EXPECT_TRUE(exerciseRowUpdated);
}

TEST_F(ServerSyncTest, FailedFetchLeavesTheLocalListAndEndsTheRestore) {
  fake::FakeUser &user = server.addUser(QStringLiteral("me@vantry.test"), QStringLiteral("secret-1"));
  LocalHabitStore::shared().save({makeHabit(QStringLiteral("Reading"))}, user.id);
  server.scriptFailure("GET", QStringLiteral("/rest/v1/habits"), fake::HttpReply::postgrestError(500, "XX000", "boom"));
  signInAndSync();
  EXPECT_EQ(namesOf(controller().habits.get()), std::vector<QString>{QStringLiteral("Reading")});
  EXPECT_FALSE(controller().isRestoringHabits.get());
  EXPECT_EQ(server.count("POST", QStringLiteral("/rest/v1/habits")), 0);
}

}  // namespace
}  // namespace vantry::testing
