// The smoke suite's backend checks as the app installs them, against the fake
// backend: what each sends, what it says on success and failure, and the
// requests it must never send.
#include "Developer/QARunnerStore.h"
#include "Shell/QABackendChecks.h"
#include "Vantry/Backend/BackendTestSupport.h"

namespace vantry::testing {
namespace {

class QABackendChecksTest : public BackendTest {
 protected:
  void SetUp() override {
    BackendTest::SetUp();
    QARunnerStore::resetSharedForTesting();
    resetQABackendChecksForTesting();
    installQABackendChecks();
  }
  void TearDown() override {
    QARunnerStore::removeInstalledChecksForTesting();
    QARunnerStore::resetSharedForTesting();
    resetQABackendChecksForTesting();
    BackendTest::TearDown();
  }

  // Runs the smoke suite's check of that name on its own; "" when it passed.
  static QString run(const char *name) {
    for (const SmokeTestEntry &entry : QARunnerStore::shared().smokeSuite.tests.get()) {
      if (entry.name != QLatin1String(name)) continue;
      const platform::Result<void> result = QCoro::waitFor(entry.test());
      return result.ok() ? QString() : result.error().localizedDescription();
    }
    ADD_FAILURE() << "no check " << name;
    return QStringLiteral("missing");
  }

  void seedWallet(const QString &userId, const QString &stamp = QStringLiteral("2026-12-01T08:00:00+00:00")) {
    server.tables().insert(QStringLiteral("wallets"), QJsonObject{{"id", newUuid()},
                                                                  {"user_id", userId},
                                                                  {"balance_cents", 500},
                                                                  {"created_at", stamp},
                                                                  {"updated_at", stamp},
                                                                  {"sync_version", 1}});
  }

  static const char *const kChecks[5];
};

const char *const QABackendChecksTest::kChecks[5] = {"API: Fetch Habits", "API: Create Habit", "API: Delete Habit",
                                                     "API: Fetch Carrots", "API: Load Carrots"};

// Signed in with a wallet: all five pass in suite order, the habit row comes
// and goes, one deposit is booked, and every request names the user's token.
TEST_F(QABackendChecksTest, SignedInAllFivePassAndLeaveOneDeposit) {
  const fake::FakeUser &me = signIn();
  seedWallet(me.id);
  for (const char *name : kChecks) EXPECT_EQ(run(name), QString()) << name;

  const auto habitWrites = server.requests("POST", "/rest/v1/user_habits");
  ASSERT_EQ(habitWrites.size(), 1u);
  const QJsonObject written = habitWrites[0].request.jsonObject();
  EXPECT_EQ(written.value("template_name").toString(), "Smoke Test Habit");
  EXPECT_EQ(written.value("verification_method").toObject().value("type").toString(), "manual");
  EXPECT_FALSE(written.contains("step_goal"));
  EXPECT_FALSE(written.value("created_at").toString().contains(u'.'));
  EXPECT_TRUE(server.tables().rows("user_habits").empty());

  const auto deletes = server.requests("DELETE", "/rest/v1/user_habits");
  ASSERT_EQ(deletes.size(), 1u);
  EXPECT_EQ(queryOf(deletes[0])["id"], "eq." + written.value("id").toString());
  EXPECT_EQ(queryOf(deletes[0])["user_id"], "eq." + me.id);
  const auto reads = server.requests("GET", "/rest/v1/user_habits");
  ASSERT_EQ(reads.size(), 1u);
  EXPECT_EQ(queryOf(reads[0])["order"], "created_at.asc");

  const auto &bookings = server.tables().rows("carrots_transactions");
  ASSERT_EQ(bookings.size(), 1u);
  EXPECT_EQ(bookings[0].value("amount_cents").toInt(), 100);
  EXPECT_EQ(bookings[0].value("type").toString(), "deposit");
  EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d$")
                  .match(bookings[0].value("created_at").toString())
                  .hasMatch());
  for (const fake::LoggedRequest &r : server.log()) {
    EXPECT_EQ(r.userId, me.id) << r.request.path.toStdString();
    EXPECT_EQ(r.request.header("prefer"), "return=representation");
  }

  // A second delete has no row left to name.
  EXPECT_EQ(run("API: Delete Habit"), "No test habit ID found — run testCreateHabit first");

