// The session store against the fake backend: the bearer token and its one
// coalesced refresh, lapses, stored and removed keys, and where tokens live.
#include "Vantry/Backend/BackendTestSupport.h"

#include "Habits/HabitCompletionHistory.h"
#include "Social/DayReportStore.h"

#include "platform/core/DocumentStore.h"
#include "platform/core/Json.h"

#include <QFile>
#include <QJsonDocument>

namespace vantry::testing {
namespace {

QString unsignedToken(const QJsonObject &claims) {
  const auto b64 = [](const QByteArray &b) {
    return b.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
  };
  return QString::fromLatin1(b64(R"({"alg":"none"})") + '.' +
                             b64(QJsonDocument(claims).toJson(QJsonDocument::Compact)) + ".sig");
}

double now1970() { return platform::Date::now().timeIntervalSince1970(); }

class AuthSessionTest : public BackendTest {
 protected:
  // A signed-in session as an earlier run left it, then a fresh manager.
  void restoreSession(const QString &userId, const std::optional<QString> &access,
                      const std::optional<QString> &refresh, double expiresAt) {
    defaults().set(QStringLiteral("is_logged_in"), true);
    defaults().set(QStringLiteral("user_id"), userId);
    defaults().set(QStringLiteral("user_email"), QStringLiteral("me@vantry.test"));
    SessionTokenStore &tokens = SessionTokenStore::shared();
    if (access) tokens.setAccessToken(*access);
    if (refresh) tokens.setRefreshToken(*refresh);
    if (expiresAt != 0) tokens.setExpiresAt(expiresAt);
    AuthManager::resetSharedForTesting();
  }

