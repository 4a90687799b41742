// The voice-note recorder against a private PulseAudio server: a sine input
// stands for a voice, a null sink's monitor for a quiet room.
#include <gtest/gtest.h>

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>

#include <cmath>
#include <vector>

#include "platform/core/UserDefaults.h"
#include "platform/media/AudioRecorder.h"
#include "support/RecorderOnSoundServer.h"
#include "support/Waits.h"

using platform::AudioRecorder;
using platform::MicrophoneAccess;
using platform::MicrophoneConsent;
using vantry_test::PrivateSoundServer;
using vantry_test::runUntil;
using vantry_test::SoundInput;

namespace {

void storeConsent(MicrophoneAccess access) {
  if (access == MicrophoneAccess::undetermined)
    platform::UserDefaults::standard().remove(QString::fromLatin1(MicrophoneConsent::kDefaultsKey));
  else
    platform::UserDefaults::standard().set(QString::fromLatin1(MicrophoneConsent::kDefaultsKey), int(access));
}

// What a recorder announced, in order.
struct Heard {
  std::vector<QString> events;
  std::vector<bool> recordingValues;
  int token = 0;
  AudioRecorder *recorder = nullptr;
  explicit Heard(AudioRecorder &r) : recorder(&r) {
    r.onRecordingWillStart = [this] { events.push_back(QStringLiteral("willStart")); };
    r.onRecordingDidStop = [this] { events.push_back(QStringLiteral("didStop")); };
    token = r.subscribe([this] { recordingValues.push_back(recorder->isRecording.get()); });
  }
  ~Heard() { recorder->unsubscribe(token); }
  bool everRecording() const { return std::find(recordingValues.begin(), recordingValues.end(), true) != recordingValues.end(); }
};

class AudioRecorderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Before Qt's media layer starts: the recorder offers its encoder first.
    (void)AudioRecorder::takeFormat();
    (void)PrivateSoundServer::shared();
  }
  void SetUp() override {
    folder = home.path() + QStringLiteral("/ShingleAudio");
    storeConsent(MicrophoneAccess::allowed);
    MicrophoneConsent::setAsker({});
    AudioRecorder::forceWaveForTesting(false);
  }
  void TearDown() override {
    MicrophoneConsent::setAsker({});
    AudioRecorder::forceWaveForTesting(false);
    AudioRecorder::setPreferredInput(std::nullopt);
    storeConsent(MicrophoneAccess::undetermined);
  }
  // Records about `seconds` of the current input and stops.
  static bool recordFor(AudioRecorder &recorder, double seconds) {
    if (!vantry_test::recordAtLeast(recorder, seconds)) return false;
    recorder.stop();
    return true;
  }
  QStringList takes() const { return QDir(folder).entryList(QDir::Files); }

  QTemporaryDir home{QDir::tempPath() + QStringLiteral("/recorder-XXXXXX")};
  QString folder;
};

#define NEED_SOUND_SERVER(input)                                                  \
  if (!vantry_test::recordFromInput(input)) GTEST_SKIP() << PrivateSoundServer::shared().whyNot().toStdString()

QByteArray head(const QString &path, int n) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.read(n) : QByteArray();
}

// A mono 16-bit WAV file of the given samples.
void writeWave(const QString &path, const std::vector<qint16> &samples) {
  QByteArray data;
  for (qint16 s : samples) {
    char b[2];
    qToLittleEndian(s, b);
    data.append(b, 2);
  }
  auto le32 = [](quint32 v) { char b[4]; qToLittleEndian(v, b); return QByteArray(b, 4); };
  auto le16 = [](quint16 v) { char b[2]; qToLittleEndian(v, b); return QByteArray(b, 2); };
  QByteArray file = "RIFF" + le32(36 + data.size()) + "WAVEfmt " + le32(16) + le16(1) + le16(1) + le32(44100) +
                    le32(88200) + le16(2) + le16(16) + "data" + le32(data.size()) + data;
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(file);
}

}  // namespace

// The voice is heard and the quiet room is silence, whatever the file kind;
// the take is the format the machine can encode, checked by its bytes and by
// decoding it back.
struct TakeCase {
  SoundInput input;
  bool forceWave;
  bool silent;
};
class AudioRecorderTakeTest : public AudioRecorderTest, public ::testing::WithParamInterface<TakeCase> {};

