// The backend's durable store: what a request wrote is there after a restart,
// passwords are hashed at the store's cost, and a database that cannot be read
// or is too new is never overwritten; an older one is upgraded, and its index
// finds what reading every row finds.
#include "BackendHttp.h"

#include "backend/local/DurableStore.h"
#include "backend/local/LocalTokens.h"
#include "fakes/backend/FakeBackend.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QStandardPaths>
#include <QWebSocket>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <random>
#include <stdexcept>

namespace {

// Rows' ids as the database's own types take them.
const QString kHabits[] = {QStringLiteral("b1000000-0000-4000-8000-000000000001"),
                           QStringLiteral("b1000000-0000-4000-8000-000000000002"),
                           QStringLiteral("b1000000-0000-4000-8000-000000000003")};
// The first request is the one that gets accepted, which removes its row; the second stays
// pending.
const QString kRequests[] = {QStringLiteral("b2000000-0000-4000-8000-000000000001"),
                             QStringLiteral("b2000000-0000-4000-8000-000000000002")};
// Used as the recipient of a request that nobody will answer.
const QString kNoAccount = QStringLiteral("b3000000-0000-4000-8000-000000000001");  // no user of the backend

// One fixed folder for the whole file, so the fixture has to clear it between tests.
QString dataDir() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/store-test";
}

// SQLite's "-wal" and "-shm" companions sit next to this path, and so do the copies set aside as
// ".unreadable-…".
QString dbPath() { return dataDir() + "/backend.sqlite3"; }

// The path and the signing key are the same on each call, so a second backend opened with these
// settings finds the first one's rows and accepts its tokens. The cheapest password cost is the
// default to keep sign-ups and sign-ins quick.
fake::DurableSettings settings(fake::PasswordCost cost = fake::PasswordCost::Minimum) {
  return {dbPath(), QByteArray(32, 'k'), cost};
}

// Tests restart a backend by destroying it and calling start() again; the database file is what
// passes between the two.
class DurableStoreTest : public ::testing::Test {
 protected:
  // Cleared before as well as after, because a run that was cut short leaves its files behind.
  void SetUp() override { QDir(dataDir()).removeRecursively(); }
  void TearDown() override { QDir(dataDir()).removeRecursively(); }

  // Opens the store before listening, so no request can arrive while the stored rows are not yet
  // loaded. The result owns the server: letting it go out of scope is the shutdown half of a
  // restart.
  static std::unique_ptr<fake::FakeBackend> start(fake::PasswordCost cost = fake::PasswordCost::Minimum) {
    auto b = std::make_unique<fake::FakeBackend>();
    // Lets an account sign in straight after sign-up, with no confirmation step.
    b->autoConfirmSignUps = true;
    // An empty result means success; the text is the reason for a failure and is read only when
    // there is one.
    const auto error = b->useDurableStore(settings(cost));
    EXPECT_FALSE(error) << error->toStdString();
    EXPECT_TRUE(b->listen());
    return b;
  }

  // Returns the access token, or an empty string when no answer came. A failed sign-in is recorded
  // here and the test goes on, so later checks may fail as a result of it.
  static QString signIn(fake_test::BackendHttp &http, const QString &email, const QString &password) {
    const auto a = http.call("POST", "/auth/v1/token?grant_type=password",
                             QJsonDocument(QJsonObject{{"email", email}, {"password", password}}).toJson());
    EXPECT_TRUE(a && a->status == 200) << (a ? a->body.toStdString() : "no answer");
    return a ? a->json().object().value("access_token").toString() : QString();
  }

  // Reads the file through a connection of its own, so the answer is what was stored and not what
  // a backend holds in memory.
  static QString storedHash(const QString &email) {
    sqlite3 *db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(QFile::encodeName(dbPath()).constData(), &db, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(db, "SELECT password_hash FROM users WHERE email = ?", -1, &s, nullptr);
    const QByteArray e = email.toUtf8();
    // SQLITE_TRANSIENT makes SQLite take its own copy of the bytes, so the binding does not depend
    // on how long `e` lives.
    sqlite3_bind_text(s, 1, e.constData(), int(e.size()), SQLITE_TRANSIENT);
    QString hash;
    // An unknown address yields no row and leaves the hash empty, which fails any check of its
    // prefix.
    if (sqlite3_step(s) == SQLITE_ROW)
      hash = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, 0)));
    // Finalized before closing, since sqlite3_close() refuses while a statement is still open.
    sqlite3_finalize(s);
    sqlite3_close(db);
    return hash;
  }
};

