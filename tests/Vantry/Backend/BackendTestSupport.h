// A fixture for tests that talk to the fake backend: it starts the fake on
// 127.0.0.1, points the backend setting at it, and gives every test fresh
// shared services, settings, documents and keyring.
#pragma once

#include "fakes/backend/FakeBackend.h"

#include "Account/AuthManager.h"
#include "Account/SessionTokenStore.h"
#include "Backend/RemoteDataCache.h"
#include "Backend/ServerReachability.h"
#include "Social/SharingService.h"
#include "Habits/SupabaseHabitService.h"
#include "Habits/HabitEntryLog.h"

#include "platform/core/Date.h"
#include "platform/core/Keychain.h"
#include "platform/core/Paths.h"
#include "platform/core/UserDefaults.h"
#include "platform/system/NotificationCenter.h"

#include "support/Waits.h"

#include <QCoroTask>
#include <QDir>
#include <QStandardPaths>
#include <QUrlQuery>
#include <QUuid>

#include <gtest/gtest.h>

namespace vantry::testing {

class BackendTest : public ::testing::Test {
 protected:
  fake::FakeBackend server;

  void SetUp() override {
    // The same tests run on both store kinds (CMakeLists.txt): the durable one
    // writes every change to SQLite before answering, as the local backend does.
    if (qEnvironmentVariable("VANTRY_TEST_BACKEND_STORE") == QLatin1String("durable")) {
      const QString dir =
          QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/backend-store";
      QDir(dir).removeRecursively();
      const auto error = server.useDurableStore({dir + "/backend.sqlite3", {}, fake::PasswordCost::Minimum});
      ASSERT_FALSE(error) << error->toStdString();
    }
    ASSERT_TRUE(server.listen());
    qputenv("VANTRY_BACKEND_URL", server.url().toUtf8());
    qputenv("VANTRY_BACKEND_ANON_KEY", server.anonKey().toUtf8());
    platform::NotificationCenter::useMemoryBackendForTesting();
    stateRowRules(server);
    resetApp();
  }

  // The backend's row rules for the tables the backend layer uses: a user
  // reads their own rows and those their friends share, and writes their own.
  static void stateRowRules(fake::FakeBackend &server) { fake::stateSharedRowRules(server); }

  void TearDown() override {
    platform::Clock::useSystem();
    resetApp();
  }

  static void resetApp() {
    AuthManager::resetSharedForTesting();
    SharingService::resetSharedForTesting();
    SupabaseHabitService::resetSharedForTesting();
    RemoteDataCache::resetSharedForTesting();
    ServerReachability::shared().reset();
    HabitEntryLog::resetSharedForTesting();
    SessionTokenStore::setPersistenceProbeForTesting({});
    platform::Keychain::resetMemoryBackend();
    platform::UserDefaults::resetForTesting();
    QDir(platform::Paths::configDir()).removeRecursively();
    QDir(platform::Paths::documentsDir()).removeRecursively();
  }

  template <class T>
  static T await(QCoro::Task<T> &&task) {
    return QCoro::waitFor(std::move(task));
  }
  static void await(QCoro::Task<> &&task) { QCoro::waitFor(std::move(task)); }

  static QString newUuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }
  // A friendship row, so the rules let either user read what the other shares.
  void befriend(const QString &userId, const QString &friendId) {
    server.tables().insert(QStringLiteral("friends"),
                           QJsonObject{{"id", newUuid()}, {"user_id", userId}, {"friend_id", friendId}});
  }
  // The manager once the keychain answered its first read (on the keychain's
  // queue): a test reads the session as a restarted app shows it.
  static AuthManager &auth() {
    AuthManager &manager = AuthManager::shared();
    SessionTokenStore &tokens = SessionTokenStore::shared();
    if (!tokens.isAnswered()) {
      EXPECT_TRUE(vantry_test::runUntil([&tokens] { return tokens.isAnswered(); }));
    }
    return manager;
  }
  static SharingService &sharing() { return SharingService::shared(); }
  static platform::UserDefaults &defaults() { return platform::UserDefaults::standard(); }

  // A user of the fake, signed in through the password grant.
  const fake::FakeUser &signIn(const QString &email = QStringLiteral("me@vantry.test"),
                               const QString &password = QStringLiteral("secret-1")) {
    fake::FakeUser *user = server.userByEmail(email);
    if (!user) user = &server.addUser(email, password);
    const QString id = user->id;
    const platform::Result<void> done = await(auth().signIn(email, password));
    EXPECT_TRUE(done.ok()) << done.error().debugDescription().toStdString();
    // What the app starts after a stored session (developer flag, habit sync…)
    // has ended before the test goes on.
    EXPECT_TRUE(waitForBackgroundWork());
    server.clearLog();
    return *server.userById(id);
  }

  // Until every detached task and HTTP request has ended (and with them every
  // request they would send): what a negative check needs before it looks.
  static bool waitForBackgroundWork() { return vantry_test::waitForBackgroundWork(); }

  // The paths of the logged requests in order, sign-in's own left out.
  std::vector<QString> paths() const {
    std::vector<QString> out;
    for (const fake::LoggedRequest &r : server.log())
      if (!r.request.path.startsWith(QStringLiteral("/auth/"))) out.push_back(r.request.path);
    return out;
  }

  // The decoded query items of a logged request as a name → value map.
  static std::map<QString, QString> queryOf(const fake::LoggedRequest &r) {
    std::map<QString, QString> out;
    for (const auto &[name, value] : r.request.query) out[name] = value;
    return out;
  }

  // The `key` of every row POSTed to a table, in the order sent; a request
  // that carries more rows than the backend takes in one fails the test.
  QStringList rowsSentInParts(const char *table, const char *key) const {
    QStringList out;
    for (const fake::LoggedRequest &post : server.requests("POST", QStringLiteral("/rest/v1/") + QLatin1String(table))) {
      const QJsonArray part = post.request.json()->array();
      EXPECT_LE(part.size(), postgrest::kRowsPerRequest) << table;
      for (const QJsonValue &row : part) out << row.toObject().value(QLatin1String(key)).toString();
    }
    return out;
  }
};

}  // namespace vantry::testing
