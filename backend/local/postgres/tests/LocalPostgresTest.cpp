// The local backend's own PostgreSQL: the cluster in a data folder (first
// start, restart, a server a killed backend left) and the table API and
// procedures as SQL under the caller's role, tried with hostile names and
// values. One cluster for the program, made as a first start makes it.
#include "backend/local/postgres/LocalCluster.h"
#include "backend/local/postgres/SqlTables.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QStandardPaths>
#include <QUrl>

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <signal.h>
#include <sys/stat.h>

#include <memory>

namespace {

using localbackend::HttpReply;
using localbackend::LocalCluster;
using localbackend::SqlCaller;
using localbackend::SqlTables;

// The third group starts with 4 and the fourth with 8, so these are well-formed version 4 UUIDs
// and pass a uuid column's type check. Through the table cases ann owns the rows, bo is her friend
// and cy has no tie to either.
const QString ann = "11111111-1111-4111-8111-111111111111";
const QString bo = "22222222-2222-4222-8222-222222222222";
const QString cy = "33333333-3333-4333-8333-333333333333";

// Tests that pass different names get separate folders, so the restart case's cluster and the
// table cases' cluster never share data.
QString dataFolder(const QString &name) {
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + u'/' + name;
}

// The first column of the first row, or "error: …".
QString value(PGconn *c, const QString &sql) {
  // The query goes out with no role set by SqlTables, so what it reads is what the connection's
  // own account sees.
  PGresult *r = PQexec(c, sql.toUtf8().constData());
  // Only a statement that yields rows counts as success. A plain insert or delete ends in
  // PGRES_COMMAND_OK and would come back as "error: ", which is why the insert below adds
  // "returning 'kept'". No row and an SQL null both read as an empty string.
  QString out = PQresultStatus(r) == PGRES_TUPLES_OK
                    ? (PQntuples(r) ? QString::fromUtf8(PQgetvalue(r, 0, 0)) : QString())
                    : QStringLiteral("error: ") + QString::fromUtf8(PQresultErrorMessage(r));
  // The text PQgetvalue points at belongs to the result, so it is copied into `out` before this
  // frees it.
  PQclear(r);
  return out;
}

// Owns one libpq connection for a scope. PQconnectdb returns a handle even when connecting fails,
// so a caller that cares checks PQstatus, as the first test does.
struct Connection {
  explicit Connection(const LocalCluster &cluster) : c(PQconnectdb(cluster.connectionInfo().toUtf8().constData())) {
    // libpq prints notices to stderr by default; an empty processor keeps them out of the test's
    // output.
    PQsetNoticeProcessor(c, [](void *, const char *) {}, nullptr);
  }
  ~Connection() { PQfinish(c); }
  PGconn *c;
};

// PostgreSQL writes its process id on the first line of postmaster.pid and removes the file when
// it shuts down cleanly. A missing file gives 0, which the callers treat as no server.
pid_t serverPid(const LocalCluster &cluster) {
  QFile f(cluster.dataFolder() + "/postmaster.pid");
  return f.open(QIODevice::ReadOnly) ? pid_t(f.readLine().trimmed().toLongLong()) : 0;
}

// Runs one folder through three states: made, left with a running server, and started again. The
// steps depend on each other, since the second start needs both the server and the row the first
// one left.
TEST(LocalCluster, FirstStartRestartAndTheServerAKilledBackendLeft) {
  const QString folder = dataFolder("cluster");
  QDir().mkpath(folder);
  // Declared outside the block because the process id must outlast the objects that knew it.
  pid_t left = 0;
  {
    // A backend killed with kill -9 never stops its server: this one is never stopped.
    auto *killed = new LocalCluster(folder);
    // Collects the progress messages start() reports, joined with '|' below so that one search
    // covers them all.
    QStringList said;
    const auto failed = killed->start([&](const QString &s) { said << s; });
    ASSERT_FALSE(failed) << failed->toStdString();
    EXPECT_TRUE(killed->madeNow());
    EXPECT_TRUE(said.join(u'|').contains("Making the database")) << said.join(u'|').toStdString();
    Connection db(*killed);
    // Fatal, because each query after it would fail with a less telling message if the connection
    // were not open.
    ASSERT_EQ(PQstatus(db.c), CONNECTION_OK) << PQerrorMessage(db.c);
    // An empty listen_addresses leaves PostgreSQL with its Unix socket alone. A failed query would
    // give "error: …" and so cannot pass for the empty value.
    EXPECT_EQ(value(db.c, "show listen_addresses"), "") << "no TCP";
    // The expected number is counted from the migration files themselves, those named with four
    // digits and an underscore, so adding a migration needs no change here.
    EXPECT_EQ(value(db.c, "select count(*) from vantry_meta.applied_migrations"),
              QString::number(QDir(LocalCluster::sqlFolder() + "/migrations").entryList({"[0-9][0-9][0-9][0-9]_*.sql"}).size()));
    // Exactly one: a missing function gives 0 and a second overload gives 2. If the schema itself
    // were missing, the regnamespace cast would raise an error and the text would not equal "1".
    EXPECT_EQ(value(db.c, "select count(*) from pg_proc where proname = 'send' and pronamespace = 'realtime'::regnamespace"), "1");
    // This row is the proof used after the restart: it is committed here as a statement of its own
    // and read again from the second server.
    EXPECT_EQ(value(db.c, "insert into auth.users (id, email) values ('" + ann + "', 'ann@vantry.test') returning 'kept'"), "kept");
    // The word `struct` is required, since the function stat() hides the type of the same name.
    struct stat socketFolder {};
    ASSERT_EQ(stat(QFile::encodeName(killed->socketFolder()).constData(), &socketFolder), 0);
    // st_mode also carries the file type, so the mask keeps just the nine permission bits before
    // comparing.
    EXPECT_EQ(socketFolder.st_mode & 0777, 0700u) << "only the server's account enters the socket's folder";
    // Read while this server still owns the file; after the next start the same path holds another
    // process id.
    left = serverPid(*killed);
    ASSERT_GT(left, 0);
  }
  // Leaving the block closed the connection but ran no destructor of the cluster, since `killed`
  // is a bare pointer. The process therefore has to be there still for the next start to find.
  ASSERT_TRUE(LocalCluster::isRunningServer(left)) << "the server outlives its backend";

  // The next start stops the server left running, then serves the same data with a server of its own.
  LocalCluster next(folder);
  QStringList said;
  ASSERT_EQ(next.start([&](const QString &s) { said << s; }), std::nullopt);
  // The folder already holds a cluster, so this start must open it rather than make one; the
  // missing "Making the database" message says the same from the caller's side.
  EXPECT_FALSE(next.madeNow());
  EXPECT_FALSE(said.join(u'|').contains("Making the database"));
  EXPECT_FALSE(LocalCluster::isRunningServer(left)) << "the server left running was stopped";
  // The new server has rewritten postmaster.pid. A number different from `left` shows that the old
  // server was replaced and not simply taken over.
  const pid_t own = serverPid(next);
  EXPECT_GT(own, 0);
  EXPECT_NE(own, left);
  {
    // The block closes this connection before next.stop() is called.
    Connection db(next);
    // No filter is needed, as ann is the one user inserted in this folder.
    EXPECT_EQ(value(db.c, "select email from auth.users"), "ann@vantry.test") << "a committed write outlives the kill";
  }
  next.stop();
  EXPECT_FALSE(LocalCluster::isRunningServer(own)) << "stopped with the backend";
  // A server that shuts down in order removes its pid file, so its absence tells an orderly stop
  // from a process that merely vanished.
  EXPECT_FALSE(QFileInfo::exists(next.dataFolder() + "/postmaster.pid"));
}

// A Unix socket's path must fit a small fixed field, 108 bytes on Linux. The 120 letters alone
// exceed that, yet a folder name of 120 is within the usual limit of 255, so it is the socket and
// not the file system that sets the bound.
TEST(LocalCluster, AFolderWhoseSocketPathIsTooLongIsRefusedWithItsReason) {
  LocalCluster cluster(dataFolder(QString(120, u'x')));
  const auto failed = cluster.start();
  ASSERT_TRUE(failed.has_value());
  EXPECT_TRUE(failed->contains("too long")) << failed->toStdString();
  // A refused start must leave no server behind.
  EXPECT_FALSE(cluster.running());
}

// The program's one cluster for the table API's cases, its users and their friendship seeded.
class SqlTablesTest : public ::testing::Test {
 protected:
  // Runs once before the first case, because making a cluster is slow. A failure is kept in
  // failure_ and reported by SetUp(), so each case names the reason instead of failing on a
  // missing connection.
  static void SetUpTestSuite() {
    cluster_ = new LocalCluster(dataFolder("tables"));
    // The folder has to exist before start(); constructing the cluster object first does not need
    // it.
    QDir().mkpath(dataFolder("tables"));
    failure_ = cluster_->start();
    // Without a server there is nothing to seed.
    if (failure_) return;
    Connection db(*cluster_);
    // The arg() call with three texts fills each marker in one pass, so '%1' may stand twice. The
    // friendship is one row, from ann to bo, and cy is deliberately in none.
    const QString seed = QStringLiteral(
        "insert into auth.users (id, email) values ('%1', 'ann@vantry.test'), ('%2', 'bo@vantry.test'), "
        "('%3', 'cy@vantry.test'); insert into public.friends (user_id, friend_id) values ('%1', '%2');")
                             .arg(ann, bo, cy);
    PQclear(PQexec(db.c, seed.toUtf8().constData()));
  }
  static void TearDownTestSuite() {
    delete cluster_;
    cluster_ = nullptr;
  }
  // Gives each case its own connection and its own SqlTables, so nothing SqlTables remembers about
  // tables or procedures passes from one case to the next. A fatal failure here makes gtest skip
  // the case's body, so the pointers are not used unset.
  void SetUp() override {
    ASSERT_FALSE(failure_) << failure_->toStdString();
    db_ = std::make_unique<Connection>(*cluster_);
    tables_ = std::make_unique<SqlTables>(db_->c);
    // Habits are emptied for each case, which lets a case count rows exactly. The users, the
    // friendship and whatever a case writes to other tables stay for the rest of the suite.
    PQclear(PQexec(db_->c, "delete from public.habits"));
  }

