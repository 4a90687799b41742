// Writes of the habit sync the backend refuses, on the local backend a person
// runs (its PostgreSQL and the migrations' own rules): a goal past its bound
// landing after its delay, a step goal past its range, more places than a
// habit keeps, a row of another account, a key another account's row holds.
// Each leaves the habit as the backend holds it, says so in words, is not sent
// again, and is still so after the app starts again. A write the backend did
// not answer keeps the edit as before.
#include "HabitControllerTestSupport.h"

#include "Backend/BackendRefusals.h"
#include "Habits/HabitPendingEditRules.h"
#include "Shell/GlobalErrorStore.h"
#include "Shell/HabitRefusalNotice.h"
#include "support/LocalBackendProgram.h"

#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace vantry::testing {
namespace {

class RefusedWritesTest : public ControllerTest {
 protected:
  static void SetUpTestSuite() {
    program = new vantry_test::LocalBackendProgram;
    // Its writes are refused on purpose, by the database itself: they are left
    // out of the log the request check replays on the database.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("VANTRY_BACKEND_REQUEST_LOG_DIR"));
    program->process.setProcessEnvironment(environment);
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/local backend";
    ASSERT_TRUE(program->start(QStringLiteral(LOCAL_BACKEND_PROGRAM), dir)) << program->output.toStdString();
  }
  static void TearDownTestSuite() {
    delete program;
    program = nullptr;
  }
  void SetUp() override {
    ControllerTest::SetUp();
    ASSERT_TRUE(program);
    qputenv("VANTRY_BACKEND_URL", program->url.toUtf8());
    qputenv("VANTRY_BACKEND_ANON_KEY", program->anonKey.toUtf8());
    resetApp();
    resetHabitServices();
    GlobalErrorStore::resetSharedForTesting();
    HabitRefusalNotice::install();
    controller();
  }
  void TearDown() override {
    HabitController::installWriteRefusalHook({});
    ControllerTest::TearDown();
  }

  // Another person's own requests to the backend.
  struct Reply {
    int status = 0;
    QJsonDocument json;
  };
  Reply call(const QByteArray &method, const QString &path, const QByteArray &body = {}, const QString &token = {}) {
    QNetworkRequest r(QUrl(program->url + path));
    r.setRawHeader("apikey", program->anonKey.toUtf8());
    r.setRawHeader("Content-Type", "application/json");
    r.setRawHeader("Prefer", "return=representation");
    r.setRawHeader("Authorization", "Bearer " + (token.isEmpty() ? program->anonKey : token).toUtf8());
    QNetworkReply *reply = network.sendCustomRequest(r, method, body);
    EXPECT_TRUE(vantry_test::runUntil([reply] { return reply->isFinished(); }));
    reply->deleteLater();
    return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), QJsonDocument::fromJson(reply->readAll())};
  }
  struct Account {
    QString id, token;
  };
  Account signUpElsewhere(const QString &email) {
    const Reply r = call("POST", "/auth/v1/signup",
                         QJsonDocument(QJsonObject{{"email", email}, {"password", "secret-other"}}).toJson());
    EXPECT_EQ(r.status, 200);
    return {r.json.object().value("user").toObject().value("id").toString(),
            r.json.object().value("access_token").toString()};
  }

  // A new account in this app, signed in and synced.
  QString signUpHere(const QString &email) {
    const auto done = await(auth().signUp(email, QStringLiteral("secret-here")));
    EXPECT_TRUE(waitForBackgroundWork());
    EXPECT_TRUE(auth().isLoggedIn.get());
    waitForSync();
    return auth().currentUserId.get().value_or(QString());
  }

  // The row of a habit as the backend holds it, read by its owner.
  QJsonObject rowOf(const UserHabit &h, const QString &token) {
    const Reply r = call("GET", "/rest/v1/habits?id=eq." + platform::json::uuidText(*h.id), {}, token);
    const QJsonArray rows = r.json.array();
    return rows.isEmpty() ? QJsonObject() : rows[0].toObject();
  }

  // Ctrl+Q and a new start: the same home, keyring and backend, every service made afresh.
  void restartApp() {
    ASSERT_TRUE(waitForBackgroundWork());
    AuthManager::resetSharedForTesting();
    SupabaseHabitService::resetSharedForTesting();
    platform::UserDefaults::resetForTesting();
    resetHabitServices();
    GlobalErrorStore::resetSharedForTesting();
    auth();
    ASSERT_TRUE(auth().isLoggedIn.get()) << "the new start is signed in as before";
    controller();
    waitForSync();
  }

  static std::optional<UserHabit> named(const QString &name) {
    for (const UserHabit &h : controller().habits.get())
      if (h.templateName == name) return h;
    return std::nullopt;
  }

  static vantry_test::LocalBackendProgram *program;
  QNetworkAccessManager network;
};
vantry_test::LocalBackendProgram *RefusedWritesTest::program = nullptr;

