// The local backend program as a person runs it, on its own PostgreSQL: its
// options, one server per folder, two people on it, an earlier release's
// folder carried over, and no answered write lost when it is killed at any moment.
#include "BackendHttp.h"
#include "support/LocalBackendProgram.h"

#include "backend/local/MemoryBackend.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTimer>
#include <QWebSocket>

#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include <signal.h>
#include <sys/prctl.h>

namespace {

// Every test and helper here works on this one folder, so two of these tests must not run at the
// same time under the same data location. The space in its name also puts a space into each path
// the program has to handle.
QString programDir() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/program test";
}

// The program in the tests' folder.
struct Server : vantry_test::LocalBackendProgram {
  // Hides the base class's start and fixes the program and the folder, leaving only the extra
  // options to the caller. Two Server objects therefore always meet on the same data folder, which
  // the second-instance and restart checks depend on.
  bool start(const QStringList &extra = {}) {
    return LocalBackendProgram::start(QStringLiteral(LOCAL_BACKEND_PROGRAM), programDir(), extra);
  }
};
// The PostgreSQL servers running on a data folder's cluster (their postmasters).
int postgresServersOf(const QString &dir) {
  // Finds the servers by walking /proc, so it works on Linux only. A postmaster keeps the command
  // line it was started with, while the processes it forks show titles of their own, so one
  // cluster counts once however many connections it serves.
  int n = 0;
  // The kernel gives command lines as raw bytes, so the path is encoded the way file names are
  // before the two are compared.
  const QByteArray wanted = QFile::encodeName(dir + "/postgres");
  for (const QString &pid : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile cmdline("/proc/" + pid + "/cmdline");
    // Entries of /proc that are not processes have no cmdline, and a process may end between the
    // listing and this open. Both are passed over.
    if (!cmdline.open(QIODevice::ReadOnly)) continue;
    // Arguments are separated by NUL bytes and the last one is followed by a NUL too, so the split
    // leaves an empty item at the end. That is why the size is checked with >= 3 and not for an
    // exact number.
    const QList<QByteArray> args = cmdline.readAll().split('\0');
    if (args.size() >= 3 && args[0].endsWith("/postgres") && args[1] == "-D" && args[2] == wanted) ++n;
  }
  return n;
}

// The end of the database server's log, for a start that failed.
QString serverLog() {
  QFile f(programDir() + "/postgres.log");
  // Gives an empty string when there is no log yet, so it can be streamed into any failure
  // message. Only the last 3000 bytes are kept.
  return f.open(QIODevice::ReadOnly) ? "\nThe database's log ends:\n" + QString::fromUtf8(f.readAll().right(3000)) : QString();
}

// Reads the password from the file the program writes, without the line end. A missing file gives
// an empty string, so callers find out through their own checks.
QString demoPassword() {
  QFile f(programDir() + "/demo-password");
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
}

// Clears the folder on both sides of a test: before, because an interrupted run may have left one
// behind, and after, to leave nothing on disk. The Server objects are locals of the test body, so
// they are destroyed before TearDown removes the folder.
class LocalBackendProgramTest : public ::testing::Test {
 protected:
  void SetUp() override { QDir(programDir()).removeRecursively(); }
  void TearDown() override { QDir(programDir()).removeRecursively(); }
};

