#include "platform/system/SingleInstance.h"

#include <gtest/gtest.h>

#include "support/Waits.h"

#include <QProcess>

using platform::SingleInstance;

TEST(SingleInstance, SecondProcessHandsItsLinksToTheFirst) {
  SingleInstance first;
  QStringList received;
  ASSERT_TRUE(first.listen([&](const QString &m) { received << m; }));

  // A second instance cannot take over while the first answers.
  SingleInstance second;
  EXPECT_FALSE(second.listen([](const QString &) {}));

  // The sender blocks until it is answered, so it is a second process, as a
  // second app would be; this loop answers it.
  QProcess sender;
  sender.setProcessChannelMode(QProcess::ForwardedChannels);
  bool senderDone = false;
  QObject::connect(&sender, &QProcess::finished, [&] { senderDone = true; });
  QObject::connect(&sender, &QProcess::errorOccurred, [&](QProcess::ProcessError e) {
    if (e == QProcess::FailedToStart) senderDone = true;
  });
  sender.start(QStringLiteral(INSTANCE_SENDER),
               {SingleInstance::defaultSocketPath(), QStringLiteral("vantry://today"), QStringLiteral("vantry://habit/x\ny")});
  ASSERT_TRUE(vantry_test::runUntil([&] { return senderDone && received.size() >= 2; }, 120000))
      << received.join(u'|').toStdString();
  EXPECT_EQ(sender.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(sender.exitCode(), 0);
  EXPECT_EQ(received, (QStringList{"vantry://today", "vantry://habit/xy"}));
}

TEST(SingleInstance, NobodyRunningMeansNotDelivered) {
  SingleInstance lonely(SingleInstance::defaultSocketPath() + ".none");
  EXPECT_FALSE(lonely.sendToRunning({"vantry://today"}, 200));
}

TEST(SingleInstance, StaleSocketIsTakenOver) {
  const QString path = SingleInstance::defaultSocketPath() + ".stale";
  {
    SingleInstance crashed(path);
    ASSERT_TRUE(crashed.listen([](const QString &) {}));
  }  // the server object goes, the file may stay behind
  SingleInstance next(path);
  EXPECT_TRUE(next.listen([](const QString &) {}));
}