TEST_F(RefusedWritesTest, ARefusedWriteShowsWhatTheBackendHoldsAndSaysSo) {
  struct Row {
    const char *name;
    // The edit, made as the app's pages make it; `foreign` is a habit row of another account.
    std::function<void(UserHabit &diet, const QString &foreign)> edit;
    const char *headline;
    const char *detail;  // the refusal in words, then what the habit shows now
    // The habit stays (as the backend holds it) or goes (the backend holds none of this account's).
    bool stays;
  };
  const QString longGoal(kBackendTextLimit + 1, QLatin1Char('x'));
  const std::vector<Row> rows{
      {"a goal past its bound, landing after its delay",
       [&](UserHabit &diet, const QString &) {
         ASSERT_TRUE(requestGoalChange(diet, HabitGoal{longGoal, std::nullopt, std::nullopt}, platform::Date::now()));
         controller().updateHabit(diet);
         ASSERT_TRUE(waitForBackgroundWork());
         EXPECT_EQ(controller().lastWriteRefusal.get(), std::nullopt) << "the edit waits, the row is kept";
         platform::Clock::setFixed(platform::Date::now().addingTimeInterval(61));
         ASSERT_TRUE(controller().applyDueChanges(platform::Date::now()));
       },
       "Your change to Diet wasn't saved",
       "A habit's goal keeps at most 10,000 characters. Shorten it and try again. Diet shows what the server keeps.",
       true},
      {"a step goal past its range",
       [](UserHabit &diet, const QString &) {
         diet.stepGoal = 2000000;
         controller().updateHabit(diet);
       },
       "Your change to Diet wasn't saved", "A step goal is at most 1,000,000 steps a day. Diet shows what the server keeps.",
       true},
      {"more places than a habit keeps",
       [](UserHabit &diet, const QString &) {
         for (int i = 0; i < 101; ++i)
           diet.locations.push_back(HabitLocation{QUuid::createUuid(), 52.0 + i / 1000.0, 13.0, QStringLiteral("Place"), 100});
         controller().updateHabit(diet);
       },
       "Your change to Diet wasn't saved", "A habit keeps at most 100 places. Diet shows what the server keeps.", true},
      {"a row of another account (its row rules)",
       [](UserHabit &diet, const QString &foreign) {
         // This app's copy names the other account's row, and this account has none.
         controller().deleteHabit(diet);
         ASSERT_TRUE(waitForBackgroundWork());
         UserHabit copy = diet;
         copy.id = QUuid::fromString(foreign);
         setHabits({copy});
         copy.configValue = QStringLiteral("Log every snack");
         controller().updateHabit(copy);
       },
       "Your change to Diet wasn't saved",
       "That isn't there any more. Refresh and try again. The server has no Diet of yours, so it's gone from here too.",
       false},
      {"a key another account's row holds",
       [](UserHabit &diet, const QString &foreign) {
         controller().deleteHabit(diet);
         ASSERT_TRUE(waitForBackgroundWork());
         UserHabit copy = diet;
         copy.id = QUuid::fromString(foreign);
         copy.syncedWithServer.reset();
         controller().addHabit(copy);
       },
       "Diet wasn't added", "That's there already. The server has no Diet of yours, so it's gone from here too.", false},
  };
  int n = 0;
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    platform::Clock::setFixed(testNow());
    // Another account, with a habit row of its own.
    const Account other = signUpElsewhere(QStringLiteral("other%1@vantry.test").arg(n));
    const QString foreign = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const Reply added = call("POST", "/rest/v1/habits",
                             QJsonDocument(QJsonObject{{"id", foreign},
                                                       {"user_id", other.id},
                                                       {"template_name", "Diet"},
                                                       {"config_value", "Theirs"}})
                                 .toJson(),
                             other.token);
    ASSERT_EQ(added.status, 201);

    // This app's account, with Diet on the backend as the app added it.
    signUpHere(QStringLiteral("me%1@vantry.test").arg(n++));
    controller().addHabit(makeHabit(QStringLiteral("Diet"), VerificationType::manual, QStringLiteral("Log every meal")));
    ASSERT_TRUE(waitForBackgroundWork());
    await(controller().runServerSync());
    std::optional<UserHabit> diet = named(QStringLiteral("Diet"));
    ASSERT_TRUE(diet && diet->syncedWithServer == true);
    const QString token = await(auth().validAccessToken()).value_or(QString());
    ASSERT_FALSE(token.isEmpty());
    const QJsonObject before = rowOf(*diet, token);
    ASSERT_EQ(before.value("config_value").toString(), QStringLiteral("Log every meal"));

    row.edit(*diet, foreign);
    ASSERT_TRUE(waitForBackgroundWork());

    // The habit as the backend holds it, and the refusal in words, in the banner too.
    const auto refusal = controller().lastWriteRefusal.get();
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->headline, QString::fromUtf8(row.headline));
    EXPECT_EQ(refusal->reason + ' ' + refusal->shown, QString::fromUtf8(row.detail));
    ASSERT_TRUE(vantry_test::runUntil([] { return !GlobalErrorStore::shared().errors.get().empty(); }));
    EXPECT_EQ(GlobalErrorStore::shared().errors.get().front().shortMessage,
              QString::fromUtf8(row.headline) + ". " + refusal->reason);
    EXPECT_EQ(GlobalErrorStore::shared().errors.get().front().fullMessage, refusal->shown);
    auto showsTheBackend = [&] {
      const std::optional<UserHabit> now = named(QStringLiteral("Diet"));
      if (!row.stays) {
        EXPECT_EQ(now, std::nullopt);
        return;
      }
      ASSERT_TRUE(now);
      EXPECT_EQ(now->configValue, QStringLiteral("Log every meal"));
      EXPECT_EQ(now->stepGoal, std::nullopt);
      EXPECT_TRUE(now->locations.empty());
      EXPECT_TRUE(now->pendingEdits.empty());
      const QJsonObject held = rowOf(*now, token);
      for (const char *key : {"config_value", "step_goal", "places", "location_latitude"})
        EXPECT_EQ(held.value(key), before.value(key)) << key;
    };
    showsTheBackend();
    // The other account's row is as it was.
    EXPECT_EQ(call("GET", "/rest/v1/habits?id=eq." + foreign, {}, other.token).json.array()[0].toObject().value("config_value"),
              QJsonValue("Theirs"));

    // Not sent again: the next sync, and a new start, find nothing to refuse.
    controller().lastWriteRefusal.set(std::nullopt);
    await(controller().runServerSync());
    ASSERT_TRUE(waitForBackgroundWork());
    EXPECT_EQ(controller().lastWriteRefusal.get(), std::nullopt);
    restartApp();
    showsTheBackend();
    EXPECT_EQ(controller().lastWriteRefusal.get(), std::nullopt);
    auth().signOut();
    ASSERT_TRUE(waitForBackgroundWork());
    freshController();
  }
}