  int refreshCount() const {
    int n = 0;
    for (const auto &r : server.requests("POST", QStringLiteral("/auth/v1/token")))
      if (r.request.queryValue(QStringLiteral("grant_type")) == QStringLiteral("refresh_token")) ++n;
    return n;
  }
};

TEST_F(AuthSessionTest, TokenWithoutKnownExpiryIsUsedWithoutAnyRequest) {
  const QString token = unsignedToken({{QStringLiteral("sub"), QStringLiteral("u1")}});
  restoreSession(QStringLiteral("u1"), token, std::nullopt, 0);
  EXPECT_EQ(await(auth().validAccessToken()), token);
  EXPECT_TRUE(server.log().empty());
  EXPECT_FALSE(auth().sessionLapsed.get());
}

TEST_F(AuthSessionTest, RefreshesOnlyWithinSixtySecondsOfExpiry) {
  struct Row {
    const char *name;
    int secondsLeft;
    bool refreshes;
  };
  for (const Row &row : std::vector<Row>{{"59 s left", 59, true}, {"61 s left", 61, false}, {"expired", -5, true}}) {
    SCOPED_TRACE(row.name);
    resetApp();
    // One fixed second for minting and checking: a slow machine must not move 61 s under 60.
    platform::Clock::setFixed(platform::Date::fromUnixSeconds(1800000000));
    const fake::FakeUser &user = server.addUser(QStringLiteral("%1@vantry.test").arg(row.secondsLeft), "pw-123456");
    const QString old = server.accessTokenFor(user.id, row.secondsLeft);
    restoreSession(user.id, old, server.issueRefreshToken(user.id), 0);  // expiry read from "exp"
    server.clearLog();
    const auto token = await(auth().validAccessToken());
    ASSERT_TRUE(token);
    EXPECT_EQ(refreshCount(), row.refreshes ? 1 : 0);
    EXPECT_EQ(*token != old, row.refreshes);
  }
}

TEST_F(AuthSessionTest, ConcurrentCallersShareOneRefresh) {
  const fake::FakeUser &user = server.addUser(QStringLiteral("me@vantry.test"), QStringLiteral("secret-1"));
  const QString old = server.accessTokenFor(user.id, -10);
  restoreSession(user.id, old, server.issueRefreshToken(user.id), now1970() - 10);
  server.delayPath(QStringLiteral("/auth/v1/token"), 50);

  QCoro::Task<std::optional<QString>> a = auth().validAccessToken();
  QCoro::Task<std::optional<QString>> b = auth().validAccessToken();
  QCoro::Task<platform::Result<std::optional<QString>>> c = auth().refreshAccessToken();
  EXPECT_TRUE(auth().isRefreshing());
  const auto ta = QCoro::waitFor(a), tb = QCoro::waitFor(b);
  const auto tc = QCoro::waitFor(c);
  ASSERT_TRUE(ta && tb && tc.ok() && tc.value());
  EXPECT_NE(*ta, old);
  EXPECT_EQ(*ta, *tb);
  EXPECT_EQ(*ta, *tc.value());
  EXPECT_EQ(refreshCount(), 1);
  EXPECT_FALSE(auth().isRefreshing());
  // Afterwards the fresh token is used as it is.
  EXPECT_EQ(await(auth().validAccessToken()), *ta);
  EXPECT_EQ(refreshCount(), 1);
}

TEST_F(AuthSessionTest, RefreshFailuresAndTheirSentences) {
  struct Row {
    const char *name;
    int status;
    QJsonObject body;
    int code;
    QString sentence;
    bool lapses;
  };
  const std::vector<Row> rows = {
      {"401 lapses", 401, {{"msg", "gone"}}, 401,
       "Supabase rejected the saved sign-in (HTTP 401: gone). Sign in again.", true},
      {"400 prefers error_description", 400, {{"error_description", "Refresh Token Not Found"}, {"error", "invalid_grant"}},
       401, "Supabase rejected the saved sign-in (HTTP 400: Refresh Token Not Found). Sign in again.", true},
      {"400 skips an empty error_description", 400, {{"error_description", ""}, {"error", "invalid_grant"}}, 401,
       "Supabase rejected the saved sign-in (HTTP 400: invalid_grant). Sign in again.", true},
      {"503 keeps the session", 503, {{"message", "down"}}, 503,
       "Supabase couldn't refresh the sign-in right now (HTTP 503: down). Will try again.", false},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    resetApp();
    const QString access = server.accessTokenFor(QStringLiteral("u1"), 3600);
    restoreSession(QStringLiteral("u1"), access, QStringLiteral("refresh-1"), now1970() + 30);
    server.scriptFailure("POST", QStringLiteral("/auth/v1/token"), fake::HttpReply::json(row.status, row.body));

    const auto result = await(auth().refreshAccessToken());
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().domain, "Auth");
    EXPECT_EQ(result.error().code, row.code);
    EXPECT_EQ(result.error().description, row.sentence);
    EXPECT_EQ(auth().lastRefreshError, row.sentence);
    EXPECT_EQ(auth().sessionLapsed.get(), row.lapses);
    SessionTokenStore &tokens = SessionTokenStore::shared();
    EXPECT_EQ(tokens.accessToken(), access);  // the access token always stays
    EXPECT_EQ(tokens.refreshToken().has_value(), !row.lapses);
    EXPECT_EQ(tokens.expiresAt() != 0, !row.lapses);
  }
}

TEST_F(AuthSessionTest, AfterARejectedRefreshTheOldTokenServesUntilItExpires) {
  const QString access = server.accessTokenFor(QStringLiteral("u1"), 600);
  restoreSession(QStringLiteral("u1"), access, QStringLiteral("refresh-1"), now1970() + 30);
  server.scriptFailure("POST", QStringLiteral("/auth/v1/token"),
                       fake::HttpReply::authError(401, "refresh_token_not_found", "gone"));
  EXPECT_EQ(await(auth().validAccessToken()), std::nullopt);
  EXPECT_TRUE(auth().sessionLapsed.get());

  // No stored expiry now: the token's own "exp" (600 s away) decides.
  platform::Clock::setFixed(platform::Date::now());
  EXPECT_EQ(await(auth().validAccessToken()), access);
  platform::Clock::advance(601);
  server.clearLog();
  EXPECT_EQ(await(auth().validAccessToken()), std::nullopt);
  EXPECT_TRUE(server.log().empty());  // no refresh token left to send
}

TEST_F(AuthSessionTest, SavedTokensFollowTheReply) {
  const fake::FakeUser &user = server.addUser(QStringLiteral("me@vantry.test"), QStringLiteral("secret-1"));
  platform::Clock::setFixed(platform::Date::fromUnixSeconds(1800000000));
  struct Row {
    const char *name;
    QJsonObject reply;
    double expectedExpiry;
    QString expectedRefresh;
  };
  const QJsonObject userJson{{"id", user.id}, {"email", user.email}};
  const std::vector<Row> rows = {
      {"expires_in only", {{"access_token", "a1"}, {"expires_in", 3600}, {"refresh_token", "r2"}, {"user", userJson}},
       1800003600, "r2"},
      {"neither keeps the stored expiry", {{"access_token", "a1"}, {"user", userJson}}, 1800000030, "refresh-1"},
      {"empty refresh token keeps the old one",
       {{"access_token", "a1"}, {"refresh_token", ""}, {"expires_at", 1800009999}, {"user", userJson}}, 1800009999,
       "refresh-1"},
      {"session wins over the top level",
       {{"access_token", "top"}, {"expires_at", 1},
        {"session", QJsonObject{{"access_token", "a1"}, {"refresh_token", "r3"}, {"expires_at", 1800001234}}},
        {"user", userJson}},
       1800001234, "r3"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    resetApp();
    restoreSession(user.id, QStringLiteral("old"), QStringLiteral("refresh-1"), 1800000030);
    server.scriptFailure("POST", QStringLiteral("/auth/v1/token"), fake::HttpReply::json(200, row.reply));
    const auto result = await(auth().refreshAccessToken());
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.value(), QStringLiteral("a1"));
    EXPECT_EQ(SessionTokenStore::shared().expiresAt(), row.expectedExpiry);
    EXPECT_EQ(SessionTokenStore::shared().refreshToken(), row.expectedRefresh);
    EXPECT_EQ(auth().lastRefreshError, std::nullopt);
  }
}

TEST_F(AuthSessionTest, UnreachableServerKeepsTheSession) {
  restoreSession(QStringLiteral("u1"), QStringLiteral("old"), QStringLiteral("refresh-1"), now1970() - 1);
  server.dropNext("POST", QStringLiteral("/auth/v1/token"));
  const auto result = await(auth().refreshAccessToken());
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().code, -1);
  ASSERT_TRUE(auth().lastRefreshError);
  EXPECT_TRUE(auth().lastRefreshError->startsWith(QStringLiteral("Couldn't reach Supabase to refresh the sign-in (")));
  EXPECT_EQ(SessionTokenStore::shared().refreshToken(), QStringLiteral("refresh-1"));
  EXPECT_FALSE(auth().sessionLapsed.get());
}

