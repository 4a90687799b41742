// The rules that count rows (three days off a month, one open request and one
// friendship per pair) with two connections writing at once, at each
// isolation level: the second writer starts before the first commits and is
// held until it has, then it is refused or counts what the first stored.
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
};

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
           .arg(kAda, kCy)},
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
    // Refused as a conflict to try again, or by the rule itself.
    EXPECT_TRUE(refusal == u"40001" || refusal == u"23514" || refusal == u"23505" ||
                (refusal.isEmpty() && QLatin1String(race.name) == QLatin1String("two friendships of one pair")))
        << level.toStdString() << ": " << refusal.toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(AtEachIsolationLevel, ConcurrentWrites,
                         ::testing::Values("read committed", "repeatable read", "serializable"));

}  // namespace concurrent_writes_test
