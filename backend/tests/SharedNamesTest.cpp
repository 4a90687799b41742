// What the access table's counts cannot show, on both backends alike: the
// names a row carries are its parties' own whatever the writer sent, a
// profile opens to whoever shares a row of each kind with its user, a day
// stored verified keeps its place when the app uploads it again, and a removed
// friendship ends what was pending between the two. Each backend
// is driven as its callers drive it: PostgreSQL as each caller under row
// security, the local backend over HTTP with the caller's token.
#include "SharedCluster.h"

#include "fakes/backend/FakeBackend.h"
#include "support/Waits.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrlQuery>
#include <QUuid>

namespace shared_names_test {

using backend_testing::PgConnection;

// Doubles each single quote and wraps the text in quotes, so that O'Neil becomes 'O''Neil'.
// Backslashes pass through as they are, which fits PostgreSQL's standard strings.
QString sqlLiteral(const QString &s) { return u'\'' + QString(s).replace(u'\'', QStringLiteral("''")) + u'\''; }
// Compact output holds no line breaks, so the same text can sit in an SQL literal or serve as an
// HTTP body.
QString json(const QJsonObject &o) { return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)); }

// One backend, as its callers and as the backend itself (`seed`) write to it.
class Side {
 public:
  virtual ~Side() = default;
  virtual QString name() const = 0;
  // Returns the new user's id, which the tests then pass as `caller` and put in the rows' user
  // columns.
  virtual QString addUser(const QString &email) = 0;
  // Whether the caller's insert (or upload: insert or merge on the key) was taken.
  virtual bool write(const QString &caller, const QString &table, const QJsonObject &row, bool upload = false) = 0;
  // The rows the caller reads; filter "column=eq.value&…".
  virtual QJsonArray read(const QString &caller, const QString &table, const QString &filter) = 0;
  // Tells only whether the procedure ran; what it returned is dropped, so the tests look at its
  // effect with `read`.
  virtual bool call(const QString &caller, const QString &procedure, const QJsonObject &args) = 0;
  // The rows the caller's PATCH (with `patch`) or DELETE (without) changed.
  virtual int change(const QString &caller, const QString &table, const QString &filter,
                     const std::optional<QJsonObject> &patch) = 0;
  // Writes with no caller at all: over the connection's own role in PostgreSQL, straight into the
  // tables in the local backend. The tests use it for rows that must exist whether or not a user
  // could have written them.
  virtual void seed(const QString &table, const QJsonObject &row) = 0;
};

