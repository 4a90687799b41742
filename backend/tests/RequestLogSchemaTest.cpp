// Every table and procedure request the app's tests sent the local backend
// (noted under VANTRY_BACKEND_REQUEST_LOG_DIR while they ran) must be one the
// database answers: its table, each column it writes, selects, filters or
// orders by, its on_conflict key as a unique key, and a procedure with its
// argument names, all checked against PostgreSQL's catalogue, and each channel
// joined as one the database broadcasts on. A request the schema cannot
// answer fails with the test that sent it; so does a table, procedure or
// channel of the app's that no test ever asked for. Each row a request writes
// is then held to the database's values: cast into its table's row type and
// stored (and taken back) under the table's constraints, as the REST layer
// stores it, so a row the hosted database would refuse fails too, and so does
// a batch whose rows name different columns, which its REST layer refuses.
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
using backend_testing::sqlLiteral;

struct Catalogue {
  std::map<QString, std::set<QString>> columns;        // table → columns
  std::map<QString, std::set<QString>> uniqueKeys;     // table → "a,b" of each unique index, sorted
  std::map<QString, QString> primaryKeys;              // table → "a,b" in the key's order
  std::map<QString, int> batchBounds;                  // table → rows one insert of the API adds at most
  std::map<QString, std::set<QString>> procedureArgs;  // procedure → argument names

