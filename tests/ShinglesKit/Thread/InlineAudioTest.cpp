/*
 * Exercises AudioPlaybackController directly, then through the InlineAudioPlayer view. The lookup
 * and time-format tests need no sound. The playback tests write a tone under the documents folder,
 * play it and check the controller's state, and several also check what a SinkMonitor captured
 * from the private sound server. That monitor has to be recording before play() is called, or
 * early sound could be missed. Fetch answers and clip ends take effect through the event loop, so
 * tests that depend on them wait before checking.
 */
#include "ShinglesKit/src/InlineAudioPlayer.h"

#include "ShinglesKit/src/ShinglesTheme.h"

#include "SinkMonitor.h"
#include "platform/core/Paths.h"
#include "platform/ui/Node.h"
#include "platform/ui/Testing.h"
#include "support/ReferenceImages.h"
#include "support/PrivateSoundServer.h"
#include "support/Waits.h"

#include <QDir>
#include <QFile>
#include <QtEndian>

#include <cmath>
#include <thread>

#include <gtest/gtest.h>

using namespace shingles;
using vantry_test::PrivateSoundServer;
using vantry_testing::matchesReference;

namespace {

// GTEST_SKIP returns from the enclosing function, so this belongs directly in a test body, ahead
// of any playback; inside a helper it would leave only the helper.
#define REQUIRE_SOUND_SERVER()                 \
  if (!PrivateSoundServer::shared().started()) \
  GTEST_SKIP() << PrivateSoundServer::shared().whyNot().toStdString()

// A mono 16-bit 440 Hz WAV file of `seconds`.
QString writeTone(const QString &path, double seconds) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  const int rate = 16000;
  const int count = int(seconds * rate);
  QByteArray pcm(count * 2, Qt::Uninitialized);
  for (int i = 0; i < count; ++i)
    qToLittleEndian<qint16>(qint16(12000 * std::sin(2 * M_PI * 440 * i / rate)), pcm.data() + i * 2);
  QByteArray wav;
  // Both helpers convert their own by-value copy to little-endian, as WAV requires, and append
  // that copy's raw bytes.
  const auto u32 = [&](quint32 v) { wav.append(reinterpret_cast<const char *>(&(v = qToLittleEndian(v))), 4); };
  const auto u16 = [&](quint16 v) { wav.append(reinterpret_cast<const char *>(&(v = qToLittleEndian(v))), 2); };
  wav.append("RIFF");
  // The RIFF size leaves out its own first 8 bytes: 4 for WAVE, 24 for the format chunk and 8 for
  // the data header make 36, plus the samples. A 0.4 second tone has 6400 samples, 12800 bytes, so
  // 12836.
  u32(36 + pcm.size());
  wav.append("WAVEfmt ");
  // A 16-byte format chunk: PCM, one channel, 16000 samples and 32000 bytes a second, 2 bytes a
  // frame, 16 bits a sample.
  u32(16), u16(1), u16(1), u32(rate), u32(rate * 2), u16(2), u16(16);
  wav.append("data");
  u32(pcm.size());
  wav.append(pcm);
  QFile f(path);
  // EXPECT, because ASSERT returns no value and this function must return a QString. Leaving the
  // function closes the file, which flushes the samples before a test plays them.
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(wav);
  return path;
}

QString docs(const QString &relative) { return platform::Paths::documentsDir() + u'/' + relative; }

void touch(const QString &path) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

// The thread's media fetch as a test sees it: counts its calls and answers.
QCoro::Task<std::optional<QUrl>> answerFetch(std::optional<QUrl> answer, int *calls) {
  ++*calls;
  co_return answer;
}
MediaFetch fetchAnswering(std::optional<QUrl> answer, int *calls) {
  // The lambda is no coroutine itself: it passes its captures by value to answerFetch, whose frame
  // keeps its own copies. The counter is held by pointer and must outlive the fetch.
  return [answer, calls](QString) { return answerFetch(answer, calls); };
}

