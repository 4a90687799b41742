#include "platform/media/SpeechSynthesizer.h"

#include "platform/core/Log.h"
#include "platform/media/MediaStack.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QCoreApplication>
#include <QTemporaryDir>
#include <QtEndian>

namespace platform {

namespace {

// flite runs as a program of its own: Qt 6.4's in-process flite engine freed
// its audio output twice when a text was stopped while it was synthesising,
// and crashed. A stop now kills the program or stops the clip.
QString flite() {
  static const QString path = QStandardPaths::findExecutable(QStringLiteral("flite"));
  return path;
}

// flite names its voices; all speak English. "awb_time" only says times of day.
std::vector<SpeechVoice> fliteVoices() {
  std::vector<SpeechVoice> out;
  if (flite().isEmpty()) return out;
  QProcess p;
  p.start(flite(), {QStringLiteral("-lv")});
  if (!p.waitForFinished(5000)) return out;
  QString listing = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
  listing.remove(QStringLiteral("Voices available:"));
  for (const QString &name : listing.split(u' ', Qt::SkipEmptyParts)) {
    if (name == QLatin1String("awb_time")) continue;
    out.push_back({name, QLocale(QLocale::English, QLocale::UnitedStates)});
  }
  return out;
}

// flite's output: a WAV file of 16-bit PCM. Its samples and their format.
struct Clip {
  int rate = 0;
  int channels = 0;
  QByteArray pcm;
};

std::optional<Clip> readWave(const QString &path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray b = f.readAll();
  if (b.size() < 12 || !b.startsWith("RIFF") || b.mid(8, 4) != "WAVE") return std::nullopt;
  const auto u16 = [&](qsizetype at) { return qFromLittleEndian<quint16>(b.constData() + at); };
  const auto u32 = [&](qsizetype at) { return qFromLittleEndian<quint32>(b.constData() + at); };
  int channels = 0, rate = 0, bits = 0;
  std::optional<QByteArray> pcm;
  for (qsizetype at = 12; at + 8 <= b.size();) {
    const QByteArray id = b.mid(at, 4);
    const qsizetype length = std::min<qsizetype>(u32(at + 4), b.size() - at - 8);
    at += 8;
    if (id == "fmt " && length >= 16) {
      if (u16(at) != 1) return std::nullopt;  // PCM only
      channels = u16(at + 2);
      rate = int(u32(at + 4));
      bits = u16(at + 14);
    } else if (id == "data") {
      pcm = b.mid(at, length);
    }
    at += length + (length & 1);
  }
  if (!pcm || bits != 16 || channels < 1 || rate <= 0) return std::nullopt;
  Clip clip;
  clip.rate = rate;
  clip.channels = channels;
  clip.pcm = std::move(*pcm);
  return clip;
}

}  // namespace

struct SpeechSynthesizer::Impl {
  std::function<void(Utterance, bool)> ended;
  std::unique_ptr<QObject> owner = std::make_unique<QObject>();
  QTemporaryDir dir;
  Utterance counter = 0;
  Utterance current = 0;  // 0: none
  std::unique_ptr<QProcess> synth;
  std::unique_ptr<media::PcmPlayback> sink;

  void end(Utterance u, bool cancelled) {
    QMetaObject::invokeMethod(
        owner.get(), [e = ended, u, cancelled] { e(u, cancelled); }, Qt::QueuedConnection);
  }

  // Ends `u` when it is still the one being read.
  void finish(Utterance u, bool failed) {
    if (current != u) return;
    current = 0;
    end(u, failed);
  }

  void halt() {
    if (synth) {
      QObject::disconnect(synth.get(), nullptr, owner.get(), nullptr);
      synth->kill();
      synth->waitForFinished(1000);
      synth.reset();
    }
    sink.reset();
  }

  void play(Utterance u, Clip clip) {
    sink = media::stack()->play(std::move(clip.pcm), clip.rate, clip.channels, [this, u](bool failed) {
      // Not from inside the sink's own notice.
      QMetaObject::invokeMethod(owner.get(), [this, u] { if (current == 0 || current == u) sink.reset(); },
                                Qt::QueuedConnection);
      finish(u, failed);
    });
  }

  void say(Utterance u, const QString &text, const std::optional<SpeechVoice> &voice) {
    const QString textFile = dir.filePath(QStringLiteral("text-%1.txt").arg(u));
    const QString wave = dir.filePath(QStringLiteral("speech-%1.wav").arg(u));
    QFile file(textFile);
    if (flite().isEmpty() || !dir.isValid() || !file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0) {
      logWarning(QStringLiteral("Text cannot be read aloud: the flite program or a temporary folder is missing"));
      finish(u, true);
      return;
    }
    file.close();
    // The text goes in a file, never on a command line a shell reads.
    QStringList args{QStringLiteral("-f"), textFile, QStringLiteral("-o"), wave};
    if (voice) args = QStringList{QStringLiteral("-voice"), voice->name} + args;
    synth = std::make_unique<QProcess>();
    QObject::connect(synth.get(), &QProcess::finished, owner.get(), [this, u, wave, textFile](int code, QProcess::ExitStatus status) {
      synth.release()->deleteLater();
      QFile::remove(textFile);
      if (status != QProcess::NormalExit || code != 0) {
        logWarning(QStringLiteral("flite could not read the text aloud (exit %1)").arg(code));
        finish(u, true);
        return;
      }
      std::optional<Clip> clip = readWave(wave);
      QFile::remove(wave);
      if (!clip) {
        logWarning(QStringLiteral("flite's speech could not be read"));
        finish(u, true);
        return;
      }
      play(u, std::move(*clip));
    });
    synth->start(flite(), args);
  }
};

SpeechSynthesizer::SpeechSynthesizer(std::function<void(Utterance, bool)> ended) : d_(std::make_unique<Impl>()) {
  d_->ended = std::move(ended);
  // Quitting ends a reading under way and takes its folder, and the text in
  // it, along: a program may end without destructors (the test programs do),
  // and flite left running would write into the folder afterwards.
  if (QCoreApplication *app = QCoreApplication::instance())
    QObject::connect(app, &QCoreApplication::aboutToQuit, d_->owner.get(), [d = d_.get()] {
      d->halt();
      d->dir.remove();
    });
}

SpeechSynthesizer::~SpeechSynthesizer() { d_->halt(); }

std::vector<SpeechVoice> SpeechSynthesizer::voices() const {
  static const std::vector<SpeechVoice> voices = fliteVoices();
  return voices;
}

bool SpeechSynthesizer::isSpeaking() const { return d_->current != 0; }

SpeechSynthesizer::Utterance SpeechSynthesizer::speak(const QString &text, const std::optional<SpeechVoice> &voice) {
  stopImmediately();
  const Utterance u = ++d_->counter;
  d_->current = u;
  media::Stack *stack = media::stack();
  if (!stack || !stack->hasAudioOutput()) {
    static bool said = false;
    if (!std::exchange(said, true)) logWarning(QStringLiteral("No sound output: text is not read aloud"));
    d_->finish(u, true);
    return u;
  }
  d_->say(u, text, voice);
  return u;
}

void SpeechSynthesizer::stopImmediately() {
  d_->halt();
  if (const Utterance u = std::exchange(d_->current, 0)) d_->end(u, true);
}

}  // namespace platform

