// The desktop entry the app registers for vantry:// links, its icon, and the
// window's command keys.
#include "Shell/AppIcon.h"
#include "Shell/SchemeRegistration.h"
#include "Shell/WindowCommands.h"

#include "platform/core/DocumentStore.h"
#include "platform/core/Paths.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/WindowHost.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace vantry;

QString home() { return QDir::homePath(); }

// An executable script at `path` that writes its arguments to <home>/opened.
void writeRecorder(const QString &path) {
  // The script prints each argument on its own line, so a link that was split or joined with
  // others would show in the file. It needs the execute permission added below before it can be
  // started.
  ASSERT_TRUE(platform::DocumentStore::writeAtomically(
      path, QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$HOME/opened\"\n").toUtf8()));
  QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
}

// Packaged entries are looked for only in a folder of the test's own.
class DesktopEntry : public ::testing::Test {
 protected:
  // Files outlive a single test, so both the packaged and the user's entry are removed here.
  // Without that, an entry left by an earlier test would change the outcome of the next
  // registration.
  void SetUp() override {
    qputenv("XDG_DATA_DIRS", (home() + "/system-share").toUtf8());
    QDir(home()).mkpath("system-share/applications");
    QFile::remove(home() + "/system-share/applications/vantry.desktop");
    QFile::remove(SchemeRegistration::desktopEntryPath());
  }
  void TearDown() override { qunsetenv("XDG_DATA_DIRS"); }
  // Gives an empty string when the entry is missing or can't be read, so a comparison with an
  // expected program path fails instead of crashing.
  QString userEntry() const {
    auto bytes = platform::DocumentStore::readBytes(SchemeRegistration::desktopEntryPath(), platform::store_limits::smallFile);
    return bytes ? QString::fromUtf8(*bytes) : QString();
  }
};

// Checks the entry three ways: the exact Exec text, reading the program back from it, and the
// desktop-file-validate tool. The tool is optional on a machine, so the test is skipped without
// it.
TEST_F(DesktopEntry, ExecLineIsValidAndNamesTheProgramForAnyPath) {
  if (QStandardPaths::findExecutable("desktop-file-validate").isEmpty()) GTEST_SKIP() << "desktop-file-validate missing";
  // A space calls for quotes, and a percent sign is doubled because a single one starts a field
  // code such as %u. Inside quotes two layers of escaping add up: a dollar sign or quote first
  // gets one backslash, which is then doubled, and a single backslash ends up as four.
  const struct {
    QString program;
    QString exec;  // the Exec value as written
  } cases[] = {
      {"/usr/bin/vantry", "/usr/bin/vantry %u"},
      {"/opt/my apps/vantry", "\"/opt/my apps/vantry\" %u"},
      {"/opt/100%/vantry", "/opt/100%%/vantry %u"},
      {"/opt/$HOME \"q\"/a\\b", "\"/opt/\\\\$HOME \\\\\"q\\\\\"/a\\\\\\\\b\" %u"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.program.toStdString());
    const QString entry = SchemeRegistration::desktopEntry(c.program);
    EXPECT_TRUE(entry.contains("\nExec=" + c.exec + "\n")) << entry.toStdString();
    // execProgram() has to undo the escaping completely, since registration compares and looks up
    // the program by this path.
    EXPECT_EQ(SchemeRegistration::execProgram(entry), c.program);
    const QString file = home() + "/validate/vantry.desktop";
    ASSERT_TRUE(platform::DocumentStore::writeAtomically(file, entry.toUtf8()));
    QProcess validate;
    validate.start("desktop-file-validate", {file});
    ASSERT_TRUE(validate.waitForFinished(30000));
    EXPECT_EQ(validate.exitCode(), 0);
    // The tool can print a remark and still leave with status 0, so its standard output must be
    // empty too.
    EXPECT_EQ(validate.readAll().trimmed(), QByteArray());
  }
}

// The steps build on each other: each call finds the entry and the programs as the step before
// left them, so their order can't be changed freely.
TEST_F(DesktopEntry, RegistersOnlyWhenMissingOrStaleAndNeverOverAPackagedEntry) {
  using O = SchemeRegistration::Outcome;
  const QString first = home() + "/bin-a/vantry", second = home() + "/bin-b/vantry";
  writeRecorder(first);
  writeRecorder(second);

  EXPECT_EQ(SchemeRegistration::ensureRegistered(first, false), O::written);
  EXPECT_EQ(SchemeRegistration::execProgram(userEntry()), first);
  // Another build starting does not take the entry over while the first works.
  EXPECT_EQ(SchemeRegistration::ensureRegistered(second, false), O::kept);
  EXPECT_EQ(SchemeRegistration::execProgram(userEntry()), first);
  // The program it names is gone: the next start registers itself.
  QFile::remove(first);
  EXPECT_EQ(SchemeRegistration::ensureRegistered(second, false), O::written);
  EXPECT_EQ(SchemeRegistration::execProgram(userEntry()), second);

  // With a packaged entry, a stale entry of ours goes and none is written.
  ASSERT_TRUE(platform::DocumentStore::writeAtomically(home() + "/system-share/applications/vantry.desktop",
                                                      SchemeRegistration::desktopEntry("/usr/bin/vantry").toUtf8()));
  QFile::remove(second);
  // The user's entry still names the second program, which has just been deleted, so it is stale.
  // Because a packaged entry exists, the outcome is a removal and not a new entry for the program
  // passed in.
  EXPECT_EQ(SchemeRegistration::ensureRegistered(first, false), O::removedStale);
  EXPECT_FALSE(QFile::exists(SchemeRegistration::desktopEntryPath()));
  // Now the program passed in exists again, which shows that the packaged entry alone is enough to
  // keep a user's entry from being written.
  writeRecorder(first);
  EXPECT_EQ(SchemeRegistration::ensureRegistered(first, false), O::kept);
  EXPECT_FALSE(QFile::exists(SchemeRegistration::desktopEntryPath()));
}

