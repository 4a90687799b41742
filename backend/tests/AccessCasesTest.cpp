// One table of access cases (backend/tests/access-cases.tsv) run against both
// implementations: PostgreSQL with the migrations (what the hosted backend
// and the local backend program run), as each caller under row-level
// security, and the app's tests' in-memory fake (MemoryBackend, the rules
// written again in C++) over HTTP with the caller's token. Each
// case starts from the same seed; a case on which either backend answers
// otherwise than the table says fails, and so does a missing cell of
// (caller × table × operation).
#include "SharedCluster.h"

#include "fakes/backend/FakeBackend.h"
#include "support/Waits.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QUrlQuery>
#include <QWebSocket>

#include <set>

namespace {

using backend_testing::PostgresCluster;

// The fields stand in the column order of the table file, with the line number last; loadCases
// fills them by position, so a reordered field would silently take another column's text.
struct AccessCase {
  QString user, target, operation, filter, body, allowed, answer;
  int line = 0;
  // The five texts go in through one arg call, which substitutes them in a single pass, so a "%1"
  // inside a filter or body is printed as it stands.
  QString describe() const {
    return QStringLiteral("line %1: %2 %3 %4 %5 %6").arg(line).arg(user, operation, target, filter, body);
  }
};

// An unopenable file reads as empty; the tests then fail because they have no cases or no seed,
// instead of passing with nothing checked.
QByteArray readFile(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

std::vector<AccessCase> loadCases() {
  std::vector<AccessCase> out;
  const QStringList lines = QString::fromUtf8(readFile(PostgresCluster::backendFolder() + "/tests/access-cases.tsv")).split(u'\n');
  for (int i = 0; i < lines.size(); ++i) {
    // Only a "#" in the first column marks a comment; elsewhere it is part of a field.
    if (lines[i].isEmpty() || lines[i].startsWith(u'#')) continue;
    const QStringList f = lines[i].split(u'\t');
    // split keeps empty fields, so a case without filter or body still needs its tabs. A malformed
    // line fails the test, but the lines after it are still loaded and run.
    if (f.size() != 7) {
      ADD_FAILURE() << "access-cases.tsv line " << i + 1 << " has " << f.size() << " fields";
      continue;
    }
    out.push_back({f[0], f[1], f[2], f[3], f[4], f[5], f[6], i + 1});
  }
  return out;
}

// The coverage test asks for a case per operation on these names only, so a new table must be
// added here to be demanded. filter_status_history and filter_device_statuses are also procedures;
// the operation "call" keeps those cells apart.
const QStringList kTables{
    "profiles", "friends", "friend_requests", "habits", "user_habits", "verification_records", "day_reports",
    "habit_entries", "daily_habit_logs", "activity_hours", "device_days", "app_presence", "pokes", "delay_waivers",
    "feedback_messages", "friend_contracts", "friend_contract_lines", "friend_contract_signatures",
    "friend_contract_exceptions", "habit_stakes", "wallets", "carrots_transactions", "filter_configs",
    "filter_devices", "filter_device_statuses", "filter_status_history", "filter_subscriptions",
    "filter_traffic_blocks", "filter_uptime_events", "grading_verdicts", "filter_catalog"};
// Serves both as the procedures that need cases and as the exact set PostgreSQL must expose, so a
// function newly open to the API's roles has to be named here.
const QStringList kProcedures{"find_user_by_email", "find_users_by_emails", "accept_friend_request",
                              "set_friend_nickname", "filter_status_history", "filter_device_statuses",
                              "touch_app_presence"};
// "anon" has no account: idOf gives an empty string for it and the token lookup falls back to the
// anon key.
const QStringList kUsers{"owner", "friend", "stranger", "anon"};

// The ids come from the accounts the fake backend makes, and PostgreSQL is seeded with the same
// ones, so a placeholder means the same person on both sides.
class Callers {
 public:
  QString owner, friendId, stranger;
  QString idOf(const QString &user) const {
    return user == u"owner" ? owner : user == u"friend" ? friendId : user == u"stranger" ? stranger : QString();
  }
  // "<repeat N>TEXT</repeat>" is N copies of TEXT joined by commas: a large body in a short case.
  // Repeats nest: the innermost are copied first.
  QString place(QString text) const {
    // The copied text may hold no "<", so an outer repeat cannot match until its inner ones are
    // gone. "<repeat 2><repeat 2>x</repeat></repeat>" becomes "<repeat 2>x,x</repeat>", then
    // "x,x,x,x".
    static const QRegularExpression repeat(QStringLiteral("<repeat (\\d+)>([^<]*)</repeat>"));
    for (QRegularExpressionMatch m = repeat.match(text); m.hasMatch(); m = repeat.match(text)) {
      const qsizetype times = m.captured(1).toLongLong();
      const QString item = m.captured(2);
      QString copies;
      copies.reserve(times * (item.size() + 1));
      for (qsizetype i = 0; i < times; ++i) copies += (i ? QStringLiteral(",") : QString()) + item;
      text.replace(m.capturedStart(), m.capturedLength(), copies);
    }
    // Filled in after the copying, so a placeholder within a repeat is replaced in each copy.
    return text.replace(QStringLiteral("{owner}"), owner)
        .replace(QStringLiteral("{friend}"), friendId)
        .replace(QStringLiteral("{stranger}"), stranger);
  }
};

// A quoted SQL literal with inner quotes doubled: it's becomes 'it''s'.
QString sqlText(const QString &s) { return u'\'' + QString(s).replace(u'\'', QStringLiteral("''")) + u'\''; }

// The local backend's answer, in the table's terms.
class LocalBackendRunner {
 public:
  // The accounts are made here, before seed(), because the seed's rows name their owners by
  // placeholder and need the ids first.
  LocalBackendRunner() : realtime_(backend_) {
    fake::stateSharedRowRules(backend_);
    EXPECT_TRUE(backend_.listen());
    realtime_.serveOnBackendPort();
    for (const char *name : {"owner", "friend", "stranger"}) {
      fake::FakeUser &u = backend_.addUser(QStringLiteral("%1@vantry.test").arg(QLatin1String(name)), "pw");
      tokens_[QLatin1String(name)] = backend_.accessTokenFor(u.id);
    }
    callers.owner = backend_.userByEmail("owner@vantry.test")->id;
    callers.friendId = backend_.userByEmail("friend@vantry.test")->id;
    callers.stranger = backend_.userByEmail("stranger@vantry.test")->id;
  }

  // Puts the rows straight into the fake's tables, without a request. Placeholders are replaced in
  // the row's JSON text, so they work at any depth of a nested value.
  void seed(const QJsonArray &rows) {
    for (const QJsonValue &v : rows) {
      const QJsonObject item = v.toObject();
      const QByteArray placed = callers.place(QString::fromUtf8(QJsonDocument(item.value("row").toObject()).toJson())).toUtf8();
      QJsonObject row = QJsonDocument::fromJson(placed).object();
      // The backend's own tables ("private.<table>" in PostgreSQL) go by their plain names here.
      fake::FakeTable *table = backend_.tables().find(item.value("table").toString().remove(QStringLiteral("private.")));
      // A fatal assertion leaves only this method, before seeded_ is filled; the calling test must
      // check HasFailure() itself.
      ASSERT_NE(table, nullptr) << item.value("table").toString().toStdString();
      // The backend's own values on a row, as the database's defaults give them.
      for (auto it = table->defaults.begin(); it != table->defaults.end(); ++it)
        if (!row.contains(it.key())) row.insert(it.key(), it.value());
      table->rows.push_back(row);
    }
    // Copied once the last row is in, and for tables without seed rows too: run() can then also
    // empty a table that a case has inserted into.
    for (auto &[name, table] : backend_.tables().all()) seeded_[name] = table.rows;
  }

  QString run(const AccessCase &c) {
    // The answer is complete before the rows are put back; restoring any earlier could wipe what
    // the request is still working on.
    const QString answer = c.operation == u"join" ? join(c) : request(c);
    // Every case starts from the seed again.
    for (auto &[name, table] : backend_.tables().all()) table.rows = seeded_[name];
    return answer;
  }

  Callers callers;

 private:
  QString request(const AccessCase &c) {
    QString path = QStringLiteral("/rest/v1/") + (c.operation == u"call" ? QStringLiteral("rpc/") : QString()) + c.target;
    QUrl url(backend_.url() + path);
    QUrlQuery query;
    // Only the first "=" parts name from value, so "a=eq.b=c" gives the name "a" and the value
    // "eq.b=c". The placeholders are filled in before the split at "&".
    for (const QString &item : callers.place(c.filter).split(u'&', Qt::SkipEmptyParts))
      query.addQueryItem(item.section(u'=', 0, 0), item.section(u'=', 1));
    url.setQuery(query);
    QNetworkRequest r(url);
    r.setRawHeader("apikey", backend_.anonKey().toUtf8());
    // For "anon" there is no entry, so the bearer token is the anon key itself.
    const QString token = tokens_.value(c.user, backend_.anonKey());
    r.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    r.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    // Asks for the changed rows in the answer, since the count at the end is the length of that
    // array.
    if (c.operation == u"update" || c.operation == u"delete") r.setRawHeader("Prefer", "return=representation");
    const QByteArray body = callers.place(c.body.isEmpty() ? QStringLiteral("{}") : c.body).toUtf8();
    const QByteArray verb = c.operation == u"read" ? "GET"
                            : c.operation == u"update" ? "PATCH"
                            : c.operation == u"delete" ? "DELETE"
                                                       : "POST";
    QNetworkReply *reply = verb == "GET" || verb == "DELETE" ? network_.sendCustomRequest(r, verb)
                                                             : network_.sendCustomRequest(r, verb, body);
    if (!vantry_test::runUntil([reply] { return reply->isFinished(); })) return QStringLiteral("no answer");
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QJsonDocument answer = QJsonDocument::fromJson(reply->readAll());
    // The error's own code, such as 42501, is what the table compares; the HTTP status stands in
    // when the body has none.
    if (status >= 400) return answer.object().value("code").toString(QString::number(status));
    // An insert does not ask for its rows back, so they are counted from the body sent: an array
    // of three gives "3", a single object "1". This comes before the 204 check so that an empty
    // answer is still counted.
    if (c.operation == u"insert") {
      const QJsonDocument sent = QJsonDocument::fromJson(body);
      return QString::number(sent.isArray() ? sent.array().size() : 1);  // the rows added, as PostgreSQL counts them
    }
    if (status == 204) return QStringLiteral("ok");
    // The rows read, changed, deleted or returned by a call. Rows hidden from the caller are no
    // error here, just a smaller number, down to "0".
    return QString::number(answer.array().size());
  }

  // Joins a private channel over a socket of its own and reports "1" for an accepted join and "0"
  // for any other status, so that joins read like row counts in the table.
  QString join(const AccessCase &c) {
    QWebSocket socket;
    QString status;
    // Frames other than a reply are ignored; an empty status means that no reply has come yet.
    QObject::connect(&socket, &QWebSocket::textMessageReceived, [&status](const QString &text) {
      const QJsonObject frame = QJsonDocument::fromJson(text.toUtf8()).object();
      if (frame.value("event").toString() == u"phx_reply")
        status = frame.value("payload").toObject().value("status").toString();
    });
    QUrl url(backend_.url());
    url.setScheme("ws");
    url.setPath("/realtime/v1/websocket");
    url.setQuery("apikey=" + backend_.anonKey() + "&vsn=1.0.0");
    // Lets the wait end at once on a connection error; it is tested again after the wait because
    // runUntil is satisfied by either outcome.
    bool failed = false;
    QObject::connect(&socket, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error),
                     [&failed](QAbstractSocket::SocketError) { failed = true; });
    socket.open(url);
    if (!vantry_test::runUntil([&] { return failed || socket.state() == QAbstractSocket::ConnectedState; }) || failed)
      return QStringLiteral("no connection: ") + socket.errorString();
    const QJsonObject frame{{"topic", QStringLiteral("realtime:") + callers.place(c.target)},
                            {"event", "phx_join"},
                            {"payload", QJsonObject{{"config", QJsonObject{{"private", true}}},
                                                    {"access_token", tokens_.value(c.user, backend_.anonKey())}}},
                            {"ref", "1"},
                            {"join_ref", "1"}};
    socket.sendTextMessage(QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact)));
    if (!vantry_test::runUntil([&] { return !status.isEmpty(); })) return QStringLiteral("no reply");
    return status == u"ok" ? QStringLiteral("1") : QStringLiteral("0");
  }

  // Declared before realtime_, which is constructed from it; members are built in declaration
  // order and destroyed in reverse.
  fake::FakeBackend backend_;
  fake::FakeRealtime realtime_;
  QNetworkAccessManager network_;
  QMap<QString, QString> tokens_;
  // Each table's rows as seed() left them, by table name.
  std::map<QString, std::vector<QJsonObject>> seeded_;
};

