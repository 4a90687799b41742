// The process layer: arguments reach the program as they are, both pipes are
// drained, input is handed over, and the time limit kills.
#include "platform/core/Process.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

using platform::runProcess;

// The child echoes what it received. With -c, sys.argv[0] is "-c", so the slice from 1 holds
// exactly the extra arguments. stdin.read() returns only at end of input, so runProcess must also
// close the child's input.
const QString kEcho = QStringLiteral(
    "import json, sys\n"
    "sys.stdout.write(json.dumps({'args': sys.argv[1:], 'input': sys.stdin.read()}))\n"
    "sys.stderr.write('to stderr')\n"
    "sys.exit(3)\n");

TEST(Process, ArgumentsArriveUnchangedWithoutAShell) {
  // A shell would change every one of these: it would run the substitutions, split at the space
  // and the semicolon, drop the empty string and eat the quotes.
  const QStringList args{QStringLiteral("$(touch pwned)"), QStringLiteral("a b;c"), QStringLiteral("`id`"), QString(),
                         QStringLiteral("quote\"s'")};
  const platform::ProcessResult r = runProcess(
      {.program = QStringLiteral("python3"), .arguments = QStringList{QStringLiteral("-c"), kEcho} + args, .input = "secret in\n"});
  ASSERT_TRUE(r.started) << r.error.toStdString();
  EXPECT_EQ(r.exitStatus, 3);
  EXPECT_FALSE(r.succeeded());
  const QJsonObject seen = QJsonDocument::fromJson(r.output).object();
  EXPECT_EQ(seen.value(QLatin1String("args")).toVariant().toStringList(), args);
  EXPECT_EQ(seen.value(QLatin1String("input")).toString(), "secret in\n");
  EXPECT_EQ(r.errorOutput, "to stderr");
}

TEST(Process, AChattyProgramDoesNotStallOnFullPipes) {
  const platform::ProcessResult r = runProcess(
      {.program = QStringLiteral("python3"),
       .arguments = {QStringLiteral("-c"),
                     QStringLiteral("import sys\nfor i in range(4000):\n  sys.stdout.write('o'*256+'\\n'); sys.stderr.write('e'*256+'\\n')\n")}});
  EXPECT_TRUE(r.succeeded());
  // Each line is 256 letters and a newline, so each stream carries 1,028,000 bytes, far more than
  // a pipe holds. Reading one stream to its end before the other would leave the child blocked.
  EXPECT_EQ(r.output.size(), 4000 * 257);
  EXPECT_EQ(r.errorOutput.size(), 4000 * 257);
}

TEST(Process, NoProgramAndTheTimeLimit) {
  const platform::ProcessResult missing = runProcess({.program = QStringLiteral("/nonexistent/program")});
  EXPECT_FALSE(missing.started);
  EXPECT_EQ(missing.exitStatus, -1);
  EXPECT_FALSE(missing.error.isEmpty());

  const platform::ProcessResult slow = runProcess({.program = QStringLiteral("sleep"),
                                                   .arguments = {QStringLiteral("30")},
                                                   .timeout = std::chrono::milliseconds(300)});
  // Both failures give exit status -1. A killed program differs from one that never ran by started
  // staying true and timedOut being set.
  EXPECT_TRUE(slow.started);
  EXPECT_TRUE(slow.timedOut);
  EXPECT_EQ(slow.exitStatus, -1);
  EXPECT_FALSE(slow.succeeded());
}

}  // namespace
