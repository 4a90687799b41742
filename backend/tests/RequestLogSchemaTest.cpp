// Every table and procedure request the app's tests sent the local backend
// (noted under VANTRY_BACKEND_REQUEST_LOG_DIR while they ran) must be one the
// database answers: its table, each column it writes, selects, filters or
// orders by, its on_conflict key as a unique key, and a procedure with its
// argument names, all checked against PostgreSQL's catalogue, and each channel
// joined as one the database broadcasts on. A request the schema cannot
// answer fails with the test that sent it; so does a table, procedure or
// channel of the app's that no test ever asked for.
#include "SharedCluster.h"

#include "fakes/backend/FakeBackend.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <map>
#include <set>

namespace {

using backend_testing::PgConnection;

struct Catalogue {
  std::map<QString, std::set<QString>> columns;        // table → columns
  std::map<QString, std::set<QString>> uniqueKeys;     // table → "a,b" of each unique index, sorted
  std::map<QString, std::set<QString>> procedureArgs;  // procedure → argument names

  explicit Catalogue(PgConnection &db) {
    for (const auto &r : db.query("select table_name, column_name from information_schema.columns "
                                  "where table_schema = 'public'"))
      columns[*r[0]].insert(*r[1]);
    for (const auto &r : db.query("select c.relname, (select string_agg(a.attname, ',' order by a.attname) "
                                  "  from pg_attribute a where a.attrelid = c.oid and a.attnum = any (i.indkey)) "
                                  "from pg_index i join pg_class c on c.oid = i.indrelid "
                                  "where i.indisunique and c.relnamespace = 'public'::regnamespace"))
      uniqueKeys[*r[0]].insert(r[1].value_or(QString()));
    for (const auto &r : db.query("select p.proname, coalesce(array_to_string(p.proargnames[1:p.pronargs], ','), '') "
                                  "from pg_proc p where p.pronamespace = 'public'::regnamespace"))
      for (const QString &a : r[1]->split(u',', Qt::SkipEmptyParts)) procedureArgs[*r[0]].insert(a);
    for (const auto &r : db.query("select p.proname from pg_proc p where p.pronamespace = 'public'::regnamespace"))
      procedureArgs[*r[0]];
  }
};

const QStringList kReserved{"select", "order", "limit", "offset", "on_conflict", "columns"};

// The column names of a filter value such as "(a.eq.1,or(b.is.null,c.gt.2))".
void groupColumns(const QString &group, QStringList &out) {
  static const QRegularExpression name(QStringLiteral("(?:^|[(,])(?:not\\.)?([a-z_][a-z0-9_]*)\\.(?:not\\.)?(?:eq|neq|gt|gte|lt|lte|is|in|like|ilike)\\."));
  for (auto it = name.globalMatch(group); it.hasNext();) out << it.next().captured(1);
}

QStringList problemsOf(const QJsonObject &line, const Catalogue &cat, const fake::FakeBackend &standard,
                       std::set<QString> &seen) {
  QStringList problems;
  const QString path = line.value("path").toString();
  const QJsonValue body = line.value("body");
  if (line.value("method").toString() == u"JOIN") {
    // The channels the database broadcasts on and authorises (0004_realtime).
    static const QRegularExpression known(QStringLiteral(
        "^realtime:(?:(friends|filter):[^:]+|(catalog))$"));
    const auto m = known.match(path);
    if (!m.hasMatch()) return {QStringLiteral("no channel %1").arg(path)};
    seen.insert(m.captured(1).isEmpty() ? m.captured(2) : m.captured(1) + u':');
    return {};
  }
  if (path.startsWith("/rest/v1/rpc/")) {
    const QString name = path.mid(13);
    // A procedure only a test's error path names is none of the app's (the local backend has none either).
    if (!standard.hasProcedure(name)) return {};
    seen.insert(name);
    const auto it = cat.procedureArgs.find(name);
    if (it == cat.procedureArgs.end()) return {QStringLiteral("no procedure %1").arg(name)};
    for (const QString &arg : body.toObject().keys())
      if (!it->second.count(arg)) problems << QStringLiteral("%1 has no argument %2").arg(name, arg);
    return problems;
  }
  const QString table = path.mid(9);
  // A table only a test defined is none of the app's (the local backend refuses it as well).
  if (!const_cast<fake::FakeBackend &>(standard).tables().exists(table)) return {};
  seen.insert(table);
  const auto columns = cat.columns.find(table);
  if (columns == cat.columns.end()) return {QStringLiteral("no table %1").arg(table)};
  QStringList used;
  std::vector<QJsonObject> rows;
  if (body.isObject()) rows.push_back(body.toObject());
  for (const QJsonValue &v : body.toArray()) rows.push_back(v.toObject());
  for (const QJsonObject &row : rows) used << row.keys();
  QString onConflict;
  for (const QJsonValue &item : line.value("query").toArray()) {
    const QString key = item.toArray().at(0).toString(), value = item.toArray().at(1).toString();
    if (key == u"select") {
      for (const QString &c : value.split(u',', Qt::SkipEmptyParts))
        if (c != u"*") used << c.section(u':', -1).section(u'(', 0, 0);
    } else if (key == u"order") {
      for (const QString &c : value.split(u',', Qt::SkipEmptyParts)) used << c.section(u'.', 0, 0);
    } else if (key == u"on_conflict") {
      onConflict = value;
      used << value.split(u',', Qt::SkipEmptyParts);
    } else if (key == u"or" || key == u"and" || key == u"not.or" || key == u"not.and") {
      groupColumns(value, used);
    } else if (!kReserved.contains(key)) {
      used << key;
    }
  }
  for (const QString &c : used)
    if (!columns->second.count(c)) problems << QStringLiteral("%1 has no column %2").arg(table, c);
  if (!onConflict.isEmpty()) {
    QStringList key = onConflict.split(u',', Qt::SkipEmptyParts);
    key.sort();
    const auto unique = cat.uniqueKeys.find(table);
    if (unique == cat.uniqueKeys.end() || !unique->second.count(key.join(u',')))
      problems << QStringLiteral("%1 has no unique key (%2) for on_conflict").arg(table, onConflict);
  }
  return problems;
}

TEST(RequestLog, TheSchemaAnswersEveryRequestTheAppsTestsSent) {
  const QString folder = qEnvironmentVariable("VANTRY_BACKEND_REQUEST_LOG_DIR");
  if (folder.isEmpty()) GTEST_SKIP() << "VANTRY_BACKEND_REQUEST_LOG_DIR is not set (ctest sets it)";
  QString error;
  auto db = backend_testing::migratedDatabase(QStringLiteral("request_log"), &error);
  ASSERT_TRUE(db) << error.toStdString();
  const Catalogue cat(*db);
  const fake::FakeBackend standard;

  std::set<QString> seen, reported;
  int requests = 0;
  const QDir dir(folder);
  for (const QString &name : dir.entryList({QStringLiteral("*.jsonl")}, QDir::Files, QDir::Name)) {
    QFile f(dir.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    while (!f.atEnd()) {
      const QJsonObject line = QJsonDocument::fromJson(f.readLine()).object();
      if (line.isEmpty()) continue;
      ++requests;
      for (const QString &problem : problemsOf(line, cat, standard, seen)) {
        // One report per problem and test is enough.
        const QString origin = line.value("origin").toString();
        if (!reported.insert(problem + origin).second) continue;
        ADD_FAILURE() << problem.toStdString() << ": " << line.value("method").toString().toStdString() << ' '
                      << line.value("path").toString().toStdString() << " from " << origin.toStdString();
      }
    }
  }
  ASSERT_GT(requests, 0) << "no request was noted in " << folder.toStdString();
  QStringList never;
  for (const char *name :
       {"profiles", "friends", "friend_requests", "habits", "user_habits", "verification_records", "day_reports",
        "habit_entries", "daily_habit_logs", "activity_hours", "device_days", "app_presence", "pokes",
        "delay_waivers", "feedback_messages", "friend_contracts", "friend_contract_lines",
        "friend_contract_signatures", "friend_contract_exceptions", "habit_stakes", "wallets",
        "carrots_transactions", "filter_configs", "filter_devices", "filter_subscriptions", "filter_traffic_blocks",
        "filter_uptime_events", "find_user_by_email", "find_users_by_emails", "accept_friend_request",
        "set_friend_nickname", "filter_status_history", "filter_device_statuses", "touch_app_presence",
        "friends:", "filter:", "catalog"})
    if (!seen.count(QLatin1String(name))) never << QLatin1String(name);
  EXPECT_TRUE(never.isEmpty()) << "no test of the app asked for: " << never.join(", ").toStdString();
}

}  // namespace
