// Sharing as an e-mail or a copy, and what the sound player would have played.
#include "platform/system/OpenUrl.h"
#include "platform/system/Pasteboard.h"
#include "platform/system/Share.h"
#include "platform/system/SoundPlayer.h"

#include <QFile>
#include <QUrlQuery>

#include <gtest/gtest.h>

using platform::SoundPlayer;

TEST(Share, EmailCarriesSubjectAndBodyIntact) {
  std::vector<QUrl> opened;
  const auto previous = platform::setOpenUrlHandler([&](const QUrl &u) {
    opened.push_back(u);
    return true;
  });
  // Characters that would end or add a field if they went in unencoded.
  const QString subject = QStringLiteral("Join me & win = 100%");
  const QString body = QStringLiteral("Line one\nLine two #tag?x=1 caf\u00e9");
  EXPECT_TRUE(platform::Share::email(subject, body, QStringLiteral("friend@vantry.test")));
  platform::setOpenUrlHandler(previous);

  ASSERT_EQ(opened.size(), 1u);
  const QUrl &url = opened[0];
  EXPECT_EQ(url.scheme(), "mailto");
  EXPECT_EQ(url.path(), "friend@vantry.test");
  EXPECT_TRUE(url.fragment().isEmpty());
  const QUrlQuery query(url);
  EXPECT_EQ(query.queryItems().size(), 2);
  EXPECT_EQ(query.queryItemValue("subject", QUrl::FullyDecoded), subject);
  EXPECT_EQ(query.queryItemValue("body", QUrl::FullyDecoded), body);
}

// This program is a console process, as the browser-guard host is: it has no
// clipboard, and a copy must say so rather than pass for done.
TEST(Share, ACopyWithoutAClipboardReportsThatNothingWasCopied) {
  EXPECT_FALSE(platform::Pasteboard::setString(QStringLiteral("report")));
  EXPECT_FALSE(platform::Share::copy(QStringLiteral("report")));
  EXPECT_EQ(platform::Pasteboard::string(), QString());
}

TEST(SoundPlayer, CountsPlaysAndLoopsOnlyOncePerSound) {
  SoundPlayer::Counter &counter = SoundPlayer::useCounterForTesting();
  const QUrl alarm = QUrl::fromLocalFile(QStringLiteral("/usr/share/sounds/alarm.oga"));

  SoundPlayer::beep();
  SoundPlayer::beep();
  SoundPlayer::play(QUrl());  // nothing to play
  EXPECT_EQ(counter.count(SoundPlayer::alertSound()), 2);

  SoundPlayer::startLooping(alarm);
  SoundPlayer::startLooping(alarm);  // already ringing: not started twice
  EXPECT_EQ(counter.count(alarm), 1);
  EXPECT_TRUE(counter.looping[alarm.toString()]);

  SoundPlayer::stop(alarm);
  EXPECT_FALSE(counter.looping[alarm.toString()]);
  SoundPlayer::startLooping(alarm);  // stopped, so it may ring again
  EXPECT_EQ(counter.count(alarm), 2);
  EXPECT_EQ(counter.total(), 4);
  SoundPlayer::resetForTesting();
}

TEST(SoundPlayer, TheAlertSoundIsBundled) {
  QFile f(QLatin1Char(':') + SoundPlayer::alertSound().path());
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_TRUE(f.read(12).startsWith("RIFF"));
}
