// What the keyring answers decides what the gate says: only "there is none"
// is an ordinary lapsed sign-in; no Secret Service, a locked keyring and a
// failing one each get their own sentence, and a keyring that was locked is
// asked again. The keyring here is a scripted store behind the keychain,
// standing in for the desktop's Secret Service.
#include "Vantry/Backend/BackendTestSupport.h"

#include "Account/AuthGateState.h"

#include "platform/core/Log.h"
#include "support/ScriptedKeyring.h"

namespace vantry::testing {
namespace {

using platform::SecretStatus;

using vantry_test::ScriptedKeyring;

class KeyringStatesTest : public BackendTest {
 protected:
  void TearDown() override {
    platform::setLogSink({});
    platform::Keychain::useMemoryBackend();
    BackendTest::TearDown();
  }
  // A keyring holding a signed-in session, as the last run left it.
  ScriptedKeyring &installKeyringWithASession(const fake::FakeUser &user) {
    auto keyring = std::make_unique<ScriptedKeyring>();
    ScriptedKeyring &k = *keyring;
    const QString service = QString::fromLatin1(SessionTokenStore::kService);
    (*k.items)[service + "/access_token"] = server.accessTokenFor(user.id).toUtf8();
    (*k.items)[service + "/refresh_token"] = server.issueRefreshToken(user.id).toUtf8();
    platform::Keychain::installPersistentStore(std::move(keyring));
    defaults().apply(QJsonObject{{"is_logged_in", true}, {"user_id", user.id}, {"user_email", user.email}});
    return k;
  }
  static void restart() {
    AuthManager::resetSharedForTesting();
    platform::UserDefaults::resetForTesting();
  }
};

TEST_F(KeyringStatesTest, EachKeyringAnswerHasItsSentence) {
  struct Row {
    const char *name;
    SecretStatus answer;
    bool lapsed;
    const char *sentenceStart;  // nullptr: no reason of the keyring's
  };
  const std::vector<Row> rows = {
      {"the session is there", SecretStatus::Found, false, nullptr},
      {"no Secret Service", SecretStatus::NoService, true, "Your sign-in was kept only until Vantry quit, because no keyring (Secret Service) is running"},
      {"locked", SecretStatus::Locked, true, "Your keyring is locked, so Vantry can't read your saved sign-in."},
      {"failing", SecretStatus::Failed, true, "Vantry couldn't read your saved sign-in from the keyring (Secret Service)."},
  };
  const fake::FakeUser &user = server.addUser(QStringLiteral("kept@vantry.test"), QStringLiteral("secret-1"));
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    ScriptedKeyring &keyring = installKeyringWithASession(user);
    *keyring.answer = row.answer;
    restart();
    EXPECT_TRUE(auth().isLoggedIn.get());  // never signed out by an unanswered keyring
    EXPECT_EQ(auth().sessionLapsed.get(), row.lapsed);
    const auto reason = auth().sessionLapseReason.get();
    if (!row.sentenceStart) {
      EXPECT_EQ(reason, std::nullopt);
      continue;
    }
    ASSERT_TRUE(reason);
    EXPECT_TRUE(reason->startsWith(QString::fromUtf8(row.sentenceStart))) << reason->toStdString();
    // The gate shows it in place of the server's "ran out" sentence.
    AuthGateState gate(auth());
    EXPECT_EQ(gate.lapsedNote(), *reason);
  }
}

TEST_F(KeyringStatesTest, AnUnlockedKeyringGivesTheSessionBack) {
  const fake::FakeUser &user = server.addUser(QStringLiteral("kept@vantry.test"), QStringLiteral("secret-1"));
  ScriptedKeyring &keyring = installKeyringWithASession(user);
  *keyring.answer = SecretStatus::Locked;
  restart();
  ASSERT_TRUE(auth().sessionLapsed.get());
  EXPECT_TRUE(auth().isWaitingForKeyring());
  EXPECT_FALSE(await(auth().retryKeyring()));  // still locked

  *keyring.answer = SecretStatus::Found;
  EXPECT_TRUE(await(auth().retryKeyring()));
  EXPECT_FALSE(auth().sessionLapsed.get());
  EXPECT_EQ(auth().sessionLapseReason.get(), std::nullopt);
  EXPECT_EQ(auth().currentUserId.get(), user.id);
  EXPECT_EQ(await(auth().validAccessToken()), QString::fromUtf8((*keyring.items)["com.vantry.session/access_token"]));
}

TEST_F(KeyringStatesTest, RefusedWritesWaitInMemoryAndEachWarningIsLoggedOnce) {
  QStringList warnings;
  platform::setLogSink([&](platform::LogLevel level, const QString &m) {
    if (level >= platform::LogLevel::Warning || m.contains("keyring")) warnings << m;
  });
  const fake::FakeUser &user = server.addUser(QStringLiteral("kept@vantry.test"), QStringLiteral("secret-1"));
  ScriptedKeyring &keyring = installKeyringWithASession(user);
  restart();
  ASSERT_FALSE(auth().sessionLapsed.get());
  *keyring.answer = SecretStatus::Locked;
  for (int i = 0; i < 50; ++i) {
    platform::Keychain::write("svc", "acct", QByteArray::number(i));
    EXPECT_EQ(platform::Keychain::read("svc", "acct"), QByteArray::number(i));  // from memory
    EXPECT_FALSE(platform::Keychain::read("svc", "other"));
  }
  EXPECT_TRUE(platform::Keychain::hasPendingWrites());
  // Once per process: an earlier test may have had its line already.
  EXPECT_LE(warnings.filter("refused a write").size(), 1) << warnings.join('\n').toStdString();
  EXPECT_LE(warnings.filter("could not be read").size(), 1) << warnings.join('\n').toStdString();

  // Unlocked: the waiting write lands in the keyring.
  *keyring.answer = SecretStatus::Found;
  platform::Keychain::retryPending();
  EXPECT_FALSE(platform::Keychain::hasPendingWrites());
  EXPECT_EQ((*keyring.items)["svc/acct"], "49");
}

}  // namespace
}  // namespace vantry::testing
