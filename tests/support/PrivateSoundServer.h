// A PulseAudio server of the test's own, in the test's runtime folder, so
// recording and playback run without sound hardware and never reach the
// desktop's server. Two inputs: "voice" (a 440 Hz sine) and "quiet", the
// monitor of the null sink "silence" (nothing but zeros, as long as nothing
// plays); played sound goes to that sink.
//
// The server is started once per test process and kept to its end: Qt's audio
// layer connects once and does not follow a restarted server. Start it before
// the first use of QtMultimedia; a test that cannot start it skips:
//
//   if (!vantry_test::PrivateSoundServer::shared().started())
//     GTEST_SKIP() << vantry_test::PrivateSoundServer::shared().whyNot();
//   ASSERT_TRUE(vantry_test::PrivateSoundServer::shared().useInput(vantry_test::SoundInput::voice));
//   ... then open the input PrivateSoundServer::inputId(SoundInput::voice).
#pragma once

#include "support/Waits.h"

#include <QAudioDevice>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMediaDevices>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <csignal>
#include <cstdlib>

#include <sys/prctl.h>

namespace vantry_test {

enum class SoundInput { voice, silence };

class PrivateSoundServer {
 public:
  static PrivateSoundServer &shared() {
    static PrivateSoundServer server;
    return server;
  }

  bool started() const { return started_; }
  const QString &whyNot() const { return whyNot_; }
  QString socketPath() const { return folder_ + QStringLiteral("/pulse/native"); }

  static QString inputName(SoundInput input) {
    return input == SoundInput::voice ? QStringLiteral("voice") : QStringLiteral("quiet");
  }

  // Makes `input` the server's default source and waits until Qt lists it.
  // Qt reads the server's default once and does not follow a change, so the
  // code under test is also pointed at inputId(input).
  bool useInput(SoundInput input) {
    if (!started_) return false;
    const QString name = inputName(input);
    if (!pactl({QStringLiteral("set-default-source"), name})) return false;
    return runUntil([&] {
      const auto inputs = QMediaDevices::audioInputs();
      return std::any_of(inputs.begin(), inputs.end(), [&](const QAudioDevice &d) { return d.id() == name.toUtf8(); });
    });
  }
  static QByteArray inputId(SoundInput input) { return inputName(input).toUtf8(); }

  // pactl against this server; false when it fails.
  bool pactl(const QStringList &args, QByteArray *output = nullptr) const {
    QProcess process;
    process.start(QStringLiteral("pactl"), QStringList{QStringLiteral("--server=unix:") + socketPath()} + args);
    if (!process.waitForFinished(kWaitTimeoutMs) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
      return false;
    if (output) *output = process.readAllStandardOutput();
    return true;
  }

  // The server is not stopped here: Qt's and GStreamer's sound threads are
  // still connected while the process ends, and a server that vanishes under
  // them makes them read freed state (a crash after the last test passed).
  // It gets SIGTERM from the kernel once this process is gone.
  ~PrivateSoundServer() = default;

 private:
  PrivateSoundServer() {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
    if (program.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("pactl")).isEmpty()) {
      whyNot_ = QStringLiteral("no private sound server: pulseaudio or pactl is not installed (scripts/setup)");
      return;
    }
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime) {
      whyNot_ = QStringLiteral("no private sound server: XDG_RUNTIME_DIR is not set");
      return;
    }
    folder_ = QString::fromLocal8Bit(runtime);
    QDir().mkpath(folder_ + QStringLiteral("/pulse"));
    QFile script(folder_ + QStringLiteral("/pulse/test.pa"));
    if (!script.open(QIODevice::WriteOnly)) {
      whyNot_ = QStringLiteral("no private sound server: cannot write its start script");
      return;
    }
    script.write(
        "load-module module-native-protocol-unix auth-anonymous=1 socket=" + QFile::encodeName(socketPath()) +
        "\n"
        "load-module module-null-sink sink_name=silence\n"
        "load-module module-sine-source source_name=voice frequency=440 rate=44100\n"
        // Qt lists no monitor source as an input: the monitor is offered again
        // as a source of its own.
        "load-module module-remap-source source_name=quiet master=silence.monitor\n"
        "set-default-sink silence\n"
        "set-default-source quiet\n");
    script.close();
    // Clients of this process (Qt, GStreamer's pulsesrc) find the server here
    // and never start one of their own.
    qputenv("PULSE_SERVER", ("unix:" + socketPath()).toLocal8Bit());
    QFile clientConf(folder_ + QStringLiteral("/pulse/client.conf"));
    if (clientConf.open(QIODevice::WriteOnly)) clientConf.write("autospawn = no\n");
    clientConf.close();
    qputenv("PULSE_CLIENTCONFIG", clientConf.fileName().toLocal8Bit());

    server_ = new QProcess;
    server_->setProcessChannelMode(QProcess::MergedChannels);
    server_->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    server_->start(program, {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                            QStringLiteral("--use-pid-file=no"), QStringLiteral("--log-target=stderr"),
                            QStringLiteral("-F"), script.fileName()});
    // Ready once pactl is answered; a server that quits has said why.
    const bool ready = runUntil([&] {
      if (server_->state() == QProcess::NotRunning) return true;
      return QFileInfo::exists(socketPath()) && pactl({QStringLiteral("info")});
    });
    if (!ready || server_->state() == QProcess::NotRunning) {
      whyNot_ = QStringLiteral("no private sound server: pulseaudio did not start: ") +
                QString::fromLocal8Bit(server_->readAll()).trimmed().right(400);
      server_->kill();
      server_->waitForFinished();
      delete server_;
      server_ = nullptr;
      return;
    }
    started_ = true;
  }

  // Never deleted once started (its destructor would kill the server).
  QProcess *server_ = nullptr;
  QString folder_;
  QString whyNot_;
  bool started_ = false;
};

}  // namespace vantry_test