TEST_F(DurableStoreTest, EveryKindOfWriteIsThereAfterARestart) {
  // Copies of the rows as they stood before the restart, declared outside the block so they
  // outlive the first backend.
  std::vector<QJsonObject> habits, requests, friends;
  {
    // Destroyed at the end of the block, after the client declared below it; that is the shutdown
    // this test is about.
    auto backend = start();
    fake_test::BackendHttp http(backend->url(), backend->anonKey());
    // Sign-up over the auth API: the account and its password are stored too.
    for (const char *email : {"ann@vantry.test", "bob@vantry.test"})
      ASSERT_EQ(http.call("POST", "/auth/v1/signup",
                          QJsonDocument(QJsonObject{{"email", email}, {"password", "secret-1"}}).toJson())
                    ->status,
                200);
    // The backend picks the ids at sign-up, so they are looked up rather than fixed.
    const QString ann = backend->userByEmail("ann@vantry.test")->id,
                  bob = backend->userByEmail("bob@vantry.test")->id;
    http.token = signIn(http, "ann@vantry.test", "secret-1");
    // Three rows in one request: the first will be deleted, the second patched and the third
    // merged into, so each kind of write leaves its own trace.
    const QByteArray rows =
        QJsonDocument(QJsonArray{QJsonObject{{"id", kHabits[0]}, {"user_id", ann}, {"streak", 1}},
                                 QJsonObject{{"id", kHabits[1]}, {"user_id", ann}, {"streak", 2}},
                                 QJsonObject{{"id", kHabits[2]}, {"user_id", ann}, {"streak", 3}}})
            .toJson();
    EXPECT_EQ(http.call("POST", "/rest/v1/habits", rows)->status, 201);
    EXPECT_EQ(http.call("PATCH", "/rest/v1/habits?id=eq." + kHabits[1], R"({"streak": 20})")->status, 204);
    EXPECT_EQ(http.call("DELETE", "/rest/v1/habits?id=eq." + kHabits[0])->status, 204);
    // An upsert on a stored id that names one new column. The merge must add the icon to the third
    // row and not create a fourth.
    EXPECT_EQ(
        http.call("POST", "/rest/v1/habits",
                  QJsonDocument(QJsonObject{{"id", kHabits[2]}, {"user_id", ann}, {"icon", "star"}}).toJson(),
                  "resolution=merge-duplicates")
            ->status,
        201);
    EXPECT_EQ(http.call("POST", "/rest/v1/friend_requests",
                        QJsonDocument(QJsonObject{{"id", kRequests[0]}, {"from_user", ann}, {"to_user", bob}})
                            .toJson())
                  ->status,
              201);
    // Remains pending through the restart. Accepting the other request deletes its row, so without
    // this one the friend_requests table would be empty and its comparison would show little.
    EXPECT_EQ(http.call("POST", "/rest/v1/friend_requests",
                        QJsonDocument(
                            QJsonObject{{"id", kRequests[1]}, {"from_user", ann}, {"to_user", kNoAccount}})
                            .toJson())
                  ->status,
              201);
    // Accepting is the recipient's act, so the client changes to bob's token.
    http.token = signIn(http, "bob@vantry.test", "secret-1");
    EXPECT_EQ(http.call("POST", "/rest/v1/rpc/accept_friend_request",
                        QJsonDocument(QJsonObject{{"request_id", kRequests[0]}}).toJson())
                  ->status,
              204);
    habits = backend->tables().rows("habits");
    requests = backend->tables().rows("friend_requests");
    friends = backend->tables().rows("friends");
    // Three habits less one deleted leave two, two requests less the accepted one leave one, and
    // accepting made one friendship. These checks are fatal because two empty tables would also
    // compare equal after the restart.
    ASSERT_EQ(habits.size(), 2u);
    ASSERT_EQ(requests.size(), 1u);
    ASSERT_EQ(friends.size(), 1u);
  }
  // A new process's view of the file: nothing is shared with the first backend except the database
  // and the key.
  auto backend = start();
  EXPECT_EQ(backend->tables().rows("habits"), habits);
  // Position 1 is the third habit, as the first was deleted and the order of insertion is kept.
  EXPECT_EQ(backend->tables().rows("habits")[1].value("icon").toString(), "star");
  EXPECT_EQ(backend->tables().rows("friend_requests"), requests);
  EXPECT_EQ(backend->tables().rows("friends"), friends);
  fake_test::BackendHttp http(backend->url(), backend->anonKey());
  EXPECT_FALSE(signIn(http, "ann@vantry.test", "secret-1").isEmpty());
  const auto wrong = http.call("POST", "/auth/v1/token?grant_type=password",
                               R"({"email": "ann@vantry.test", "password": "nope"})");
  // Shows that the sign-in before it succeeded because the stored hash was checked, not because
  // any password passes.
  EXPECT_EQ(wrong->status, 400);
}

// Reads the cost out of the hash itself: an Argon2 string states its memory in KiB as m and its
// passes as t, ahead of the salt and the digest.
TEST_F(DurableStoreTest, PasswordsAreHashedAtTheStoresCost) {
  fake::FakeBackend memory;
  // With no store opened, the backend hashes at the minimum cost: 8 KiB and one pass.
  const QString minimum = memory.addUser("min@vantry.test", "secret-1").passwordHash;
  EXPECT_TRUE(minimum.startsWith("$argon2id$v=19$m=8,t=1,")) << minimum.toStdString();
  EXPECT_FALSE(minimum.contains("secret-1"));
  EXPECT_TRUE(memory.passwordMatches(*memory.userByEmail("min@vantry.test"), "secret-1"));
  // A person's store: the library's interactive limits (64 MiB, two passes), as stored on disk.
  {
    fake::FakeBackend durable;
    // Leaves the cost out, so the check below is on the default a store gets when nobody chooses
    // one.
    ASSERT_FALSE(durable.useDurableStore(fake::DurableSettings{dbPath(), {}}));
    durable.addUser("person@vantry.test", "secret-1");
    // addUser() is called directly and not through a request, so the write is committed by hand
    // before the backend goes away.
    ASSERT_TRUE(durable.commit());
  }
  // m=65536 is in KiB, which makes 64 MiB. The block above has ended, so the file is read after
  // the backend closed it.
  EXPECT_TRUE(storedHash("person@vantry.test").startsWith("$argon2id$v=19$m=65536,t=2,"))
      << storedHash("person@vantry.test").toStdString();
}

