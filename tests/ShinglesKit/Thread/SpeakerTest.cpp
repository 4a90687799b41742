/*
 * Checks how ShinglesSpeaker prepares text, chooses a voice and toggles speech by id. The first
 * tests look only at return values and state; the later ones start a SinkMonitor before toggling
 * and compare speakingID with the sound really captured. The id changes at once on a toggle, but
 * the end of an utterance arrives through the event loop, so tests about endings must let events
 * run.
 */
#include "ShinglesKit/src/ShinglesSpeaker.h"

#include "SinkMonitor.h"
#include "platform/core/UserDefaults.h"
#include "support/PrivateSoundServer.h"
#include "support/Waits.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace shingles;
using vantry_test::PrivateSoundServer;

namespace {

// Long enough that it is still being read when a test stops it.
QString longText() {
  // 45 characters repeated 40 times make 1800, below the 4000 limit, so the text is read uncut.
  return QStringLiteral("The quick brown fox jumps over the lazy dog. ").repeated(40);
}

#define REQUIRE_SOUND_SERVER()                                  \
  if (!PrivateSoundServer::shared().started())                  \
    GTEST_SKIP() << PrivateSoundServer::shared().whyNot().toStdString()

TEST(SpeakerTest, PreparedTextTrimsAndCutsAtTheLastWhiteSpace) {
  const QString emoji = QStringLiteral("👍🏽");  // one character, four code units
  // 3989 letters, a space and 1010 more make 5000 characters. The space is number 3990, the last
  // one within the first 4000, so the cut there leaves 3989 letters.
  QString lastSpaceAt3990 = QString(3989, u'a') + u' ' + QString(1010, u'b');
  struct Case {
    const char *name;
    QString text;
    QString read;
  } cases[] = {
      {"trimmed", QStringLiteral(" \n\thello there \n"), QStringLiteral("hello there")},
      {"blank", QStringLiteral(" \n \t "), QString()},
      {"4000 after trimming read whole", u"  "_qs + QString(4000, u'x') + u"\n"_qs, QString(4000, u'x')},
      {"4001 without white space: the first 4000", QString(4001, u'x'), QString(4000, u'x')},
      {"cut before the last space in the first 4000", lastSpaceAt3990, QString(3989, u'a')},
      {"a line break counts as white space", QString(10, u'a') + u'\n' + QString(4000, u'b'), QString(10, u'a')},
      {"counted in characters, not code units", emoji.repeated(4000), emoji.repeated(4000)},
      {"4001 emoji cut to 4000", emoji.repeated(4001), emoji.repeated(4000)},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ShinglesSpeaker::preparedText(c.text), c.read);
  }
}

TEST(SpeakerTest, StoredVoiceNameOrTheLanguagesFirstVoice) {
  // The default locale is process-wide and steers the fallback voice, so it is fixed here and set
  // to C at the end.
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  ShinglesSpeaker speaker;
  auto &defaults = platform::UserDefaults::standard();
  defaults.remove(ShinglesSpeaker::kVoiceNameKey);
  const auto fallback = speaker.chooseVoice();
  ASSERT_TRUE(fallback) << "flite offers no voice for en_US";
  EXPECT_EQ(fallback->locale.name(), QStringLiteral("en_US"));

  // Made only to list the voices, so its callback does nothing.
  platform::SpeechSynthesizer probe([](auto, bool) {});
  const auto voices = probe.voices();
  const platform::SpeechVoice last = voices.back();
  // Spaces and tabs around a stored name are ignored, so this still finds the voice.
  ASSERT_TRUE(defaults.set(ShinglesSpeaker::kVoiceNameKey, QStringLiteral(" \t") + last.name + u' '));
  EXPECT_EQ(speaker.chooseVoice(), last);
  // Line breaks are not trimmed, so this names no voice.
  ASSERT_TRUE(defaults.set(ShinglesSpeaker::kVoiceNameKey, last.name + u'\n'));
  EXPECT_EQ(speaker.chooseVoice(), fallback);
  ASSERT_TRUE(defaults.set(ShinglesSpeaker::kVoiceNameKey, QStringLiteral("no such voice")));
  EXPECT_EQ(speaker.chooseVoice(), fallback);
  defaults.remove(ShinglesSpeaker::kVoiceNameKey);
  QLocale::setDefault(QLocale::c());
}

