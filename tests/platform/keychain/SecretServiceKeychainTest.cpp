// The Secret Service store against a bus the test starts, where nothing
// provides org.freedesktop.secrets: the keychain must report it missing (not
// "read failed"), keep secrets in memory for the session and say so once.
#include "platform/core/Keychain.h"
#include "platform/core/Log.h"
#include "platform/keychain/SecretServiceKeychain.h"

#include "support/ServedProcess.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

TEST(SecretServiceKeychain, NoSecretServiceOnTheBusMeansMemoryForTheSessionAndOneWarning) {
  QTemporaryDir dir(QDir::homePath() + QStringLiteral("/bus-XXXXXX"));
  ASSERT_TRUE(dir.isValid());
  vantry_test::ServedProcess bus;
  ASSERT_TRUE(bus.startBus(dir.path())) << bus.firstLine.toStdString();
  const QByteArray saved = qgetenv("DBUS_SESSION_BUS_ADDRESS");
  qputenv("DBUS_SESSION_BUS_ADDRESS", bus.firstLine.toUtf8());
  QStringList lines;
  platform::setLogSink([&](platform::LogLevel, const QString &m) { lines << m; });
  platform::installSecretServiceKeychain();

  for (int i = 0; i < 20; ++i) {
    EXPECT_TRUE(platform::Keychain::write("svc", "acct", QByteArray::number(i)));
    const platform::SecretRead read = platform::Keychain::lookup("svc", "acct");
    EXPECT_EQ(read.status, platform::SecretStatus::Found);
    EXPECT_EQ(read.secret, QByteArray::number(i));
  }
  EXPECT_EQ(platform::Keychain::lookup("svc", "none").status, platform::SecretStatus::Absent);
  EXPECT_FALSE(platform::Keychain::isPersistent());

  platform::setLogSink({});
  qputenv("DBUS_SESSION_BUS_ADDRESS", saved);
  platform::Keychain::useMemoryBackend();
  EXPECT_EQ(lines.filter(QStringLiteral("no Secret Service")).size(), 1) << lines.join('\n').toStdString();
  EXPECT_LE(lines.size(), 2) << lines.join('\n').toStdString();
}

// A keyring that is not there to keep anything is no keyring, however it is
// missing: the caller keeps the secret elsewhere instead of taking it for a
// refusal. (Each case in its own test: GLib keeps one session connection a process.)
namespace {

struct SavedEnvironment {
  const char *names[3] = {"DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR", "DISPLAY"};
  std::optional<QByteArray> values[3];
  SavedEnvironment() {
    for (int i = 0; i < 3; ++i)
      if (qEnvironmentVariableIsSet(names[i])) values[i] = qgetenv(names[i]);
  }
  ~SavedEnvironment() {
    for (int i = 0; i < 3; ++i)
      if (values[i]) qputenv(names[i], *values[i]);
      else qunsetenv(names[i]);
    platform::Keychain::useMemoryBackend();
  }
};

void expectNoKeyring() {
  platform::installSecretServiceKeychain();
  EXPECT_EQ(platform::Keychain::storeNow("svc", "acct", QByteArray("secret")), platform::SecretStatus::NoService);
  EXPECT_FALSE(platform::Keychain::isPersistent());
  // Kept for the session all the same.
  EXPECT_EQ(platform::Keychain::lookup("svc", "acct").secret, "secret");
}

}  // namespace

TEST(SecretServiceKeychain, ASecretServiceWithoutALoginCollectionIsNoKeyring) {
  const SavedEnvironment saved;
  QTemporaryDir dir(QDir::homePath() + QStringLiteral("/bus-XXXXXX"));
  ASSERT_TRUE(dir.isValid());
  vantry_test::ServedProcess bus;
  ASSERT_TRUE(bus.startBus(dir.path())) << bus.firstLine.toStdString();
  vantry_test::ServedProcess service;
  ASSERT_TRUE(service.start(QStringLiteral("/usr/bin/python3"),
                            {QStringLiteral(SLOW_SECRET_SERVICE), bus.firstLine, QStringLiteral("--no-collection")}));
  ASSERT_EQ(service.firstLine, "ready") << service.process.readAllStandardError().toStdString();
  qputenv("DBUS_SESSION_BUS_ADDRESS", bus.firstLine.toUtf8());
  expectNoKeyring();
}

TEST(SecretServiceKeychain, NoSessionBusToReachOrLaunchIsNoKeyring) {
  const SavedEnvironment saved;
  QTemporaryDir runtime(QDir::homePath() + QStringLiteral("/runtime-XXXXXX"));
  ASSERT_TRUE(runtime.isValid());
  // A runtime folder without a bus in it, and no display to autolaunch one on.
  qunsetenv("DBUS_SESSION_BUS_ADDRESS");
  qunsetenv("DISPLAY");
  qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
  expectNoKeyring();
}