TEST_P(AudioRecorderTakeTest, SineTakeIsVoiceQuietTakeIsSilence) {
  const TakeCase c = GetParam();
  NEED_SOUND_SERVER(c.input);
  AudioRecorder::forceWaveForTesting(c.forceWave);
  AudioRecorder recorder(folder);
  ASSERT_TRUE(recordFor(recorder, 2.0)) << recorder.errorMessage.get().value_or(QString()).toStdString();
  EXPECT_FALSE(recorder.isRecording.get());
  EXPECT_GE(recorder.recordingDuration.get(), 2.0);
  const QString path = recorder.recordingPath.get().value_or(QString());
  QCoro::waitFor(recorder.takeWritten());
  ASSERT_TRUE(QFileInfo(path).isFile());
  EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(folder).absoluteFilePath());
  if (AudioRecorder::takeFormat() == platform::TakeFormat::wave) {
    EXPECT_TRUE(path.endsWith(QLatin1String(".wav")));
    EXPECT_EQ(head(path, 4), QByteArray("RIFF"));
  } else {
    EXPECT_TRUE(path.endsWith(QLatin1String(".m4a")));
    EXPECT_EQ(head(path, 8).mid(4), QByteArray("ftyp"));
    EXPECT_TRUE(head(path, 1 << 20).contains("mp4a")) << "the take is not AAC";
  }
  const std::optional<float> peak = QCoro::waitFor(AudioRecorder::filePeakDecibels(path));
  ASSERT_TRUE(peak.has_value()) << "the take does not decode";
  if (c.silent)
    EXPECT_LT(*peak, AudioRecorder::kSilentTakeLevel);
  else
    EXPECT_GT(*peak, -25.0f);
  EXPECT_EQ(QCoro::waitFor(recorder.isSilentTake()), c.silent);
  // A kept take is never deleted by the recorder; discard does.
  EXPECT_TRUE(QFileInfo::exists(path));
  recorder.discard();
  EXPECT_FALSE(QFileInfo::exists(path));
  EXPECT_FALSE(recorder.recordingPath.get().has_value());
  EXPECT_EQ(recorder.recordingDuration.get(), 0.0);
}

INSTANTIATE_TEST_SUITE_P(Inputs, AudioRecorderTakeTest,
                         ::testing::Values(TakeCase{SoundInput::voice, false, false},
                                           TakeCase{SoundInput::silence, false, true},
                                           TakeCase{SoundInput::voice, true, false},
                                           TakeCase{SoundInput::silence, true, true}),
                         [](const auto &info) {
                           return std::string(info.param.input == SoundInput::voice ? "Voice" : "Quiet") +
                                  (info.param.forceWave ? "Wave" : "Encodable");
                         });

TEST_F(AudioRecorderTest, ShortTakeIsNeverSilentAndDiscardDuringTakeStopsFirst) {
  NEED_SOUND_SERVER(SoundInput::silence);
  AudioRecorder recorder(folder);
  Heard heard(recorder);
  recorder.start();
  ASSERT_TRUE(runUntil([&] { return recorder.isRecording.get(); }));
  EXPECT_FALSE(QCoro::waitFor(recorder.isSilentTake())) << "silent while recording";
  const QString path = *recorder.recordingPath.get();
  recorder.discard();
  EXPECT_EQ(heard.events, (std::vector<QString>{QStringLiteral("willStart"), QStringLiteral("didStop")}));
  EXPECT_FALSE(recorder.isRecording.get());
  EXPECT_FALSE(QFileInfo::exists(path));
  EXPECT_FALSE(recorder.recordingPath.get().has_value());

  // A quiet take under 1.5 s is not called silent.
  ASSERT_TRUE(recordFor(recorder, 0.0));
  recorder.recordingDuration = 1.49;
  EXPECT_FALSE(QCoro::waitFor(recorder.isSilentTake()));
  recorder.discard();
}