TEST_F(DurableStoreTest, AnUnreadableDatabaseIsMovedAsideAndANewerOneRefused) {
  struct Case {
    const char *name;
    QByteArray contents;
    bool setAside;
  };
  // Empty contents are a signal and not an empty file: the loop then builds a real database and
  // damages it. The first case is plain text, 300 lines of 20 bytes.
  for (const Case &c : {Case{"not a database", QByteArray("this is no database\n").repeated(300), true},
                        Case{"a truncated database", {}, true}}) {
    SCOPED_TRACE(c.name);
    QDir(dataDir()).removeRecursively();
    QByteArray contents = c.contents;
    if (contents.isEmpty()) {
      {
        // The block closes this backend before the file is read. Closing the last connection moves
        // SQLite's write-ahead log into the main file, so the bytes copied below are the whole
        // database.
        auto backend = start();
        // Enough rows to make the file span several pages, so that cutting it in half removes
        // stored data.
        for (int i = 0; i < 200; ++i)
          backend->tables().insert("habits", QJsonObject{{"id", QString::number(i)}});
        ASSERT_TRUE(backend->commit());
      }
      QFile f(dbPath());
      ASSERT_TRUE(f.open(QIODevice::ReadOnly));
      contents = f.readAll();
      contents.truncate(contents.size() / 2);
      // An SQLite file opens with a 100-byte header. Starting at offset 100 leaves that intact, so
      // the file still looks like a database at first and shows its damage when the contents are
      // read.
      contents.replace(100, 400, QByteArray(400, '\xAB'));
      // A log left beside the file could be replayed over the damage, so both companions go.
      QFile::remove(dbPath() + "-wal");
      QFile::remove(dbPath() + "-shm");
    }
    QFile::remove(dbPath());
    // The folder was removed at the top of the loop and exists again only in the case that built a
    // database.
    QDir().mkpath(dataDir());
    QFile f(dbPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(contents);
    // Closed before the backend opens the same path, so the bytes are flushed.
    f.close();
    fake::FakeBackend backend;
    QString setAside;
    // Setting the file aside is not a failure: the backend starts on a new database and reports
    // the new name through the second argument.
    ASSERT_FALSE(backend.useDurableStore(settings(), &setAside));
    ASSERT_TRUE(setAside.startsWith(dbPath() + ".unreadable-")) << setAside.toStdString();
    QFile aside(setAside);
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), contents);  // kept as it was
    // The rows are gone from the running backend, but the file they were in has just been found
    // byte for byte under its new name.
    EXPECT_TRUE(backend.tables().rows("habits").empty());
  }

  // A database of a newer layout is left alone and the server refuses to start.
  QDir(dataDir()).removeRecursively();
  { start(); }
  // The database was made and closed by the start() above, so here it is a valid file whose
  // version number alone is changed.
  sqlite3 *db = nullptr;
  ASSERT_EQ(sqlite3_open(QFile::encodeName(dbPath()).constData(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "UPDATE meta SET value = '99' WHERE key = 'schema_version'", nullptr, nullptr,
                         nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  fake::FakeBackend backend;
  QString setAside;
  // Unlike the unreadable files, this one is whole and belongs to a newer program. Setting it
  // aside would hide good data from that program, so the call returns an error.
  const auto error = backend.useDurableStore(settings(), &setAside);
  ASSERT_TRUE(error);
  EXPECT_TRUE(error->contains("newer vantry-local-backend")) << error->toStdString();
  EXPECT_TRUE(setAside.isEmpty());
  // After the refusal the backend holds no store, so later writes could not reach the file.
  EXPECT_FALSE(backend.isDurable());
  // Looks in the folder too, so a copy made but not reported would be found.
  EXPECT_EQ(QDir(dataDir()).entryList({"*.unreadable-*"}, QDir::Files).size(), 0);
}

// Both parties of a request or a friendship hear "changed" on their own
// channel, on the realtime socket that shares the backend's port.
TEST_F(DurableStoreTest, FriendChangesReachBothPartiesOnTheBackendsPort) {
  auto backend = start();
  // Takes the backend by reference and is declared after it, so it is destroyed first.
  fake::FakeRealtime realtime(*backend);
  realtime.serveOnBackendPort();
  const QString ann = backend->addUser("ann@vantry.test", "secret-1").id;
  const QString bob = backend->addUser("bob@vantry.test", "secret-1").id;
  // A socket with the payloads it has received; `heard` keeps the order of arrival, which the
  // checks at the end rely on.
  struct Listener {
    QWebSocket socket;
    std::vector<QJsonObject> heard;
  };
  Listener listeners[2];
  const QString ids[2] = {ann, bob};
  for (int i = 0; i < 2; ++i) {
    Listener &l = listeners[i];
    // Connected before open(), so no frame can be missed. Replies to the join and other traffic
    // are dropped; only broadcasts are kept.
    QObject::connect(&l.socket, &QWebSocket::textMessageReceived, [&l](const QString &text) {
      const QJsonObject frame = QJsonDocument::fromJson(text.toUtf8()).object();
      if (frame.value("event") == "broadcast") l.heard.push_back(frame.value("payload").toObject());
    });
    // Same host and port as the HTTP API, with the scheme and path changed, which is what shows
    // that one port serves both.
    QUrl url(backend->url());
    url.setScheme("ws");
    url.setPath("/realtime/v1/websocket");
    url.setQuery("apikey=" + backend->anonKey() + "&vsn=1.0.0");
    l.socket.open(url);
    ASSERT_TRUE(vantry_test::runUntil([&l] { return l.socket.state() == QAbstractSocket::ConnectedState; }));
    // The topic carries the prefix "realtime:", while joinedCount() below is asked about the name
    // without it. The channel is private, so the join brings the access token of the user whose id
    // is in the topic.
    const QJsonObject join{{"topic", "realtime:friends:" + ids[i]},
                           {"event", "phx_join"},
                           {"payload", QJsonObject{{"config", QJsonObject{{"private", true}}},
                                                   {"access_token", backend->accessTokenFor(ids[i])}}},
                           {"ref", "1"}};
    l.socket.sendTextMessage(QString::fromUtf8(QJsonDocument(join).toJson()));
  }
  // A broadcast goes to those who have joined at that moment. Writing before both joins are
  // complete could lose the first message and leave the wait for three hanging until it times out.
  ASSERT_TRUE(vantry_test::runUntil([&] {
    return realtime.joinedCount("friends:" + ann) == 1 && realtime.joinedCount("friends:" + bob) == 1;
  }));

  fake_test::BackendHttp http(backend->url(), backend->anonKey());
  http.token = backend->accessTokenFor(ann);
  ASSERT_EQ(
      http.call(
              "POST", "/rest/v1/friend_requests",
              QJsonDocument(QJsonObject{{"id", kRequests[0]}, {"from_user", ann}, {"to_user", bob}}).toJson())
          ->status,
      201);
  http.token = backend->accessTokenFor(bob);
  ASSERT_EQ(http.call("POST", "/rest/v1/rpc/accept_friend_request",
                      QJsonDocument(QJsonObject{{"request_id", kRequests[0]}}).toJson())
                ->status,
            204);
  for (Listener &l : listeners) {
    // Three messages for each party: the request's row added, then that row removed on acceptance,
    // then the friendship added. Messages travel through the event loop, so the test waits for
    // them rather than reading at once.
    ASSERT_TRUE(vantry_test::runUntil([&l] { return l.heard.size() >= 3; }));
    // The broadcast's payload is itself an envelope with an event and a payload, so the table's
    // name lies one level further in.
    EXPECT_EQ(l.heard[0].value("event"), "changed");
    EXPECT_EQ(l.heard[0].value("payload").toObject().value("table"), "friend_requests");
    EXPECT_EQ(l.heard[1].value("payload").toObject().value("table"), "friend_requests");
    EXPECT_EQ(l.heard[2].value("payload").toObject().value("table"), "friends");
  }

  // Another name for this address (a web page's rebinding) is refused, for HTTP and the socket alike.
  backend->requireLocalHost = true;
  // The port is the right one and the connection still goes to the backend's own address; the name
  // in the Host header is all that differs.
  http.host = "attacker.example:" + QByteArray::number(QUrl(backend->url()).port());
  // 421 is HTTP's status for a request sent to a server that does not answer for that host.
  EXPECT_EQ(http.call("GET", "/rest/v1/habits")->status, 421);
  fake_test::BackendHttp local(backend->url(), backend->anonKey());
  local.host = "localhost:" + QByteArray::number(QUrl(backend->url()).port());
  // "localhost" with the same port passes, so the rule turns on the name and does not shut out
  // every client.
  EXPECT_EQ(local.call("GET", "/rest/v1/habits")->status, 200);
}

}  // namespace

namespace {

// Rows whose looked-up columns hold every kind of value an equality can meet.
std::vector<QJsonObject> mixedRows() {
  // The same rows go to the memory store and the durable one. They depend on the loop counter
  // alone, so both calls build identical tables.
  std::vector<QJsonObject> rows;
  // The near misses matter here: the number 250 beside the text "250", true and false, null, an
  // empty text, an array, and "Walk" beside "walk". An index that stored them all as plain text
  // could confuse some of them.
  const QJsonValue habitIds[] = {QJsonValue(250),    QJsonValue(250.5),
                                 QJsonValue("250"),  QJsonValue(true),
                                 QJsonValue(false),  QJsonValue(QJsonValue::Null),
                                 QJsonValue("Walk"), QJsonValue(QJsonArray{"a"}),
                                 QJsonValue(""),     QJsonValue("walk")};
  // Day numbers run from 01 to 20 by i % 20, so each day has 20 of the 400 rows. Multiples of 3
  // belong to u-2 and the rest, about two thirds, to u-1.
  for (int i = 0; i < 400; ++i) {
    QJsonObject row{{"id", QString::number(i)},
                    {"user_id", i % 3 ? "u-1" : "u-2"},
                    {"day", QStringLiteral("2026-01-%1").arg(1 + i % 20, 2, 10, QChar(u'0'))},
                    {"note", i % 3 ? "x" : "y"}};
    // Each eleventh row has no habit_id at all, which is a different case from holding a null.
    if (i % 11) row.insert("habit_id", habitIds[i % std::size(habitIds)]);
    // One instant written two ways: equal as times, not as texts.
    if (i % 7 == 0)
      row.insert("device_id", i % 2 ? "2026-01-02T10:00:00Z" : "2026-01-02T10:00:00.000000+00:00");
    rows.push_back(row);
  }
  // Two ids that break the pattern: a word, and the number 6 where other rows have their number as
  // text.
  rows[5].insert("id", "five");
  rows[6].insert("id", QJsonValue(6));
  return rows;
}

}  // namespace

// A read the index serves answers what reading every row answers, in the same
// order, for every kind of value an equality can meet; the app's filter shape
// is looked up, not scanned.
TEST_F(DurableStoreTest, TheIndexFindsWhatReadingEveryRowFinds) {
  fake::FakeBackend memory;
  memory.tables().define("probe");
  // Written straight into memory without a request; this store has no index on disk and serves as
  // the reference answer.
  memory.tables().rows("probe") = mixedRows();
  ASSERT_TRUE(memory.listen());
  auto durable = std::make_unique<fake::FakeBackend>();
  // The table is defined before the store is opened, the same order startWithProbe() keeps.
  durable->tables().define("probe");
  ASSERT_FALSE(durable->useDurableStore(settings()));
  durable->tables().rows("probe") = mixedRows();
  // Rows assigned directly are not stored until commit(), and the index over them has to be there
  // before the reads begin.
  ASSERT_TRUE(durable->commit());
  ASSERT_TRUE(durable->listen());

  // Expected answers are not listed, because the memory store supplies them. 250, 250.0 and 2.5e2
  // are one number spelled three ways, %22 is an encoded quote, and others add a second condition,
  // a negation, an `or` or an order that the lookup must not disturb.
  const char *filters[] = {"user_id=eq.u-1&day=eq.2026-01-07",
                           "day=eq.2026-01-07&user_id=eq.u-1",
                           "habit_id=eq.250",
                           "habit_id=eq.250.0",
                           "habit_id=eq.2.5e2",
                           "habit_id=eq.250.5",
                           "habit_id=eq.true",
                           "habit_id=eq.false",
                           "habit_id=eq.maybe",
                           "habit_id=eq.Walk",
                           "habit_id=eq.walk",
                           "habit_id=eq.",
                           "habit_id=eq.%22250%22",
                           "habit_id=eq.nan",
                           "habit_id=eq.[\"a\"]",
                           "id=eq.five",
                           "id=eq.6",
                           "id=eq.6.0",
                           "device_id=eq.2026-01-02T10:00:00Z",
                           "user_id=eq.U-1",
                           "user_id=eq.u-1&habit_id=not.eq.250",
                           "user_id=eq.u-1&or=(day.eq.2026-01-03,day.eq.2026-01-04)",
                           "note=eq.y&day=eq.2026-01-09",
                           "user_id=eq.nobody",
                           "id=eq.7&order=day.desc&limit=1"};
  fake_test::BackendHttp fromMemory(memory.url(), memory.anonKey()),
      fromDisk(durable->url(), durable->anonKey());
  for (const char *f : filters) {
    SCOPED_TRACE(f);
    const QString target = QStringLiteral("/rest/v1/probe?") + QString::fromUtf8(f);
    const auto expected = fromMemory.call("GET", target), got = fromDisk.call("GET", target);
    // Checked before the answers are opened, as a closed connection gives none.
    ASSERT_TRUE(expected && got);
    EXPECT_EQ(got->status, 200);
    // Comparing the raw bodies also compares the order of the rows, which a lookup could change
    // where a full read would not.
    EXPECT_EQ(got->body, expected->body);
  }

  // The app's shape (an owner and a day) is served by the index: only the
  // day's rows are looked at (the owner's are two thirds of the table), through its
  // primary key.
  fake::FilterNode filter;
  fake::FakeTable &probe = *durable->tables().find("probe");
  // parseFilters() returns an error or nothing and puts the parsed condition into `filter`.
  ASSERT_FALSE(
      fake::postgrest::parseFilters({{"user_id", "eq.u-1"}, {"day", "eq.2026-01-08"}}, probe, filter));
  // Asks the index directly which row positions could match. A full read would return the same
  // body, so the requests above cannot show that the index was used.
  const auto found = durable->committedIndex()->candidates(probe, filter);
  ASSERT_TRUE(found);
  // Day 08 means i % 20 == 7, so rows 7, 27, 47 and on to 387: twenty of 400. Starting from the
  // owner would have meant some 266.
  EXPECT_EQ(found->size(), 20u);
  // Candidates still have to pass the whole filter. Of those twenty, the seven whose number
  // divides by 3 (27, 87 and on to 387) belong to u-2, which leaves 13.
  EXPECT_EQ(std::count_if(found->begin(), found->end(),
                          [&](size_t i) { return fake::postgrest::matches(probe.rows[i], filter); }),
            13);
  // Asks SQLite how it would run the store's own lookup statement. The statement is only
  // explained, so its parameters need no values.
  sqlite3_stmt *plan = nullptr;
  ASSERT_EQ(
      sqlite3_prepare_v2(durable->durableStore()->database(),
                         (QByteArray("EXPLAIN QUERY PLAN ") + fake::DurableStore::kLookupSql).constData(), -1,
                         &plan, nullptr),
      SQLITE_OK);
  QString steps;
  // Column 3 of EXPLAIN QUERY PLAN is the readable description of a step.
  while (sqlite3_step(plan) == SQLITE_ROW)
    steps += QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(plan, 3))) + u'\n';
  sqlite3_finalize(plan);
  EXPECT_TRUE(steps.contains("SEARCH row_keys USING PRIMARY KEY (tbl=? AND col=? AND val=?)"))
      << steps.toStdString();
  // A scan in any step would read the whole key table, and the lookup would grow with the number
  // of rows stored.
  EXPECT_FALSE(steps.contains("SCAN")) << steps.toStdString();

  // Rows changed in place, removed and added keep the index in step.
  fake_test::BackendHttp http(durable->url(), durable->anonKey());
  // Moves row 1 to a new day, so its key for the old day has to go as well as one for the new day
  // appear.
  auto a = http.call("PATCH", "/rest/v1/probe?id=eq.1", R"({"day": "2026-02-01"})");
  ASSERT_TRUE(a && a->status == 204);
  a = http.call("DELETE", "/rest/v1/probe?id=eq.3");
  ASSERT_TRUE(a && a->status == 204);
  a = http.call("POST", "/rest/v1/probe", R"({"id": "new", "user_id": "u-1", "day": "2026-02-01"})");
  ASSERT_TRUE(a && a->status == 201);
  // Merges into row 5, whose id is "five": the day changes and the columns not sent stay.
  a = http.call("POST", "/rest/v1/probe", R"({"id": "five", "day": "2026-02-01"})",
                "resolution=merge-duplicates");
  ASSERT_TRUE(a && a->status == 201);
  // The same id without the merge preference must be refused, which needs the index to know that
  // the key is taken.
  a = http.call("POST", "/rest/v1/probe", R"({"id": "five"})");
  ASSERT_TRUE(a && a->status == 409) << (a ? a->body.toStdString() : "");
  a = http.call("GET", "/rest/v1/probe?day=eq.2026-02-01&select=id");
  ASSERT_TRUE(a);
  // The order is that of the table: 1 and "five" keep their places and "new" comes last. Row 3
  // left a gap before "five", so this also shows that positions after a deletion are still right.
  EXPECT_EQ(a->body, R"([{"id":"1"},{"id":"five"},{"id":"new"}])");
  a = http.call("GET", "/rest/v1/probe?id=eq.3");
  ASSERT_TRUE(a);
  // A key left behind by the deletion would point at some other row or at none.
  EXPECT_EQ(a->body, "[]");
}