// Each operation done for a caller is one transaction on the single connection `db_`. The caller's
// identity lasts only as long as that transaction, so each method has to end it before it returns,
// or the next one would start inside it.
class PostgresSide : public Side {
 public:
  // A constructor cannot abort the test, so a failure is only recorded here and `db_` stays null.
  // The fixture's SetUp checks for recorded failures before a test body can use this object.
  explicit PostgresSide(const QString &database) {
    QString error;
    db_ = backend_testing::migratedDatabase(database, &error);
    EXPECT_TRUE(db_) << error.toStdString();
  }
  QString name() const override { return QStringLiteral("PostgreSQL"); }
  QString addUser(const QString &email) override {
    return db_->value(QStringLiteral("insert into auth.users (email) values (%1) returning id").arg(sqlLiteral(email)));
  }
  bool write(const QString &caller, const QString &table, const QJsonObject &row, bool upload = false) override {
    // Only the columns present in the row are named. A column left out takes its table default on
    // insert and keeps its stored value on an upload.
    const QStringList columns = row.keys();
    QStringList merged;
    // An upload overwrites each sent column with the incoming value, `id` included, which is the
    // conflict key and so does not change.
    for (const QString &c : columns) merged << QStringLiteral("\"%1\" = excluded.\"%1\"").arg(c);
    const QString list = u'"' + columns.join(QStringLiteral("\", \"")) + u'"';
    // jsonb_populate_record turns the JSON into a row of the table's own type, so uuids,
    // timestamps and booleans need no casts here. Selecting the listed columns alone matters: the
    // function fills absent ones with null, which would override their defaults. The arguments go
    // in through one `arg` call, so a percent sign inside the row's JSON is not taken for a
    // placeholder.
    const QString statement =
        QStringLiteral("insert into public.%1 (%2) select %2 from jsonb_populate_record(null::public.%1, %3)")
            .arg(table, list, sqlLiteral(json(row))) +
        (upload ? QStringLiteral(" on conflict (id) do update set ") + merged.join(QStringLiteral(", ")) : QString());
    return asCaller(caller, statement);
  }
  QJsonArray read(const QString &caller, const QString &table, const QString &filter) override {
    // The leading "true" keeps the where clause valid for an empty filter, and lets the conditions
    // be joined with "and" without a special case.
    QStringList conditions{QStringLiteral("true")};
    // Splits "id=eq.X" into the column `id` and the value X, then compares as text so that one
    // form serves each column type. A boolean prints as true or false, so "is_verified=eq.true"
    // works; a uuid prints in lower case, so the filter has to give it that way.
    for (const QString &item : filter.split(u'&', Qt::SkipEmptyParts))
      conditions << QStringLiteral("t.\"%1\"::text = %2").arg(item.section(QStringLiteral("=eq."), 0, 0),
                                                              sqlLiteral(item.section(QStringLiteral("=eq."), 1)));
    // jsonb_agg over no rows is null, hence the coalesce to an empty array. The `arg` call binds
    // to the select alone, not to the claims in front of it, so the caller's text is never
    // searched for placeholders.
    const QString rows = db_->value(claims(caller) + QStringLiteral("select coalesce(jsonb_agg(t), '[]') from public.%1 t where %2")
                                                         .arg(table, conditions.join(QStringLiteral(" and "))));
    // A read has nothing to keep. The rollback drops the caller's role and claims with the
    // transaction, and also clears one that an error has aborted.
    db_->exec(QStringLiteral("rollback"));
    return QJsonDocument::fromJson(rows.toUtf8()).array();
  }
  bool call(const QString &caller, const QString &procedure, const QJsonObject &args) override {
    QStringList named;
    // Builds named arguments such as request_id => 'c000…', so their order does not matter. Values
    // are taken with toString, so they must be JSON strings; PostgreSQL converts the untyped
    // literals to the parameter types.
    for (auto it = args.begin(); it != args.end(); ++it) named << it.key() + QStringLiteral(" => ") + sqlLiteral(it.value().toString());
    return asCaller(caller, QStringLiteral("select public.%1(%2)").arg(procedure, named.join(QStringLiteral(", "))));
  }
  int change(const QString &caller, const QString &table, const QString &filter,
             const std::optional<QJsonObject> &patch) override {
    QStringList conditions{QStringLiteral("true")};
    for (const QString &item : filter.split(u'&', Qt::SkipEmptyParts))
      conditions << QStringLiteral("t.\"%1\"::text = %2").arg(item.section(QStringLiteral("=eq."), 0, 0),
                                                              sqlLiteral(item.section(QStringLiteral("=eq."), 1)));
    QString statement = QStringLiteral("delete from public.%1 t where %2");
    if (patch) {
      const QString list = u'"' + patch->keys().join(QStringLiteral("\", \"")) + u'"';
      // The template is filled in two passes. This one sets the column list and the patch, and
      // puts "%1" and "%2" back in place of themselves, so that the shared code below can fill the
      // table and the conditions for update and delete alike.
      statement = QStringLiteral("update public.%1 t set (%3) = (select %3 from jsonb_populate_record(null::public.%1, %4)) where %2")
                      .arg(QStringLiteral("%1"), QStringLiteral("%2"), list, sqlLiteral(json(*patch)));
    }
    // Counting the returned rows gives the number the caller really changed. Rows that row
    // security hides from the caller are passed over without an error, so such a change counts 0.
    const QString count = db_->value(claims(caller) + QStringLiteral("with c as (") +
                                     statement.arg(table, conditions.join(QStringLiteral(" and "))) +
                                     QStringLiteral(" returning 1) select count(*) from c"));
    // The result is either a number or a text that starts with "error". An error has aborted the
    // transaction and can only be rolled back; any count, 0 included, is committed so that later
    // reads see the change.
    db_->exec(count.startsWith(QStringLiteral("error")) ? QStringLiteral("rollback") : QStringLiteral("commit"));
    // -1 means the statement was refused and 0 that it ran but touched no row; the tests tell the
    // two apart.
    return count.startsWith(QStringLiteral("error")) ? -1 : count.toInt();
  }
  void seed(const QString &table, const QJsonObject &row) override {
    const QString list = u'"' + row.keys().join(QStringLiteral("\", \"")) + u'"';
    // No transaction or claims here, so the statement commits by itself under the connection's own
    // role. `exec` gives back an error if there is one, and nullopt is success.
    EXPECT_EQ(db_->exec(QStringLiteral("insert into public.%1 (%2) select %2 from jsonb_populate_record(null::public.%1, %3)")
                            .arg(table, list, sqlLiteral(json(row)))),
              std::nullopt);
  }

 private:
  // Opens a transaction and leaves it open: whoever uses this text must add a commit or a
  // rollback. The third argument of set_config makes both settings local to that transaction, so
  // neither the claims nor the role can reach the next caller or a later `seed`. Setting `role` is
  // what takes the connection out of its own role and puts the statement under the policies for
  // signed-in users.
  static QString claims(const QString &caller) {
    return QStringLiteral("begin; select set_config('request.jwt.claims', %1, true), set_config('role', 'authenticated', true); ")
        .arg(sqlLiteral(json(QJsonObject{{"sub", caller}, {"role", "authenticated"}})));
  }
  bool asCaller(const QString &caller, const QString &statement) {
    // `exec` returns the error, so a true condition is a refusal. The commit is part of the same
    // text, so a constraint checked only at commit counts as a refusal too. After an error the
    // rest of the text is not run, and without the rollback the aborted transaction would make the
    // following statements fail.
    if (db_->exec(claims(caller) + statement + QStringLiteral("; commit;"))) {
      db_->exec(QStringLiteral("rollback"));
      return false;
    }
    return true;
  }
  std::unique_ptr<PgConnection> db_;
};

