// The Secret Service store against a bus the test starts, where nothing
// provides org.freedesktop.secrets: the keychain must report it missing (not
// "read failed"), keep secrets in memory for the session and say so once.
#include "platform/core/Keychain.h"
#include "platform/core/Log.h"
#include "platform/keychain/SecretServiceKeychain.h"

#include "support/ServedProcess.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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