// A start while a take runs ends that take first: announced, kept, complete.
// Every take starts: takes back to back each hold what the input gave them.
TEST_F(AudioRecorderTest, StartDuringTakeStopsTheRunningTakeFirstAndEveryTakeFills) {
  NEED_SOUND_SERVER(SoundInput::voice);
  AudioRecorder recorder(folder);
  Heard heard(recorder);
  recorder.start();
  ASSERT_TRUE(runUntil([&] { return recorder.recordingDuration.get() >= 1.0; }));
  const QString first = *recorder.recordingPath.get();
  recorder.start();
  ASSERT_TRUE(runUntil([&] { return recorder.recordingPath.get() != first; }));
  ASSERT_TRUE(recorder.isRecording.get());
  EXPECT_EQ(recorder.recordingDuration.get(), 0.0);
  ASSERT_TRUE(runUntil([&] { return recorder.recordingDuration.get() >= 1.0; })) << "the second take never filled";
  recorder.stop();
  QCoro::waitFor(recorder.takeWritten());
  EXPECT_GT(QCoro::waitFor(AudioRecorder::filePeakDecibels(first)).value_or(-100), -25.0f) << "the first take was cut short";
  EXPECT_EQ(heard.events, (std::vector<QString>{QStringLiteral("willStart"), QStringLiteral("didStop"),
                                                QStringLiteral("willStart"), QStringLiteral("didStop")}));
  recorder.discard();
  QFile::remove(first);

  for (int take = 0; take < 8; ++take) {
    ASSERT_TRUE(recordFor(recorder, 1.0)) << "take " << take << " never filled";
    QCoro::waitFor(recorder.takeWritten());
    EXPECT_GT(QCoro::waitFor(AudioRecorder::filePeakDecibels(*recorder.recordingPath.get())).value_or(-100), -25.0f)
        << "take " << take;
    recorder.discard();
  }
  EXPECT_TRUE(takes().isEmpty());
}

// Denied (stored, answered, or no one to ask): the Part's sentence, no take,
// no announcement, no file. The question is asked once and the answer kept.
TEST_F(AudioRecorderTest, MicrophoneConsentIsAskedOnceAndDenialStopsTheStart) {
  int asked = 0;
  bool answer = false;
  MicrophoneConsent::setAsker([&](std::function<void(bool)> reply) {
    ++asked;
    reply(answer);
  });
  storeConsent(MicrophoneAccess::undetermined);
  {
    AudioRecorder recorder(folder);
    Heard heard(recorder);
    recorder.start();
    EXPECT_FALSE(recorder.errorMessage.get().has_value()) << "answered before start returned";
    ASSERT_TRUE(runUntil([&] { return recorder.errorMessage.get().has_value(); }));
    EXPECT_EQ(*recorder.errorMessage.get(), QString::fromUtf8(AudioRecorder::kDeniedMessage));
    EXPECT_FALSE(heard.everRecording());
    EXPECT_TRUE(heard.events.empty());
    EXPECT_EQ(MicrophoneConsent::stored(), MicrophoneAccess::denied);
    recorder.errorMessage = std::nullopt;
    answer = true;
    recorder.start();
    ASSERT_TRUE(runUntil([&] { return recorder.errorMessage.get().has_value(); }));
    EXPECT_EQ(asked, 1) << "asked again after an answer was kept";
    EXPECT_FALSE(heard.everRecording());
  }
  EXPECT_TRUE(takes().isEmpty());

  // Nobody to ask: closed, and nothing stored for a later asker.
  MicrophoneConsent::setAsker({});
  storeConsent(MicrophoneAccess::undetermined);
  AudioRecorder recorder(folder);
  recorder.start();
  ASSERT_TRUE(runUntil([&] { return recorder.errorMessage.get().has_value(); }));
  EXPECT_EQ(*recorder.errorMessage.get(), QString::fromUtf8(AudioRecorder::kDeniedMessage));
  EXPECT_EQ(MicrophoneConsent::stored(), MicrophoneAccess::undetermined);

  // Allowed through the question: the take starts.
  if (!vantry_test::recordFromInput(SoundInput::voice)) return;
  asked = 0;
  answer = true;
  MicrophoneConsent::setAsker([&](std::function<void(bool)> reply) {
    ++asked;
    reply(answer);
  });
  recorder.errorMessage = std::nullopt;
  recorder.start();
  ASSERT_TRUE(runUntil([&] { return recorder.isRecording.get(); }));
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(MicrophoneConsent::stored(), MicrophoneAccess::allowed);
  recorder.discard();
}

