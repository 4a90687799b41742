// Every test process gets a fresh temporary home before anything reads a path,
// so no test touches the real one; then the Qt application object is created.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#ifdef VANTRY_TEST_GUI
#include <QGuiApplication>
#endif

#include <cstdlib>

#include "platform/core/Keychain.h"

namespace {
void makeTemporaryHome(const QString &root) {
  const char *vars[][2] = {{"HOME", ""},
                           {"XDG_CONFIG_HOME", "/.config"},
                           {"XDG_DATA_HOME", "/.local/share"},
                           {"XDG_STATE_HOME", "/.local/state"},
                           {"XDG_CACHE_HOME", "/.cache"},
                           {"XDG_RUNTIME_DIR", "/run"}};
  for (auto &v : vars) {
    const QString path = root + QString::fromLatin1(v[1]);
    QDir().mkpath(path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    setenv(v[0], path.toLocal8Bit().constData(), 1);
  }
}
}  // namespace

int main(int argc, char **argv) {
  QTemporaryDir home(QDir::tempPath() + QStringLiteral("/vantry-test-XXXXXX"));
  if (!home.isValid()) return 2;
  makeTemporaryHome(home.path());
  setenv("VANTRY_BACKEND_URL", "", 0);
  if (!getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // Tests never reach a real Secret Service.
  platform::Keychain::useMemoryBackend();

  ::testing::InitGoogleTest(&argc, argv);
#ifdef VANTRY_TEST_GUI
  QGuiApplication app(argc, argv);
#else
  QCoreApplication app(argc, argv);
#endif
  return RUN_ALL_TESTS();
}