// A database of the first layout (no index) opens: the upgrade keeps its rows
// and users and builds the index over them.
TEST_F(DurableStoreTest, AnOlderDatabaseIsUpgradedKeepingItsRows) {
  // No backend has made the folder yet, so the test does it before opening a file there.
  QDir().mkpath(dataDir());
  sqlite3 *db = nullptr;
  ASSERT_EQ(sqlite3_open(QFile::encodeName(dbPath()).constData(), &db), SQLITE_OK);
  // The first layout written out by hand, with no row_keys table. Its rows include one of a table
  // that is no longer served and one that is not JSON, placed between the two habits so that
  // skipping it must not disturb their order.
  const char *versionOne =
      "PRAGMA journal_mode = WAL;"
      "CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT NOT NULL) WITHOUT ROWID;"
      "CREATE TABLE users(id TEXT PRIMARY KEY, email TEXT NOT NULL, password_hash TEXT NOT NULL,"
      "  phone TEXT NOT NULL, confirmed INTEGER NOT NULL, pending_email TEXT);"
      "CREATE TABLE refresh_tokens(token TEXT PRIMARY KEY, user_id TEXT NOT NULL) WITHOUT ROWID;"
      "CREATE TABLE one_time_codes(kind TEXT NOT NULL, key TEXT NOT NULL, first TEXT NOT NULL,"
      "  second TEXT NOT NULL, PRIMARY KEY(kind, key)) WITHOUT ROWID;"
      "CREATE TABLE table_names(id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE);"
      "CREATE TABLE rows(seq INTEGER PRIMARY KEY, tbl INTEGER NOT NULL, body TEXT NOT NULL);"
      "INSERT INTO meta VALUES('schema_version', '1');"
      "INSERT INTO users VALUES('b5000000-0000-4000-8000-000000000001', 'old@vantry.test', '', '', 1, NULL);"
      "INSERT INTO table_names VALUES(1, 'habits'), (2, 'gone_table');"
      "INSERT INTO rows(tbl, body) VALUES"
      "  (1, "
      "'{\"id\":\"b4000000-0000-4000-8000-000000000001\",\"user_id\":\"b5000000-0000-4000-8000-"
      "000000000001\",\"template_name\":\"Walk\"}'),"
      "  (2, '{\"id\":\"kept unread\"}'),"
      "  (1, 'not json'),"
      "  (1, "
      "'{\"id\":\"b4000000-0000-4000-8000-000000000002\",\"user_id\":\"b5000000-0000-4000-8000-"
      "000000000001\",\"template_name\":\"Read\",\"streak\":3}');";
  ASSERT_EQ(sqlite3_exec(db, versionOne, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  // Closed first, so that the backend upgrades the file with no other connection open on it.
  sqlite3_close(db);

  // The upgrade happens inside start(): no separate step is called.
  auto backend = start();
  const auto &habits = backend->tables().rows("habits");
  // The table has three stored rows under its number, and the one that is not JSON is not served.
  ASSERT_EQ(habits.size(), 2u);
  EXPECT_EQ(habits[0].value("template_name"), "Walk");
  EXPECT_EQ(habits[1].value("template_name"), "Read");
  ASSERT_TRUE(backend->userByEmail("old@vantry.test"));
  // Returns the first column of the first row, or an empty string when there is none.
  const auto single = [](sqlite3 *d, const char *sql) {
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(d, sql, -1, &s, nullptr);
    const QString v = sqlite3_step(s) == SQLITE_ROW
                          ? QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, 0)))
                          : QString();
    sqlite3_finalize(s);
    return v;
  };
  // The backend's own connection, so the queries see the upgraded database without opening it a
  // second time.
  sqlite3 *store = backend->durableStore()->database();
  EXPECT_EQ(single(store, "SELECT value FROM meta WHERE key = 'schema_version'"),
            QString::number(fake::DurableStore::kSchemaVersion));
  // Both habits' ids and owners, and the unserved table's row too; the unreadable row has none.
  EXPECT_EQ(single(store, "SELECT count(*) FROM row_keys"), "5");
  // The row that cannot be read and the one of the unserved table are still on disk; the upgrade
  // leaves out what it cannot use and deletes nothing.
  EXPECT_EQ(single(store, "SELECT count(*) FROM rows"), "4");  // nothing dropped

  // Reads and upserts on the upgraded rows go through the index.
  fake::FilterNode filter;
  fake::FakeTable &table = *backend->tables().find("habits");
  ASSERT_FALSE(
      fake::postgrest::parseFilters({{"id", "eq.b4000000-0000-4000-8000-000000000002"}}, table, filter));
  const auto found = backend->committedIndex()->candidates(table, filter);
  ASSERT_TRUE(found);
  // The position among the rows loaded, counting from 0, and not the row's number in the database,
  // where it is the fourth.
  EXPECT_EQ(*found, std::vector<size_t>{1});
  fake_test::BackendHttp http(backend->url(), backend->anonKey());
  const auto a = http.call(
      "POST", "/rest/v1/habits",
      R"({"id": "b4000000-0000-4000-8000-000000000001", "user_id": "b5000000-0000-4000-8000-000000000001", "template_name": "Run"})",
      "resolution=merge-duplicates");
  ASSERT_TRUE(a && a->status == 201) << (a ? a->body.toStdString() : "");
  // The old backend is released before the new one is built. Plain assignment would run start()
  // first, with both holding the same file open for a moment.
  backend.reset();
  backend = start();
  // Still two rows after the restart, so the upsert changed the stored row and did not add a
  // second with the same id.
  ASSERT_EQ(backend->tables().rows("habits").size(), 2u);
  EXPECT_EQ(backend->tables().rows("habits")[0].value("template_name"), "Run");
}

