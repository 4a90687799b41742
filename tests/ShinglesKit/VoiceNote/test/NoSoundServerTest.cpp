// A voice note where no sound server runs: Qt's audio layer connects once per
// process, so the card runs in a child process whose runtime folder is new
// and empty, whose sound server address names a socket that does not exist,
// and which has no PipeWire to reach. The recorder and the card say why no
// take started, and what the tester typed is filed, with no take left behind.
#include "platform/media/AudioRecorder.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(VoiceNoteWithoutSoundServer, TheCardSaysNoSoundServerRunsAndTheTypedMessageIsFiled) {
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  const QString runtime = home.filePath(QStringLiteral("run"));
  ASSERT_TRUE(QDir().mkpath(runtime));
  QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char *name : {"PIPEWIRE_REMOTE", "PIPEWIRE_RUNTIME_DIR", "DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS"})
    env.remove(QString::fromLatin1(name));
  env.insert(QStringLiteral("HOME"), home.path());
  for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
    env.insert(QString::fromLatin1(name), home.filePath(QString::fromLatin1(name).toLower()));
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
  env.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + home.filePath(QStringLiteral("no-server/native")));
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  QProcess child;
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  const QString takes = home.filePath(QStringLiteral("takes"));
  child.start(QStringLiteral(VOICE_NOTE_CHILD), {takes});
  // Its own waits end within a minute each.
  ASSERT_TRUE(child.waitForFinished(240000));
  const QStringList lines = QString::fromUtf8(child.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
  ASSERT_EQ(child.exitStatus(), QProcess::NormalExit);
  ASSERT_EQ(child.exitCode(), 0) << lines.join(u'\n').toStdString();

  const QString said = QString::fromUtf8(platform::AudioRecorder::kStartFailedPrefix) +
                       QString::fromUtf8(platform::AudioRecorder::kNoSoundServerDescription);
  const QStringList expected = {
      QStringLiteral("recorder ") + said,
      QStringLiteral("hud ") + said,
      QStringLiteral("hud-send disabled"),  // nothing to send
      QStringLiteral("composer ") + said,
      QStringLiteral("message The export button does nothing"),
      QStringLiteral("filed the-export-button-does-nothing The export button does nothing"),
      QStringLiteral("takes 0"),
  };
  EXPECT_EQ(lines.join(u'\n').toStdString(), expected.join(u'\n').toStdString());
}

}  // namespace
