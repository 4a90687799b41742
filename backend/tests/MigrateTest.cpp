// scripts/backend-migrate on the tests' PostgreSQL: from an empty database,
// from one that took the first migrations by hand before the record existed,
// from one the tool migrated part way; again as a no-op; a changed or failing
// migration refused with nothing of it left behind.
#include "SharedCluster.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

using backend_testing::PgConnection;
using backend_testing::PostgresCluster;

struct Migration {
  int exitCode = -1;
  QString output;
};

Migration migrate(const QString &database, const QString &folder = PostgresCluster::migrations().first().section(u'/', 0, -2)) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  const QString conninfo =
      QStringLiteral("host=%1 dbname=%2 user=postgres").arg(backend_testing::sharedCluster().socketFolder(), database);
  p.start(QStringLiteral("bash"), {PostgresCluster::backendFolder() + "/../scripts/backend-migrate", "--migrations",
                                   folder, conninfo});
  if (!p.waitForFinished(120000)) return {};
  return {p.exitCode(), QString::fromUtf8(p.readAll())};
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

}  // namespace