TEST_F(AuthSessionTest, StartUpLapsesOnlyWithoutAnyWayToRenew) {
  const QString expired = unsignedToken({{QStringLiteral("exp"), now1970() - 100}});
  restoreSession(QStringLiteral("u1"), expired, std::nullopt, 0);
  EXPECT_TRUE(auth().isLoggedIn.get());
  EXPECT_TRUE(auth().sessionLapsed.get());

  resetApp();
  restoreSession(QStringLiteral("u1"), expired, QStringLiteral("refresh-1"), 0);
  EXPECT_FALSE(auth().sessionLapsed.get());
}

TEST_F(AuthSessionTest, StoreSessionFallsBackToTheTypedAddress) {
  SupabaseAuthResponse response;
  response.accessToken = QStringLiteral("a1");
  response.user.id = QStringLiteral("u1");
  auth().storeSession(response, QStringLiteral("typed@vantry.test"));
  EXPECT_EQ(defaults().string("user_email"), QStringLiteral("typed@vantry.test"));
  EXPECT_EQ(auth().currentUserEmail.get(), std::nullopt);
  EXPECT_EQ(platform::UserDefaults::appGroup().string("user_id"), QStringLiteral("u1"));

  auth().storeSession(response, std::nullopt);
  EXPECT_EQ(defaults().string("user_email"), QString());
}

TEST_F(AuthSessionTest, TokensLiveInTheKeyringNotInSettings) {
  signIn();
  SessionTokenStore::shared().waitForWrites();  // the keyring is written on the store's queue
  for (const char *key : {"access_token", "refresh_token", "token_expires_at"}) {
    SCOPED_TRACE(key);
    EXPECT_FALSE(defaults().contains(QString::fromLatin1(key)));
    EXPECT_TRUE(platform::Keychain::read(QString::fromLatin1(SessionTokenStore::kService), QString::fromLatin1(key)));
  }
}

