// scripts/backend-migrate on the tests' PostgreSQL: from an empty database,
// from one that took the first migrations by hand before the record existed,
// from one the tool migrated part way; again as a no-op; a changed or failing
// migration refused with nothing of it left behind.
#include "SharedCluster.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

namespace {

using backend_testing::PgConnection;
using backend_testing::PostgresCluster;

struct Migration {
  int exitCode = -1;
  QString output;
};

QString migrationsFolder() { return PostgresCluster::migrations().first().section(u'/', 0, -2); }
QString conninfoOf(const QString &database) {
  return QStringLiteral("host=%1 dbname=%2 user=postgres").arg(backend_testing::sharedCluster().socketFolder(), database);
}

void startMigration(QProcess &p, const QString &address, const QString &folder,
                    const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment()) {
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.setProcessEnvironment(environment);
  p.start(QStringLiteral("bash"), {PostgresCluster::backendFolder() + "/../scripts/backend-migrate", "--migrations",
                                   folder, address});
}

Migration finished(QProcess &p) {
  if (!p.waitForFinished(120000)) return {};
  return {p.exitCode(), QString::fromUtf8(p.readAll())};
}

Migration migrate(const QString &database, const QString &folder = migrationsFolder()) {
  QProcess p;
  startMigration(p, conninfoOf(database), folder);
  return finished(p);
}

std::unique_ptr<PgConnection> freshDatabase(const QString &name) {
  PostgresCluster &cluster = backend_testing::sharedCluster();
  if (!cluster.running()) return nullptr;
  if (auto e = cluster.createDatabase(name)) {
    ADD_FAILURE() << e->toStdString();
    return nullptr;
  }
  return cluster.connect(name);
}

QStringList names(const QStringList &files) {
  QStringList out;
  for (const QString &f : files) out << QFileInfo(f).completeBaseName();
  return out;
}

QStringList recorded(PgConnection &db) {
  QStringList out;
  for (const auto &r : db.query("select name from vantry_meta.applied_migrations order by name")) out << r[0].value_or("");
  return out;
}

// A copy of the migrations, the first `count` of them, to change or extend.
QString copyOf(QTemporaryDir &dir, qsizetype count) {
  const QStringList files = PostgresCluster::migrations();
  for (qsizetype i = 0; i < count && i < files.size(); ++i)
    QFile::copy(files[i], dir.filePath(QFileInfo(files[i]).fileName()));
  return dir.path();
}

// Adds to a file, or makes it.
bool append(const QString &path, const QByteArray &text) {
  QFile f(path);
  return f.open(QIODevice::Append) && f.write(text) == text.size();
}

TEST(Migrate, FromEmptyThenAgainAsANoOp) {
  auto db = freshDatabase("migrate_empty");
  ASSERT_TRUE(db);
  const Migration first = migrate("migrate_empty");
  ASSERT_EQ(first.exitCode, 0) << first.output.toStdString();
  const QStringList all = names(PostgresCluster::migrations());
  EXPECT_EQ(recorded(*db), all);
  EXPECT_FALSE(first.output.contains("recognised")) << first.output.toStdString();
  // Only what the tool did, not every "drop … if exists" of a first run.
  EXPECT_FALSE(first.output.contains("NOTICE")) << first.output.toStdString();
  EXPECT_EQ(db->value("select to_regclass('public.pokes') is not null"), "t");
  // The record's checksums are the files'.
  QFile last(PostgresCluster::migrations().last());
  ASSERT_TRUE(last.open(QIODevice::ReadOnly));
  EXPECT_EQ(db->value(QStringLiteral("select checksum from vantry_meta.applied_migrations where name = '%1'").arg(all.last())),
            QString::fromLatin1(QCryptographicHash::hash(last.readAll(), QCryptographicHash::Sha256).toHex()));
  // Out of the API roles' reach.
  EXPECT_EQ(db->value("select has_schema_privilege('authenticated', 'vantry_meta', 'usage')"), "f");

  const QString stamps = db->value("select string_agg(applied_at::text, ',' order by name) from vantry_meta.applied_migrations");
  const Migration again = migrate("migrate_empty");
  EXPECT_EQ(again.exitCode, 0) << again.output.toStdString();
  EXPECT_TRUE(again.output.contains("nothing to apply")) << again.output.toStdString();
  EXPECT_EQ(db->value("select string_agg(applied_at::text, ',' order by name) from vantry_meta.applied_migrations"), stamps);
}

// A database that took the first k migrations by hand, as the README once
// said (up to 0006, the last one written before the tool), and holds rows:
// the tool recognises those k, applies the rest once, and every row stays.
TEST(Migrate, FromEachEarlierMigrationAppliedByHand) {
  const QStringList files = PostgresCluster::migrations();
  ASSERT_GE(files.size(), 6);
  for (int k = 1; k <= 6; ++k) {
    const QString name = QStringLiteral("migrate_by_hand_%1").arg(k);
    auto db = freshDatabase(name);
    ASSERT_TRUE(db);
    for (int i = 0; i < k; ++i) ASSERT_EQ(db->execFile(files[i]), std::nullopt);
    ASSERT_EQ(db->exec("insert into auth.users (email) values ('kept@vantry.test')"), std::nullopt);
    const Migration run = migrate(name);
    ASSERT_EQ(run.exitCode, 0) << "from " << k << ": " << run.output.toStdString();
    for (int i = 0; i < files.size(); ++i) {
      const QString migration = QFileInfo(files[i]).completeBaseName();
      EXPECT_EQ(run.output.contains("recognised " + migration), i < k) << k << " " << run.output.toStdString();
      EXPECT_EQ(run.output.contains("applied " + migration + "\n"), i >= k) << k << " " << run.output.toStdString();
    }
    EXPECT_EQ(recorded(*db), names(files)) << "from " << k;
    EXPECT_EQ(db->value("select count(*) from public.profiles p join auth.users u using (id) "
                        "where u.email = 'kept@vantry.test'"),
              "1")
        << "from " << k;
  }
}

// The tool's own record, part way: the copy holds the first k migrations,
// then all of them.
TEST(Migrate, FromEachEarlierMigrationItRecorded) {
  const QStringList files = PostgresCluster::migrations();
  for (int k = 1; k < files.size(); ++k) {
    const QString name = QStringLiteral("migrate_recorded_%1").arg(k);
    auto db = freshDatabase(name);
    ASSERT_TRUE(db);
    QTemporaryDir part;
    ASSERT_EQ(migrate(name, copyOf(part, k)).exitCode, 0);
    EXPECT_EQ(recorded(*db), names(files.mid(0, k)));
    const Migration rest = migrate(name);
    ASSERT_EQ(rest.exitCode, 0) << rest.output.toStdString();
    EXPECT_FALSE(rest.output.contains("recognised")) << rest.output.toStdString();
    EXPECT_EQ(rest.output.count("applied "), files.size() - k) << rest.output.toStdString();
    EXPECT_EQ(recorded(*db), names(files));
  }
}

TEST(Migrate, AChangedFileIsRefusedAndNothingIsApplied) {
  auto db = freshDatabase("migrate_changed");
  ASSERT_TRUE(db);
  QTemporaryDir dir;
  const QString folder = copyOf(dir, PostgresCluster::migrations().size());
  ASSERT_EQ(migrate("migrate_changed", folder).exitCode, 0);
  const QString second = QFileInfo(PostgresCluster::migrations()[1]).fileName();
  ASSERT_TRUE(append(dir.filePath(second), "\n-- tidied up later\n"));
  ASSERT_TRUE(append(dir.filePath("9001_after_the_change.sql"), "create table public.after_the_change (id int);\n"));
  const Migration run = migrate("migrate_changed", folder);
  EXPECT_NE(run.exitCode, 0);
  EXPECT_TRUE(run.output.contains(QFileInfo(second).completeBaseName() + " changed after it was applied"))
      << run.output.toStdString();
  EXPECT_EQ(db->value("select to_regclass('public.after_the_change') is null"), "t");
  EXPECT_FALSE(recorded(*db).contains("9001_after_the_change"));
}

// A migration that fails half way leaves neither its objects nor its record,
// and a database holding a later migration's objects without an earlier
// one's is not guessed at.
TEST(Migrate, AFailingMigrationLeavesNothingAndAGapIsRefused) {
  auto db = freshDatabase("migrate_failing");
  ASSERT_TRUE(db);
  QTemporaryDir dir;
  const QString folder = copyOf(dir, PostgresCluster::migrations().size());
  ASSERT_TRUE(append(dir.filePath("9001_broken.sql"), "create table public.half_made (id int);\nselect 1 / 0;\n"));
  const Migration run = migrate("migrate_failing", folder);
  EXPECT_NE(run.exitCode, 0);
  EXPECT_TRUE(run.output.contains("9001_broken failed and was rolled back")) << run.output.toStdString();
  EXPECT_EQ(db->value("select to_regclass('public.half_made') is null"), "t");
  EXPECT_EQ(recorded(*db), names(PostgresCluster::migrations()));

  auto odd = freshDatabase("migrate_gap");
  ASSERT_TRUE(odd);
  ASSERT_EQ(odd->exec("create function public.find_user_by_email(lookup_email text) returns int language sql as 'select 1'"),
            std::nullopt);
  const Migration gap = migrate("migrate_gap");
  EXPECT_NE(gap.exitCode, 0);
  EXPECT_TRUE(gap.output.contains("not migrated in order")) << gap.output.toStdString();
  EXPECT_EQ(odd->value("select to_regclass('public.profiles') is null"), "t");
}

// Refused without a write, and alike every time: 0001 and 0003 by hand, not 0002.
TEST(Migrate, AnOutOfOrderDatabaseIsRefusedAndKeepsNothingOfTheRefusal) {
  auto db = freshDatabase("migrate_out_of_order");
  ASSERT_TRUE(db);
  const QStringList files = PostgresCluster::migrations();
  ASSERT_EQ(db->execFile(files[0]), std::nullopt);
  ASSERT_EQ(db->execFile(files[2]), std::nullopt);
  for (int run = 0; run < 3; ++run) {
    const Migration refused = migrate("migrate_out_of_order");
    EXPECT_EQ(refused.exitCode, 1) << refused.output.toStdString();
    EXPECT_TRUE(refused.output.contains("holds what 0003_procedures makes but not what 0002_row_security makes"))
        << run << ": " << refused.output.toStdString();
    EXPECT_FALSE(refused.output.contains("already exists")) << refused.output.toStdString();
    EXPECT_EQ(db->value("select to_regnamespace('vantry_meta') is null"), "t") << "run " << run;
  }
}

// The second of two runs waits for the first and then has nothing to do.
TEST(Migrate, TwoRunsAtOnceTakeTurns) {
  auto db = freshDatabase("migrate_at_once");
  ASSERT_TRUE(db);
  // Both start while the turn is taken, so neither can be done before the other starts.
  const QString turn = QStringLiteral("hashtextextended('vantry backend-migrate', 0)");
  ASSERT_EQ(db->value("select pg_advisory_lock(" + turn + ")::text"), "");
  QProcess first, second;
  startMigration(first, conninfoOf("migrate_at_once"), migrationsFolder());
  startMigration(second, conninfoOf("migrate_at_once"), migrationsFolder());
  // Until both wait on it, or one ended without waiting (then the checks below fail).
  while (db->value("select count(*) from pg_locks where locktype = 'advisory' and not granted") != u"2" &&
         !first.waitForFinished(0) && !second.waitForFinished(0))
    QThread::yieldCurrentThread();
  ASSERT_EQ(db->value("select pg_advisory_unlock(" + turn + ")"), "t");
  const Migration a = finished(first), b = finished(second);
  EXPECT_EQ(a.exitCode, 0) << a.output.toStdString();
  EXPECT_EQ(b.exitCode, 0) << b.output.toStdString();
  EXPECT_EQ(a.output.contains("nothing to apply") + b.output.contains("nothing to apply"), 1)
      << a.output.toStdString() << "\n" << b.output.toStdString();
  EXPECT_TRUE(a.output.contains("waiting for it") && b.output.contains("waiting for it"));
  EXPECT_EQ(recorded(*db), names(PostgresCluster::migrations()));
}

// A password in the address reaches psql in its environment, on no command line.
TEST(Migrate, APasswordStaysOffEveryCommandLine) {
  auto db = freshDatabase("migrate_hidden");
  ASSERT_TRUE(db);
  QTemporaryDir bin;
  const QString realPsql = QStandardPaths::findExecutable(QStringLiteral("psql"));
  ASSERT_FALSE(realPsql.isEmpty());
  const QString log = bin.filePath("calls");
  {
    QFile wrapper(bin.filePath("psql"));
    ASSERT_TRUE(wrapper.open(QIODevice::WriteOnly));
    wrapper.write(QStringLiteral("#!/bin/sh\nprintf 'argv %s\\n' \"$*\" >> '%1'\nprintf 'PGPASSWORD=%s\\n' \"$PGPASSWORD\" >> '%1'\n"
                                 "exec '%2' \"$@\"\n")
                      .arg(log, realPsql)
                      .toUtf8());
  }
  QFile::setPermissions(bin.filePath("psql"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("PATH", bin.path() + u':' + environment.value("PATH"));
  environment.remove("PGPASSWORD");
  const QString socket = QString::fromLatin1(QUrl::toPercentEncoding(backend_testing::sharedCluster().socketFolder()));
  const struct {
    QString address, password;
  } addresses[] = {
      {QStringLiteral("postgresql://postgres:s3cr%40t%2Fpw@/migrate_hidden?host=%1").arg(socket), "s3cr@t/pw"},
      {QStringLiteral("postgresql://postgres@/migrate_hidden?sslmode=disable&password=url%20secret&host=%1").arg(socket),
       "url secret"},
      {conninfoOf("migrate_hidden") + QStringLiteral(" password='it\\'s a \\\\ quoted secret'"),
       "it's a \\ quoted secret"},
      {QStringLiteral("password=plainsecret ") + conninfoOf("migrate_hidden"), "plainsecret"},
  };
  for (const auto &a : addresses) {
    SCOPED_TRACE(a.address.toStdString());
    QFile::remove(log);
    QProcess p;
    startMigration(p, a.address, migrationsFolder(), environment);
    const Migration run = finished(p);
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    QFile calls(log);
    ASSERT_TRUE(calls.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(calls.readAll()).split(u'\n', Qt::SkipEmptyParts);
    int seen = 0;
    for (const QString &line : lines) {
      if (line.startsWith(u"PGPASSWORD=")) {
        ++seen;
        EXPECT_EQ(line.toStdString(), ("PGPASSWORD=" + a.password).toStdString());
      } else {
        // The command lines (a statement may take several).
        EXPECT_FALSE(line.contains(QStringLiteral("secret")) || line.contains(QStringLiteral("s3cr")) ||
                     line.contains(QStringLiteral("quoted")) || line.contains(QStringLiteral("password=")))
            << line.toStdString();
      }
    }
    EXPECT_GE(seen, 3);
  }
  EXPECT_EQ(recorded(*db), names(PostgresCluster::migrations()));
}

// A later migration taken by hand: the advice, then the run after it works.
TEST(Migrate, ALaterMigrationTakenByHandGetsTheAdviceToRecordIt) {
  auto db = freshDatabase("migrate_later_by_hand");
  ASSERT_TRUE(db);
  const QStringList files = PostgresCluster::migrations();
  ASSERT_GE(files.size(), 7);
  for (int i = 0; i < 7; ++i) ASSERT_EQ(db->execFile(files[i]), std::nullopt);
  const Migration run = migrate("migrate_later_by_hand");
  EXPECT_EQ(run.exitCode, 1);
  const QString seventh = QFileInfo(files[6]).completeBaseName();
  EXPECT_TRUE(run.output.contains(seventh + " failed: the database already holds what it makes")) << run.output.toStdString();
  const QRegularExpression advice(QStringLiteral("^  (insert into vantry_meta.applied_migrations .*)$"),
                                  QRegularExpression::MultilineOption);
  const QRegularExpressionMatch found = advice.match(run.output);
  ASSERT_TRUE(found.hasMatch()) << run.output.toStdString();
  ASSERT_EQ(db->exec(found.captured(1)), std::nullopt);
  const Migration after = migrate("migrate_later_by_hand");
  EXPECT_EQ(after.exitCode, 0) << after.output.toStdString();
  EXPECT_EQ(recorded(*db), names(files));
}

}  // namespace