  // The row as the backend echoes it (dates in whole seconds with an offset,
  // the method nested) reads back.
  ASSERT_EQ(run("API: Create Habit"), QString());
  ASSERT_EQ(server.tables().rows("user_habits").size(), 1u);
  EXPECT_TRUE(server.tables().rows("user_habits")[0].value("created_at").toString().endsWith("+00:00"));
  EXPECT_EQ(run("API: Fetch Habits"), QString());
  EXPECT_EQ(run("API: Delete Habit"), QString());
}

// Each check's failed-status message carries the code and the backend's body.
TEST_F(QABackendChecksTest, AFailedStatusNamesMethodTableCodeAndBody) {
  const fake::FakeUser &me = signIn();
  seedWallet(me.id);
  ASSERT_EQ(run("API: Create Habit"), QString());
  const struct {
    const char *check;
    QByteArray method;
    const char *path;
    const char *message;
  } cases[] = {
      {"API: Fetch Habits", "GET", "/rest/v1/user_habits", "GET /user_habits failed with status 500: boom"},
      {"API: Create Habit", "POST", "/rest/v1/user_habits", "POST /user_habits failed with status 500: boom"},
      {"API: Delete Habit", "DELETE", "/rest/v1/user_habits", "DELETE /user_habits failed with status 500: boom"},
      {"API: Fetch Carrots", "GET", "/rest/v1/wallets", "GET /wallets failed with status 500: boom"},
      {"API: Load Carrots", "POST", "/rest/v1/carrots_transactions",
       "POST /carrots_transactions failed with status 500: boom"},
  };
  for (const auto &c : cases) {
    server.scriptFailure(c.method, QString::fromLatin1(c.path), fake::HttpReply::text(500, "boom"));
    EXPECT_EQ(run(c.check), QString::fromUtf8(c.message));
  }
  // The failed delete kept the row's id: a later delete still removes it.
  EXPECT_EQ(server.tables().rows("user_habits").size(), 1u);
  EXPECT_EQ(run("API: Delete Habit"), QString());
  EXPECT_TRUE(server.tables().rows("user_habits").empty());

  // A body that is not UTF-8 leaves nothing after the colon.
  server.scriptFailure("GET", "/rest/v1/wallets", fake::HttpReply::text(503, QByteArray("\xff\xfe\xc3", 3)));
  EXPECT_EQ(run("API: Fetch Carrots"), "GET /wallets failed with status 503: ");
}

// 304 counts as an answer: the read goes on to decoding, the insert is refused.
TEST_F(QABackendChecksTest, NotModifiedDecodesOnReadAndFailsTheInsert) {
  signIn();
  server.scriptFailure("GET", "/rest/v1/user_habits", fake::HttpReply::empty(304));
  const QString read = run("API: Fetch Habits");
  EXPECT_FALSE(read.isEmpty());
  EXPECT_TRUE(read.startsWith("The data couldn't be read")) << read.toStdString();
  server.scriptFailure("POST", "/rest/v1/user_habits", fake::HttpReply::empty(304));
  EXPECT_EQ(run("API: Create Habit"), "POST /user_habits returned status 304, expected 200/201");
  server.scriptFailure("POST", "/rest/v1/user_habits", fake::HttpReply::empty(204));
  EXPECT_EQ(run("API: Create Habit"), "POST /user_habits returned status 204, expected 200/201");
  EXPECT_EQ(run("API: Delete Habit"), "No test habit ID found — run testCreateHabit first");
}

// Rows the checks cannot read: no wallet, and dates with a fraction of a second.
TEST_F(QABackendChecksTest, WalletMissingOrUnreadable) {
  const fake::FakeUser &me = signIn();
  EXPECT_EQ(run("API: Fetch Carrots"), "No wallet found for user after fetch");
  seedWallet(me.id, QStringLiteral("2026-12-01T08:00:00.123456+00:00"));
  const QString unreadable = run("API: Fetch Carrots");
  EXPECT_TRUE(unreadable.startsWith("The data couldn't be read")) << unreadable.toStdString();

  server.tables().insert("user_habits", QJsonObject{{"id", newUuid()}, {"user_id", me.id}, {"streak", 0}});
  EXPECT_TRUE(run("API: Fetch Habits").startsWith("The data couldn't be read"));
}

// Without a user id, or with one that is not a UUID, nothing is sent.
TEST_F(QABackendChecksTest, NoUsableUserIdSendsNothing) {
  const struct {
    std::optional<QString> userId;
    const char *message;
  } cases[] = {
      {std::nullopt, "Not authenticated — user_id not in UserDefaults"},
      {QStringLiteral("abc&user_id=neq.x"), "The stored user_id is not a valid user ID — nothing was sent"},
      {QStringLiteral(""), "The stored user_id is not a valid user ID — nothing was sent"},
  };
  for (const auto &c : cases) {
    if (c.userId) defaults().set("user_id", *c.userId);
    else defaults().remove("user_id");
    for (const char *name : kChecks) EXPECT_EQ(run(name), QString::fromUtf8(c.message)) << name;
  }
  ASSERT_TRUE(waitForBackgroundWork());
  EXPECT_TRUE(server.log().empty());
}

// A user id but no access token: the anonymous key is the bearer, and the
// backend's refusal shows as a failed status.
TEST_F(QABackendChecksTest, WithoutATokenTheAnonymousKeyIsTheBearer) {
  const QString userId = newUuid();
  defaults().set("user_id", userId);
  ASSERT_FALSE(SessionTokenStore::shared().accessToken());
  EXPECT_EQ(run("API: Fetch Habits"), QString());
  EXPECT_TRUE(run("API: Load Carrots").startsWith("POST /carrots_transactions failed with status 4"));
  ASSERT_EQ(server.log().size(), 2u);
  for (const fake::LoggedRequest &r : server.log()) {
    EXPECT_EQ(r.request.header("authorization"), "Bearer " + server.anonKey().toUtf8());
    EXPECT_EQ(r.request.header("apikey"), server.anonKey().toUtf8());
  }
}

}  // namespace
}  // namespace vantry::testing