// Speaks the same REST dialect as PostgREST: tables and procedures are paths, the filter is the
// query string, and the Prefer header picks between a plain insert and a merge. Only `addUser` and
// `seed` go round HTTP.
class LocalSide : public Side {
 public:
  LocalSide() {
    // Done before the backend listens, so that whatever it sets up is in place for the first
    // request.
    fake::stateSharedRowRules(backend_);
    EXPECT_TRUE(backend_.listen());
  }
  QString name() const override { return QStringLiteral("the local backend"); }
  QString addUser(const QString &email) override { return backend_.addUser(email, QStringLiteral("pw")).id; }
  bool write(const QString &caller, const QString &table, const QJsonObject &row, bool upload = false) override {
    return send(caller, "POST", QStringLiteral("/rest/v1/") + table, {}, json(row).toUtf8(),
                upload ? "resolution=merge-duplicates,return=minimal" : "return=minimal")
               .first < 300;
  }
  QJsonArray read(const QString &caller, const QString &table, const QString &filter) override {
    const auto [status, body] = send(caller, "GET", QStringLiteral("/rest/v1/") + table, filter, {}, {});
    // A filter that matches nothing is still a 200 with an empty array, so any other status is a
    // failure of the test itself and not a row the caller may not see.
    EXPECT_EQ(status, 200) << body.toStdString();
    return QJsonDocument::fromJson(body).array();
  }
  bool call(const QString &caller, const QString &procedure, const QJsonObject &args) override {
    return send(caller, "POST", QStringLiteral("/rest/v1/rpc/") + procedure, {}, json(args).toUtf8(), {}).first < 300;
  }
  int change(const QString &caller, const QString &table, const QString &filter,
             const std::optional<QJsonObject> &patch) override {
    // "return=representation" makes the answer list the changed rows, and their number is the
    // result. An empty patch object is still a PATCH; only nullopt means DELETE.
    const auto [status, body] = send(caller, patch ? "PATCH" : "DELETE", QStringLiteral("/rest/v1/") + table, filter,
                                     patch ? json(*patch).toUtf8() : QByteArray(), "return=representation");
    return status < 300 ? int(QJsonDocument::fromJson(body).array().size()) : -1;
  }
  void seed(const QString &table, const QJsonObject &row) override { backend_.tables().insert(table, row); }
  fake::FakeBackend &backend() { return backend_; }

  std::pair<int, QByteArray> send(const QString &caller, const QByteArray &verb, const QString &path,
                                  const QString &filter, const QByteArray &body, const QByteArray &prefer) {
    QUrl url(backend_.url() + path);
    QUrlQuery query;
    // Splits at the first "=" only, so "id=eq.X" becomes the key `id` with the value "eq.X". The
    // operator stays in the value, where REST expects it, while PostgresSide cuts it off; that is
    // how one filter string serves both.
    for (const QString &item : filter.split(u'&', Qt::SkipEmptyParts))
      query.addQueryItem(item.section(u'=', 0, 0), item.section(u'=', 1));
    url.setQuery(query);
    QNetworkRequest r(url);
    r.setRawHeader("apikey", backend_.anonKey().toUtf8());
    // The token is made for the caller on each request, so one network manager can act for several
    // users in turn without a sign-in.
    r.setRawHeader("Authorization", "Bearer " + backend_.accessTokenFor(caller).toUtf8());
    r.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    if (!prefer.isEmpty()) r.setRawHeader("Prefer", prefer);
    // A request without a body uses the overload that sends none, so GET and DELETE go out bare.
    QNetworkReply *reply = body.isEmpty() ? network_.sendCustomRequest(r, verb) : network_.sendCustomRequest(r, verb, body);
    if (!vantry_test::runUntil([reply] { return reply->isFinished(); })) return {0, "no answer"};
    // The deletion waits for the event loop, so the reply can still be read in the next line.
    reply->deleteLater();
    return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
  }

 private:
  // Members are destroyed in reverse order, so the client goes away before the server it talks to.
  fake::FakeBackend backend_;
  QNetworkAccessManager network_;
};

// gtest builds a new fixture for each test, so both backends start empty every time. The tests can
// therefore use the same emails and fixed ids again, and count rows without a filter.
class BothBackends : public ::testing::Test {
 protected:
  void SetUp() override {
    // A database of its own, named within PostgreSQL's 63 characters.
    static int made = 0;
    // The counter is static because a member would start over with each fixture. The databases
    // become both_backends_1, both_backends_2 and so on, all in the one shared cluster.
    postgres = std::make_unique<PostgresSide>(QStringLiteral("both_backends_%1").arg(++made));
    local = std::make_unique<LocalSide>();
    // Turns the failures recorded by the two constructors into a fatal one. gtest then skips the
    // test body, which would otherwise use a null connection.
    ASSERT_FALSE(HasFailure());
  }
  // The pointers are borrowed from the fixture. A test loops over them with the same steps, and
  // since an ASSERT leaves the whole test body, one that fails on PostgreSQL means the local
  // backend is not tried.
  std::vector<Side *> sides() { return {postgres.get(), local.get()}; }

  std::unique_ptr<PostgresSide> postgres;
  std::unique_ptr<LocalSide> local;
};

// Expects exactly one row. With another number it gives a text such as "<0 rows>", which equals no
// expected name and shows the count in the failure message.
QString field(const QJsonArray &rows, const char *column) {
  return rows.size() == 1 ? rows.first().toObject().value(QLatin1String(column)).toString() : QStringLiteral("<%1 rows>").arg(rows.size());
}