  // Builds a signed-in caller. The "sub" claim is the id the database reads as the current user;
  // no token is minted or checked on this path.
  static SqlCaller user(const QString &id) {
    return {QStringLiteral("authenticated"), QJsonObject{{"sub", id}, {"role", "authenticated"}}};
  }
  // One request as it comes off the wire: its target percent-encoded as a client sends it.
  HttpReply call(const QByteArray &method, const QString &target, const SqlCaller &caller, const QByteArray &body = {},
                 const QByteArray &prefer = {}) {
    // QUrl encodes what a request line cannot hold, such as a space as %20, and leaves an existing
    // %20 alone. Going through takeRequest() means the cases also cover how a target is decoded,
    // not just what SqlTables does with it.
    QByteArray wire = method + ' ' + QUrl(target).toEncoded() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    if (!prefer.isEmpty()) wire += "Prefer: " + prefer + "\r\n";
    wire += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    localbackend::WireRequest request;
    // EXPECT and not ASSERT, since gtest's fatal checks need a function returning void.
    EXPECT_TRUE(localbackend::takeRequest(wire, request)) << target.toStdString();
    return tables_->answer(request, caller);
  }
  // A body that is not a JSON array, such as an error object, reads as no rows. Cases therefore
  // look at the status or print the body as well as counting.
  static QJsonArray rows(const HttpReply &reply) { return QJsonDocument::fromJson(reply.body).array(); }
  QString sql(const QString &statement) { return value(db_->c, statement); }
  // Everything the database holds in the API's schema, to see that a request changed nothing.
  QString everything() {
    // pg_class lists indexes and views along with tables, so a dropped or added relation changes
    // the names. The row counts and user names follow in the same string, and one comparison
    // covers them all.
    return sql("select count(*) || ':' || coalesce(string_agg(c.relname, ',' order by c.relname), '') from pg_class c "
               "where c.relnamespace = 'public'::regnamespace") +
           sql("select count(*) from public.habits") + sql("select count(*) from auth.users") +
           sql("select string_agg(username, ',' order by id) from public.profiles");
  }