TEST(AccessCases, BothBackendsAnswerEveryCaseAsTheTableSays) {
  const std::vector<AccessCase> cases = loadCases();
  ASSERT_FALSE(cases.empty());
  const QJsonArray seed = QJsonDocument::fromJson(readFile(PostgresCluster::backendFolder() + "/tests/access-seed.json")).array();
  ASSERT_FALSE(seed.isEmpty());

  // Made before the database, whose seed takes the account ids this constructor obtains.
  LocalBackendRunner local;
  local.seed(seed);
  // Stops here if the constructor or seed() failed, since an assertion inside them does not end
  // this test.
  ASSERT_FALSE(HasFailure());

  QString error;
  auto db = backend_testing::migratedDatabase(QStringLiteral("access_cases"), &error);
  ASSERT_TRUE(db) << error.toStdString();
  ASSERT_EQ(db->execFile(PostgresCluster::backendFolder() + "/tests/access.sql"), std::nullopt);
  const Callers &ids = local.callers;
  // One arg call for all four values: chained calls would also replace any "%2" occurring inside
  // the seed's own text.
  ASSERT_EQ(db->exec(QStringLiteral("select access_test.seed(%1::jsonb, %2, %3, %4)")
                         .arg(sqlText(QString::fromUtf8(QJsonDocument(seed).toJson())), sqlText(ids.owner),
                              sqlText(ids.friendId), sqlText(ids.stranger))),
            std::nullopt);

  int disagreements = 0;
  for (const AccessCase &c : cases) {
    // An unquoted null for "anon", because an empty string does not cast to uuid.
    const QString caller = c.user == u"anon" ? QStringLiteral("null") : sqlText(ids.idOf(c.user));
    const QString postgres = db->value(QStringLiteral("select access_test.run(%1::uuid, %2, %3, %4, %5::jsonb)")
                                           .arg(caller, sqlText(ids.place(c.target)), sqlText(c.operation),
                                                sqlText(ids.place(c.filter)),
                                                c.body.isEmpty() ? QStringLiteral("null") : sqlText(ids.place(c.body))));
    const QString http = local.run(c);
    if (postgres != c.answer || http != c.answer) {
      ++disagreements;
      ADD_FAILURE() << c.describe().toStdString() << "\n  the table says " << c.answer.toStdString()
                    << ", PostgreSQL answered " << postgres.toStdString() << ", the local backend "
                    << http.toStdString();
    }
    // Checks the table against itself: its "allowed" column must agree with its "answer" column.
    // "0" counts as refused because row-level security hides rows without raising an error, so an
    // update of someone else's row answers "0" and must be marked "no".
    const bool refused = c.answer == u"0" || c.answer == u"42501" || c.answer == u"P0001" || c.answer == u"23505" ||
                         c.answer == u"23514" || c.answer == u"22023" ||
                         c.answer == u"PGRST202";
    EXPECT_EQ(c.allowed, refused ? QStringLiteral("no") : QStringLiteral("yes")) << c.describe().toStdString();
  }
  EXPECT_EQ(disagreements, 0);
}