TEST_F(LocalBackendProgramTest, HelpSecondInstanceAndTheDemoAccount) {
  QProcess help;
  help.start(QStringLiteral(LOCAL_BACKEND_PROGRAM), {"--help"});
  ASSERT_TRUE(help.waitForFinished());
  EXPECT_EQ(help.exitCode(), 0);
  const QString usage = QString::fromUtf8(help.readAllStandardOutput());
  EXPECT_TRUE(usage.startsWith("Usage: vantry-local-backend")) << usage.toStdString();
  // SetUp has just removed the folder, so if it exists here, the --help run made it.
  EXPECT_FALSE(QFileInfo::exists(programDir())) << "--help starts nothing";

  Server first;
  ASSERT_TRUE(first.start()) << first.output.toStdString();
  // The password is shown once, kept in a file only its owner reads, and opens the account.
  const QString password = demoPassword();
  // Fatal on purpose: with the file missing the password would be empty, and the checks below that
  // search the output for it would mean nothing.
  ASSERT_EQ(password.size(), 19);
  EXPECT_TRUE(first.output.contains(password.toUtf8()));
  EXPECT_EQ(QFile(programDir() + "/demo-password").permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
  EXPECT_EQ(QFile(programDir() + "/token-signing.key").permissions() & (QFile::ReadGroup | QFile::ReadOther),
            0);
  fake_test::BackendHttp http(first.url, first.anonKey);
  const auto signedIn =
      http.call("POST", "/auth/v1/token?grant_type=password",
                QJsonDocument(QJsonObject{{"email", "demo@vantry.test"}, {"password", password}}).toJson());
  ASSERT_EQ(signedIn->status, 200);

  // A magic link goes to the mail file only, never to the log.
  const auto otp = http.call("POST", "/auth/v1/otp", R"({"email": "demo@vantry.test"})");
  ASSERT_EQ(otp->status, 200);
  // The answer to the request and the program's output reach the test by different routes, so the
  // line is waited for and not expected at once.
  ASSERT_TRUE(
      vantry_test::runUntil([&] { return first.output.contains("Mail for demo@vantry.test written to"); }));
  QFile mail(programDir() + "/mail.txt");
  ASSERT_TRUE(mail.open(QIODevice::ReadOnly));
  const QByteArray mailed = mail.readAll();
  // The code is the six characters after "code ". If that word starts at position 40, the code is
  // taken from positions 45 to 50.
  const QByteArray code = mailed.mid(mailed.indexOf("code ") + 5, 6);
  EXPECT_FALSE(first.output.contains(code));
  EXPECT_EQ(mail.permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);

  // Started while the first still runs on the same folder. It must give up with exit code 3, which
  // differs from the 1 of a failed carry-over, and name the running server's pid and address.
  Server second;
  EXPECT_FALSE(second.start());
  EXPECT_EQ(second.process.exitCode(), 3);
  const QString refusal = QString::fromUtf8(second.output);
  EXPECT_TRUE(refusal.contains(QStringLiteral("pid %1, at %2").arg(first.process.processId()).arg(first.url)))
      << refusal.toStdString();

  // A restart keeps the account and its password, and says where the password is.
  first.kill();
  Server again;
  // The account was made by a start without --developer. This start has the option, and the
  // profile read at the end must show is_dev as true for that same account.
  ASSERT_TRUE(again.start({"--developer"}));
  EXPECT_FALSE(again.output.contains(password.toUtf8()));
  EXPECT_TRUE(again.output.contains("demo-password"));
  fake_test::BackendHttp http2(again.url, again.anonKey);
  const auto again2 =
      http2.call("POST", "/auth/v1/token?grant_type=password",
                 QJsonDocument(QJsonObject{{"email", "demo@vantry.test"}, {"password", password}}).toJson());
  ASSERT_EQ(again2->status, 200);
  // The profile is read as the signed-in user, so the token has to be set before the next call.
  http2.token = again2->json().object().value("access_token").toString();
  const auto profile = http2.call("GET", "/rest/v1/profiles?select=is_dev");
  EXPECT_EQ(profile->json().array().first().toObject().value("is_dev"), true);
}

// Two people on the program as they would use it: sign-up, a friend request
// and its acceptance, a poke pushed by the project's own function under Deno,
// heard on the recipient's channel and on no one else's, a habit completed and
// a contract on it signed by both; a third account sees none of it.
TEST_F(LocalBackendProgramTest, TwoPeopleBefriendPokeCompleteAndSignAndOnlyTheyHearIt) {
  Server server;
  ASSERT_TRUE(server.start()) << server.output.toStdString() << serverLog().toStdString();
  // The client is held by pointer, so a Person can be returned and moved while the client itself
  // stays at one address.
  struct Person {
    QString id;
    std::unique_ptr<fake_test::BackendHttp> http;
  };
  // Uses EXPECT because GoogleTest's ASSERT macros cannot be used in a function that returns a
  // value. After a failed sign-up the id stays empty, and the check on the three ids then stops
  // the test.
  const auto signUp = [&](const QString &email) {
    Person p{{}, std::make_unique<fake_test::BackendHttp>(server.url, server.anonKey)};
    const auto a = p.http->call("POST", "/auth/v1/signup",
                                QJsonDocument(QJsonObject{{"email", email}, {"password", "a long password 1"}}).toJson());
    EXPECT_EQ(a ? a->status : 0, 200) << (a ? a->body.toStdString() : "no answer");
    if (a) {
      p.http->token = a->json().object().value("access_token").toString();
      p.id = a->json().object().value("user").toObject().value("id").toString();
    }
    return p;
  };
  Person ann = signUp("ann@vantry.test"), bo = signUp("bo@vantry.test"), cy = signUp("cy@vantry.test");
  ASSERT_FALSE(ann.id.isEmpty() || bo.id.isEmpty() || cy.id.isEmpty());

  // Each joins a channel; the stranger asks for bo's and is refused.
  QWebSocket bosSocket, cysSocket;
  std::vector<QJsonObject> bosFrames, cysFrames;
  // Connects, asks to join one channel and returns true as soon as a reply has come, whether the
  // join was granted or refused; joined() tells which. False means no connection or no reply in
  // time. The handler is connected before the socket opens, and it goes on adding frames to the
  // caller's vector for the rest of the test.
  const auto open = [&](QWebSocket &socket, std::vector<QJsonObject> &frames, const Person &who, const QString &channel) {
    QObject::connect(&socket, &QWebSocket::textMessageReceived,
                     [&frames](const QString &text) { frames.push_back(QJsonDocument::fromJson(text.toUtf8()).object()); });
    QUrl url(server.url);
    url.setScheme("ws");
    url.setPath("/realtime/v1/websocket");
    // In version 1.0.0 of the Phoenix channel protocol each message is a JSON object. Version 2
    // sends arrays, which the handler's object() would turn into empty objects.
    url.setQuery("apikey=" + server.anonKey + "&vsn=1.0.0");
    socket.open(url);
    if (!vantry_test::runUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; })) return false;
    // A private channel is granted or refused by who is asking, so the person's own token travels
    // in the join payload.
    const QJsonObject join{{"topic", "realtime:" + channel},
                           {"event", "phx_join"},
                           {"payload", QJsonObject{{"config", QJsonObject{{"private", true}}}, {"access_token", who.http->token}}},
                           {"ref", "1"},
                           {"join_ref", "1"}};
    socket.sendTextMessage(QString::fromUtf8(QJsonDocument(join).toJson(QJsonDocument::Compact)));
    return vantry_test::runUntil([&] {
      return std::any_of(frames.begin(), frames.end(), [](const QJsonObject &f) { return f["event"] == "phx_reply"; });
    });
  };
  // The status of the first join reply, or an empty string if there is none. Neither "ok" nor
  // "error" matches an empty string, so a missing reply fails both checks.
  const auto joined = [](const std::vector<QJsonObject> &frames) {
    for (const QJsonObject &f : frames)
      if (f["event"] == "phx_reply") return f["payload"]["status"].toString();
    return QString();
  };
  // Bo joins before anything is written, since a broadcast reaches only those who are on the
  // channel at that moment. Cy's socket stays open after the refusal, so the later counts on
  // cysFrames are taken on a live connection.
  ASSERT_TRUE(open(bosSocket, bosFrames, bo, "friends:" + bo.id));
  EXPECT_EQ(joined(bosFrames), "ok");
  ASSERT_TRUE(open(cysSocket, cysFrames, cy, "friends:" + bo.id));
  EXPECT_EQ(joined(cysFrames), "error") << "a stranger may not join another's channel";

  // With return=representation the answer carries the stored row in an array. The request's id is
  // read from it, as are those of the poke and the contract further down; without the header there
  // would be no row to read.
  const auto request = ann.http->call("POST", "/rest/v1/friend_requests",
                                      QJsonDocument(QJsonObject{{"from_user", ann.id}, {"to_user", bo.id}}).toJson(),
                                      "return=representation");
  ASSERT_EQ(request->status, 201) << request->body.toStdString();
  const QString requestId = request->json().array().first()["id"].toString();
  // The request sent only the two ids, so the name in the row was filled in on the database's
  // side.
  EXPECT_EQ(request->json().array().first()["from_username"], "ann@vantry.test") << "the migrations' copied name";
  const auto accepted = bo.http->call("POST", "/rest/v1/rpc/accept_friend_request",
                                      QJsonDocument(QJsonObject{{"request_id", requestId}}).toJson());
  ASSERT_EQ(accepted->status, 204) << accepted->body.toStdString();

  const auto poke = ann.http->call(
      "POST", "/rest/v1/pokes",
      QJsonDocument(QJsonObject{{"from_user_id", ann.id}, {"to_user_id", bo.id}, {"message", "Go!"}}).toJson(),
      "return=representation");
  ASSERT_EQ(poke->status, 201) << poke->body.toStdString();
  const QString pokeId = poke->json().array().first()["id"].toString();
  // A broadcast frame has two payloads, one inside the other: the outer belongs to the frame, the
  // inner is the message with the table's name. Returns how many such frames name the given table.
  const auto heard = [](const std::vector<QJsonObject> &frames, const QString &table) {
    return std::count_if(frames.begin(), frames.end(), [&](const QJsonObject &f) {
      return f["event"] == "broadcast" && f["payload"]["payload"]["table"] == table;
    });
  };
  EXPECT_TRUE(vantry_test::runUntil([&] { return heard(bosFrames, "pokes") == 1; }));

  // The function stamps the poke once, for its sender only.
  const auto pushedByStranger =
      cy.http->call("POST", "/functions/v1/chat-push", QJsonDocument(QJsonObject{{"poke_id", pokeId}}).toJson());
  ASSERT_TRUE(pushedByStranger);
  EXPECT_EQ(pushedByStranger->body, R"({"sent":0})") << pushedByStranger->status;
  // Ann's call comes after the stranger's, so a count of 1 here also shows that the stranger's
  // call did not use up the poke's single push.
  const auto pushed =
      ann.http->call("POST", "/functions/v1/chat-push", QJsonDocument(QJsonObject{{"poke_id", pokeId}}).toJson());
  ASSERT_TRUE(pushed);
  EXPECT_EQ(pushed->status, 200) << pushed->body.toStdString();
  EXPECT_EQ(pushed->body, R"({"sent":1})");
  const auto seen = bo.http->call("GET", "/rest/v1/pokes?select=pushed_at,from_username&id=eq." + pokeId);
  ASSERT_EQ(seen->json().array().size(), 1);
  EXPECT_FALSE(seen->json().array().first()["pushed_at"].isNull());
  EXPECT_EQ(heard(cysFrames, "pokes"), 0);

  // A habit completed, and a contract on it signed by both, as the migrations' rules take them.
  const QString habitId = "a0000000-0000-4000-8000-0000000000b1";
  ASSERT_EQ(ann.http
                ->call("POST", "/rest/v1/habits",
                       QJsonDocument(QJsonObject{{"id", habitId}, {"user_id", ann.id}, {"template_name", "Reading"},
                                                 {"verification_method_type", "manual"}})
                           .toJson())
                ->status,
            201);
  ASSERT_EQ(ann.http
                ->call("POST", "/rest/v1/habit_entries",
                       QJsonDocument(QJsonObject{{"user_id", ann.id}, {"habit_id", habitId}, {"day", "2026-12-30"}, {"amount", 1}})
                           .toJson())
                ->status,
            201);
  const auto completed = ann.http->call("PATCH", "/rest/v1/habits?id=eq." + habitId,
                                        R"({"is_completed_today": true, "streak": 1})", "return=representation");
  ASSERT_EQ(completed->status, 200) << completed->body.toStdString();
  // Bo reads the habit because he is Ann's friend. Cy's same question is answered with an empty
  // list and not an error, because rows she may not see are simply left out.
  const auto friendsHabit = bo.http->call("GET", "/rest/v1/habits?select=is_completed_today,streak&id=eq." + habitId);
  EXPECT_EQ(friendsHabit->body, R"([{"is_completed_today":true,"streak":1}])");
  EXPECT_EQ(cy.http->call("GET", "/rest/v1/habits?select=id&id=eq." + habitId)->body, "[]");

  const auto contract = ann.http->call("POST", "/rest/v1/friend_contracts",
                                       QJsonDocument(QJsonObject{{"proposer_id", ann.id}, {"signer_id", bo.id}}).toJson(),
                                       "return=representation");
  ASSERT_EQ(contract->status, 201) << contract->body.toStdString();
  const QString contractId = contract->json().array().first()["id"].toString();
  EXPECT_EQ(contract->json().array().first()["proposer_username"], "ann@vantry.test");
  const auto line = ann.http->call(
      "POST", "/rest/v1/friend_contract_lines",
      QJsonDocument(QJsonObject{{"contract_id", contractId}, {"user_id", ann.id}, {"habit_id", habitId},
                                {"habit_name", "Reading"}, {"rate_cents", 100}})
          .toJson());
  ASSERT_EQ(line->status, 201) << line->body.toStdString();
  // Each signs with their own token and user id, and both rows carry held_at. The withdrawal below
  // is tried only once the two are stored, as it is the contract held by both that can no longer
  // be changed.
  for (Person *who : {&ann, &bo}) {
    const auto signature = who->http->call(
        "POST", "/rest/v1/friend_contract_signatures",
        QJsonDocument(QJsonObject{{"contract_id", contractId}, {"user_id", who->id},
                                  {"signed_at", "2026-12-30T10:00:00Z"}, {"held_at", "2026-12-30T10:00:00Z"}})
            .toJson());
    ASSERT_EQ(signature->status, 201) << signature->body.toStdString();
  }
  EXPECT_EQ(bo.http->call("GET", "/rest/v1/friend_contract_signatures?select=user_id&contract_id=eq." + contractId)
                ->json()
                .array()
                .size(),
            2);
  // Held by both, it is withdrawn no more: the proposer's change meets no row.
  const auto withdrawn = ann.http->call("PATCH", "/rest/v1/friend_contracts?id=eq." + contractId,
                                        R"({"withdrawn_at": "2026-12-30T11:00:00Z"})", "return=representation");
  // A change that matches no permitted row is answered with an empty list, not a refusal, so the
  // body is compared. The read that follows confirms through the other party that withdrawn_at is
  // still null.
  EXPECT_EQ(withdrawn->body, "[]") << withdrawn->status;
  EXPECT_EQ(bo.http->call("GET", "/rest/v1/friend_contracts?select=withdrawn_at&id=eq." + contractId)->body,
            R"([{"withdrawn_at":null}])");
  EXPECT_EQ(heard(cysFrames, "friend_contracts"), 0);
}