TEST_F(AuthSessionTest, TokensOfAnOlderInstallMoveToTheKeyring) {
  defaults().set(QStringLiteral("is_logged_in"), true);
  defaults().set(QStringLiteral("user_id"), QStringLiteral("u1"));
  defaults().set(QStringLiteral("access_token"), QStringLiteral("legacy-access"));
  defaults().set(QStringLiteral("refresh_token"), QStringLiteral("legacy-refresh"));
  defaults().set(QStringLiteral("token_expires_at"), now1970() + 3600);
  AuthManager::resetSharedForTesting();

  EXPECT_EQ(await(auth().validAccessToken()), QStringLiteral("legacy-access"));
  EXPECT_FALSE(auth().sessionLapsed.get());
  for (const char *key : {"access_token", "refresh_token", "token_expires_at"})
    EXPECT_FALSE(defaults().contains(QString::fromLatin1(key))) << key;
  SessionTokenStore::shared().waitForWrites();
  EXPECT_EQ(platform::Keychain::read(QString::fromLatin1(SessionTokenStore::kService), "refresh_token"),
            QByteArray("legacy-refresh"));

  // A later start finds them in the keyring only.
  AuthManager::resetSharedForTesting();
  EXPECT_TRUE(auth().hasRefreshToken());
}

TEST_F(AuthSessionTest, WithoutAKeyringTheNextStartSaysWhyItAsksAgain) {
  SessionTokenStore::setPersistenceProbeForTesting([] { return false; });
  signIn();
  EXPECT_TRUE(defaults().boolValue(QStringLiteral("session_kept_in_memory")));

  // The app quits: memory-only secrets are gone.
  SessionTokenStore::shared().waitForWrites();
  platform::Keychain::resetMemoryBackend();
  AuthManager::resetSharedForTesting();
  EXPECT_TRUE(auth().isLoggedIn.get());
  EXPECT_TRUE(auth().sessionLapsed.get());
  ASSERT_TRUE(auth().sessionLapseReason.get());
  EXPECT_TRUE(auth().sessionLapseReason.get()->contains(QStringLiteral("no keyring")));

  // Signing in again clears the reason.
  signIn();
  EXPECT_FALSE(auth().sessionLapsed.get());
  EXPECT_EQ(auth().sessionLapseReason.get(), std::nullopt);
}

TEST_F(AuthSessionTest, WithAKeyringTheSessionSurvivesARestart) {
  SessionTokenStore::setPersistenceProbeForTesting([] { return true; });
  signIn();
  EXPECT_FALSE(defaults().contains(QStringLiteral("session_kept_in_memory")));
  AuthManager::resetSharedForTesting();
  EXPECT_TRUE(auth().isLoggedIn.get());
  EXPECT_FALSE(auth().sessionLapsed.get());
}