TEST(AccessCases, EveryCallerMeetsEveryTableProcedureAndChannel) {
  std::set<QString> cells;
  // Targets are kept with their placeholders unfilled, which is why the channels below are looked
  // up as "friends:{owner}". Several cases for one cell collapse into one entry; one is enough.
  for (const AccessCase &c : loadCases()) cells.insert(c.user + u' ' + c.target + u' ' + c.operation);
  // Gathered over the whole grid, so one run names every gap: 4 callers times (31 tables × 4
  // operations + 7 procedures + 3 channels) is 536 cells.
  QStringList missing;
  for (const QString &user : kUsers) {
    for (const QString &table : kTables)
      for (const char *op : {"read", "insert", "update", "delete"})
        if (!cells.count(user + u' ' + table + u' ' + QLatin1String(op))) missing << user + u' ' + table + u' ' + QLatin1String(op);
    for (const QString &procedure : kProcedures)
      if (!cells.count(user + u' ' + procedure + QStringLiteral(" call"))) missing << user + u' ' + procedure;
    for (const char *channel : {"friends:{owner}", "filter:{owner}", "catalog"})
      if (!cells.count(user + u' ' + QLatin1String(channel) + QStringLiteral(" join")))
        missing << user + u' ' + QLatin1String(channel);
  }
  EXPECT_TRUE(missing.isEmpty()) << "no case for: " << missing.join(QStringLiteral(", ")).toStdString();
}