// A data folder an earlier release wrote (its SQLite store and signing key).
struct EarlierFolder {
  // Filled in by write() for the test to use afterwards. The habit's id is fixed; the accounts'
  // ids and the refresh token come from the sign-up answers.
  QString annId, boId, refreshToken, habitId = "a0000000-0000-4000-8000-0000000000a1";

  // Two accounts, friends, and a habit of one, as the earlier release stored
  // them; `extra` adds rows straight to its tables before the last commit.
  bool write(const std::function<void(localbackend::MemoryBackend &)> &extra = {}) {
    // SetUp has removed the folder, so it must be made before the key file can be opened in it.
    QDir().mkpath(programDir());
    const QByteArray key(32, 'k');
    QFile keyFile(programDir() + "/token-signing.key");
    // A short write counts as a failure too: the file must hold the same 32 bytes that are handed
    // to the store below.
    if (!keyFile.open(QIODevice::WriteOnly) || keyFile.write(key) != key.size()) return false;
    keyFile.close();
    localbackend::MemoryBackend old;
    // Must be set before the sign-ups, whose answers are expected to carry a session at once. The
    // tokens are read straight from them.
    old.autoConfirmSignUps = true;
    // The call returns something that tests true when it fails, hence the missing negation.
    if (old.useDurableStore({programDir() + "/backend.sqlite3", key, localbackend::PasswordCost::Minimum})) return false;
    localbackend::stateSharedRowRules(old);
    if (!old.listen()) return false;
    fake_test::BackendHttp ann(old.url(), old.anonKey()), bo(old.url(), old.anonKey());
    for (auto [http, email, id] : {std::tuple{&ann, "ann@vantry.test", &annId}, std::tuple{&bo, "bo@vantry.test", &boId}}) {
      const auto a = http->call("POST", "/auth/v1/signup",
                                QJsonDocument(QJsonObject{{"email", email}, {"password", "a long password 1"}}).toJson());
      if (!a || a->status != 200) return false;
      http->token = a->json().object().value("access_token").toString();
      *id = a->json().object().value("user").toObject().value("id").toString();
      // Only Ann's refresh token is kept. The carry-over test signs Bo in by password and Ann by
      // this token, so both kinds of credential are tried on the new database.
      if (http == &ann) refreshToken = a->json().object().value("refresh_token").toString();
    }
    const auto request = ann.call("POST", "/rest/v1/friend_requests",
                                  QJsonDocument(QJsonObject{{"from_user", annId}, {"to_user", boId}}).toJson(),
                                  "return=representation");
    if (!request || request->status != 201) return false;
    const auto accepted = bo.call(
        "POST", "/rest/v1/rpc/accept_friend_request",
        QJsonDocument(QJsonObject{{"request_id", request->json().array().first()["id"].toString()}}).toJson());
    const auto habit = ann.call("POST", "/rest/v1/habits",
                                QJsonDocument(QJsonObject{{"id", habitId}, {"user_id", annId}, {"template_name", "Reading"},
                                                          {"verification_method_type", "manual"}})
                                    .toJson());
    if (!accepted || accepted->status >= 300 || !habit || habit->status != 201) return false;
    // Runs after the ordinary requests and before the commit, so what it inserts reaches the file
    // without passing the checks of the HTTP interface.
    if (extra) extra(old);
    return old.commit();
  }
};

