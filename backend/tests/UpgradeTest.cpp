// Upgrading: a database made by the first k migrations and holding rows takes
// the later ones one at a time, and every row of every table comes through
// each step as it was.
#include "SharedCluster.h"

#include <QFile>

namespace {

using backend_testing::PgConnection;
using backend_testing::PostgresCluster;

// Each table's columns as the database holds them now, to read its rows by.
std::map<QString, QString> columnLists(PgConnection &db) {
  std::map<QString, QString> out;
  for (const auto &r : db.query("select quote_ident(table_schema) || '.' || quote_ident(table_name), "
                                "string_agg(quote_ident(column_name), ',' order by ordinal_position) "
                                "from information_schema.columns where table_schema in ('public', 'auth') "
                                "and (table_schema, table_name) in (select schemaname, tablename from pg_tables) group by 1"))
    out[*r[0]] = *r[1];
  return out;
}

// Each table's rows over these columns as one digest, and their count: a
// column a later migration adds takes nothing from a row.
std::map<QString, QString> contents(PgConnection &db, const std::map<QString, QString> &columns) {
  std::map<QString, QString> out;
  for (const auto &[table, list] : columns)
    out[table] = db.value(QStringLiteral("select count(*) || ' ' || coalesce(md5(string_agg(t::text, ',' order by t::text)), '') "
                                         "from (select %1 from %2) t")
                              .arg(list, table));
  return out;
}

TEST(Upgrade, EveryLaterMigrationKeepsEveryRow) {
  const QStringList migrations = PostgresCluster::migrations();
  ASSERT_GE(migrations.size(), 2);
  QFile seedFile(PostgresCluster::backendFolder() + "/tests/access-seed.json");
  ASSERT_TRUE(seedFile.open(QIODevice::ReadOnly));
  const QString seed = QString::fromUtf8(seedFile.readAll()).replace(u'\'', QStringLiteral("''"));
  PostgresCluster &cluster = backend_testing::sharedCluster();
  ASSERT_TRUE(cluster.running());
  for (int start = 1; start < migrations.size(); ++start) {
    const QString name = QStringLiteral("upgrade_from_%1").arg(start);
    ASSERT_EQ(cluster.createDatabase(name), std::nullopt);
    auto db = cluster.connect(name);
    for (int i = 0; i < start; ++i) ASSERT_EQ(db->execFile(migrations[i]), std::nullopt);
    ASSERT_EQ(db->execFile(PostgresCluster::backendFolder() + "/tests/access.sql"), std::nullopt);
    ASSERT_EQ(db->exec(QStringLiteral("select access_test.seed('%1'::jsonb, gen_random_uuid(), gen_random_uuid(), "
                                      "gen_random_uuid())")
                           .arg(seed)),
              std::nullopt);
    const auto columns = columnLists(*db);
    const auto before = contents(*db, columns);
    ASSERT_GT(before.size(), 25u);
    for (int i = start; i < migrations.size(); ++i) {
      ASSERT_EQ(db->execFile(migrations[i]), std::nullopt) << "from " << start;
      const auto after = contents(*db, columns);
      for (const auto &[table, rows] : before)
        EXPECT_EQ(after.at(table), rows) << table.toStdString() << " after " << migrations[i].toStdString()
                                          << " on a database made by the first " << start;
    }
  }
}

}  // namespace
