// Upgrading: a database made by the first k migrations and holding rows takes
// the later ones one at a time, and every row of every table comes through
// each step as it was.
#include "SharedCluster.h"

#include <QFile>

#include <algorithm>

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

// Device days held integers where the app sends lists: a stored integer
// becomes null (no app wrote one), the rest of its row stays, and the lists
// the app sends are taken.
TEST(Upgrade, DeviceDayIntegersBecomeNullAndTheirRowsStay) {
  const QStringList migrations = PostgresCluster::migrations();
  const auto lists = std::find_if(migrations.begin(), migrations.end(), [](const QString &m) {
    return m.endsWith(QLatin1String("_device_days_lists.sql"));
  });
  ASSERT_NE(lists, migrations.end());
  PostgresCluster &cluster = backend_testing::sharedCluster();
  ASSERT_TRUE(cluster.running());
  ASSERT_EQ(cluster.createDatabase(QStringLiteral("upgrade_device_days")), std::nullopt);
  auto db = cluster.connect(QStringLiteral("upgrade_device_days"));
  auto it = migrations.begin();
  for (; it != lists; ++it) ASSERT_EQ(db->execFile(*it), std::nullopt);
  ASSERT_EQ(
      db->exec(
          "insert into public.device_days values ('a0000000-0000-4000-8000-000000000001', 'mac-1', "
          "'macos', '2026-03-05', 900, 12, 4000, '[null, 30]'), "
          "('a0000000-0000-4000-8000-000000000001', 'mac-1', null, '2026-03-06', null, null, null, null)"),
      std::nullopt);
  for (; it != migrations.end(); ++it) ASSERT_EQ(db->execFile(*it), std::nullopt) << it->toStdString();
  EXPECT_EQ(
      db->value(
          "select string_agg(concat_ws('|', device_id, platform, day, coalesce(unlocked_seconds::text, '-'), "
          "coalesce(distinct_domains::text, '-'), coalesce(steps::text, '-'), coalesce(steps_quarter::text, "
          "'-')), "
          "' ' order by day) from public.device_days"),
      "mac-1|macos|2026-03-05|-|-|-|[null, 30] mac-1|2026-03-06|-|-|-|-");
  EXPECT_EQ(db->exec("insert into public.device_days (user_id, device_id, platform, day, unlocked_seconds, "
                     "distinct_domains) "
                     "values ('a0000000-0000-4000-8000-000000000001', 'mac-1', 'macos', '2026-03-07', "
                     "'[null, 900, 0]', '[2, null, 5]')"),
            std::nullopt);
}

}  // namespace