TEST_F(BothBackends, EveryCopiedNameIsItsPartysOwnWhateverTheWriterSent) {
  for (Side *side : sides()) {
    SCOPED_TRACE(side->name().toStdString());
    const QString ann = side->addUser(QStringLiteral("ann@vantry.test"));
    const QString cy = side->addUser(QStringLiteral("cy@vantry.test"));
    side->addUser(QStringLiteral("bo@vantry.test"));
    const QString forged = QStringLiteral("bo@vantry.test");
    const QString request = QStringLiteral("c0000000-0000-4000-8000-000000000001");
    // cy is the one writing, but puts bo's name in both columns. bo has no part in the request, so
    // either name surviving would show that the sent text was stored.
    ASSERT_TRUE(side->write(cy, QStringLiteral("friend_requests"),
                            {{"id", request}, {"from_user", cy}, {"to_user", ann}, {"from_username", forged},
                             {"to_username", forged}}));
    const QJsonArray asked = side->read(ann, QStringLiteral("friend_requests"), QStringLiteral("id=eq.") + request);
    EXPECT_EQ(field(asked, "from_username"), QStringLiteral("cy@vantry.test"));
    EXPECT_EQ(field(asked, "to_username"), QStringLiteral("ann@vantry.test"));
    ASSERT_TRUE(side->call(ann, QStringLiteral("accept_friend_request"), {{"request_id", request}}));
    // Accepting makes the asker the row's `user_id` and the one who accepts its `friend_id`, so
    // the request is looked up by cy and the names must follow in that order.
    const QJsonArray friends = side->read(ann, QStringLiteral("friends"), QStringLiteral("user_id=eq.") + cy);
    EXPECT_EQ(field(friends, "user_username"), QStringLiteral("cy@vantry.test"));
    EXPECT_EQ(field(friends, "friend_username"), QStringLiteral("ann@vantry.test"));

    // Each table with a name of its writer, and that name's column.
    const QString contract = QStringLiteral("c0000000-0000-4000-8000-000000000002");
    // The order counts: the exception names the contract in its `contract_id`, so the contract has
    // to be written first.
    const struct {
      const char *table, *column;
      QJsonObject row;
      QString name;
    } writes[] = {
        {"pokes", "from_username", {{"from_user_id", cy}, {"to_user_id", ann}, {"from_username", forged}, {"message", "Go"}},
         QStringLiteral("cy@vantry.test")},
        {"delay_waivers", "from_username",
         {{"from_user_id", cy}, {"to_user_id", ann}, {"from_username", forged}, {"target", "habit"}},
         QStringLiteral("cy@vantry.test")},
        {"friend_contracts", "proposer_username",
         {{"id", contract}, {"proposer_id", cy}, {"signer_id", ann}, {"proposer_username", forged}},
         QStringLiteral("cy@vantry.test")},
        {"friend_contract_exceptions", "asker_username",
         {{"contract_id", contract}, {"asker_id", cy}, {"asker_username", forged}, {"day", "2026-03-11"}},
         QStringLiteral("cy@vantry.test")},
        {"feedback_messages", "user_email", {{"user_id", cy}, {"user_email", forged}, {"body", "Hi"}},
         QStringLiteral("cy@vantry.test")},
    };
    for (const auto &w : writes) {
      SCOPED_TRACE(w.table);
      ASSERT_TRUE(side->write(cy, QLatin1String(w.table), w.row));
      // Read back by the writer without a filter. cy has written a single row to each of these
      // tables, which is what `field` needs.
      const QJsonArray rows = side->read(cy, QLatin1String(w.table), {});
      EXPECT_EQ(field(rows, w.column), w.name);
    }
  }
}

TEST_F(BothBackends, AProfileOpensToWhoSharesARowOfEachKindWithItsUser) {
  for (Side *side : sides()) {
    SCOPED_TRACE(side->name().toStdString());
    const QString ann = side->addUser(QStringLiteral("ann@vantry.test"));
    const QString nobody = side->addUser(QStringLiteral("nobody@vantry.test"));
    // Rows the backend holds, whichever way round they were written.
    const struct {
      const char *table, *first, *second;
    } kinds[] = {{"friends", "user_id", "friend_id"},
                 {"friend_requests", "from_user", "to_user"},
                 {"friend_contracts", "proposer_id", "signer_id"},
                 {"pokes", "from_user_id", "to_user_id"},
                 {"delay_waivers", "from_user_id", "to_user_id"}};
    for (const auto &k : kinds) {
      SCOPED_TRACE(k.table);
      // A new user for each kind, so that a profile opened by an earlier row cannot hide a kind
      // that opens nothing. The read before the seed shows that the profile starts closed.
      const QString other = side->addUser(QLatin1String(k.table) + QStringLiteral("@vantry.test"));
      EXPECT_EQ(side->read(ann, QStringLiteral("profiles"), QStringLiteral("id=eq.") + other).size(), 0);
      side->seed(QLatin1String(k.table), {{"id", QUuid::createUuid().toString(QUuid::WithoutBraces)},
                                          {QLatin1String(k.first), other},
                                          {QLatin1String(k.second), ann}});
      EXPECT_EQ(field(side->read(ann, QStringLiteral("profiles"), QStringLiteral("id=eq.") + other), "username"),
                QLatin1String(k.table) + QStringLiteral("@vantry.test"));
      // The seeded row has the other user in its first column and ann in its second, so reading
      // both ways checks each column's side of the rule.
      EXPECT_EQ(field(side->read(other, QStringLiteral("profiles"), QStringLiteral("id=eq.") + ann), "username"),
                QStringLiteral("ann@vantry.test"));
    }
    // Seven users exist by now: ann, this one and one for each of the five kinds. Without a shared
    // row, an unfiltered read still returns one profile.
    EXPECT_EQ(side->read(nobody, QStringLiteral("profiles"), {}).size(), 1) << "only their own";
  }
}