TEST_F(DesktopEntry, WritingTheEntryInstallsTheIconForTheUser) {
  const QString program = home() + "/bin/vantry";
  writeRecorder(program);
  ASSERT_EQ(SchemeRegistration::ensureRegistered(program, false), SchemeRegistration::Outcome::written);
  const QString icons = platform::Paths::dataHome() + "/icons/hicolor/";
  EXPECT_TRUE(QFile::exists(icons + "scalable/apps/vantry.svg"));
  // Both places in the pattern take the same number, so 16 gives 16x16/apps/vantry.png. A missing
  // or unreadable file loads as a null image of size 0 by 0 and fails the comparison.
  for (int size : {16, 32, 48, 256}) {
    const QImage png(icons + QString("%1x%1/apps/vantry.png").arg(size));
    EXPECT_EQ(png.size(), QSize(size, size));
  }
}

// Follows a link through the real desktop tools: the entry is written, xdg-mime makes it the
// default for the scheme, xdg-open starts the program it names, and the script records the
// argument it was given.
TEST_F(DesktopEntry, XdgOpenStartsTheRegisteredProgramWithTheLink) {
  if (QStandardPaths::findExecutable("xdg-open").isEmpty()) GTEST_SKIP() << "xdg-utils missing";
  const QString program = home() + "/bin/vantry";
  writeRecorder(program);
  ASSERT_EQ(SchemeRegistration::ensureRegistered(program, false), SchemeRegistration::Outcome::written);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // xdg-open's generic path, as on a plain X server without a desktop; it
  // looks only for a display's name, and the recorder never connects to it.
  for (const char *var : {"WAYLAND_DISPLAY", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID", "BROWSER"})
    env.remove(var);
  env.insert("DISPLAY", ":999");
  // Runs a tool in the prepared environment and gives back its exit code, so the callers can tell
  // a refusal from success.
  auto run = [&](const QString &tool, const QStringList &args) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(tool, args);
    EXPECT_TRUE(p.waitForFinished(30000));
    return p.exitCode();
  };
  ASSERT_EQ(run("xdg-mime", {"default", "vantry.desktop", "x-scheme-handler/vantry"}), 0);
  // xdg-open runs the handler before it returns.
  EXPECT_EQ(run("xdg-open", {"vantry://today"}), 0);
  const auto opened = platform::DocumentStore::readBytes(home() + "/opened", platform::store_limits::smallFile);
  ASSERT_TRUE(opened);
  // The script ends its line with a line break, which is trimmed before comparing.
  EXPECT_EQ(opened->trimmed(), QByteArray("vantry://today"));
}

// Sends a key press to the window as the window system would.
void press(QWindow &window, int key, Qt::KeyboardModifiers mods) {
  // sendEvent() delivers the event before it returns, so a caller can check the effect at once,
  // and the event can live on the stack.
  QKeyEvent event(QEvent::KeyPress, key, mods);
  QGuiApplication::sendEvent(&window, &event);
}

TEST(WindowCommands, CtrlWClosesTheWindowAndCtrlQQuits) {
  ui::WindowHost window(ui::Rectangle().fill(ui::Color::white()));
  int quits = 0;
  new WindowCommands(window, [&] { ++quits; });
  window.show();
  // Ctrl+Shift+W and Alt+Q come close to the real shortcuts but must do nothing, so the modifiers
  // have to match exactly.
  press(window, Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);
  press(window, Qt::Key_Q, Qt::AltModifier);
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(quits, 0);
  // Closing the window hides it without asking to quit. The window object still exists and takes
  // keys, so Ctrl+Q can be tried on it afterwards.
  press(window, Qt::Key_W, Qt::ControlModifier);
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(quits, 0);
  press(window, Qt::Key_Q, Qt::ControlModifier);
  EXPECT_EQ(quits, 1);
}

TEST(WindowCommands, WindowCarriesTheAppIconAndItsName) {
  ui::WindowHost window(ui::Rectangle().fill(ui::Color::white()));
  AppIcon::applyTo(window);
  EXPECT_EQ(window.title(), "Vantry");
  const QIcon icon = window.icon();
  ASSERT_FALSE(icon.isNull());
  for (int size : {16, 48, 256}) EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size))) << size;
  // Equal cache keys mean that the application and the window share the same icon, not just two
  // that look alike.
  EXPECT_EQ(QGuiApplication::windowIcon().cacheKey(), icon.cacheKey());
}

}  // namespace