TEST(InlineAudioTest, LocalLookupOrderStaysInsideTheMediaFolders) {
  const QString root = docs(QStringLiteral("lookup"));
  touch(root + QStringLiteral("/ShingleAudio/both.m4a"));
  touch(root + QStringLiteral("/ShingleImages/both.m4a"));
  touch(root + QStringLiteral("/ShingleImages/images-only.m4a"));
  touch(root + QStringLiteral("/ShingleMedia/item-a/twice.m4a"));
  touch(root + QStringLiteral("/ShingleMedia/item-b/twice.m4a"));
  touch(root + QStringLiteral("/ShingleMedia/item-b/only-b.m4a"));
  touch(root + QStringLiteral("/ShingleAudio/notes/nested.m4a"));
  // This file really exists beside the media folders, so the cases leading to it prove a refusal,
  // not just a missing file.
  touch(root + QStringLiteral("/secret.m4a"));
  // Reached from item-a by one step up, this is still inside ShingleMedia and therefore found,
  // with the dots resolved in the returned path.
  touch(root + QStringLiteral("/ShingleMedia/outside-items.m4a"));
  struct Case {
    const char *name;
    QString file;
    std::optional<QString> found;
  } cases[] = {
      {"voice notes first", "both.m4a", root + "/ShingleAudio/both.m4a"},
      {"then pictures and fetched media", "images-only.m4a", root + "/ShingleImages/images-only.m4a"},
      {"the listing's first item wins", "twice.m4a", root + "/ShingleMedia/item-a/twice.m4a"},
      {"any item folder", "only-b.m4a", root + "/ShingleMedia/item-b/only-b.m4a"},
      {"a folder part is kept", "notes/nested.m4a", root + "/ShingleAudio/notes/nested.m4a"},
      {"missing", "none.m4a", std::nullopt},
      {"leading out of the folders", "../secret.m4a", std::nullopt},
      {"leading out of an item folder", "../../secret.m4a", std::nullopt},
      {"up from an item into the media folder itself", "../outside-items.m4a",
       root + "/ShingleMedia/outside-items.m4a"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = AudioPlaybackController::resolveLocalFile(c.file, root);
    EXPECT_EQ(got ? std::optional<QString>(got->toLocalFile()) : std::nullopt, c.found);
  }
  // No media folder at all: the listing fails quietly.
  EXPECT_EQ(AudioPlaybackController::resolveLocalFile(QStringLiteral("x.m4a"), docs(QStringLiteral("empty"))),
            std::nullopt);
}

TEST(InlineAudioTest, ElapsedTimeInMinutesAndSeconds) {
  // Fractions are cut, not rounded: 59.9 stays 0:59 and 75.9 gives 1:15.
  const std::pair<double, const char *> cases[] = {{0, "0:00"},   {0.99, "0:00"}, {1, "0:01"},
                                                   {59.9, "0:59"}, {60, "1:00"},  {75.9, "1:15"},
                                                   {600, "10:00"}};
  for (const auto &[seconds, text] : cases) EXPECT_EQ(AudioPlaybackController::formatElapsed(seconds), text) << seconds;
}

TEST(InlineAudioTest, NothingPlayableLeavesTheControlIdle) {
  AudioPlaybackController controller;
  int calls = 0;
  // A fetch needs both the second argument and a fetch function; these two calls each lack one, so
  // the counter stays at 0.
  controller.play(QStringLiteral("absent.m4a"), std::nullopt, fetchAnswering(QUrl(), &calls));
  controller.play(QStringLiteral("absent.m4a"), QStringLiteral("shingles/x/absent.m4a"), nullptr);
  EXPECT_EQ(calls, 0);
  controller.play(QStringLiteral("absent.m4a"), QStringLiteral("shingles/x/absent.m4a"),
                  fetchAnswering(std::nullopt, &calls));
  ASSERT_TRUE(vantry_test::runUntil([&] { return calls == 1; }));
  EXPECT_FALSE(controller.isPlaying.get());
  EXPECT_EQ(controller.formattedTime.get(), QStringLiteral("0:00"));
  EXPECT_FALSE(controller.hasPlayer());

  // A file that is there but is no sound.
  const QString text = docs(QStringLiteral("ShingleAudio/not-audio.m4a"));
  QDir().mkpath(QFileInfo(text).absolutePath());
  QFile f(text);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("this is a text file and no voice note\n");
  // QFile buffers its writes; without the close the controller could meet an empty file instead of
  // unreadable content.
  f.close();
  controller.play(QStringLiteral("not-audio.m4a"), std::nullopt, nullptr);
  EXPECT_FALSE(controller.isPlaying.get());
  EXPECT_FALSE(controller.hasTimer());
}

TEST(InlineAudioTest, PlaysAloudTicksAndStopsAtOnce) {
  REQUIRE_SOUND_SERVER();
  vantry_test::SinkMonitor sink;
  ASSERT_TRUE(sink.start());
  writeTone(docs(QStringLiteral("ShingleAudio/long.wav")), 20);
  AudioPlaybackController controller;
  controller.play(QStringLiteral("long.wav"), std::nullopt, nullptr);
  // A local file starts within play() itself, before the event loop runs again.
  EXPECT_TRUE(controller.isPlaying.get());
  ASSERT_TRUE(sink.heardSoundAfter(0)) << "nothing was heard while playing";
  ASSERT_TRUE(vantry_test::runUntil([&] { return controller.formattedTime.get() == QStringLiteral("0:01"); }));

  controller.stop();
  EXPECT_FALSE(controller.isPlaying.get());
  EXPECT_EQ(controller.formattedTime.get(), QStringLiteral("0:00"));
  EXPECT_FALSE(controller.hasTimer());
  // Stopping drops the timer but keeps the player.
  EXPECT_TRUE(controller.hasPlayer());
  // At 8000 samples a second this asks for 12000 quiet samples in a row among the next 32000,
  // leaving up to 2.5 seconds for buffered sound to drain.
  EXPECT_TRUE(sink.silentFor(1.5, sink.mark(), 4)) << "the clip went on after the stop";

  // Again from the start.
  controller.play(QStringLiteral("long.wav"), std::nullopt, nullptr);
  const auto again = sink.mark();
  EXPECT_TRUE(sink.heardSoundAfter(again));
  EXPECT_EQ(controller.formattedTime.get(), QStringLiteral("0:00"));
  controller.stop();
}

TEST(InlineAudioTest, FetchesAMissingFileThenPlaysIt) {
  REQUIRE_SOUND_SERVER();
  vantry_test::SinkMonitor sink;
  ASSERT_TRUE(sink.start());
  // The clip lies outside the media folders under another name, so only the fetched URL can lead
  // to it.
  const QString fetched = writeTone(docs(QStringLiteral("fetched/voice.wav")), 10);
  AudioPlaybackController controller;
  int calls = 0;
  controller.play(QStringLiteral("not-here-yet.wav"), QStringLiteral("shingles/item/voice.wav"),
                  fetchAnswering(QUrl::fromLocalFile(fetched), &calls));
  ASSERT_TRUE(vantry_test::runUntil([&] { return controller.isPlaying.get(); }));
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(sink.heardSoundAfter(0));
  controller.stop();
  EXPECT_TRUE(sink.silentFor(1.5, sink.mark(), 4));
}

TEST(InlineAudioTest, TheEndOfAClipStopsOnTheMainThread) {
  REQUIRE_SOUND_SERVER();
  writeTone(docs(QStringLiteral("ShingleAudio/short.wav")), 0.4);
  AudioPlaybackController controller;
  controller.play(QStringLiteral("short.wav"), std::nullopt, nullptr);
  // Checked before the event loop runs again, so that the end of so short a clip is not yet
  // handled.
  ASSERT_TRUE(controller.isPlaying.get());
  ASSERT_TRUE(vantry_test::runUntil([&] { return !controller.isPlaying.get(); }));
  EXPECT_EQ(controller.formattedTime.get(), QStringLiteral("0:00"));
  EXPECT_FALSE(controller.hasTimer());
}

TEST(InlineAudioTest, AFinishFromAnotherThreadStopsOnlyALiveController) {
  REQUIRE_SOUND_SERVER();
  vantry_test::SinkMonitor sink;
  ASSERT_TRUE(sink.start());
  writeTone(docs(QStringLiteral("ShingleAudio/finish.wav")), 20);
  AudioPlaybackController controller;
  controller.play(QStringLiteral("finish.wav"), std::nullopt, nullptr);
  ASSERT_TRUE(sink.heardSoundAfter(0));
  // The success flag makes no difference.
  std::thread([&] { controller.audioPlayerDidFinishPlaying(false); }).join();
  // join() does not run the main event loop, so the stop is still pending here and the wait below
  // lets it through. The 20 second tone keeps the clip's natural end from being what stops it.
  EXPECT_TRUE(controller.isPlaying.get()) << "the stop must wait for the main thread";
  ASSERT_TRUE(vantry_test::runUntil([&] { return !controller.isPlaying.get(); }));
  EXPECT_EQ(controller.formattedTime.get(), QStringLiteral("0:00"));
  EXPECT_TRUE(sink.silentFor(1.5, sink.mark(), 4));

  // A finish that arrives after the controller went changes nothing.
  auto gone = std::make_unique<AudioPlaybackController>();
  std::thread([&] { gone->audioPlayerDidFinishPlaying(true); }).join();
  // The order matters: the finish is reported while the controller lives, and pending events are
  // delivered only after it is destroyed, so a handler still relying on it would be caught.
  gone.reset();
  EXPECT_TRUE(vantry_test::deliverPostedEvents());
}

}  // namespace