// A recorder that cannot open its take: announced start, no stop, back to
// idle with the refusal, and the previous take still named.
TEST_F(AudioRecorderTest, RefusedStartKeepsThePreviousTake) {
  NEED_SOUND_SERVER(SoundInput::voice);
  AudioRecorder recorder(folder);
  ASSERT_TRUE(recordFor(recorder, 0.0));
  QCoro::waitFor(recorder.takeWritten());
  const QString previous = *recorder.recordingPath.get();

  // The take folder cannot be made: a file sits where it belongs.
  const QString blocked = home.path() + QStringLiteral("/blocked");
  QFile(blocked).open(QIODevice::WriteOnly);
  AudioRecorder refused(blocked);
  refused.recordingPath = previous;
  Heard heard(refused);
  refused.start();
  ASSERT_TRUE(runUntil([&] { return refused.errorMessage.get().has_value(); }));
  EXPECT_EQ(*refused.errorMessage.get(),
            QString::fromUtf8(AudioRecorder::kStartFailedPrefix) + QString::fromUtf8(AudioRecorder::kRefusedDescription));
  EXPECT_EQ(heard.events, std::vector<QString>{QStringLiteral("willStart")});
  EXPECT_TRUE(heard.everRecording());
  EXPECT_FALSE(refused.isRecording.get());
  EXPECT_EQ(refused.recordingPath.get(), previous);
  recorder.discard();
}

TEST_F(AudioRecorderTest, StopWithNothingRecordingOnlyAnnounces) {
  AudioRecorder recorder(folder);
  Heard heard(recorder);
  recorder.recordingDuration = 4.2;
  recorder.stop();
  EXPECT_EQ(recorder.recordingDuration.get(), 4.2);
  EXPECT_FALSE(recorder.isRecording.get());
  EXPECT_EQ(heard.events, std::vector<QString>{QStringLiteral("didStop")});
  // A playback announcement while idle changes nothing.
  AudioRecorder::announcePlaybackWillStart();
  EXPECT_EQ(heard.events.size(), 1u);
}

TEST_F(AudioRecorderTest, PlaybackAnnouncementStopsARunningTake) {
  NEED_SOUND_SERVER(SoundInput::voice);
  AudioRecorder recorder(folder);
  recorder.start();
  ASSERT_TRUE(runUntil([&] { return recorder.isRecording.get(); }));
  AudioRecorder::announcePlaybackWillStart();
  EXPECT_FALSE(recorder.isRecording.get());
  ASSERT_TRUE(recorder.recordingPath.get().has_value());
  recorder.discard();
}

// The readout moves once a second, to the first tick in the new second, and
// holds the exact length after a stop.
TEST_F(AudioRecorderTest, DurationReadoutChangesOncePerSecond) {
  AudioRecorder recorder(folder);
  int changes = 0;
  const int token = recorder.subscribe([&] { ++changes; });
  for (double t : {0.1, 0.5, 0.94}) recorder.meteringTick(t, -10);
  EXPECT_EQ(recorder.recordingDuration.get(), 0.0);
  EXPECT_EQ(changes, 0);
  recorder.meteringTick(1.04, -10);
  recorder.meteringTick(1.14, -10);
  recorder.meteringTick(1.94, -10);
  EXPECT_EQ(recorder.recordingDuration.get(), 1.04);
  recorder.meteringTick(2.04, -10);
  EXPECT_EQ(recorder.recordingDuration.get(), 2.04);
  recorder.unsubscribe(token);

  struct Text {
    double seconds;
    const char *text;
  } texts[] = {{0, "0:00"}, {61.7, "1:01"}, {3600, "60:00"}, {59.999, "0:59"}};
  for (const Text &t : texts) EXPECT_EQ(AudioRecorder::durationText(t.seconds), QLatin1String(t.text)) << t.seconds;
}