namespace {

// As the fixture's start(), with a table of the test's own. It is defined on each start because a
// definition belongs to the backend object and has to come before the stored rows are loaded.
std::unique_ptr<fake::FakeBackend> startWithProbe() {
  auto b = std::make_unique<fake::FakeBackend>();
  b->tables().define("probe");
  const auto error = b->useDurableStore(settings());
  EXPECT_FALSE(error) << error->toStdString();
  EXPECT_TRUE(b->listen());
  return b;
}

// Compact, with "id" ahead of "user_id" since QJsonObject keeps its keys sorted; the expected body
// in the next test has the same form.
QByteArray probeRow(int id, int owner) {
  return QJsonDocument(QJsonObject{{"id", QString::number(id)}, {"user_id", QStringLiteral("u-%1").arg(owner)}})
      .toJson(QJsonDocument::Compact);
}

}  // namespace

// A filtered read after a restart answers from whatever the table held then:
// a table emptied before the restart has no stored rows and must answer [],
// as one never written does.
TEST_F(DurableStoreTest, AFilteredReadAfterARestartAnswersWhatTheTableHolds) {
  // A history of writes and what a read of id 1 must answer after a restart. The first two differ
  // only in their past: one table never held a row, the other held two and lost them.
  struct Case {
    const char *name;
    std::vector<std::pair<QByteArray, QString>> writes;  // method, target (POST bodies: rows 1 and 2)
    QByteArray expected;
  };
  const Case cases[] = {
      {"never written", {}, "[]"},
      {"written then emptied",
       {{"POST", "/rest/v1/probe"}, {"DELETE", "/rest/v1/probe?id=eq.1"}, {"DELETE", "/rest/v1/probe?id=eq.2"}},
       "[]"},
      {"with rows", {{"POST", "/rest/v1/probe"}}, R"([{"id":"1","user_id":"u-1"}])"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    QDir(dataDir()).removeRecursively();
    {
      // Lives for the writes alone; the block's end closes it before the restarts begin.
      auto backend = startWithProbe();
      fake_test::BackendHttp http(backend->url(), backend->anonKey());
      for (const auto &[method, target] : c.writes) {
        // A POST sends both rows at once, owned by u-1 and u-2, and a DELETE has its target and no
        // body.
        const QByteArray body = method == "POST" ? "[" + probeRow(1, 1) + "," + probeRow(2, 2) + "]" : "";
        const auto a = http.call(method, target, body);
        // Integer division accepts the whole 2xx range, as an insert answers 201 and a delete 204.
        ASSERT_TRUE(a && a->status / 100 == 2) << (a ? a->body.toStdString() : "no answer");
      }
    }
    // Three restarts in a row, because each pass writes row 9 and removes it. The second and third
    // therefore open a table that was emptied just before, whatever the case began with.
    for (int start = 0; start < 3; ++start) {
      auto backend = startWithProbe();
      fake_test::BackendHttp http(backend->url(), backend->anonKey());
      const auto a = http.call("GET", "/rest/v1/probe?select=*&id=eq.1");
      // No answer means that the connection closed, which is how a server that died on the read
      // would show itself.
      ASSERT_TRUE(a) << "the server went away";
      EXPECT_EQ(a->status, 200) << a->body.toStdString();
      EXPECT_EQ(a->body, c.expected);
      // An upsert must look its key up before it can choose between insert and merge, so this
      // takes the lookup through a write as well as a read.
      const auto upsertKey = http.call("POST", "/rest/v1/probe?on_conflict=id", probeRow(9, 9),
                                       "resolution=merge-duplicates");
      ASSERT_TRUE(upsertKey && upsertKey->status == 201);
      // Removes the row again, so that the next pass starts with what the case left.
      ASSERT_EQ(http.call("DELETE", "/rest/v1/probe?id=eq.9")->status, 204);
    }
  }

  // The walk that found it: an accepted request deletes its row, and the
  // recipient's next start reads it by id.
  QDir(dataDir()).removeRecursively();
  QString bobToken;
  {
    // Ends with the request accepted, so the next start finds a friend_requests table that was
    // used and is empty again.
    auto backend = start();
    fake_test::BackendHttp http(backend->url(), backend->anonKey());
    const QString ann = backend->addUser("ann@vantry.test", "secret-1").id,
                  bob = backend->addUser("bob@vantry.test", "secret-1").id;
    http.token = signIn(http, "ann@vantry.test", "secret-1");
    ASSERT_EQ(http.call("POST", "/rest/v1/friend_requests",
                        QJsonDocument(QJsonObject{{"id", kRequests[0]}, {"from_user", ann}, {"to_user", bob}})
                            .toJson())
                  ->status,
              201);
    http.token = signIn(http, "bob@vantry.test", "secret-1");
    ASSERT_EQ(http.call("POST", "/rest/v1/rpc/accept_friend_request",
                        QJsonDocument(QJsonObject{{"request_id", kRequests[0]}}).toJson())
                  ->status,
              204);
  }
  auto backend = start();
  fake_test::BackendHttp http(backend->url(), backend->anonKey());
  http.token = signIn(http, "bob@vantry.test", "secret-1");
  const auto a = http.call("GET", "/rest/v1/friend_requests?select=*&id=eq.r1");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->status, 200);
  EXPECT_EQ(a->body, "[]");
  // The accepted friendship was stored, so the restart did bring bob's data back.
  EXPECT_EQ(http.call("GET", "/rest/v1/friends?select=id")->json().array().size(), 1);
}

