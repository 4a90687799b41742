// The database under its row rules, on a PostgreSQL of its own: 10,000 users
// with 100 friends each, a year of day reports, five habits and a contract
// with two day-off asks each. Each request runs as the REST layer runs it (a
// transaction that sets the role and the caller's claims, then the
// statement), and each is the app's own: a friend's day reports as the
// Friends page reads them (one friend at a time), a friend's habits, the
// user's own day-off asks, and the insert of a day report.
// Each read is also run by the table owner, who bypasses row security: the
// ratio is what the rules cost. Every plan is checked for a sequential scan of
// a table over 1,000 rows.
#include "backend/testing/PostgresCluster.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <libpq-fe.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>

namespace {

using backend_testing::PgConnection;
using backend_testing::PostgresCluster;

constexpr int kUsers = 10000;
constexpr int kFriends = 100;  // each user's
constexpr int kDays = 365;

// User n's id: a uuid whose last twelve digits are n.
QString userId(int n) { return QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')); }

struct Database {
  PostgresCluster cluster;
  std::unique_ptr<PgConnection> db;
  QString failure;

  Database() {
    if (auto e = cluster.start()) {
      failure = *e;
      return;
    }
    if (auto e = cluster.createDatabase(QStringLiteral("bench"))) {
      failure = *e;
      return;
    }
    db = cluster.connect(QStringLiteral("bench"));
    for (const QString &file : PostgresCluster::migrations())
      if (auto e = db->execFile(file)) {
        failure = *e;
        return;
      }
    // User n befriends the 50 users after it, so each has 100 friends either way round.
    // Filled without the tables' triggers: half a million friendships need no broadcasts;
    // the friend sets their trigger keeps are made once at the end.
    const QString fill = QStringLiteral(R"(
      set session_replication_role = replica;
      insert into auth.users (id, email)
        select ('00000000-0000-4000-8000-' || lpad(n::text, 12, '0'))::uuid, 'user' || n || '@vantry.test'
          from generate_series(0, %1 - 1) n;
      insert into public.friends (user_id, friend_id)
        select ('00000000-0000-4000-8000-' || lpad(n::text, 12, '0'))::uuid,
               ('00000000-0000-4000-8000-' || lpad(mod(n + k, %1)::text, 12, '0'))::uuid
          from generate_series(0, %1 - 1) n, generate_series(1, %2 / 2) k;
      insert into public.day_reports (user_id, day, water_oz)
        select ('00000000-0000-4000-8000-' || lpad(n::text, 12, '0'))::uuid, date '2026-01-01' + d, 500
          from generate_series(0, %1 - 1) n, generate_series(0, %3 - 1) d;
      insert into public.habits (user_id, template_name, streak)
        select ('00000000-0000-4000-8000-' || lpad(n::text, 12, '0'))::uuid, 'Habit ' || h, h
          from generate_series(0, %1 - 1) n, generate_series(1, 5) h;
      insert into public.friend_contracts (id, proposer_id, signer_id)
        select ('00000000-0000-4000-9000-' || lpad(n::text, 12, '0'))::uuid,
               ('00000000-0000-4000-8000-' || lpad(n::text, 12, '0'))::uuid,
               ('00000000-0000-4000-8000-' || lpad(mod(n + 1, %1)::text, 12, '0'))::uuid
          from generate_series(0, %1 - 1) n;
      insert into public.friend_contract_exceptions (contract_id, asker_id, answerer_id, day)
        select ('00000000-0000-4000-9000-' || lpad(n::text, 12, '0'))::uuid,
               ('00000000-0000-4000-8000-' || lpad(n::text, 12, '0'))::uuid,
               ('00000000-0000-4000-8000-' || lpad(mod(n + 1, %1)::text, 12, '0'))::uuid,
               (date '2026-12-01' + k)::text
          from generate_series(0, %1 - 1) n, generate_series(1, 2) k;
      reset session_replication_role;
      insert into private.friend_sets (user_id, friends)
        select who, array_agg(other)
          from (select user_id as who, friend_id as other from public.friends
                union all select friend_id, user_id from public.friends) pairs
         group by who;)")
                             .arg(kUsers)
                             .arg(kFriends)
                             .arg(kDays);
    if (auto e = db->exec(fill)) failure = *e;
    else if (auto e = db->exec(QStringLiteral("vacuum analyze"))) failure = *e;
  }
};

// The filled database, or null with the benchmark skipped when it could not be made.
Database *database(benchmark::State &state) {
  static Database d;
  if (d.failure.isEmpty()) return &d;
  state.SkipWithError(d.failure.toStdString().c_str());
  return nullptr;
}

const int kMe = 4321;

QStringList friendIds() {
  QStringList ids;
  for (int k = 1; k <= kFriends / 2; ++k) ids << userId((kMe + k) % kUsers) << userId((kMe - k + kUsers) % kUsers);
  return ids;
}

// The Friends page's read of one friend's day reports: the nine weeks it
// shows, newest first (the days from 2026-10-28 to the year's end: 65 rows).
QString friendDayReportsQuery(const QString &friendId) {
  return QStringLiteral("select user_id, day, recordings, sleep_start, wake_at, naps, water_oz from public.day_reports "
                        "where user_id = '%1' and day >= '2026-10-28' order by day desc limit 400")
      .arg(friendId);
}
QStringList friendsDayReportsQueries() {
  QStringList out;
  for (const QString &id : friendIds()) out << friendDayReportsQuery(id);
  return out;
}
QString friendHabitsQuery() {
  return QStringLiteral("select * from public.habits where user_id = '%1' order by created_at").arg(userId(kMe + 1));
}
// The user's own day-off asks, newest day first (fetchMyExceptions).
QString myDayOffAsksQuery() {
  return QStringLiteral("select * from public.friend_contract_exceptions where asker_id = '%1' "
                        "order by day desc limit 200")
      .arg(userId(kMe));
}

// One request as the REST layer makes it: its own transaction that sets the
// caller's role and claims, then the statement, prepared once per connection
// as the REST layer prepares its statements.
bool request(PgConnection &db, const QString &statement, bool underRules) {
  static std::map<std::pair<PgConnection *, QString>, QByteArray> prepared;
  auto it = prepared.find({&db, statement});
  if (it == prepared.end()) {
    const QByteArray name = "s" + QByteArray::number(qulonglong(prepared.size()));
    PGresult *r = PQprepare(db.raw(), name.constData(), statement.toUtf8().constData(), 0, nullptr);
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    PQclear(r);
    if (!ok) return false;
    it = prepared.emplace(std::pair(&db, statement), name).first;
  }
  const QString begin =
      QStringLiteral("begin; %1")
          .arg(underRules ? QStringLiteral("select set_config('role', 'authenticated', true), "
                                           "set_config('request.jwt.claims', '{\"sub\": \"%1\", \"role\": "
                                           "\"authenticated\"}', true);")
                                .arg(userId(kMe))
                          : QStringLiteral("select set_config('request.jwt.claims', '', true);"));
  if (db.exec(begin)) return false;
  PGresult *r = PQexecPrepared(db.raw(), it->second.constData(), 0, nullptr, nullptr, nullptr, 0);
  const ExecStatusType status = PQresultStatus(r);
  PQclear(r);
  const bool ok = status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK;
  return !db.exec(QStringLiteral("commit")) && ok;
}

// Iteration i runs statements[i % n], each one request.
void runRead(benchmark::State &state, const QStringList &statements, int expectRows) {
  Database *d = database(state);
  if (!d) return;
  PgConnection &db = *d->db;
  // Each answer is checked once, under the rules, before timing.
  for (const QString &statement : statements) {
    const QString count = db.value(QStringLiteral("begin; select set_config('role', 'authenticated', true), "
                                                  "set_config('request.jwt.claims', '{\"sub\": \"%1\"}', true); "
                                                  "select count(*) from (%2) q;")
                                       .arg(userId(kMe), statement));
    db.exec(QStringLiteral("rollback"));
    if (count != QString::number(expectRows)) {
      state.SkipWithError(("wrong answer: " + count.toStdString()).c_str());
      return;
    }
  }
  // Each iteration is the request under the rules; the same statement run by
  // the owner (no row security) beside it gives the rules' own cost. The
  // owner's requests go over a connection of their own, as another caller's
  // would: a plan made for one role is not the other's.
  auto owner = d->cluster.connect(QStringLiteral("bench"));
  std::chrono::nanoseconds underRules{0}, bare{0};
  qsizetype next = 0;
  for (auto _ : state) {
    const QString &statement = statements[next++ % statements.size()];
    const auto t0 = std::chrono::steady_clock::now();
    if (!request(db, statement, true)) state.SkipWithError("the request failed");
    const auto t1 = std::chrono::steady_clock::now();
    state.PauseTiming();
    if (!request(*owner, statement, false)) state.SkipWithError("the request failed");
    bare += std::chrono::steady_clock::now() - t1;
    underRules += t1 - t0;
    state.ResumeTiming();
  }
  const double n = double(std::max<int64_t>(1, state.iterations()));
  state.counters["rules_us"] = double(underRules.count()) / 1000.0 / n;
  state.counters["bare_us"] = double(bare.count()) / 1000.0 / n;
}

void BM_FriendDayReports(benchmark::State &state) { runRead(state, friendsDayReportsQueries(), 65); }
BENCHMARK(BM_FriendDayReports)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FriendsHabits(benchmark::State &state) { runRead(state, {friendHabitsQuery()}, 5); }
BENCHMARK(BM_FriendsHabits)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MyDayOffAsks(benchmark::State &state) { runRead(state, {myDayOffAsksQuery()}, 2); }
BENCHMARK(BM_MyDayOffAsks)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_InsertDayReport(benchmark::State &state) {
  Database *d = database(state);
  if (!d) return;
  int day = 0;
  for (auto _ : state)
    if (!request(*d->db,
                 QStringLiteral("insert into public.day_reports (user_id, day, water_oz) values ('%1', "
                                "date '2027-01-01' + %2, 250)")
                     .arg(userId(kMe))
                     .arg(day++),
                 true))
      state.SkipWithError("the insert failed");
}
BENCHMARK(BM_InsertDayReport)->Unit(benchmark::kMillisecond)->UseRealTime();

// A manual habit with 100,000 days checked by hand switched to a recording:
// the switch takes the credit off every one of them (no verdict backs any).
// Each iteration is the user's request, committed; the days are put back
// between iterations, untimed.
void BM_SwitchToRecordingOver100000Rows(benchmark::State &state) {
  Database *d = database(state);
  if (!d) return;
  const QString habit = QStringLiteral("00000000-0000-4000-a000-000000000001");
  const QString reset = QStringLiteral(
      "update public.habits set verification_method_type = 'manual' where id = '%1'; "
      "update public.verification_records set is_verified = true where habit_id = '%1'")
                            .arg(habit);
  if (auto e = d->db->exec(QStringLiteral(
          "insert into public.habits (id, user_id, verification_method_type) values ('%1', '%2', 'manual'); "
          "insert into public.verification_records (id, user_id, habit_id, \"timestamp\", is_verified) "
          "select gen_random_uuid(), '%2', '%1', timestamptz '2000-01-01' + n * interval '1 hour', true "
          "from generate_series(1, 100000) n")
                               .arg(habit, userId(kMe)))) {
    state.SkipWithError(e->toStdString().c_str());
    return;
  }
  // Outside a transaction, so each statement above is its own.
  const QString vacuum = QStringLiteral("vacuum analyze public.verification_records");
  d->db->exec(vacuum);
  const QString switchKind =
      QStringLiteral("update public.habits set verification_method_type = 'video' where id = '%1'").arg(habit);
  for (auto _ : state) {
    if (!request(*d->db, switchKind, true)) state.SkipWithError("the switch failed");
    state.PauseTiming();
    if (d->db->value(QStringLiteral("select count(*) from public.verification_records where habit_id = '%1' and is_verified")
                         .arg(habit)) != u"0")
      state.SkipWithError("the switch left days verified");
    if (auto e = d->db->exec(reset)) state.SkipWithError(e->toStdString().c_str());
    d->db->exec(vacuum);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SwitchToRecordingOver100000Rows)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// Sequential scans of a table over 1,000 rows in the plans of the requests above.
void BM_PlansWithoutLargeSeqScans(benchmark::State &state) {
  Database *d = database(state);
  if (!d) return;
  int scans = 0;
  for (auto _ : state) {
    scans = 0;
    for (const QString &q : {friendDayReportsQuery(friendIds().first()), friendHabitsQuery(), myDayOffAsksQuery(),
                             QStringLiteral("select * from public.friends where user_id = '%1' or friend_id = '%1'")
                                 .arg(userId(kMe))}) {
      d->db->exec(QStringLiteral("begin; select set_config('role', 'authenticated', true), "
                                "set_config('request.jwt.claims', '{\"sub\": \"%1\"}', true);")
                     .arg(userId(kMe)));
      for (const auto &row : d->db->query(QStringLiteral("explain ") + q)) {
        const QString line = row[0].value_or(QString());
        if (line.contains(QLatin1String("Seq Scan"))) {
          ++scans;
          std::fprintf(stderr, "sequential scan in: %s\n  %s\n", q.left(120).toUtf8().constData(),
                       line.toUtf8().constData());
        }
      }
      d->db->exec(QStringLiteral("rollback"));
    }
  }
  state.counters["seq_scans"] = scans;
}
BENCHMARK(BM_PlansWithoutLargeSeqScans)->Iterations(1);

}  // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