TEST_F(AuthSessionTest, SignOutClearsEveryKeyAndTheOldUsersFiles) {
  const fake::FakeUser &user = signIn();
  const QString me = user.id, other = QStringLiteral("someone-else");
  defaults().set(QStringLiteral("user_profile_name"), QStringLiteral("Me"));
  defaults().set(QStringLiteral("user_profile_phone"), QStringLiteral("555"));
  defaults().set(QStringLiteral("is_dev_account"), true);
  const auto writeByUser = [&](const QString &path, const QJsonArray &mine) {
    QJsonObject o;
    o.insert(me, mine);
    o.insert(other, QJsonArray{3});
    platform::DocumentStore::writeJson(path, QJsonDocument(o));
  };
  // Days the backend never confirmed would stay as the user's outbox (HabitStoreTest).
  writeByUser(HabitCompletionHistory::storeFilePath(), QJsonArray{});
  writeByUser(DayReportStore::storeFilePath(), QJsonArray{1, 2});
  QJsonObject slices;
  slices.insert(me, QJsonObject{{"entries", QJsonArray()}, {"unsent", QJsonArray()}});
  slices.insert(other, QJsonObject{{"entries", QJsonArray()}, {"unsent", QJsonArray()}});
  platform::DocumentStore::writeJson(platform::Paths::documentPath("habit_entries.json"), QJsonDocument(slices));

  auth().signOut();
  SessionTokenStore::shared().waitForWrites();

  EXPECT_FALSE(auth().isLoggedIn.get());
  EXPECT_EQ(auth().currentUserId.get(), std::nullopt);
  EXPECT_FALSE(defaults().boolValue(QStringLiteral("is_logged_in"), true));
  EXPECT_FALSE(defaults().boolValue(QStringLiteral("is_dev_account"), true));
  EXPECT_FALSE(defaults().contains(QStringLiteral("user_id")));
  for (const char *key : {"user_email", "user_profile_name", "user_profile_phone"})
    EXPECT_EQ(defaults().string(QString::fromLatin1(key)), QString()) << key;
  EXPECT_FALSE(platform::UserDefaults::appGroup().contains(QStringLiteral("user_id")));
  for (const char *key : {"access_token", "refresh_token", "token_expires_at"}) {
    EXPECT_FALSE(platform::Keychain::read(QString::fromLatin1(SessionTokenStore::kService), QString::fromLatin1(key)))
        << key;
    EXPECT_FALSE(defaults().contains(QString::fromLatin1(key))) << key;
  }
  for (const QString &path : {HabitCompletionHistory::storeFilePath(), DayReportStore::storeFilePath(),
                              platform::Paths::documentPath("habit_entries.json")}) {
    SCOPED_TRACE(path.toStdString());
    const auto read = platform::DocumentStore::readJson(path, platform::store_limits::habitEntries);
    ASSERT_EQ(read.state, platform::DocumentStore::ReadState::Ok);
    EXPECT_FALSE(read.document.object().contains(me));
    EXPECT_TRUE(read.document.object().contains(other));
  }
  EXPECT_EQ(await(auth().validAccessToken()), std::nullopt);
}

TEST_F(AuthSessionTest, ARefreshStillRunningAtSignOutWritesNothingBack) {
  const fake::FakeUser &user = server.addUser(QStringLiteral("me@vantry.test"), QStringLiteral("secret-1"));
  restoreSession(user.id, server.accessTokenFor(user.id, -1), server.issueRefreshToken(user.id), now1970() - 1);
  server.delayPath(QStringLiteral("/auth/v1/token"), 50);
  QCoro::Task<platform::Result<std::optional<QString>>> refresh = auth().refreshAccessToken();
  auth().signOut();
  const auto result = QCoro::waitFor(refresh);
  EXPECT_EQ(refreshCount(), 1);
  EXPECT_TRUE(result.ok());
  EXPECT_EQ(result.value(), std::nullopt);
  SessionTokenStore &tokens = SessionTokenStore::shared();
  EXPECT_EQ(tokens.accessToken(), std::nullopt);
  EXPECT_EQ(tokens.refreshToken(), std::nullopt);
  EXPECT_EQ(tokens.expiresAt(), 0);
  EXPECT_FALSE(auth().isLoggedIn.get());
  EXPECT_FALSE(auth().sessionLapsed.get());
}

TEST(AuthJwt, ExpiryIsTheNumericExpClaim) {
  const auto b64 = [](const char *json) {
    return QString::fromLatin1(QByteArray(json).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
  };
  struct Row {
    const char *name;
    QString token;
    std::optional<double> exp;
  };
  const std::vector<Row> rows = {
      {"number", "h." + b64(R"({"exp":1700000000})") + ".s", 1700000000.0},
      {"url-safe payload", "h." + b64(R"({"exp":1700000001,"n":"??>>"})") + ".s", 1700000001.0},
      {"text exp", "h." + b64(R"({"exp":"1700000000"})") + ".s", std::nullopt},
      {"no exp", "h." + b64(R"({"sub":"x"})") + ".s", std::nullopt},
      {"array payload", "h." + b64("[1]") + ".s", std::nullopt},
      {"one piece", "justone", std::nullopt},
      {"not base64", "h.@@@.s", std::nullopt},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(AuthManager::jwtExpiry(row.token), row.exp);
  }
}

}  // namespace
}  // namespace vantry::testing