TEST(SpeakerTest, StoppingWhatWasNeverStartedMakesNoSynthesizer) {
  ShinglesSpeaker speaker;
  // Blank text on an idle speaker sets no id and must not create a synthesizer as a side effect.
  speaker.toggle(QStringLiteral("a"), QStringLiteral("  \n "));
  EXPECT_EQ(speaker.speakingID.get(), std::nullopt);
  EXPECT_FALSE(speaker.hasSynthesizer());
}

TEST(SpeakerTest, SameIdStopsAtOnceAndTheSinkFallsSilent) {
  REQUIRE_SOUND_SERVER();
  vantry_test::SinkMonitor sink;
  ASSERT_TRUE(sink.start());
  ShinglesSpeaker speaker;
  const auto before = sink.mark();
  speaker.toggle(QStringLiteral("a"), longText());
  EXPECT_EQ(speaker.speakingID.get(), QStringLiteral("a"));
  ASSERT_TRUE(sink.heardSoundAfter(before)) << "nothing was heard while speaking";

  speaker.toggle(QStringLiteral("a"), longText());
  EXPECT_EQ(speaker.speakingID.get(), std::nullopt);
  // Checked without running the event loop: the second toggle must stop the synthesizer itself,
  // not merely clear the id.
  EXPECT_FALSE(speaker.isSynthesizerSpeaking());
  EXPECT_TRUE(sink.silentFor(1.5, sink.mark(), 4)) << "speech went on after the stop";
}

TEST(SpeakerTest, AnotherIdReplacesAndTheCancelledEndLeavesIt) {
  REQUIRE_SOUND_SERVER();
  vantry_test::SinkMonitor sink;
  ASSERT_TRUE(sink.start());
  ShinglesSpeaker speaker;
  speaker.toggle(QStringLiteral("a"), longText());
  ASSERT_TRUE(sink.heardSoundAfter(0));
  speaker.toggle(QStringLiteral("b"), longText());
  EXPECT_EQ(speaker.speakingID.get(), QStringLiteral("b"));
  // A's end arrives queued; it must not clear B.
  ASSERT_TRUE(vantry_test::deliverPostedEvents());
  EXPECT_EQ(speaker.speakingID.get(), QStringLiteral("b"));
  const auto afterSwitch = sink.mark();
  ASSERT_TRUE(sink.heardSoundAfter(afterSwitch));
  // Checked again because waiting for sound ran more events, any of which could have carried the
  // late end of the first text.
  EXPECT_EQ(speaker.speakingID.get(), QStringLiteral("b"));

  // Blank text stops whatever is read.
  speaker.toggle(QStringLiteral("c"), QStringLiteral(" \n "));
  // The id is cleared, not set to c: a blank request stops the current speech without taking its
  // place.
  EXPECT_EQ(speaker.speakingID.get(), std::nullopt);
  EXPECT_TRUE(sink.silentFor(1.5, sink.mark(), 4));
}

TEST(SpeakerTest, TheEndOfSpeechClearsTheId) {
  REQUIRE_SOUND_SERVER();
  vantry_test::SinkMonitor sink;
  ASSERT_TRUE(sink.start());
  ShinglesSpeaker speaker;
  speaker.toggle(QStringLiteral("short"), QStringLiteral("Hello there."));
  EXPECT_EQ(speaker.speakingID.get(), QStringLiteral("short"));
  // Sound has to be heard first; otherwise an utterance that failed to start could also clear the
  // id and pass as a normal end.
  ASSERT_TRUE(sink.heardSoundAfter(0));
  EXPECT_TRUE(vantry_test::runUntil([&] { return !speaker.speakingID.get().has_value(); }));
}

}  // namespace