  // Shared by the whole suite, while the two pointers below belong to a single case.
  static LocalCluster *cluster_;
  static std::optional<QString> failure_;
  // Declared before tables_, which holds the raw connection. Members are destroyed in reverse
  // order, so the connection outlives its user.
  std::unique_ptr<Connection> db_;
  std::unique_ptr<SqlTables> tables_;
};
LocalCluster *SqlTablesTest::cluster_ = nullptr;
std::optional<QString> SqlTablesTest::failure_;

TEST_F(SqlTablesTest, RowsAreTheMigrationsRulesUnderTheCallersRole) {
  // Leaves out streak on purpose, so the value read back can only have come from the column's
  // default.
  QByteArray habit = QStringLiteral(R"({"id": "a0000000-0000-4000-8000-000000000001", "user_id": "%1",
                                              "template_name": "Reading", "verification_method_type": "manual"})")
                               .arg(ann)
                               .toUtf8();
  const HttpReply made = call("POST", "/rest/v1/habits", user(ann), habit, "return=representation");
  ASSERT_EQ(made.status, 201) << made.body.toStdString();
  EXPECT_EQ(rows(made).first().toObject().value("streak"), 0) << "the table's own default";

  // Each caller sends the same read, and the number of rows seen is decided by row security alone.
  // SqlCaller{} stands for the anonymous key because its role defaults to "anon".
  struct Case {
    const char *who;
    SqlCaller caller;
    int seen;
  } cases[] = {{"the owner", user(ann), 1},
               {"a friend", user(bo), 1},
               {"a stranger", user(cy), 0},
               {"the anonymous key", SqlCaller{}, 0},
               {"the service key", SqlCaller{QStringLiteral("service_role"), {}}, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.who);
    const HttpReply read = call("GET", "/rest/v1/habits?select=id,template_name&template_name=eq.Reading", c.caller);
    // Even callers who may see nothing get 200: row security filters a read and does not refuse
    // it.
    ASSERT_EQ(read.status, 200) << read.body.toStdString();
    EXPECT_EQ(rows(read).size(), c.seen);
  }
  // Another's row is neither written nor changed nor removed; one in another's name is refused.
  EXPECT_EQ(call("PATCH", "/rest/v1/habits?id=eq.a0000000-0000-4000-8000-000000000001", user(bo),
                 R"({"template_name": "Mine"})", "return=representation")
                .body,
            "[]");
  // A delete that matches no visible row is still 204, so the status proves nothing by itself; the
  // query after it shows the row is there and unchanged.
  EXPECT_EQ(call("DELETE", "/rest/v1/habits?id=eq.a0000000-0000-4000-8000-000000000001", user(cy)).status, 204);
  EXPECT_EQ(sql("select template_name from public.habits"), "Reading");
  // replace() edits `habit` in place, so from here on it carries the id ending in 2. The fresh id
  // matters: with the old one a key conflict could be the cause of the refusal instead of the
  // owner's name.
  const HttpReply forged = call("POST", "/rest/v1/habits", user(cy), habit.replace("a0000000-0000-4000-8000-000000000001", "a0000000-0000-4000-8000-000000000002"));
  EXPECT_EQ(forged.status, 403) << forged.body.toStdString();
  // PostgreSQL's code for insufficient privilege, which a row security violation raises.
  EXPECT_TRUE(forged.body.contains("42501"));

