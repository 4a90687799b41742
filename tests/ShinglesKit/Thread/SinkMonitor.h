// Listens to what the private sound server's sink plays (its monitor), so a
// test can tell that sound was really heard, and that it stopped.
#pragma once

#include "support/PrivateSoundServer.h"
#include "support/Waits.h"

#include <QByteArray>
#include <QProcess>

#include <cstdlib>
#include <cstring>

namespace vantry_test {

class SinkMonitor {
 public:
  static constexpr int kRate = 8000;  // mono 16-bit samples a second
  static constexpr int kLoud = 300;   // well above dithering, far below speech

  bool start() {
    auto &server = PrivateSoundServer::shared();
    process_.start(QStringLiteral("parec"),
                   {QStringLiteral("--server=unix:") + server.socketPath(), QStringLiteral("-d"),
                    QStringLiteral("silence.monitor"), QStringLiteral("--raw"), QStringLiteral("--format=s16le"),
                    QStringLiteral("--rate=%1").arg(kRate), QStringLiteral("--channels=1"),
                    QStringLiteral("--latency-msec=20")});
    QObject::connect(&process_, &QProcess::readyReadStandardOutput,
                     [this] { samples_.append(process_.readAllStandardOutput()); });
    // The sink never suspends, so its monitor streams zeros from the moment
    // parec is recording: the first samples say sound played now is heard.
    return process_.waitForStarted(kWaitTimeoutMs) && runUntil([&] { return mark() > 0; });
  }
  ~SinkMonitor() {
    process_.kill();
    process_.waitForFinished();
  }

  // Samples captured so far; a mark is a position in them.
  qsizetype mark() const { return samples_.size() / 2; }

  // Waits for a loud sample after `from`.
  bool heardSoundAfter(qsizetype from) {
    return runUntil([&] {
      for (qsizetype i = from; i < mark(); ++i)
        if (std::abs(sample(i)) > kLoud) return true;
      return false;
    });
  }

  // Waits until `seconds` of unbroken silence were captured after `from`, and
  // fails when `within` seconds of sound pass without such a run.
  bool silentFor(double seconds, qsizetype from, double within) {
    const qsizetype need = qsizetype(seconds * kRate);
    const qsizetype limit = from + qsizetype(within * kRate);
    bool found = false;
    const bool ended = runUntil([&] {
      qsizetype run = 0;
      for (qsizetype i = from; i < mark() && i < limit; ++i) {
        run = std::abs(sample(i)) > kLoud ? 0 : run + 1;
        if (run >= need) return found = true;
      }
      return mark() >= limit;
    });
    return ended && found;
  }

 private:
  qint16 sample(qsizetype i) const {
    qint16 v;
    std::memcpy(&v, samples_.constData() + i * 2, 2);
    return v;
  }
  QProcess process_;
  QByteArray samples_;
};

}  // namespace vantry_test
