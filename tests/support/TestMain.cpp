// Every test process gets a fresh temporary home before anything reads a path,
// so no test touches the real one; then the Qt application object is created.
// Pictures for looking at go under the build tree (VANTRY_TEST_ARTIFACTS).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#ifdef VANTRY_TEST_GUI
#include <QFileInfo>
#include <QGuiApplication>

#include "platform/ui/Testing.h"
#endif

#include <cstdio>
#include <cstdlib>

#include <dlfcn.h>

#include "platform/core/Keychain.h"
#include "support/LeakCheck.h"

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

// Dates, numbers and sorted names come out the same on any machine: one time
// zone and one locale for every test (a test that needs another zone says so
// with a ZoneScope).
void pinZoneAndLocale() {
  setenv("TZ", "UTC", 1);
  setenv("LC_ALL", "C.UTF-8", 1);
  unsetenv("LANGUAGE");
}

#ifdef VANTRY_TEST_GUI
// Pictures must come out the same on any machine: only the fonts scripts/setup
// installs, unhinted and greyscale (a fonts.conf generated in the build tree).
void pinFonts() {
  if (QFileInfo::exists(QStringLiteral(VANTRY_TEST_FONTS_CONF)))
    setenv("FONTCONFIG_FILE", VANTRY_TEST_FONTS_CONF, 1);
  else
    fprintf(stderr, "test main: %s is missing; pictures use this machine's fonts\n", VANTRY_TEST_FONTS_CONF);
}

// Artifacts go to a folder per test, so parallel test processes never share a file.
class ArtifactFolderPerTest : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo &info) override {
    ui::testing::setCurrentTestName(QString::fromUtf8(info.test_suite_name()) + u'.' + QString::fromUtf8(info.name()));
  }
};
#endif
}  // namespace

int main(int argc, char **argv) {
  QTemporaryDir home(QDir::tempPath() + QStringLiteral("/vantry-test-XXXXXX"));
  if (!home.isValid()) return 2;
  makeTemporaryHome(home.path());
  setenv("VANTRY_BACKEND_URL", "", 0);
  if (!getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  setenv("VANTRY_TEST_ARTIFACTS", VANTRY_TEST_ARTIFACTS_DEFAULT, 0);
  // Pictures of the sign-in screens are compared with references: their
  // backdrop stays the still gradient unless a test plays the video.
  setenv("VANTRY_STILL_BACKDROP", "1", 0);
  pinZoneAndLocale();
#ifdef VANTRY_TEST_GUI
  pinFonts();
#endif
  // Tests never reach a real Secret Service.
  platform::Keychain::useMemoryBackend();

  ::testing::InitGoogleTest(&argc, argv);
#ifdef VANTRY_TEST_GUI
  ::testing::UnitTest::GetInstance()->listeners().Append(new ArtifactFolderPerTest);
  QGuiApplication app(argc, argv);
#else
  QCoreApplication app(argc, argv);
#endif
  const int result = RUN_ALL_TESTS();
  vantry_test::checkLeaksBeforeQuit();
  // End as the app ends: its event loop returns and aboutToQuit is emitted, so
  // services stop their threads while the application object is still whole.
  QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
  app.exec();
  // Qt 6.4's sound engine, torn down with the libraries, disconnects from the
  // sound server without taking the lock its own thread holds, and libpulse
  // now and then aborts on the count of closed sockets they share
  // ("io_events_please_scan == 0"), after every test has passed. A process
  // that loaded Qt's media library ends here, its home removed, without the
  // static teardown that follows: the tests and the quit have run.
  if (dlopen("libQt6Multimedia.so.6", RTLD_LAZY | RTLD_NOLOAD)) {
    home.remove();
    std::fflush(nullptr);
    std::_Exit(result);
  }
  return result;
}