// Hands-free mode on chosen meter readings.
TEST_F(AudioRecorderTest, HandsFreeStopsAfterTrailingSilence) {
  auto handsFree = [&](AudioRecorder &r) {
    r.autoStopOnSilence = true;
    r.isRecording = true;
  };
  {
    // Speech up to 3.0 s, then quiet: 3, 2 from 3.5, 1 from 4.5, stop at 5.5.
    AudioRecorder r(folder);
    handsFree(r);
    r.meteringTick(0.8, -120);  // the grace period: not even a metering failure
    EXPECT_FALSE(r.handsFreeMeteringFailed.get());
    for (double t = 1.0; t < 3.05; t += 0.5) r.meteringTick(t, -35);  // exactly the speech level
    EXPECT_EQ(r.handsFreeCountdown.get(), 3);
    struct Step {
      double t;
      std::optional<int> countdown;
      bool recording;
    } steps[] = {{3.4, 3, true}, {3.5, 2, true}, {4.4, 2, true}, {4.5, 1, true}, {5.4, 1, true}, {5.5, std::nullopt, false}};
    for (const Step &s : steps) {
      r.meteringTick(s.t, -60);
      EXPECT_EQ(r.handsFreeCountdown.get(), s.countdown) << s.t;
      EXPECT_EQ(r.isRecording.get(), s.recording) << s.t;
    }
    EXPECT_TRUE(r.didAutoStop.get());
  }
  {
    // No speech at all: stops at 10 s without ever showing a countdown.
    AudioRecorder r(folder);
    handsFree(r);
    bool countdownShown = false;
    for (int i = 9; i <= 100 && r.isRecording.get(); ++i) {
      r.meteringTick(i / 10.0, -50);
      countdownShown |= r.handsFreeCountdown.get().has_value();
      if (i < 100) ASSERT_TRUE(r.isRecording.get()) << i / 10.0;
    }
    EXPECT_FALSE(r.isRecording.get());
    EXPECT_FALSE(countdownShown);
    EXPECT_TRUE(r.didAutoStop.get());
  }
  {
    // A dead meter: no silence decision, only the three-minute cap.
    AudioRecorder r(folder);
    handsFree(r);
    r.meteringTick(1.0, -20);
    r.meteringTick(1.1, -120);
    EXPECT_TRUE(r.handsFreeMeteringFailed.get());
    EXPECT_FALSE(r.handsFreeCountdown.get().has_value());
    r.meteringTick(60, -150);
    EXPECT_TRUE(r.isRecording.get());
    r.meteringTick(180, -10);
    EXPECT_FALSE(r.isRecording.get());
    EXPECT_TRUE(r.didAutoStop.get());
  }
  {
    // The cap holds while speech continues; a provider sets the silence.
    AudioRecorder r(folder);
    handsFree(r);
    r.handsFreeTrailingSilenceProvider = [] { return 1.0; };
    r.meteringTick(2.0, -10);
    EXPECT_EQ(r.handsFreeCountdown.get(), 1);
    r.meteringTick(179.9, -10);
    EXPECT_TRUE(r.isRecording.get());
    r.meteringTick(180.0, -10);
    EXPECT_FALSE(r.isRecording.get());
  }
}

// The whole-file peak: digital zeros are minus infinity, a file that is no
// audio has no peak.
TEST_F(AudioRecorderTest, FilePeakOfKnownFiles) {
  const QString zeros = home.path() + QStringLiteral("/zeros.wav");
  writeWave(zeros, std::vector<qint16>(44100, 0));
  const auto zeroPeak = QCoro::waitFor(AudioRecorder::filePeakDecibels(zeros));
  ASSERT_TRUE(zeroPeak.has_value());
  EXPECT_TRUE(std::isinf(*zeroPeak) && *zeroPeak < 0);

  const QString loud = home.path() + QStringLiteral("/loud.wav");
  std::vector<qint16> samples(44100, 0);
  samples[1000] = -16384;  // half scale: -6 dB
  writeWave(loud, samples);
  const auto loudPeak = QCoro::waitFor(AudioRecorder::filePeakDecibels(loud));
  ASSERT_TRUE(loudPeak.has_value());
  EXPECT_NEAR(*loudPeak, -6.02f, 0.05f);

  const QString junk = home.path() + QStringLiteral("/junk.m4a");
  QFile f(junk);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(QByteArray(4096, 'x'));
  f.close();
  EXPECT_FALSE(QCoro::waitFor(AudioRecorder::filePeakDecibels(junk)).has_value());
  EXPECT_FALSE(QCoro::waitFor(AudioRecorder::filePeakDecibels(home.path() + QStringLiteral("/missing.wav"))).has_value());

  // An unreadable take is not silent.
  AudioRecorder recorder(folder);
  recorder.recordingPath = junk;
  recorder.recordingDuration = 3.0;
  EXPECT_FALSE(QCoro::waitFor(recorder.isSilentTake()));
  recorder.recordingPath = zeros;
  EXPECT_TRUE(QCoro::waitFor(recorder.isSilentTake()));
}

// A take that cannot start, or heard nothing at all, names what the sound
// server lacks; a server still listing a microphone lacks nothing it can name.
TEST(AudioRecorderMissingInput, NamesWhatTheSoundServerLacks) {
  const struct {
    bool listens, microphone;
    std::optional<QString> said;
  } cases[] = {
      {false, false, QString::fromUtf8(AudioRecorder::kNoSoundServerDescription)},
      {true, false, QString::fromUtf8(AudioRecorder::kNoSourceDescription)},  // a monitor alone
      {true, true, std::nullopt},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.listens << c.microphone);
    EXPECT_EQ(AudioRecorder::missingInput(c.listens, c.microphone), c.said);
  }
}