// Random inserts, changes, deletes and restarts: the durable store answers
// every filtered read as the in-memory store does, and never goes away.
TEST_F(DurableStoreTest, RandomWritesAndRestartsAnswerAsTheMemoryStore) {
  // The reference: it is never restarted and gets the same writes, so its state is what the
  // durable store ought to hold after each step.
  fake::FakeBackend memory;
  memory.tables().define("probe");
  ASSERT_TRUE(memory.listen());
  fake_test::BackendHttp oracle(memory.url(), memory.anonKey());
  auto durable = startWithProbe();
  auto disk = std::make_unique<fake_test::BackendHttp>(durable->url(), durable->anonKey());
  // A fixed seed. The standard defines this generator's sequence, so a run can be repeated while
  // the code is unchanged.
  std::mt19937 random(20261229);
  // Gives 0 to n - 1, so pick(2) works as a coin toss and pick(3) as one chance in three of zero.
  const auto pick = [&](int n) { return int(random() % unsigned(n)); };
  for (int step = 0; step < 400; ++step) {
    std::pair<QByteArray, QString> request;
    QByteArray body, prefer;
    // Out of six: one restart, two inserts, one change and, through the default, two deletes. With
    // so many deletes the table keeps returning to few rows or none.
    switch (pick(6)) {
      case 0:
        // Released before the next one is made, so two backends never have the file open together.
        // The client is replaced as well, since the new backend may listen at another address.
        durable.reset();
        disk.reset();
        durable = startWithProbe();
        disk = std::make_unique<fake_test::BackendHttp>(durable->url(), durable->anonKey());
        // A restart sends no request, so there is nothing to compare; the next write and its reads
        // show whether the state came through.
        continue;
      case 1:
      case 2:
        request = {"POST", "/rest/v1/probe"};
        // Twelve ids and three owners over 400 steps make repeats frequent, which is what brings
        // about conflicts and merges.
        body = probeRow(pick(12), pick(3));
        // Half of the inserts merge on a taken id; the others must answer 409 in both stores.
        if (pick(2)) prefer = "resolution=merge-duplicates";
        break;
      case 3:
        request = {"PATCH", QStringLiteral("/rest/v1/probe?id=eq.%1").arg(pick(12))};
        body = QJsonDocument(QJsonObject{{"user_id", QStringLiteral("u-%1").arg(pick(3))}}).toJson();
        break;
      default:
        // Two times in three a single id, otherwise all the rows of one owner, so one request may
        // remove several rows or none.
        request = {"DELETE", pick(3) ? QStringLiteral("/rest/v1/probe?id=eq.%1").arg(pick(12))
                                     : QStringLiteral("/rest/v1/probe?user_id=eq.u-%1").arg(pick(3))};
    }
    SCOPED_TRACE(QStringLiteral("step %1: %2 %3 %4")
                     .arg(step)
                     .arg(QString::fromUtf8(request.first), request.second, QString::fromUtf8(body))
                     .toStdString());
    // The reference goes first, though the order does not matter: the two share no state.
    const auto want = oracle.call(request.first, request.second, body, prefer);
    const auto got = disk->call(request.first, request.second, body, prefer);
    ASSERT_TRUE(want && got) << "a server went away";
    // Equal statuses and not a fixed one, because a conflict is a correct outcome here. Being
    // fatal, it stops at the first step where the stores part, before later steps hide the cause.
    ASSERT_EQ(got->status, want->status) << got->body.toStdString();
    // Each text is built once and sent to both stores, so the random values in it are the same for
    // the pair. The last read has no filter and compares the entire table.
    for (const QString &read : {QStringLiteral("id=eq.%1").arg(pick(12)), QStringLiteral("user_id=eq.u-%1").arg(pick(3)),
                                QStringLiteral("select=*&id=eq.%1&user_id=eq.u-%2").arg(pick(12)).arg(pick(3)),
                                QStringLiteral("order=id")}) {
      const auto a = oracle.call("GET", "/rest/v1/probe?" + read), b = disk->call("GET", "/rest/v1/probe?" + read);
      ASSERT_TRUE(a && b) << "a server went away";
      ASSERT_EQ(b->status, 200) << read.toStdString() << ": " << b->body.toStdString();
      ASSERT_EQ(b->body, a->body) << read.toStdString();
    }
  }
}

