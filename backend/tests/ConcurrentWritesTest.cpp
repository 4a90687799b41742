// The rules that count rows (three days off a month, one open request and one
// friendship per pair) and the verdicts behind a recorded habit's days, with
// two connections writing at once, at each isolation level: the second writer
// starts before the first commits and is held until it has, then it is
// refused or counts what the first stored.
#include "SharedCluster.h"

#include <QFile>
#include <QJsonDocument>
#include <QThread>

#include <libpq-fe.h>

namespace concurrent_writes_test {

using backend_testing::PgConnection;
using backend_testing::PostgresCluster;

const QString kOwner = QStringLiteral("b0000000-0000-4000-8000-000000000001");
const QString kFriend = QStringLiteral("b0000000-0000-4000-8000-000000000002");
const QString kStranger = QStringLiteral("b0000000-0000-4000-8000-000000000003");
// Two who share nothing in the seed.
const QString kAda = QStringLiteral("b0000000-0000-4000-8000-000000000004");
const QString kCy = QStringLiteral("b0000000-0000-4000-8000-000000000005");
const QString kNewPair = QStringLiteral("insert into auth.users (id, email) values ('%1', 'ada@vantry.test'), "
                                        "('%2', 'cy@vantry.test'); ").arg(kAda, kCy);

struct Race {
  const char *name;
  QString first, second;  // each writer's statements, as its user
  QString counted;        // what the rule bounds, counted after both
  int most;
  QString setUp;          // the backend's own rows before the race
  // What the second writer may get ("" is taken): a conflict to try again, or the rule's own refusal.
  QStringList answers{QStringLiteral("40001"), QStringLiteral("23514"), QStringLiteral("23505")};
  bool takenUnderReadCommitted = false;  // the second writer's work stands beside the first's
};

// A habit of the owner's that is manual, one that is recorded with two unused
// verdicts a day apart, and the verified days no verdict backs.
const QString kManual = QStringLiteral("b0000000-0000-4000-8000-0000000000c1");
const QString kRecorded = QStringLiteral("b0000000-0000-4000-8000-0000000000c2");
QString habitsAndVerdicts() {
  return QStringLiteral(
             "insert into public.habits (id, user_id, verification_method_type) values ('%1', '%3', 'manual'), "
             "('%2', '%3', 'video'); "
             "insert into public.grading_verdicts (user_id, candidates, verdict, matched_habit_id, graded_at) values "
             "('%3', '[]', '{}', '%2', '2026-03-10T10:00:00Z'), ('%3', '[]', '{}', '%2', '2026-03-11T10:00:00Z')")
      .arg(kManual, kRecorded, kOwner);
}
QString verifiedDay(const QString &id, const QString &habit, const char *at) {
  return QStringLiteral("insert into public.verification_records (id, user_id, habit_id, \"timestamp\", is_verified) "
                        "values ('%1', '%2', '%3', '%4', true)")
      .arg(id, kOwner, habit, QLatin1String(at));
}
const QString kDaysNoVerdictBacks = QStringLiteral(
    "select count(*) from public.verification_records r join public.habits h on h.id = r.habit_id "
    "where r.is_verified and h.verification_method_type = 'video' "
    "and not exists (select 1 from private.spent_verdicts s where s.record_id = r.id)");

QString asUser(const QString &who, const QString &statement) {
  return QStringLiteral("select access_test.act_as('%1'); %2").arg(who, statement);
}

std::vector<Race> races() {
  const QString dayOff = QStringLiteral(
      "insert into public.friend_contract_exceptions (contract_id, asker_id, day) "
      "values ('a0000000-0000-4000-8000-000000000601', '%1', '%2')");
  const QString request = QStringLiteral("insert into public.friend_requests (from_user, to_user) values ('%1', '%2')");
  const QString between = QStringLiteral(
      "((%3 = '%1' and %4 = '%2') or (%3 = '%2' and %4 = '%1'))");
  const QString switchToVideo =
      QStringLiteral("update public.habits set verification_method_type = 'video' where id = '%1'").arg(kManual);
  const QString kDay1 = QStringLiteral("b0000000-0000-4000-8000-0000000000d1");
  const QString kDay2 = QStringLiteral("b0000000-0000-4000-8000-0000000000d2");
  return {
      // The seed holds two counted days off in April: a third fits, a fourth does not.
      {"a fourth day off", asUser(kOwner, dayOff.arg(kOwner, "2026-04-04")),
       asUser(kOwner, dayOff.arg(kOwner, "2026-04-05")),
       QStringLiteral("select count(*) from public.friend_contract_exceptions where asker_id = '%1' "
                      "and left(day, 7) = '2026-04' and (decided_at is null or approved)")
           .arg(kOwner),
       3, QString()},
      {"two requests between one pair", asUser(kAda, request.arg(kAda, kCy)),
       asUser(kCy, request.arg(kCy, kAda)),
       QStringLiteral("select count(*) from public.friend_requests where ") +
           between.arg(kAda, kCy, "from_user", "to_user"),
       1, kNewPair},
      // Two requests the backend took before the rule, accepted by each side at once.
      {"two friendships of one pair",
       asUser(kCy, QStringLiteral("select public.accept_friend_request('b0000000-0000-4000-8000-0000000000a1')")),
       asUser(kAda, QStringLiteral("select public.accept_friend_request('b0000000-0000-4000-8000-0000000000a2')")),
       QStringLiteral("select count(*) from public.friends where ") +
           between.arg(kAda, kCy, "user_id", "friend_id"),
       1,
       kNewPair + QStringLiteral("insert into public.friend_requests (id, from_user, to_user) values "
                      "('b0000000-0000-4000-8000-0000000000a1', '%1', '%2'), "
                      "('b0000000-0000-4000-8000-0000000000a2', '%2', '%1')")
           .arg(kAda, kCy),
       {QStringLiteral("40001"), QStringLiteral("23505"), QString()}},
      // A manual habit switched to a recording while a verified day of it goes up, either first.
      {"a switch to a recording, then a verified day",
       asUser(kOwner, switchToVideo), asUser(kOwner, verifiedDay(kDay1, kManual, "2026-03-10T09:00:00Z")),
       kDaysNoVerdictBacks, 0, habitsAndVerdicts(), {QStringLiteral("40001"), QStringLiteral("42501")}},
      {"a verified day, then a switch to a recording",
       asUser(kOwner, verifiedDay(kDay1, kManual, "2026-03-10T09:00:00Z")), asUser(kOwner, switchToVideo),
       kDaysNoVerdictBacks, 0, habitsAndVerdicts(), {QStringLiteral("40001"), QString()}},
      // Two real days, each with an unused verdict of its own: both stand.
      {"two verified days on two verdicts",
       asUser(kOwner, verifiedDay(kDay1, kRecorded, "2026-03-10T09:00:00Z")),
       asUser(kOwner, verifiedDay(kDay2, kRecorded, "2026-03-11T09:00:00Z")),
       QStringLiteral("select count(*) from public.verification_records where habit_id = '%1' and is_verified")
           .arg(kRecorded),
       2, habitsAndVerdicts(), {QStringLiteral("40001")}, true},
  };
}

QString sqlText(const QString &s) { return u'\'' + QString(s).replace(u'\'', QStringLiteral("''")) + u'\''; }

class ConcurrentWrites : public ::testing::TestWithParam<const char *> {};

TEST_P(ConcurrentWrites, EachCountedRuleHoldsWhenTwoWritersMeet) {
  const QString level = QLatin1String(GetParam());
  QFile seedFile(PostgresCluster::backendFolder() + "/tests/access-seed.json");
  ASSERT_TRUE(seedFile.open(QIODevice::ReadOnly));
  const QString seed = QString::fromUtf8(seedFile.readAll());
  static int made = 0;
  for (const Race &race : races()) {
    SCOPED_TRACE(race.name);
    QString error;
    const QString name = QStringLiteral("concurrent_%1").arg(++made);
    auto db = backend_testing::migratedDatabase(name, &error);
    ASSERT_TRUE(db) << error.toStdString();
    ASSERT_EQ(db->execFile(PostgresCluster::backendFolder() + "/tests/access.sql"), std::nullopt);
    ASSERT_EQ(db->exec(QStringLiteral("select access_test.seed(%1::jsonb, '%2', '%3', '%4')")
                           .arg(sqlText(seed), kOwner, kFriend, kStranger)),
              std::nullopt);
    if (!race.setUp.isEmpty()) {
      ASSERT_EQ(db->exec(race.setUp), std::nullopt);
    }

    auto first = backend_testing::sharedCluster().connect(name);
    auto second = backend_testing::sharedCluster().connect(name);
    ASSERT_TRUE(first->ok() && second->ok());
    const QString begin = QStringLiteral("begin isolation level %1; ").arg(level);
    const auto firstFailed = first->exec(begin + race.first);
    ASSERT_FALSE(firstFailed) << firstFailed->toStdString();
    // The second writer's snapshot is taken before the first commits.
    ASSERT_EQ(PQsendQuery(second->raw(), (begin + race.second).toUtf8().constData()), 1);
    const int secondPid = PQbackendPID(second->raw());
    // Held by the first writer: then the first commits.
    bool held = false;
    while (!held && PQconsumeInput(second->raw()) == 1 && PQisBusy(second->raw()) == 1) {
      held = db->value(QStringLiteral("select cardinality(pg_blocking_pids(%1)) > 0").arg(secondPid)) == u"t";
      if (!held) QThread::yieldCurrentThread();
    }
    EXPECT_TRUE(held) << "the second writer went ahead of the first";
    ASSERT_EQ(first->exec(QStringLiteral("commit")), std::nullopt);
    QString refusal;
    while (PGresult *result = PQgetResult(second->raw())) {
      if (PQresultStatus(result) == PGRES_FATAL_ERROR && refusal.isEmpty())
        refusal = QString::fromUtf8(PQresultErrorField(result, PG_DIAG_SQLSTATE));
      PQclear(result);
    }
    second->exec(QStringLiteral("commit"));
    EXPECT_LE(db->value(race.counted).toInt(), race.most) << level.toStdString();
    if (race.takenUnderReadCommitted && level == u"read committed") {
      EXPECT_EQ(refusal.toStdString(), "");
      EXPECT_EQ(db->value(race.counted).toInt(), race.most);
    } else {
      EXPECT_TRUE(race.answers.contains(refusal)) << level.toStdString() << ": " << refusal.toStdString();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(AtEachIsolationLevel, ConcurrentWrites,
                         ::testing::Values("read committed", "repeatable read", "serializable"));

}  // namespace concurrent_writes_test
