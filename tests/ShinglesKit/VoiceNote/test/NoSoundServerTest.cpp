// A voice note where nothing can record: Qt's audio layer connects once per
// process, so the card runs in a child process whose runtime folder is new and
// which has no PipeWire to reach. Either no sound server runs at all (the
// address names a socket that does not exist), or one runs in that folder whose
// only source is the monitor of its null sink, which is no microphone. The
// recorder and the card say what is missing, and what the tester typed is
// filed, with no take left behind.
#include "platform/media/AudioRecorder.h"

#include "support/Waits.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

#include <sys/prctl.h>

namespace {

// PulseAudio with one null sink and nothing else, listening in `runtime`.
class MonitorOnlySoundServer {
 public:
  explicit MonitorOnlySoundServer(const QString &runtime) : socket_(runtime + QStringLiteral("/pulse/native")) {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
    if (program.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("pactl")).isEmpty()) {
      whyNot_ = QStringLiteral("pulseaudio or pactl is not installed (scripts/setup)");
      return;
    }
    QDir().mkpath(runtime + QStringLiteral("/pulse"));
    QFile script(runtime + QStringLiteral("/pulse/monitor-only.pa"));
    if (!script.open(QIODevice::WriteOnly)) {
      whyNot_ = QStringLiteral("cannot write the server's start script");
      return;
    }
    script.write("load-module module-native-protocol-unix auth-anonymous=1 socket=" + QFile::encodeName(socket_) +
                 "\nload-module module-null-sink sink_name=silence\n");
    script.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("HOME"), QFileInfo(runtime).path());
    server_.setProcessEnvironment(env);
    server_.setProcessChannelMode(QProcess::MergedChannels);
    server_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    server_.start(program, {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                            QStringLiteral("--use-pid-file=no"), QStringLiteral("--log-target=stderr"), QStringLiteral("-F"),
                            script.fileName()});
    const bool ready = vantry_test::runUntil([&] {
      return server_.state() == QProcess::NotRunning || (QFileInfo::exists(socket_) && sources().has_value());
    });
    if (!ready || server_.state() == QProcess::NotRunning)
      whyNot_ = QStringLiteral("pulseaudio did not start: ") + QString::fromLocal8Bit(server_.readAll()).trimmed().right(300);
  }
  ~MonitorOnlySoundServer() {
    server_.terminate();
    if (!server_.waitForFinished(5000)) server_.kill();
    server_.waitForFinished();
  }
  const QString &whyNot() const { return whyNot_; }
  QString address() const { return QStringLiteral("unix:") + socket_; }
  // The server's own list of sources ("name" per line), or none when it does not answer.
  std::optional<QStringList> sources() {
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"), {QStringLiteral("--server=") + address(), QStringLiteral("list"), QStringLiteral("short"),
                                          QStringLiteral("sources")});
    if (!pactl.waitForFinished(10000) || pactl.exitCode() != 0) return std::nullopt;
    QStringList names;
    for (const QString &line : QString::fromUtf8(pactl.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts))
      names << line.section(u'\t', 1, 1);
    return names;
  }

 private:
  QString socket_;
  QString whyNot_;
  QProcess server_;
};

TEST(VoiceNoteThatCannotRecord, TheCardSaysWhatIsMissingAndTheTypedMessageIsFiled) {
  const struct {
    const char *name;
    bool monitorOnlyServer;
    const char *description;
  } cases[] = {
      {"no sound server", false, platform::AudioRecorder::kNoSoundServerDescription},
      {"a sound server whose only source is a monitor", true, platform::AudioRecorder::kNoSourceDescription},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString runtime = home.filePath(QStringLiteral("run"));
    ASSERT_TRUE(QDir().mkpath(runtime));
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    std::optional<MonitorOnlySoundServer> server;
    QString address = QStringLiteral("unix:") + home.filePath(QStringLiteral("no-server/native"));
    if (c.monitorOnlyServer) {
      server.emplace(runtime);
      if (!server->whyNot().isEmpty()) GTEST_SKIP() << "no sound server of the test's own: " << server->whyNot().toStdString();
      EXPECT_EQ(server->sources(), QStringList{QStringLiteral("silence.monitor")}) << "the monitor is its only source";
      address = server->address();
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"PIPEWIRE_REMOTE", "PIPEWIRE_RUNTIME_DIR", "DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS"})
      env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("HOME"), home.path());
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
      env.insert(QString::fromLatin1(name), home.filePath(QString::fromLatin1(name).toLower()));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("PULSE_SERVER"), address);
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

    const QString said = QString::fromUtf8(platform::AudioRecorder::kStartFailedPrefix) + QString::fromUtf8(c.description);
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
}

}  // namespace