TEST_F(LocalBackendProgramTest, AnEarlierReleasesFolderIsCarriedOverWhole) {
  EarlierFolder earlier;
  ASSERT_TRUE(earlier.write());
  Server server;
  ASSERT_TRUE(server.start()) << server.output.toStdString() << serverLog().toStdString();
  // The two accounts are Ann and Bo. The old file must then be found under its new name only,
  // which marks it as done.
  EXPECT_TRUE(server.output.contains("Carried 2 accounts")) << server.output.toStdString();
  EXPECT_FALSE(QFile::exists(programDir() + "/backend.sqlite3"));
  EXPECT_TRUE(QFile::exists(programDir() + "/backend.sqlite3.carried-over"));

  // The password, the refresh token and the friendship work on the new database.
  fake_test::BackendHttp bo(server.url, server.anonKey), ann(server.url, server.anonKey);
  const auto signedIn =
      bo.call("POST", "/auth/v1/token?grant_type=password",
              QJsonDocument(QJsonObject{{"email", "bo@vantry.test"}, {"password", "a long password 1"}}).toJson());
  ASSERT_EQ(signedIn->status, 200) << signedIn->body.toStdString();
  bo.token = signedIn->json().object().value("access_token").toString();
  const auto refreshed = ann.call("POST", "/auth/v1/token?grant_type=refresh_token",
                                  QJsonDocument(QJsonObject{{"refresh_token", earlier.refreshToken}}).toJson());
  ASSERT_EQ(refreshed->status, 200) << refreshed->body.toStdString();
  ann.token = refreshed->json().object().value("access_token").toString();
  // One habit each, for different reasons: Ann owns it, and Bo sees it only if the friendship was
  // carried over as well.
  for (fake_test::BackendHttp *who : {&ann, &bo}) {
    const auto habits = who->call("GET", "/rest/v1/habits?select=id,template_name");
    ASSERT_EQ(habits->status, 200) << habits->body.toStdString();
    ASSERT_EQ(habits->json().array().size(), 1) << habits->body.toStdString();
    EXPECT_EQ(habits->json().array().first()["id"].toString(), earlier.habitId);
  }
  const auto friends = bo.call("GET", "/rest/v1/friends?select=user_username,friend_username");
  ASSERT_EQ(friends->json().array().size(), 1) << friends->body.toStdString();
  EXPECT_EQ(friends->json().array().first()["user_username"], "ann@vantry.test");

  // Carried once: a restart neither carries again nor finds the old file.
  server.kill();
  // Starts on the folder whose old file has already been renamed, so the output must not speak of
  // carrying anything.
  Server again;
  ASSERT_TRUE(again.start()) << again.output.toStdString();
  EXPECT_FALSE(again.output.contains("Carried"));
}