namespace {

bool showsGlyph(ui::testing::Harness &h, const QString &name) {
  return !h.findAll([&](const ui::testing::Element &e) {
              return e.node() && e.node()->prim && e.node()->prim->debugName() == QStringLiteral("Image(%1)").arg(name);
            }).empty();
}

TEST(InlineAudioTest, TheCapsuleTogglesBetweenPlayAndStop) {
  REQUIRE_SOUND_SERVER();
  writeTone(docs(QStringLiteral("ShingleAudio/capsule.wav")), 20);
  ui::testing::Harness h(InlineAudioPlayer{{}, QStringLiteral("capsule.wav"), ShinglesTheme::current().accent,
                                           std::nullopt, nullptr},
                         {200, 60});
  EXPECT_TRUE(showsGlyph(h, QStringLiteral("play.fill")));
  EXPECT_TRUE(h.findText(QStringLiteral("0:00")).exists());
  EXPECT_TRUE(matchesReference(h, QStringLiteral("voice-note-idle"), {.scale = 2}));
  // The tap is aimed at the time label, which therefore has to lie within the control's tappable
  // area.
  h.tap(h.findText(QStringLiteral("0:00")));
  h.advance(0.05);
  EXPECT_TRUE(showsGlyph(h, QStringLiteral("pause.fill")));
  ASSERT_TRUE(vantry_test::runUntil([&] {
    // Advancing the harness lets the view redraw with the new time while the real clip plays on.
    h.advance(0.05);
    return h.findText(QStringLiteral("0:01")).exists();
  }));
  // Despite the pause.fill glyph, a second tap stops the clip: the time goes back to 0:00 instead
  // of holding at 0:01.
  h.tap(h.findText(QStringLiteral("0:01")));
  h.advance(0.05);
  EXPECT_TRUE(showsGlyph(h, QStringLiteral("play.fill")));
  EXPECT_TRUE(h.findText(QStringLiteral("0:00")).exists());
}

}  // namespace