TEST_F(BothBackends, AnUploadKeepsADayStoredVerifiedAndTakesNoNewOneWithoutAVerdict) {
  for (Side *side : sides()) {
    SCOPED_TRACE(side->name().toStdString());
    const QString ann = side->addUser(QStringLiteral("ann@vantry.test"));
    const QString habit = QStringLiteral("c0000000-0000-4000-8000-0000000000a1");
    // The habit is a recorded one and no verdict is seeded for it, so any credit accepted below
    // can only come from what is already stored.
    side->seed(QStringLiteral("habits"), {{"id", habit}, {"user_id", ann}, {"verification_method_type", "video"}});
    const auto day = [&](const char *id, const char *at, bool verified) {
      return QJsonObject{{"id", QLatin1String(id)}, {"user_id", ann}, {"habit_id", habit},
                         {"timestamp", QLatin1String(at)}, {"is_verified", verified}};
    };
    // Stored before the rule: verified, and one that failed.
    side->seed(QStringLiteral("verification_records"), day("c0000000-0000-4000-8000-0000000000b1", "2026-03-05T09:00:00+00:00", true));
    side->seed(QStringLiteral("verification_records"), day("c0000000-0000-4000-8000-0000000000b2", "2026-03-06T09:00:00+00:00", false));
    const QString records = QStringLiteral("verification_records");
    EXPECT_TRUE(side->write(ann, records, day("c0000000-0000-4000-8000-0000000000b1", "2026-03-05T09:00:00+00:00", true), true));
    // Uploading over a stored row is not enough by itself: this day exists, but as unverified, and
    // the merge would turn it to verified.
    EXPECT_FALSE(side->write(ann, records, day("c0000000-0000-4000-8000-0000000000b2", "2026-03-06T09:00:00+00:00", true), true));
    EXPECT_FALSE(side->write(ann, records, day("c0000000-0000-4000-8000-0000000000b3", "2026-03-07T09:00:00+00:00", true), true));
    EXPECT_FALSE(side->write(ann, records, day("c0000000-0000-4000-8000-0000000000b1", "2026-03-09T09:00:00+00:00", true), true))
        << "a stored day does not move to another";
    // Only the first day is left: the second kept its false and the third was never inserted, so
    // the refused uploads left nothing behind.
    EXPECT_EQ(side->read(ann, records, QStringLiteral("is_verified=eq.true")).size(), 1);
  }
}