// Answers that judged nothing: the edit stays, nothing is read back, nobody is
// told of a refusal, and the next sync sends it (rather than taking the
// backend's older copy); an update of a habit not on the backend yet waits for
// the sync that creates it.
TEST_F(ControllerTest, AWriteTheBackendDidNotJudgeKeepsTheEdit) {
  struct Row {
    const char *name;
    std::function<void(fake::FakeBackend &)> script;
    bool synced;
  };
  const std::vector<Row> rows{
      {"a server fault", [](fake::FakeBackend &s) { s.scriptFailure("PATCH", "/rest/v1/habits", fake::HttpReply::text(500, "x")); }, true},
      {"a token to refresh",
       [](fake::FakeBackend &s) {
         s.scriptFailure("PATCH", "/rest/v1/habits", fake::HttpReply::postgrestError(401, "PGRST301", "JWT expired"));
       },
       true},
      {"too many requests", [](fake::FakeBackend &s) { s.scriptFailure("PATCH", "/rest/v1/habits", fake::HttpReply::text(429, "slow down")); }, true},
      {"no answer", [](fake::FakeBackend &s) { s.dropNext("PATCH", "/rest/v1/habits"); }, true},
      {"a habit not on the backend yet", [](fake::FakeBackend &) {}, false},
  };
  const fake::FakeUser &me = signInAndSync();
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    server.tables().rows(QStringLiteral("habits")).clear();
    UserHabit walk = makeHabit(QStringLiteral("Walk"), VerificationType::manual);
    walk.syncedWithServer = row.synced;
    if (row.synced) server.tables().insert(QStringLiteral("habits"), serverRow(me.id, walk));
    setHabits({walk});
    server.clearLog();
    row.script(server);
    walk.stepGoal = 9000;
    controller().updateHabit(walk);
    ASSERT_TRUE(waitForBackgroundWork());
    server.clearScriptedFailures();
    EXPECT_EQ(stored(walk).stepGoal, 9000);
    EXPECT_EQ(controller().lastWriteRefusal.get(), std::nullopt);
    EXPECT_EQ(server.count("GET", QStringLiteral("/rest/v1/habits")), 0) << "nothing read back";

    await(controller().runServerSync());
    ASSERT_TRUE(waitForBackgroundWork());
    EXPECT_EQ(stored(walk).stepGoal, 9000);
    ASSERT_EQ(habitRows().size(), 1u);
    EXPECT_EQ(habitRows()[0].value(QStringLiteral("step_goal")), QJsonValue(9000));
  }
}

}  // namespace
}  // namespace vantry::testing