  // The owner's upsert merges; a repeated insert is the key's conflict; a value of the wrong type its error.
  const HttpReply merged = call("POST", "/rest/v1/habits?on_conflict=id", user(ann),
                                QStringLiteral(R"([{"id": "a0000000-0000-4000-8000-000000000001", "user_id": "%1", "streak": 4}])").arg(ann).toUtf8(),
                                "resolution=merge-duplicates");
  EXPECT_EQ(merged.status, 201) << merged.body.toStdString();
  // The upsert sent streak but no template_name. "Reading4" shows the new number was written and
  // the column left out kept its value.
  EXPECT_EQ(sql("select template_name || streak from public.habits"), "Reading4");
  // Turns the id back to the one ending in 1, which is already stored. Without a resolution
  // preference the duplicate is an error, not a merge.
  const HttpReply again = call("POST", "/rest/v1/habits", user(ann), habit.replace("a0000000-0000-4000-8000-000000000002", "a0000000-0000-4000-8000-000000000001"));
  EXPECT_EQ(again.status, 409) << again.body.toStdString();
  const HttpReply badType = call("GET", "/rest/v1/habits?id=eq.not-a-uuid", user(ann));
  EXPECT_EQ(badType.status, 400);
  // PostgreSQL's code for text that does not parse as the column's type. The filter's value gets
  // as far as the uuid conversion and fails there.
  EXPECT_TRUE(badType.body.contains("22P02")) << badType.body.toStdString();
}

