// The stacks a start does not need stay out of the program and load from
// their plugins on first use.
#include "platform/core/Log.h"
#include "platform/core/Plugins.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QThread>

#include <vector>

namespace {

// The libraries the dynamic loader maps for `binary` before its main.
QString loadedBefore(const QString &binary) {
  QProcess ldd;
  ldd.start(QStringLiteral("ldd"), {binary});
  if (!ldd.waitForFinished(60000) || ldd.exitCode() != 0) return QStringLiteral("ldd failed on ") + binary;
  return QString::fromLocal8Bit(ldd.readAllStandardOutput());
}

}  // namespace

TEST(Plugins, TheProgramLinksNoneOfTheStacksItsPluginsDo) {
  const QString program = loadedBefore(QStringLiteral(VANTRY_PROGRAM));
  struct Stack {
    const char *plugin;
    std::vector<const char *> libraries;  // the first one the plugin itself needs
  };
  const Stack stacks[] = {
      {"addressbooks", {"libebook-1.2", "libedataserver-1.2", "libcamel-1.2", "libphonenumber", "libnss3"}},
      {"media", {"libQt6Multimedia", "libgstreamer-1.0", "libgstapp-1.0", "libpulse"}},
      {"camera", {"libQt6Multimedia", "libgstreamer-1.0"}},
      {"keychain", {"libsecret-1", "libgio-2.0"}},
      {"digest", {"libcrypto"}},
      {"location", {"libQt6Positioning"}},
  };
  for (const Stack &stack : stacks) {
    const QString plugin =
        loadedBefore(platform::plugins::folder() + QStringLiteral("/libvantry_%1.so").arg(QLatin1String(stack.plugin)));
    for (const char *library : stack.libraries)
      EXPECT_FALSE(program.contains(QLatin1String(library))) << library << " is mapped before the first frame";
    EXPECT_TRUE(plugin.contains(QLatin1String(stack.libraries.front()))) << plugin.toStdString();
    EXPECT_FALSE(plugin.contains(QLatin1String("not found"))) << plugin.toStdString();
  }
}

TEST(Plugins, AMissingPluginOrSymbolIsNullAndSaysWhy) {
  QStringList lines;
  platform::setLogSink([&](platform::LogLevel, const QString &m) { lines << m; });
  EXPECT_EQ(platform::plugins::resolve("nosuchplugin", "vantryAnything"), nullptr);
  EXPECT_EQ(platform::plugins::resolve("addressbooks", "vantryNoSuchEntry"), nullptr);
  // Asked again from another thread: the same answer, the plugin opened once.
  void *entry = nullptr;
  QThread *other = QThread::create([&] { entry = platform::plugins::resolve("addressbooks", "vantryReadAddressBooks"); });
  other->start();
  other->wait();
  delete other;
  platform::setLogSink({});
  EXPECT_NE(entry, nullptr);
  ASSERT_EQ(lines.size(), 2) << lines.join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(lines[0].contains(QStringLiteral("libvantry_nosuchplugin.so could not be opened"))) << lines[0].toStdString();
  EXPECT_TRUE(lines[1].contains(QStringLiteral("libvantry_addressbooks.so has no vantryNoSuchEntry")))
      << lines[1].toStdString();
}