TEST_F(LocalBackendProgramTest, AFolderThatCannotBeCarriedOverChangesNothingAndSaysWhy) {
  EarlierFolder earlier;
  // A row whose id the database cannot take as its type.
  ASSERT_TRUE(earlier.write([](localbackend::MemoryBackend &old) {
    // "H1" is not a uuid, so PostgreSQL rejects the row when it is carried over, while the old
    // tables accept it.
    old.tables().insert("habit_entries", QJsonObject{{"id", "H1"}, {"user_id", "x"}, {"day", "2026-12-28"}});
  }));
  QFile file(programDir() + "/backend.sqlite3");
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // The whole file is kept in memory to be compared byte by byte after each failed start.
  const QByteArray before = file.readAll();
  file.close();
  // The second start shows that the first failure left nothing half done: it must be refused in
  // the same way, not take a partly filled database for a finished one.
  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE(start);
    Server server;
    EXPECT_FALSE(server.start());
    EXPECT_EQ(server.process.exitCode(), 1);
    const QString said = QString::fromUtf8(server.output);
    EXPECT_TRUE(said.contains("could not be carried into the database, so nothing was changed")) << said.toStdString();
    EXPECT_TRUE(said.contains("habit_entries")) << said.toStdString();
    // 22P02 is PostgreSQL's code for text that cannot be read as the column's type. Either the
    // code or the server's wording is enough.
    EXPECT_TRUE(said.contains("22P02") || said.contains("invalid input syntax for type uuid")) << said.toStdString();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before) << "the old file is left as it was";
    file.close();
    EXPECT_FALSE(QFile::exists(programDir() + "/backend.sqlite3.carried-over"));
  }
}