// A request the server cannot answer gets a 500 with the reason; the server
// stays up for the next one.
TEST_F(DurableStoreTest, AFailingRouteAnswers500AndTheServerStaysUp) {
  auto backend = start();
  // A handler that throws stands for any route that fails in a way it does not handle itself.
  backend->setFunction("explodes", [](const fake::LoggedRequest &) -> fake::HttpReply {
    throw std::out_of_range("map::at");
  });
  fake_test::BackendHttp http(backend->url(), backend->anonKey());
  const auto a = http.call("POST", "/functions/v1/explodes", "{}");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->status, 500);
  // The exception's own text must reach the body, so that the caller can see the reason.
  EXPECT_TRUE(a->body.contains("map::at")) << a->body.toStdString();
  // A second request by the same client, to another route: the failure must end with its own
  // answer.
  const auto next = http.call("GET", "/rest/v1/habits?select=id");
  ASSERT_TRUE(next);
  EXPECT_EQ(next->status, 200);
}

// Keys handed out before the local backend took its own issuer: the anonymous
// key a person saved, and a session signed then, still open it after a restart
// under the same signing key; a key signed otherwise does not.
TEST_F(DurableStoreTest, TheKeysAnEarlierReleaseHandedOutStillOpenIt) {
  // A session signed before the restart, used after it with each of the keys below.
  QString session;
  {
    auto backend = start();
    fake_test::BackendHttp http(backend->url(), backend->anonKey());
    ASSERT_EQ(http.call("POST", "/auth/v1/signup",
                        QJsonDocument(QJsonObject{{"email", "ann@vantry.test"}, {"password", "secret-1"}}).toJson())
                  ->status,
              200);
    session = signIn(http, "ann@vantry.test", "secret-1");
  }
  auto backend = start();
  // The claims carry an older issuer's name. The expiry is written as a floating-point number
  // because it does not fit a 32-bit int.
  const QJsonObject anon{{"iss", "fake-backend"}, {"role", "anon"}, {"iat", 1700000000}, {"exp", 4102444800.0}};
  // Signed with the key that the running backend uses, so what sets it apart from the current
  // anonymous key is its claims.
  const QString earlier = localbackend::LocalTokens(settings().signingKey).mint(anon);
  // If the two were the same text, the first row below would merely repeat the second.
  ASSERT_NE(earlier, backend->anonKey());
  // The same claims under another signing key, so the signature is the one thing that can cause
  // its refusal.
  const QString forged = localbackend::LocalTokens(QByteArray(32, 'x')).mint(anon);
  struct Row {
    QString key;
    int status;
  };
  for (const Row &row : {Row{earlier, 200}, Row{backend->anonKey(), 200}, Row{forged, 401}}) {
    // The key goes out in the apikey header and the session as the bearer. The session is the same
    // valid one in each row, so the status depends on the key.
    fake_test::BackendHttp http(backend->url(), row.key);
    http.token = session;
    const auto a = http.call("GET", "/rest/v1/habits?select=id");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->status, row.status) << a->body.toStdString();
  }
}