TEST_F(SqlTablesTest, TheQueryLanguageReadsAsTheHostsDoes) {
  // Four rows with distinct streaks, so each filter picks out recognisable rows; the fourth has a
  // null name to show how nulls are compared and sorted.
  PQclear(PQexec(db_->c, QStringLiteral("insert into public.habits (user_id, template_name, streak) values "
                                        "('%1', 'a', 1), ('%1', 'b', 2), ('%1', 'c', 3), ('%1', null, 4)")
                             .arg(ann)
                             .toUtf8()
                             .constData()));
  // Two traces: the `or` case takes a for streak 1 and c for streak 3, but not the fourth row,
  // whose name is null. `neq.a` gives c and b without the fourth row, because comparing null with
  // 'a' is not true in SQL.
  struct Case {
    const char *query;
    const char *names;  // template_name of the rows answered, in order
  } cases[] = {
      {"streak=gt.1&order=streak.desc", "null,c,b"},
      {"streak=gte.2&streak=lt.4&order=streak", "b,c"},
      {"template_name=in.(a,\"c\")&order=template_name", "a,c"},
      {"template_name=is.null", "null"},
      {"template_name=not.is.null&order=streak&limit=1&offset=1", "b"},
      {"or=(streak.eq.1,and(streak.gte.3,template_name.not.is.null))&order=streak", "a,c"},
      {"not.or=(streak.eq.1,streak.eq.2)&order=streak.asc.nullsfirst", "c,null"},
      {"template_name=neq.a&order=template_name.desc.nullslast", "c,b"},
      {"template_name=like.*b*", "b"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.query);
    const HttpReply r = call("GET", QStringLiteral("/rest/v1/habits?select=template_name&") + c.query, user(ann));
    ASSERT_EQ(r.status, 200) << r.body.toStdString();
    QStringList names;
    // toString() turns a JSON null into an empty text, so null is spelled out to keep it apart
    // from an empty name.
    for (const QJsonValue &row : rows(r)) names << (row["template_name"].isNull() ? "null" : row["template_name"].toString());
    EXPECT_EQ(names.join(u',').toStdString(), c.names);
  }
}