// A verdict backs one day of one habit, and a recorded habit's day reads as
// verified only with one, whatever the order of the writes: days walked a
// little at a time, a spell as a manual habit, rows uploaded before their habit.
TEST_F(BothBackends, AVerdictBacksOneDayOfOneHabitWhateverTheOrderOfWrites) {
  for (Side *side : sides()) {
    SCOPED_TRACE(side->name().toStdString());
    const QString ann = side->addUser(QStringLiteral("ann@vantry.test"));
    const QString bo = side->addUser(QStringLiteral("bo@vantry.test"));
    // bo is made a friend so that he can read ann's days; the checks below ask through him what a
    // friend gets to see.
    side->seed(QStringLiteral("friends"), {{"id", QStringLiteral("c1000000-0000-4000-8000-000000000001")},
                                           {"user_id", ann}, {"friend_id", bo}});
    const QString stretch = QStringLiteral("c1000000-0000-4000-8000-0000000000a1");
    const QString walk = QStringLiteral("c1000000-0000-4000-8000-0000000000a2");
    const QString later = QStringLiteral("c1000000-0000-4000-8000-0000000000a3");
    // `later` has an id but no habit yet. It is written at the end, after days that refer to it.
    for (const QString &habit : {stretch, walk})
      side->seed(QStringLiteral("habits"), {{"id", habit}, {"user_id", ann}, {"verification_method_type", "video"}});
    // The only verdict in this test. It matches `stretch` alone, so no day of `walk` or `later`
    // can draw on it.
    side->seed(QStringLiteral("grading_verdicts"),
               {{"id", QStringLiteral("c1000000-0000-4000-8000-0000000000f1")}, {"user_id", ann},
                {"candidates", QJsonArray{}}, {"verdict", QJsonObject{{"activity", "Stretch"}}},
                {"matched_habit_id", stretch}, {"graded_at", QStringLiteral("2026-03-20T10:00:00+00:00")}});
    const QString records = QStringLiteral("verification_records");
    const auto day = [&](const char *id, const QString &habit, const char *at, bool verified = true) {
      return QJsonObject{{"id", QLatin1String(id)}, {"user_id", ann}, {"habit_id", habit},
                         {"timestamp", QLatin1String(at)}, {"is_verified", verified}};
    };
    const auto verified = [&](const QString &reader, const char *id) {
      return side->read(reader, records, QStringLiteral("id=eq.") + QLatin1String(id)).first().toObject().value("is_verified").toBool();
    };

    // Graded three days late, the verdict still verifies the day recorded; then it is used up.
    EXPECT_TRUE(side->write(ann, records, day("c1000000-0000-4000-8000-0000000000b1", stretch, "2026-03-17T09:00:00+00:00"), true));
    // These days lie on both sides of the grading moment, March 20 at 10:00, so their dates alone
    // do not explain the refusals: the one verdict already backs the first day.
    for (const char *at : {"2026-03-18T09:00:00+00:00", "2026-03-19T09:00:00+00:00", "2026-03-20T09:00:00+00:00",
                           "2026-03-21T09:00:00+00:00"})
      EXPECT_FALSE(side->write(ann, records, day("c1000000-0000-4000-8000-0000000000b2", stretch, at), true)) << at;
    // The same day uploaded again, and moved by less than a day from when it was credited; no further.
    EXPECT_TRUE(side->write(ann, records, day("c1000000-0000-4000-8000-0000000000b1", stretch, "2026-03-17T09:00:00+00:00"), true));
    // 23 hours after the credited time of March 17, 09:00, so still within a day of it.
    EXPECT_TRUE(side->write(ann, records, day("c1000000-0000-4000-8000-0000000000b1", stretch, "2026-03-18T08:00:00+00:00"), true));
    // Also 23 hours after the time now stored, but 46 hours after the credited one. The limit
    // counts from the credit, so small steps cannot add up to a new day.
    EXPECT_FALSE(side->write(ann, records, day("c1000000-0000-4000-8000-0000000000b1", stretch, "2026-03-19T07:00:00+00:00"), true))
        << "walked a second time";

    // A manual spell: the user's word while it lasts, not once the habit is recorded again.
    const QJsonObject manual{{"id", walk}, {"user_id", ann}, {"verification_method_type", "manual"}};
    ASSERT_TRUE(side->write(ann, QStringLiteral("habits"), manual, true));
    // No verdict exists for `walk`; the day is taken because the habit is manual at this moment.
    EXPECT_TRUE(side->write(ann, records, day("c1000000-0000-4000-8000-0000000000b3", walk, "2026-03-18T09:00:00+00:00"), true));
    EXPECT_TRUE(verified(bo, "c1000000-0000-4000-8000-0000000000b3")) << "checked by hand while manual";
    ASSERT_TRUE(side->write(ann, QStringLiteral("habits"),
                            {{"id", walk}, {"user_id", ann}, {"verification_method_type", "video"}}, true));
    // Nobody wrote to the day itself: changing the habit back is what took the credit away, for
    // the friend and for the owner alike.
    EXPECT_FALSE(verified(bo, "c1000000-0000-4000-8000-0000000000b3"));
    EXPECT_FALSE(verified(ann, "c1000000-0000-4000-8000-0000000000b3"));
    EXPECT_FALSE(side->write(ann, records, day("c1000000-0000-4000-8000-0000000000b3", walk, "2026-03-18T09:00:00+00:00"), true))
        << "and uploaded again, it needs a verdict";
    EXPECT_TRUE(verified(bo, "c1000000-0000-4000-8000-0000000000b1")) << "a day a verdict backs stays";

    // Rows before their habit: refused from the API; one stored earlier loses its credit once the habit is recorded.
    EXPECT_FALSE(side->write(ann, records, day("c1000000-0000-4000-8000-0000000000b4", later, "2026-03-18T09:00:00+00:00"), true));
    // Seeding gets past the refusal just seen and leaves a verified day whose habit does not
    // exist. Writing the habit next must settle that day as well.
    side->seed(records, day("c1000000-0000-4000-8000-0000000000b5", later, "2026-03-18T09:00:00+00:00"));
    ASSERT_TRUE(side->write(ann, QStringLiteral("habits"),
                            {{"id", later}, {"user_id", ann}, {"verification_method_type", "video"}}));
    EXPECT_FALSE(verified(bo, "c1000000-0000-4000-8000-0000000000b5"));
  }
}

// A habit deleted and made again with its id is a new habit: the days its
// verdicts credited and the verdicts left unused stay with the deleted one.
TEST_F(BothBackends, AHabitMadeAgainStartsWithNoCredit) {
  for (Side *side : sides()) {
    SCOPED_TRACE(side->name().toStdString());
    const QString ann = side->addUser(QStringLiteral("ann@vantry.test"));
    const QString run = QStringLiteral("c2000000-0000-4000-8000-0000000000a1");
    const QJsonObject habit{{"id", run}, {"user_id", ann}, {"verification_method_type", "video"}};
    const QString records = QStringLiteral("verification_records");
    side->seed(QStringLiteral("habits"), habit);
    // Two verdicts: the first upload uses up one, and the other is still free when the habit is
    // deleted.
    for (const char *graded : {"2026-03-20T10:00:00+00:00", "2026-03-21T10:00:00+00:00"})
      side->seed(QStringLiteral("grading_verdicts"),
                 {{"id", QUuid::createUuid().toString(QUuid::WithoutBraces)}, {"user_id", ann},
                  {"candidates", QJsonArray{}}, {"verdict", QJsonObject{{"activity", "Run"}}},
                  {"matched_habit_id", run}, {"graded_at", QLatin1String(graded)}});
    const auto day = [&](const char *id, const char *at) {
      return QJsonObject{{"id", QLatin1String(id)}, {"user_id", ann}, {"habit_id", run},
                         {"timestamp", QLatin1String(at)}, {"is_verified", true}};
    };
    ASSERT_TRUE(side->write(ann, records, day("c2000000-0000-4000-8000-0000000000b1", "2026-03-20T09:00:00+00:00"), true));
    // Without a patch this is a delete, and ann must be able to do it herself.
    ASSERT_EQ(side->change(ann, QStringLiteral("habits"), QStringLiteral("id=eq.") + run, std::nullopt), 1);
    ASSERT_TRUE(side->write(ann, QStringLiteral("habits"), habit));
    const QJsonArray credited = side->read(ann, records, QStringLiteral("id=eq.c2000000-0000-4000-8000-0000000000b1"));
    // The day outlives its habit; it is only its credit that goes. Checking the size first keeps a
    // vanished row from passing as an unverified one.
    ASSERT_EQ(credited.size(), 1);
    EXPECT_FALSE(credited.first().toObject().value("is_verified").toBool()) << "the old habit's day";
    EXPECT_FALSE(side->write(ann, records, day("c2000000-0000-4000-8000-0000000000b1", "2026-03-20T09:00:00+00:00"), true))
        << "its day again";
    // This day is an hour before the second verdict's grading and has the same habit id, so it
    // would be credited if the unused verdict passed to the new habit.
    EXPECT_FALSE(side->write(ann, records, day("c2000000-0000-4000-8000-0000000000b2", "2026-03-21T09:00:00+00:00"), true))
        << "the old habit's unused verdict";
  }
}