// The REST layer serves every function of the public schema the API's roles
// may run (an extension's are the host's, in a schema of their own there); the
// local backend answers the same set, nothing more and nothing less.
TEST(AccessCases, BothBackendsExposeTheSameProcedures) {
  QString error;
  auto db = backend_testing::migratedDatabase(QStringLiteral("exposed_procedures"), &error);
  ASSERT_TRUE(db) << error.toStdString();
  QStringList postgres;
  // Trigger functions and those belonging to an extension are left out. An overloaded name would
  // come back once per overload and so fail the comparison, and a failed query gives no rows,
  // which fails it too.
  for (const auto &row : db->query(QStringLiteral(
           "select p.proname from pg_proc p where p.pronamespace = 'public'::regnamespace and p.prokind = 'f' "
           "and p.prorettype <> 'trigger'::regtype and (has_function_privilege('authenticated', p.oid, 'execute') "
           "or has_function_privilege('anon', p.oid, 'execute')) and not exists (select 1 from pg_depend d "
           "where d.objid = p.oid and d.deptype = 'e') order by 1")))
    postgres << row[0].value_or(QString());
  // Never listens: hasProcedure is asked directly, without HTTP.
  fake::FakeBackend local;
  fake::stateSharedRowRules(local);
  QStringList served;
  for (const QString &name : postgres)
    if (local.hasProcedure(name)) served << name;
  QStringList expected = kProcedures;
  // proname has type name, which PostgreSQL orders by byte, and QStringList sorts by code unit, so
  // both lists put find_user_by_email before find_users_by_emails whatever the database's locale.
  expected.sort();
  EXPECT_EQ(postgres.join(u' ').toStdString(), expected.join(u' ').toStdString());
  EXPECT_EQ(served.join(u' ').toStdString(), expected.join(u' ').toStdString());
  // Asked again name by name, so a failure points at the procedure the local backend lacks.
  for (const QString &name : kProcedures) EXPECT_TRUE(local.hasProcedure(name)) << name.toStdString();
}

}  // namespace