// Names reach the statement only when the catalogue holds them; values only as
// parameters. Each hostile request is refused or reads as plain text, and leaves
// the database as it was.
TEST_F(SqlTablesTest, HostileNamesAndValuesChangeNothing) {
  // One row must exist: a filter that was widened to match everything would then return or remove
  // it and be noticed.
  PQclear(PQexec(db_->c, QStringLiteral("insert into public.habits (user_id, template_name) values ('%1', 'mine')")
                             .arg(ann)
                             .toUtf8()
                             .constData()));
  const QString before = everything();
  // The codes tell the stage that stopped a request: PGRST205 an unknown table, 42703 an unknown
  // column in the query, PGRST204 one in the body, PGRST202 a procedure or argument not found,
  // PGRST100 a query that does not parse. Rows with 200 or 204 are requests whose odd text is a
  // valid value.
  struct Case {
    const char *method;
    const char *target;
    const char *body;
    int status;
    const char *code;  // in the answer; empty for none
  } cases[] = {
      {"GET", "/rest/v1/habits;drop table public.habits", "", 404, "PGRST205"},
      {"GET", "/rest/v1/habits\"; delete from public.habits; --", "", 404, "PGRST205"},
      {"GET", "/rest/v1/pg_authid", "", 404, "PGRST205"},
      {"GET", "/rest/v1/../auth/users", "", 404, "PGRST205"},
      {"GET", "/rest/v1/habits?select=id,(select count(*) from auth.users)", "", 400, "42703"},
      {"GET", "/rest/v1/habits?select=xmin,ctid", "", 400, "42703"},
      {"GET", "/rest/v1/habits?limit=99999999999999999999999", "", 400, "PGRST100"},
      {"GET", "/rest/v1/habits?select=\"id\"\"; drop table public.habits; --\"", "", 400, "42703"},
      {"GET", "/rest/v1/habits?id)%20or%20(true=eq.1", "", 400, "42703"},
      {"GET", "/rest/v1/habits?order=id;delete from public.habits", "", 400, "42703"},
      {"GET", "/rest/v1/habits?order=id.desc;delete from public.habits", "", 400, "PGRST100"},
      {"GET", "/rest/v1/habits?limit=1;delete from public.habits", "", 400, "PGRST100"},
      {"GET", "/rest/v1/habits?template_name=like.x' or '1'='1", "", 200, ""},
      {"GET", "/rest/v1/habits?template_name=eq.mine' or 'x'='x", "", 200, ""},
      {"GET", "/rest/v1/habits?template_name=in.(\"a\\\",b\",\"}') or true --\")", "", 200, ""},
      {"GET", "/rest/v1/habits?template_name=is.null or true", "", 400, "PGRST100"},
      {"GET", "/rest/v1/habits?template_name=sql.true", "", 400, "PGRST100"},
      {"GET", "/rest/v1/habits?or=(template_name.eq.x) or (true)", "", 200, ""},
      {"POST", "/rest/v1/habits", "{\"user_id\": \"11111111-1111-4111-8111-111111111111\", \"template_name\": \"x\", "
                                   "\"streak) values (1); delete from public.habits; --\": 1}", 400, "PGRST204"},
      {"POST", "/rest/v1/habits?columns=user_id,template_name);delete from public.habits;--", "{}", 400, "PGRST204"},
      {"POST", "/rest/v1/habits?on_conflict=id) do nothing; delete from public.habits; --",
       "{\"user_id\": \"11111111-1111-4111-8111-111111111111\"}", 400, "42703"},
      {"PATCH", "/rest/v1/habits?template_name=eq.mine", "{\"streak = 1, template_name\": \"x\"}", 400, "PGRST204"},
      {"DELETE", "/rest/v1/habits?template_name=eq.x' or '1'='1", "", 204, ""},
      {"POST", "/rest/v1/rpc/touch_app_presence(); delete from public.habits; --", "{}", 404, "PGRST202"},
      {"POST", "/rest/v1/rpc/find_user_by_email", "{\"lookup_email => null); delete from public.habits; --\": 1}",
       404, "PGRST202"},
      {"POST", "/rest/v1/rpc/pg_terminate_backend", "{\"pid\": 1}", 404, "PGRST202"},
  };
  for (const Case &c : cases) {
    // Names the request, since many rows share a status and code.
    SCOPED_TRACE(std::string(c.method) + " " + c.target + " " + c.body);
    const HttpReply r = call(c.method, c.target, user(ann), c.body);
    EXPECT_EQ(r.status, c.status) << r.body.toStdString();
    // Tests the first character, so an empty code skips the check.
    if (*c.code) EXPECT_TRUE(r.body.contains(c.code)) << r.body.toStdString();
    if (r.status == 200) EXPECT_EQ(r.body, "[]") << "a hostile value is only text nothing equals";
    // Compared after each request rather than once at the end, so a change is pinned to the
    // request that made it.
    EXPECT_EQ(everything(), before);
  }
  // A value with quotes, a dollar sign, a backslash and a comma goes in and comes back as it was sent.
  const QString odd = QStringLiteral("it's $1 \\\" ,) -- ; drop table x");
  const HttpReply made = call("POST", "/rest/v1/habits", user(ann),
                              QJsonDocument(QJsonObject{{"user_id", ann}, {"template_name", odd}}).toJson(),
                              "return=representation");
  ASSERT_EQ(made.status, 201) << made.body.toStdString();
  // Backslashes are doubled before the quotes are escaped; the other way round, the backslashes
  // added for the quotes would be doubled too. The pair \" thus becomes \\\" inside the quoted
  // list item. replace() works in place, hence the copy.
  const HttpReply found = call("GET", "/rest/v1/habits?select=template_name&template_name=in.(\"" +
                                          QString(odd).replace("\\", "\\\\").replace("\"", "\\\"") + "\")",
                               user(ann));
  ASSERT_EQ(rows(found).size(), 1) << found.body.toStdString();
  EXPECT_EQ(rows(found).first()["template_name"].toString(), odd);
  // After "eq." the rest is taken as the value whole, so no quoting is needed, unlike in a list.
  const HttpReply equal = call("GET", "/rest/v1/habits?select=template_name&template_name=eq." + odd, user(ann));
  EXPECT_EQ(rows(equal).size(), 1) << equal.body.toStdString();
}

