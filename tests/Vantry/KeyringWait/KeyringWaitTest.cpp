// Sign-in and start-up never wait on the keyring. A Secret Service on the
// test's own bus keeps its answers back, as a desktop keyring does while it
// asks for a new keyring's password: the session goes on meanwhile, and what
// was written reaches the keyring, in order, once it answers.
#include "Vantry/Backend/BackendTestSupport.h"

#include "platform/keychain/SecretServiceKeychain.h"

#include "support/ServedProcess.h"

#include <QTemporaryDir>

namespace vantry::testing {
namespace {

// The private bus and the keyring on it, shared by the tests of this program:
// GLib keeps its session connection for the life of the process.
struct SlowKeyring {
  QTemporaryDir dir{QDir::homePath() + QStringLiteral("/bus-XXXXXX")};
  vantry_test::ServedProcess bus;
  vantry_test::ServedProcess service;
  QStringList lines;  // what the keyring said after "ready"
  QString failure;

  SlowKeyring() {
    if (!QFile::exists(QStringLiteral("/usr/bin/python3"))) failure = QStringLiteral("no /usr/bin/python3");
    else if (!dir.isValid() || !bus.startBus(dir.path())) failure = QStringLiteral("no private bus: ") + bus.firstLine;
    else if (!service.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(SLOW_SECRET_SERVICE), bus.firstLine}) ||
             service.firstLine != QLatin1String("ready"))
      failure = QStringLiteral("the keyring did not start: ") + service.firstLine +
                QString::fromUtf8(service.process.readAllStandardError());
    else qputenv("DBUS_SESSION_BUS_ADDRESS", bus.firstLine.toUtf8());
  }
  static SlowKeyring &shared() {
    static SlowKeyring k;
    return k;
  }
  // True once the keyring said `line` (read from its output as it comes).
  bool said(const QString &line) {
    while (service.process.canReadLine()) lines << QString::fromUtf8(service.process.readLine()).trimmed();
    return lines.contains(line);
  }
  // Sends a command and waits until the keyring has it in force.
  bool command(const QString &line) {
    service.process.write(line.toUtf8() + '\n');
    return vantry_test::runUntil([this, line] { return said(QStringLiteral("ok ") + line); });
  }
  // The session's items stored or removed, in the order the keyring took them.
  QStringList sessionWrites() {
    said({});
    QStringList out;
    for (const QString &line : lines)
      if (line.endsWith(QLatin1String("_token")) || line.endsWith(QLatin1String("_expires_at"))) out << line;
    return out;
  }
};

class KeyringWaitTest : public BackendTest {
 protected:
  SlowKeyring &keyring = SlowKeyring::shared();

  void SetUp() override {
    if (!keyring.failure.isEmpty()) GTEST_SKIP() << keyring.failure.toStdString();
    BackendTest::SetUp();
    platform::installSecretServiceKeychain();
    keyring.said({});
    keyring.lines.clear();
  }
  void TearDown() override {
    if (!keyring.failure.isEmpty()) return;
    // The store's queue drains its writes when it goes: the keyring must answer them first.
    EXPECT_TRUE(keyring.command(QStringLiteral("release")));
    SessionTokenStore::shared().waitForWrites();
    BackendTest::TearDown();
    platform::Keychain::useMemoryBackend();
  }
  static std::optional<QString> stored(const char *account) {
    const auto secret = platform::Keychain::read(QString::fromLatin1(SessionTokenStore::kService), QLatin1String(account));
    if (!secret) return std::nullopt;
    return QString::fromUtf8(*secret);
  }
};

TEST_F(KeyringWaitTest, SignInGoesOnWhileTheKeyringPromptsAndTheTokensFollowInOrder) {
  const fake::FakeUser &user = server.addUser(QStringLiteral("prompt@vantry.test"), QStringLiteral("secret-1"));
  ASSERT_TRUE(keyring.command(QStringLiteral("hold writes")));

  const platform::Result<void> done = await(auth().signIn(user.email, QStringLiteral("secret-1")));
  ASSERT_TRUE(done.ok()) << done.error().debugDescription().toStdString();
  // The keyring holds the first write: the session stands on the mirror meanwhile.
  ASSERT_TRUE(vantry_test::runUntil([this] { return keyring.said(QStringLiteral("held CreateItem")); }));
  EXPECT_TRUE(auth().isLoggedIn.get());
  EXPECT_EQ(auth().currentUserId.get(), user.id);
  const std::optional<QString> token = await(auth().validAccessToken());
  ASSERT_TRUE(token);
  EXPECT_EQ(token, SessionTokenStore::shared().accessToken());
  EXPECT_TRUE(keyring.sessionWrites().isEmpty());

  ASSERT_TRUE(keyring.command(QStringLiteral("release")));
  SessionTokenStore::shared().waitForWrites();
  ASSERT_TRUE(vantry_test::runUntil([this] { return keyring.sessionWrites().size() >= 3; }));
  EXPECT_EQ(keyring.sessionWrites(), (QStringList{QStringLiteral("stored access_token"), QStringLiteral("stored refresh_token"),
                                                 QStringLiteral("stored token_expires_at")}));
  EXPECT_EQ(stored("access_token"), token);
  EXPECT_EQ(stored("refresh_token"), SessionTokenStore::shared().refreshToken());
}

TEST_F(KeyringWaitTest, AStartWhoseKeyringDoesNotAnswerGoesOnAndTakesTheSessionWhenItDoes) {
  const fake::FakeUser &user = server.addUser(QStringLiteral("later@vantry.test"), QStringLiteral("secret-1"));
  ASSERT_TRUE(await(auth().signIn(user.email, QStringLiteral("secret-1"))).ok());
  SessionTokenStore::shared().waitForWrites();
  const std::optional<QString> token = stored("access_token");
  ASSERT_TRUE(token);

  // The next start finds a keyring that answers nothing yet.
  ASSERT_TRUE(keyring.command(QStringLiteral("hold all")));
  AuthManager::resetSharedForTesting();
  AuthManager &manager = AuthManager::shared();
  SessionTokenStore &tokens = SessionTokenStore::shared();
  EXPECT_TRUE(manager.isLoggedIn.get());
  EXPECT_FALSE(manager.sessionLapsed.get());  // not known yet is not lapsed
  EXPECT_FALSE(tokens.isAnswered());
  EXPECT_EQ(tokens.accessToken(), std::nullopt);
  QCoro::Task<std::optional<QString>> bearer = manager.validAccessToken();
  ASSERT_TRUE(vantry_test::runUntil([this] { return keyring.said(QStringLiteral("held SearchItems")); }));
  EXPECT_FALSE(bearer.isReady());
  EXPECT_FALSE(tokens.isAnswered());

  ASSERT_TRUE(keyring.command(QStringLiteral("release")));
  EXPECT_EQ(await(std::move(bearer)), token);
  EXPECT_TRUE(tokens.isAnswered());
  EXPECT_FALSE(manager.sessionLapsed.get());
  EXPECT_EQ(manager.currentUserId.get(), user.id);
}

}  // namespace
}  // namespace vantry::testing