// Removing a friendship ends what was pending between the two, whoever of
// them removed it: an ask is answered "not now" and no longer answered by the
// former friend, a proposal is withdrawn (its proposer ended it) or declined
// (the other did); what both hold stays.
TEST_F(BothBackends, ARemovedFriendshipEndsWhatWasPendingBetweenTheTwo) {
  for (Side *side : sides()) {
    SCOPED_TRACE(side->name().toStdString());
    const QString ann = side->addUser(QStringLiteral("ann@vantry.test"));
    const QString bo = side->addUser(QStringLiteral("bo@vantry.test"));
    const QString cy = side->addUser(QStringLiteral("cy@vantry.test"));
    // Pads the number to twelve digits, so id(10) ends in 000000000010. The tables can then share
    // one short numbering: friendships from 1, asks from 10, proposals from 20.
    const auto id = [](int n) { return QStringLiteral("c0000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')); };
    side->seed(QStringLiteral("friends"), {{"id", id(1)}, {"user_id", ann}, {"friend_id", bo}});
    side->seed(QStringLiteral("friends"), {{"id", id(2)}, {"user_id", ann}, {"friend_id", cy}});
    const auto ask = [&](int n, const QString &from, const QString &to) {
      side->seed(QStringLiteral("delay_waivers"), {{"id", id(n)}, {"from_user_id", from}, {"to_user_id", to},
                                                   {"target", "filter.delay"}, {"subject", "Shorten the delay"},
                                                   {"approved", false}});
    };
    // One ask in each direction between ann and bo, and one to cy that the end of the other
    // friendship must leave alone.
    ask(10, ann, bo);
    ask(11, bo, ann);
    ask(12, ann, cy);
    const auto propose = [&](int n, const QString &from, const QString &to) {
      side->seed(QStringLiteral("friend_contracts"), {{"id", id(n)}, {"proposer_id", from}, {"signer_id", to},
                                                      {"period_start", "2026-04-01"}, {"period_end", "2026-04-30"}});
    };
    // The first two differ only in who proposed, which decides between declined and withdrawn. The
    // third gets both signatures below, so it is a held contract and no longer a pending one.
    propose(20, ann, bo);
    propose(21, bo, ann);
    propose(22, ann, bo);
    for (const QString &who : {ann, bo})
      side->seed(QStringLiteral("friend_contract_signatures"),
                 {{"contract_id", id(22)}, {"user_id", who}, {"signed_at", "2026-03-01T08:00:00+00:00"},
                  {"held_at", "2026-03-01T08:00:00+00:00"}});
    propose(23, ann, cy);

    // bo removes a friendship whose row has ann as `user_id`, so the second party can end it too.
    ASSERT_EQ(side->change(bo, QStringLiteral("friends"), QStringLiteral("id=eq.") + id(1), std::nullopt), 1);
    const QJsonObject letThrough{{"approved", true}, {"decided_at", "2026-03-05T10:00:00+00:00"}};
    // 0 and not -1: the update is not refused with an error, it just finds no row bo may still
    // answer.
    EXPECT_EQ(side->change(bo, QStringLiteral("delay_waivers"), QStringLiteral("id=eq.") + id(10), letThrough), 0)
        << "a former friend lets nothing through";
    const auto row = [&](const char *table, int n) {
      const QJsonArray rows = side->read(ann, QLatin1String(table), QStringLiteral("id=eq.") + id(n));
      return rows.size() == 1 ? rows.first().toObject() : QJsonObject{{"missing", true}};
    };
    // An unset column may come back as null or not at all, depending on how the row was stored,
    // and both count as unset.
    const auto absent = [](const QJsonObject &r, const char *column) {
      return r.value(QLatin1String(column)).isNull() || r.value(QLatin1String(column)).isUndefined();
    };
    for (int n : {10, 11}) {
      SCOPED_TRACE(n);
      EXPECT_FALSE(row("delay_waivers", n).value("decided_at").toString().isEmpty()) << "answered";
      // Compared with a JSON false, since toBool would also give false for a missing value.
      EXPECT_EQ(row("delay_waivers", n).value("approved"), QJsonValue(false));
    }
    EXPECT_TRUE(absent(row("delay_waivers", 12), "decided_at")) << "another friend's ask waits";
    EXPECT_FALSE(row("friend_contracts", 20).value("declined_at").toString().isEmpty()) << "bo ended it";
    EXPECT_TRUE(absent(row("friend_contracts", 20), "withdrawn_at"));
    EXPECT_FALSE(row("friend_contracts", 21).value("withdrawn_at").toString().isEmpty()) << "its proposer ended it";
    EXPECT_TRUE(absent(row("friend_contracts", 21), "declined_at"));
    // The contract both signed and the proposal to cy: neither may carry an end date after bo
    // leaves.
    for (int n : {22, 23}) {
      SCOPED_TRACE(n);
      EXPECT_TRUE(absent(row("friend_contracts", n), "withdrawn_at"));
      EXPECT_TRUE(absent(row("friend_contracts", n), "declined_at"));
    }
    EXPECT_EQ(side->change(cy, QStringLiteral("delay_waivers"), QStringLiteral("id=eq.") + id(12), letThrough), 1)
        << "a current friend still answers";
  }
}

// Only the local backend's grading function here: the hosted one is its own program.
TEST_F(BothBackends, TheLocalGradingFunctionKeepsEachVerdictItGivesForItsUserAlone) {
  fake::FakeBackend &backend = local->backend();
  const QString ann = local->addUser(QStringLiteral("ann@vantry.test"));
  const QString bo = local->addUser(QStringLiteral("bo@vantry.test"));
  // Upper case on purpose, while the habit is stored with the same id in lower case. The test
  // expects the id to be kept as sent and still to back the stored habit's day.
  const QString stretch = QStringLiteral("C0000000-0000-4000-8000-0000000000A1");
  local->seed(QStringLiteral("habits"), {{"id", stretch.toLower()}, {"user_id", ann}, {"verification_method_type", "video"}});
  const QJsonObject grading{
      {"mode", "video_session"},
      // A picture a decoder opens, as the app sends one.
      {"frames", QJsonArray{[] {
         QImage image(64, 48, QImage::Format_RGB32);
         // The three channels stay within 0 to 255: x * 4 reaches 252, y * 5 reaches 235, and the
         // product is reduced by the modulo.
         for (int y = 0; y < 48; ++y)
           for (int x = 0; x < 64; ++x) image.setPixel(x, y, qRgb(x * 4, y * 5, (x * y) % 256));
         QByteArray bytes;
         QBuffer buffer(&bytes);
         buffer.open(QIODevice::WriteOnly);
         image.save(&buffer, "JPEG", 80);
         return QString::fromLatin1(bytes.toBase64());
       }()}},
      {"candidates", QJsonArray{QJsonObject{{"habitId", QStringLiteral("c0000000-0000-4000-8000-0000000000a9")},
                                            {"name", "Read"}, {"description", ""}},
                                QJsonObject{{"habitId", stretch}, {"name", "Stretch"}, {"description", ""}}}}};
  // Queues one scripted model answer and then sends one request, so each call uses the answer it
  // has just queued. The verdict travels as JSON text inside `reply`, not as a nested object.
  const auto grade = [&](const QJsonObject &verdict, int status = 200) {
    backend.verifyImagesReplies.push_back(fake::HttpReply::json(
        status, QJsonObject{{"reply", json(verdict)}, {"frameCount", 1}, {"model", "m"}}));
    return local->send(ann, "POST", QStringLiteral("/functions/v1/verify-images"), {}, json(grading).toUtf8(), {}).first;
  };
  const QJsonObject refused{{"activity", "Stretch"}, {"confidence", "low"}, {"evidence", "arms"},
                            {"frames_with_evidence", 1}, {"reasoning", "Maybe."}};
  ASSERT_EQ(grade(refused), 200);
  // A confident verdict, but under a 503: it would match the habit if the function looked at the
  // body in spite of the status.
  ASSERT_EQ(grade(QJsonObject{{"activity", "Stretching"}, {"confidence", "high"}, {"evidence", "arms up"},
                              {"frames_with_evidence", 1}, {"reasoning", "Stretching."}},
                  503),
            503);
  // The day is dated now because the verdicts are given while the test runs, and a fixed date
  // would drift away from them.
  const QString today = fake::postgrest::timestampNow();
  const QJsonObject day{{"id", QStringLiteral("c0000000-0000-4000-8000-0000000000b1")}, {"user_id", ann},
                        {"habit_id", stretch.toLower()}, {"timestamp", today}, {"is_verified", true}};
  EXPECT_FALSE(local->write(ann, QStringLiteral("verification_records"), day)) << "an unsure verdict credits nothing";

  // The activity "stretching" is not the candidate's name "Stretch" letter for letter, and it is
  // still expected to match that candidate.
  ASSERT_EQ(grade(QJsonObject{{"activity", "stretching"}, {"confidence", "high"}, {"evidence", "arms up"},
                              {"frames_with_evidence", 1}, {"reasoning", "Stretching."}}),
            200);
  const QJsonArray kept = local->read(ann, QStringLiteral("grading_verdicts"), {});
  ASSERT_EQ(kept.size(), 2) << "one row for each answer with a verdict, none for the 503";
  // The unsure verdict is kept as well, but with no habit, which is why it could not back the day
  // above.
  EXPECT_TRUE(kept[0].toObject().value("matched_habit_id").isNull());
  EXPECT_EQ(kept[1].toObject().value("matched_habit_id").toString(), stretch) << "the candidate's id as sent";
  EXPECT_EQ(kept[1].toObject().value("verdict").toObject().value("activity").toString(), QStringLiteral("stretching"));
  EXPECT_EQ(kept[1].toObject().value("candidates").toArray(), grading.value("candidates").toArray());
  EXPECT_TRUE(local->read(bo, QStringLiteral("grading_verdicts"), {}).isEmpty());
  // The very row refused earlier; the only thing that has changed since is the confident verdict.
  EXPECT_TRUE(local->write(ann, QStringLiteral("verification_records"), day));
}

}  // namespace shared_names_test
