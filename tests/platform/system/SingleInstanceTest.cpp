#include "platform/system/SingleInstance.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <sys/wait.h>
#include <unistd.h>

using platform::SingleInstance;

TEST(SingleInstance, SecondProcessHandsItsLinksToTheFirst) {
  SingleInstance first;
  QStringList received;
  ASSERT_TRUE(first.listen([&](const QString &m) { received << m; }));

  // A second instance cannot take over while the first answers.
  SingleInstance second;
  EXPECT_FALSE(second.listen([](const QString &) {}));

  // The sender blocks, so it runs in a child process as a real second app would.
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    SingleInstance sender;
    _exit(sender.sendToRunning({"vantry://today", "vantry://habit/x\ny"}) ? 0 : 1);
  }
  QElapsedTimer t;
  t.start();
  while (received.size() < 2 && t.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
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