// Writes keep coming while the server is killed at a seeded moment, 150 times:
// after each restart every write whose answer was read is there, whole.
TEST_F(LocalBackendProgramTest, KillNineAtAnyMomentLosesNoAnsweredWrite) {
  // The fixed seed gives the same answer counts and delays in each run. Where exactly a kill lands
  // still depends on the machine's timing.
  const quint32 seed = 20261228;
  QRandomGenerator random(seed);
  SCOPED_TRACE(seed);
  // These outlive the rounds. The token from the first round is used after every restart, and sent
  // never goes back, so no id is used twice: a write cut off before its answer may still have been
  // stored, and repeating its id would clash with it.
  QString token, userId;
  std::set<QString> answered;
  int sent = 0;
  // Each round starts the database server again (and stops the one the kill left): 150 of them.
  for (int round = 0; round < 150; ++round) {
    SCOPED_TRACE(round);
    Server server;
    ASSERT_TRUE(server.start()) << server.output.toStdString() << serverLog().toStdString();
    fake_test::BackendHttp http(server.url, server.anonKey);
    if (token.isEmpty()) {
      const auto a = http.call(
          "POST", "/auth/v1/token?grant_type=password",
          QJsonDocument(QJsonObject{{"email", "demo@vantry.test"}, {"password", demoPassword()}}).toJson());
      ASSERT_EQ(a->status, 200);
      token = a->json().object().value("access_token").toString();
      userId = a->json().object().value("user").toObject().value("id").toString();
    }
    http.token = token;
    // What the last server answered is all there.
    const auto stored = http.call("GET", "/rest/v1/habit_entries?select=id,amount");
    ASSERT_TRUE(stored && stored->status == 200);
    std::set<QString> present;
    for (const QJsonValue &row : stored->json().array()) {
      const QString id = row.toObject().value("id").toString();
      // The last part of the id is the amount in twelve digits: write 7 has an id ending in
      // -000000000007, which reads back as 7. Any row is checked, answered or not.
      EXPECT_EQ(row.toObject().value("amount").toInt(), id.section('-', 4).toInt())
          << "a row is half-written";
      present.insert(id);
    }
    // Checked in one direction only. A stored row that was never answered is allowed, because the
    // kill may fall between the commit and the answer.
    for (const QString &id : answered)
      ASSERT_TRUE(present.count(id)) << id.toStdString() << " was answered, then lost";

    // One write after another on a kept-alive connection until the kill. The
    // kill is armed after a seeded number of answers, then lands a seeded few
    // milliseconds later: how many writes a round answers never rests on how
    // fast a loaded machine serves them.
    bool dead = false;
    // Keeps the kill from being armed twice, as each later answer passes the same test again.
    bool armed = false;
    // From 0 to 3 answers, then from 0 to 11 milliseconds. A draw of 2 and 5 sets the timer at the
    // second stored write and kills 5 ms later.
    const int answersBeforeKill = int(random.bounded(4));
    const int killDelayMs = int(random.bounded(12));
    int answeredThisRound = 0;
    const auto arm = [&] {
      armed = true;
      // The timer's function refers to this round's locals, so the round has to last until it has
      // fired. The wait for dead at the end of the round sees to that.
      QTimer::singleShot(killDelayMs, [&] {
        // On Unix this is SIGKILL, which the program can neither catch nor delay, so it gets no
        // chance to finish or tidy up.
        server.process.kill();
        dead = true;
      });
    };
    // A std::function because the lambda calls itself from its own answer. Each write is sent only
    // after the previous one was answered, so one is under way at a time.
    std::function<void()> next = [&] {
      // The id carries the amount written with it: a half-written row shows.
      const QString id = QStringLiteral("00000000-0000-4000-8000-%1").arg(++sent, 12, 10, QLatin1Char('0'));
      const QJsonObject row{{"id", id}, {"user_id", userId}, {"amount", sent}, {"day", "2026-12-28"}};
      http.send("POST", "/rest/v1/habit_entries", QJsonDocument(row).toJson(QJsonDocument::Compact),
                [&, id](std::optional<fake_test::Answer> a) {
                  // Only a 201 counts as a promise that the row is stored. No answer, or another
                  // status, leaves the id out of the set.
                  if (a && a->status == 201) {
                    answered.insert(id);
                    ++answeredThisRound;
                  }
                  // Sends the next write before the kill is armed, so there is a request under way
                  // when the timer starts. A lost answer or a dead server ends the chain.
                  if (a && !dead) next();
                  if (!armed && answeredThisRound >= answersBeforeKill) arm();
                });
    };
    next();
    // With a draw of 0 no answer may be waited for. Armed here, the kill can hit the very first
    // write of the round; left to the callback, it would always come after an answer.
    if (answersBeforeKill == 0) arm();
    // Waits for the process to be gone as well as killed, so the next round does not meet a server
    // still running on the folder.
    ASSERT_TRUE(
        vantry_test::runUntil([&] { return dead && server.process.state() == QProcess::NotRunning; }));
  }
  // Most kills cut a write that was under way.
  EXPECT_GT(answered.size(), 50u);
  // Guards the test's own worth: with too few writes cut short, the kills would have fallen in
  // idle moments and proved little. A kill can cut one write, so more than 100 means about two
  // thirds of the 150 rounds.
  EXPECT_GT(sent - int(answered.size()), 100);

  // The last round's answered writes too, and one database server at a time throughout.
  Server last;
  ASSERT_TRUE(last.start()) << last.output.toStdString();
  fake_test::BackendHttp http(last.url, last.anonKey);
  http.token = token;
  const auto stored = http.call("GET", "/rest/v1/habit_entries?select=id");
  ASSERT_TRUE(stored && stored->status == 200);
  std::set<QString> present;
  for (const QJsonValue &row : stored->json().array()) present.insert(row.toObject().value("id").toString());
  for (const QString &id : answered) EXPECT_TRUE(present.count(id)) << id.toStdString() << " was answered, then lost";
  // Counted while the last server is still running, so 1 is its own database server. One left over
  // from any of the kills would raise the number.
  EXPECT_EQ(postgresServersOf(programDir()), 1);
}

}  // namespace