TEST_F(SqlTablesTest, ProceduresTakeTheirArgumentsByNameAndType) {
  // A set of rows from a text array; the caller's claims reach auth.uid().
  const HttpReply found = call("POST", "/rest/v1/rpc/find_users_by_emails", user(ann),
                               R"({"lookup_emails": ["BO@vantry.test", "nobody@vantry.test"]})");
  ASSERT_EQ(found.status, 200) << found.body.toStdString();
  // Two addresses go in and one row comes out: the unknown one is skipped, and "BO@" finds bo's
  // lower-case address, so the lookup ignores case.
  ASSERT_EQ(rows(found).size(), 1);
  EXPECT_EQ(rows(found).first()["id"].toString(), bo);
  const HttpReply anonymous = call("POST", "/rest/v1/rpc/find_users_by_emails", SqlCaller{},
                                   R"({"lookup_emails": ["bo@vantry.test"]})");
  // 401 for a caller with no session, where the signed-in caller refused in the rows' test got
  // 403.
  EXPECT_EQ(anonymous.status, 401) << anonymous.body.toStdString();
  // A procedure returning nothing: 204, its work done under the caller's id.
  EXPECT_EQ(call("POST", "/rest/v1/rpc/touch_app_presence", user(cy)).status, 204);
  // The request had no body, so the id in this row can only have come from the caller's claims.
  EXPECT_EQ(sql("select user_id from public.app_presence"), cy);
  // Its own refusal, and arguments it does not take.
  const HttpReply refused = call("POST", "/rest/v1/rpc/accept_friend_request", user(cy),
                                 R"({"request_id": "a0000000-0000-4000-8000-00000000dead"})");
  EXPECT_EQ(refused.status, 400);
  // The code of an exception raised by the procedure itself, which shows that the call reached its
  // body.
  EXPECT_TRUE(refused.body.contains("P0001")) << refused.body.toStdString();
  // Procedures are found by name together with argument names, so a wrong argument name is "not
  // found". With the right name and a value that is no uuid, the next call is found and fails on
  // the type, giving 400.
  EXPECT_EQ(call("POST", "/rest/v1/rpc/accept_friend_request", user(cy), R"({"id": "x"})").status, 404);
  EXPECT_EQ(call("POST", "/rest/v1/rpc/accept_friend_request", user(cy), R"({"request_id": "x"})").status, 400);
}

}  // namespace