  explicit Catalogue(PgConnection &db) {
    for (const auto &r : db.query("select c.relname, (select string_agg(a.attname, ',' order by k.n) "
                                  "  from unnest(i.indkey) with ordinality k(attnum, n) "
                                  "  join pg_attribute a on a.attrelid = c.oid and a.attnum = k.attnum) "
                                  "from pg_index i join pg_class c on c.oid = i.indrelid "
                                  "where i.indisprimary and c.relnamespace = 'public'::regnamespace"))
      primaryKeys[*r[0]] = r[1].value_or(QString());
    for (const auto &r :
         db.query("select c.relname, split_part(encode(t.tgargs, 'escape'), '\\000', 1) "
                  "from pg_trigger t join pg_class c on c.oid = t.tgrelid "
                  "where t.tgname = 'batch_bound' and c.relnamespace = 'public'::regnamespace"))
      batchBounds[*r[0]] = r[1]->toInt();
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

// The rows of a write held to the database's values, on the check's own
// connection. Triggers stay off there (replica role): what they judge is who
// writes and which rows exist, not values; the bound on an insert's rows one
// of them keeps is checked from its argument instead.
const char *const kValueCheck = R"sql(
set session_replication_role = replica;
create schema value_check;
-- Each table again with its check constraints and no "not null": an update's
-- columns, held to what it sets, whatever the rest of the row holds.
do $$
declare
  t record;
  a record;
begin
  for t in select c.relname from pg_class c where c.relnamespace = 'public'::regnamespace and c.relkind = 'r' loop
    execute format('create table value_check.%I (like public.%I including constraints)', t.relname, t.relname);
    for a in select attname from pg_attribute
              where attrelid = format('value_check.%I', t.relname)::regclass and attnum > 0 and attnotnull loop
      execute format('alter table value_check.%I alter column %I drop not null', t.relname, a.attname);
    end loop;
  end loop;
end $$;

-- Why the table would refuse the rows (SQLSTATE and message), or null. An
-- insert is the REST layer's: the columns the rows name, each row cast into
-- the table's row type, an upsert on its key; nothing of it stays.
create function value_check.refusal(tab text, rows jsonb, conflict text, merge boolean, patch boolean)
returns text language plpgsql as $$
declare
  keys text[] := string_to_array(conflict, ',');
  cols text;
  updates text;
  statement text;
begin
  select string_agg(format('%I', a.attname), ', ' order by a.attnum),
         string_agg(format('%1$I = excluded.%1$I', a.attname), ', ' order by a.attnum)
           filter (where not a.attname = any (coalesce(keys, '{}')))
    into cols, updates
    from pg_attribute a
   where a.attrelid = format('public.%I', tab)::regclass and a.attnum > 0 and not a.attisdropped
     and exists (select 1 from jsonb_array_elements(rows) r where r ? a.attname);
  if cols is null then
    return null;
  end if;
  statement := format('insert into %s.%I (%s) select %s from jsonb_populate_recordset(null::public.%I, $1)',
                      case when patch then 'value_check' else 'public' end, tab, cols, cols, tab);
  if keys is not null then
    statement := statement || format(' on conflict (%s) do %s',
                                     (select string_agg(format('%I', k), ', ') from unnest(keys) k),
                                     case when merge and updates is not null then 'update set ' || updates
                                          else 'nothing' end);
  end if;
  begin
    execute statement using rows;
    -- Taken back whatever it did: every request meets empty tables.
    raise exception using errcode = 'VC000';
  exception
    when sqlstate 'VC000' then
      return null;
    when others then
      return sqlstate || ' ' || sqlerrm;
  end;
end $$;
)sql";

// A row or rows as a jsonb literal's text: always an array.
QString sqlRows(const QJsonValue &v) {
  return sqlLiteral(QString::fromUtf8(
      QJsonDocument(v.isArray() ? v.toArray() : QJsonArray{v}).toJson(QJsonDocument::Compact)));
}

struct Refusal {
  QString kind;  // the same refusal again from one test is reported once
  QString text;
};

// Why the hosted backend would refuse what a table write stores, or nothing:
// a row of a wrong type, out of a bound, missing a value the table needs, two
// rows of one upsert on one key, a batch too large or of mixed columns; for a
// request of several rows, the first row that is refused alone.

std::optional<Refusal> refusedValues(PgConnection &checks, const QJsonObject &line, const Catalogue &cat) {
  const QString method = line.value("method").toString();
  const QJsonValue body = line.value("body");
  if ((method != u"POST" && method != u"PATCH") || !(body.isObject() || body.isArray())) return std::nullopt;
  const QString table = line.value("path").toString().mid(9);
  const QJsonArray rows = body.isArray() ? body.toArray() : QJsonArray{body};
  QString onConflict;
  for (const QJsonValue &item : line.value("query").toArray())
    if (item.toArray().at(0).toString() == u"on_conflict") onConflict = item.toArray().at(1).toString();
  if (method == u"POST") {
    if (const auto bound = cat.batchBounds.find(table);
        bound != cat.batchBounds.end() && rows.size() > bound->second)
      return Refusal{QStringLiteral("batch"), QStringLiteral("%1 takes at most %2 rows at once, not %3")
                                                  .arg(table)
                                                  .arg(bound->second)
                                                  .arg(rows.size())};
    // The REST layer takes a batch's columns from its rows, which must name the same
    // (without a "columns" parameter, which the app never sends).
    for (const QJsonValue &row : rows)
      if (row.toObject().keys() != rows.first().toObject().keys())
        return Refusal{QStringLiteral("keys"),
                       QStringLiteral("the REST layer refuses a batch whose rows name different columns "
                                      "(PGRST102): %1 and %2")
                           .arg(rows.first().toObject().keys().join(u','), row.toObject().keys().join(u','))};
  }
  const QString prefer = line.value("prefer").toString();
  const bool resolve = method == u"POST" && prefer.contains(QLatin1String("resolution="));
  const QString keys = !resolve                       ? QString()
                       : !onConflict.isEmpty()        ? onConflict
                       : cat.primaryKeys.count(table) ? cat.primaryKeys.at(table)
                                                      : QString();
  const auto refusal = [&](const QJsonValue &what) {
    const QString answer = checks.value(
        QStringLiteral("select value_check.refusal(%1, %2::jsonb, %3, %4, %5)")
            .arg(sqlLiteral(table), sqlRows(what), keys.isEmpty() ? QStringLiteral("null") : sqlLiteral(keys),
                 prefer.contains(QLatin1String("resolution=merge-duplicates")) ? "true" : "false",
                 method == u"PATCH" ? "true" : "false"));
    return answer.isEmpty() ? std::nullopt : std::optional(answer);
  };
  const auto whole = refusal(rows);
  if (!whole) return std::nullopt;
  for (qsizetype i = 0; i < rows.size(); ++i)
    if (const auto alone = refusal(rows.at(i)))
      return Refusal{alone->left(5),
                     QStringLiteral("%1 refuses row %2 of %3 (%4): %5")
                         .arg(table)
                         .arg(i + 1)
                         .arg(rows.size())
                         .arg(*alone, QString::fromUtf8(
                                          QJsonDocument(rows.at(i).toObject()).toJson(QJsonDocument::Compact))
                                          .left(400))};
  return Refusal{
      whole->left(5),
      QStringLiteral("%1 refuses the %2 rows together (%3)").arg(table).arg(rows.size()).arg(*whole)};
}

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

// The value check itself: what it refuses is what the database refuses, and
// an update is held only to the columns it sets.
TEST(RequestLogValues, RefusedAsTheDatabaseRefuses) {
  QString error;
  auto db = backend_testing::migratedDatabase(QStringLiteral("request_log_values"), &error);
  ASSERT_TRUE(db) << error.toStdString();
  const Catalogue cat(*db);
  ASSERT_EQ(db->exec(QString::fromUtf8(kValueCheck)), std::nullopt);
  const QString user = QStringLiteral("a0000000-0000-4000-8000-000000000001");
  const QJsonObject day{{"user_id", user},
                        {"device_id", "mac-1"},
                        {"platform", "macos"},
                        {"day", "2026-03-05"},
                        {"unlocked_seconds", QJsonArray{QJsonValue(), 900}},
                        {"distinct_domains", QJsonArray{0, 3}}};
  QJsonArray tooMany;
  for (int i = 0; i < 501; ++i)
    tooMany.append(QJsonObject{{"user_id", user}, {"day", "2026-03-05"}, {"amount", i}});
  const QJsonArray upsert{QJsonArray{"on_conflict", "user_id,device_id,day"}};
  struct Case {
    const char *what, *method, *table;
    QJsonValue body;
    QJsonArray query;
    const char *prefer;
    const char *refusal;  // the start of its kind, or empty for none
  } cases[] = {
      {"a device day as the app sends it", "POST", "device_days", day, upsert, "resolution=merge-duplicates",
       ""},
      {"an id that is no UUID",
       "POST",
       "habits",
       QJsonObject{{"id", "H1"}, {"user_id", user}},
       {},
       "",
       "22P02"},
      {"a count where a list goes", "PATCH", "device_days", QJsonObject{{"steps", 5}}, {}, "", "23514"},
      {"a text past its bound",
       "PATCH",
       "profiles",
       QJsonObject{{"username", QString(321, u'a')}},
       {},
       "",
       "23514"},
      {"an update of some columns", "PATCH", "habits", QJsonObject{{"streak", 3}}, {}, "", ""},
      {"an insert without its owner",
       "POST",
       "habits",
       QJsonObject{{"template_name", "Run"}},
       {},
       "",
       "23502"},
      {"one key twice in an upsert", "POST", "device_days", QJsonArray{day, day}, upsert,
       "resolution=merge-duplicates", "21000"},
      {"more rows than one insert takes", "POST", "habit_entries", tooMany, {}, "", "batch"},
      {"rows naming different columns", "POST", "day_reports",
       QJsonArray{QJsonObject{{"user_id", user}, {"day", "2026-03-05"}},
                  QJsonObject{{"user_id", user}, {"day", "2026-03-06"}, {"water_oz", 500}}},
       {}, "", "keys"},
  };
  for (const Case &c : cases) {
    const QJsonObject line{{"method", c.method},
                           {"path", QStringLiteral("/rest/v1/") + QLatin1String(c.table)},
                           {"query", c.query},
                           {"prefer", c.prefer},
                           {"body", c.body}};
    const auto refused = refusedValues(*db, line, cat);
    EXPECT_EQ(refused ? refused->kind.toStdString() : std::string(), c.refusal)
        << c.what << (refused ? ": " + refused->text.toStdString() : std::string());
  }
  // Nothing a check stored stays.
  EXPECT_EQ(db->value("select count(*) from public.device_days"), "0");
}

TEST(RequestLog, TheSchemaAnswersEveryRequestTheAppsTestsSent) {
  const QString folder = qEnvironmentVariable("VANTRY_BACKEND_REQUEST_LOG_DIR");
  if (folder.isEmpty()) GTEST_SKIP() << "VANTRY_BACKEND_REQUEST_LOG_DIR is not set (ctest sets it)";
  QString error;
  auto db = backend_testing::migratedDatabase(QStringLiteral("request_log"), &error);
  ASSERT_TRUE(db) << error.toStdString();
  const Catalogue cat(*db);
  ASSERT_EQ(db->exec(QString::fromUtf8(kValueCheck)), std::nullopt);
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
      const QString origin = line.value("origin").toString();
      const auto report = [&](const QString &problem, const QString &kind) {
        // One report per kind of problem and test is enough.
        if (!reported.insert(kind + origin).second) return;
        ADD_FAILURE() << problem.toStdString() << ": " << line.value("method").toString().toStdString() << ' '
                      << line.value("path").toString().toStdString() << " from " << origin.toStdString();
      };
      const QStringList problems = problemsOf(line, cat, standard, seen);
      for (const QString &problem : problems) report(problem, problem);
      // Values of a table the schema answers by name.
      if (!problems.isEmpty() || !seen.count(line.value("path").toString().mid(9))) continue;
      if (const auto refused = refusedValues(*db, line, cat))
        report(refused->text, line.value("path").toString() + u' ' + refused->kind);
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
