// The shell script runner and the child layer under it, with real children:
// lines cut on bytes, exit statuses, launch failures, and stopping a child
// together with what it started.
#include "ChildSupport.h"

#include "ShinglesKit/core/ShellScriptRunner.h"
#include "ShinglesKit/src/ShinglesRuntime.h"

#include "platform/core/Async.h"
#include "platform/core/Process.h"

#include <QCoroTask>
#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace shingles {
namespace {

using tooling_test::announcedGrandchild;
using tooling_test::messageOf;
using tooling_test::processEnds;
using tooling_test::script;

// The result of one script run: the lines in the order the callback received them, and how the
// action ended. Both are kept because a failing script still delivers what it printed first, as
// "built half" before exit code 3.
struct ScriptRun {
  QStringList lines;
  platform::Result<void> result;
};

// An empty cwd leaves the choice of folder to the action. waitFor runs the event loop until the
// action is done, so the callback's reference to the local run is valid for each line it receives.
ScriptRun runScript(const QString &path, QStringList arguments = {}, QString cwd = {}, QString shell = "/bin/bash") {
  ScriptRun run;
  BuildAction action = ShinglesRuntime::scriptBuildAction(path, std::move(cwd), std::move(arguments), std::move(shell));
  run.result = QCoro::waitFor(action([&run](const QString &line) { run.lines << line; }));
  return run;
}

// A line must be decoded as a whole, after its LF has arrived. In the split character case C3 ends
// the first read and A9 starts the second; decoding each read by itself would give two replacement
// characters instead of one é.
TEST(LineEmitter, CutsOnBytesAcrossReads) {
  struct Case {
    const char *name;
    std::vector<QByteArray> reads;
    QStringList lines;  // after the last read and the flush
  };
  const std::vector<Case> cases = {
      {"whole lines", {"one\ntwo\n"}, {"one", "two"}},
      {"a line over two reads", {"on", "e\ntw", "o\n"}, {"one", "two"}},
      {"a character split between reads", {"caf\xC3", "\xA9\n"}, {QStringLiteral("caf\u00E9")}},
      {"CR LF keeps its CR, a lone CR ends nothing", {"a\r\nb\rc\n"}, {"a\r", "b\rc"}},
      {"two LFs are two empty lines", {"\n\n"}, {"", ""}},
      {"no final newline: flushed at the end", {"done\npartial"}, {"done", "partial"}},
      {"a blank unfinished line is still a line", {" "}, {" "}},
      {"invalid bytes", {"a\xFFz\n"}, {QStringLiteral("a\uFFFDz")}},
      {"nothing", {}, {}},
  };
  for (const Case &c : cases) {
    QStringList got;
    platform::LineEmitter emitter([&got](const QString &line) { got << line; });
    for (const QByteArray &read : c.reads) emitter.append(read);
    // Hands out what follows the last LF: "done\npartial" gives "done" during append and "partial"
    // here. Input that ends in LF, or no input at all, must gain no extra empty line from it.
    emitter.flush();
    EXPECT_EQ(got, c.lines) << c.name;
  }
}

// Only complete lines leave before the end.
TEST(LineEmitter, HoldsTheUnfinishedLineUntilFlushed) {
  QStringList got;
  platform::LineEmitter emitter([&got](const QString &line) { got << line; });
  emitter.append("first\nsec");
  EXPECT_EQ(got, QStringList{"first"});
  emitter.flush();
  // The first flush has already given out "sec", so a second one must add neither a repeat nor an
  // empty line.
  emitter.flush();
  EXPECT_EQ(got, (QStringList{"first", "sec"}));
}

// The first argument is the text to print, the second the exit status. The doubled backslashes
// pass the escapes on unexpanded, so the script itself writes bytes such as FF, which a QString
// argument could not carry. An empty expected error stands for a run that succeeded.
TEST(ShellScriptRunner, StreamsLinesAndReportsTheExit) {
  struct Case {
    const char *name;
    QStringList arguments;
    QStringList lines;
    QString error;
  };
  const std::vector<Case> cases = {
      {"lines without a final newline", {"one\\ntwo"}, {"one", "two"}, ""},
      {"CR LF", {"a\\r\\nb\\n"}, {"a\r", "b"}, ""},
      {"two LFs", {"\\n\\n"}, {"", ""}, ""},
      {"nothing", {""}, {}, ""},
      {"a two-byte character", {"\\xc3\\xa9\\n"}, {QStringLiteral("\u00E9")}, ""},
      {"invalid UTF-8", {"\\xff\\n"}, {QStringLiteral("\uFFFD")}, ""},
      {"exit 3 after its output", {"built half\\n", "3"}, {"built half"}, "Build exited with code 3."},
      {"exit 65", {"", "65"}, {}, "Build exited with code 65."},
  };
  for (const Case &c : cases) {
    const ScriptRun run = runScript(script("print.sh"), c.arguments);
    EXPECT_EQ(run.lines, c.lines) << c.name;
    EXPECT_EQ(messageOf(run.result), c.error) << c.name;
  }
  // Besides the message, the error carries the status as a number, so a caller need not parse the
  // text.
  const ScriptRun nonZero = runScript(script("print.sh"), {"", "3"});
  ASSERT_FALSE(nonZero.result.ok());
  EXPECT_EQ(BuildActionError::exitStatus(nonZero.result.error()), 3);
}

// The order across the two streams is known only when both write into the same pipe; two pipes
// read separately could deliver err1 after out2.
TEST(ShellScriptRunner, MergesBothStreamsInTheOrderWritten) {
  const ScriptRun run = runScript(script("interleave.sh"));
  EXPECT_EQ(run.lines, (QStringList{"out1", "err1", "out2", "err2"}));
  EXPECT_TRUE(run.result.ok());
}

// No working folder: the script's own; a given one: that one, also with blanks.
TEST(ShellScriptRunner, RunsInTheScriptsFolderUnlessToldOtherwise) {
  // Both expectations resolve symbolic links, because the temporary folder may itself be reached
  // through one. For the script, canonicalPath gives the folder holding it; for a folder,
  // canonicalFilePath gives the folder itself.
  EXPECT_EQ(runScript(script("where.sh")).lines, QStringList{QFileInfo(script("where.sh")).canonicalPath()});
  // The blanks would split the path, and $(x) would run as a command, if the folder were ever
  // pasted unquoted into a shell command line.
  const QString blanks = QDir::temp().filePath("w54a runner $(x) folder");
  ASSERT_TRUE(QDir().mkpath(blanks));
  EXPECT_EQ(runScript(script("where.sh"), {}, blanks).lines, QStringList{QFileInfo(blanks).canonicalFilePath()});
  QDir(blanks).removeRecursively();
}

// SIGTERM is signal 15, so the reported code is 128 + 15 = 143. The line written before the signal
// is still delivered.
TEST(ShellScriptRunner, ADeathBySignalIs128PlusTheSignal) {
  const ScriptRun run = runScript(script("signal.sh"));
  EXPECT_EQ(run.lines, QStringList{"before"});
  EXPECT_EQ(messageOf(run.result), "Build exited with code 143.");
}

TEST(ShellScriptRunner, WhatCannotStartEmitsNothing) {
  const ScriptRun noShell = runScript(script("print.sh"), {"x\\n"}, {}, "/nonexistent/bash");
  EXPECT_TRUE(noShell.lines.isEmpty());
  EXPECT_TRUE(messageOf(noShell.result).startsWith("Could not start /nonexistent/bash"));
  // No child ran, so the error has no exit status, unlike that of a script that ended with a code.
  EXPECT_FALSE(BuildActionError::exitStatus(noShell.result.error()));

  const ScriptRun noFolder = runScript(script("print.sh"), {"x\\n"}, "/nonexistent/folder");
  EXPECT_TRUE(noFolder.lines.isEmpty());
  EXPECT_EQ(messageOf(noFolder.result), "The folder /nonexistent/folder does not exist.");

  // Without a cwd the script's own folder is used, here /nonexistent, so the message names that
  // folder and not the script.
  const ScriptRun noScript = runScript("/nonexistent/build.sh");
  EXPECT_TRUE(noScript.lines.isEmpty());
  EXPECT_EQ(messageOf(noScript.result), "The folder /nonexistent does not exist.");
}

// The stop token in force when a run starts reaches the child: the child and
// the grandchild it started end, and the wait ends with them.
TEST(ShellScriptRunner, StoppingEndsTheChildAndItsGroup) {
  platform::CancellationToken stop;
  QStringList lines;
  BuildAction action = ShinglesRuntime::scriptBuildAction(script("linger.sh"), {}, {"1"}, "/bin/bash");
  // The scope ends as soon as the action has returned its task, before the wait below begins. The
  // later cancel therefore works only if the run took hold of the token when it started. The lines
  // and the token are locals of the test, so they outlive the running child.
  const QCoro::Task<platform::Result<void>> running = [&] {
    const platform::StopScope scope(stop);
    return action([&lines, &stop](const QString &line) {
      lines << line;
      // Cancelling waits for this line so that the grandchild is known to be running and its
      // process id is among the lines.
      if (line.startsWith("grandchild ")) stop.cancel();
    });
  }();
  const platform::Result<void> result = QCoro::waitFor(running);
  ASSERT_FALSE(result.ok());
  EXPECT_TRUE(BuildActionError::isStopped(result.error()));
  const pid_t grandchild = announcedGrandchild(lines);
  ASSERT_GT(grandchild, 0);
  EXPECT_TRUE(processEnds(grandchild));
  // SIGTERM reached the script, whose trap still had its say.
  EXPECT_EQ(lines.last(), "stopping 1");
}

// A group that ignores SIGTERM gets SIGKILL when the grace time is up; a time
// limit ends a child the same way.
TEST(ChildProcess, StopAndTimeLimitEscalateToKill) {
  platform::CancellationToken stop;
  QStringList lines;
  // The token is handed over in the request here, without a StopScope.
  platform::ChildRequest stubborn{.program = "/bin/bash", .arguments = {script("stubborn.sh")}, .stop = stop};
  // A short grace time keeps the test quick: SIGTERM first, SIGKILL 200 ms later.
  stubborn.killAfter = std::chrono::milliseconds(200);
  const platform::ChildResult stopped = QCoro::waitFor(platform::runChild(stubborn, [&](const QString &line) {
    lines << line;
    stop.cancel();
  }));
  EXPECT_TRUE(stopped.started);
  EXPECT_TRUE(stopped.stopped);
  // 137 proves the escalation; a child that had given way to SIGTERM would report 143.
  EXPECT_EQ(stopped.exitStatus, 128 + 9);
  const pid_t grandchild = announcedGrandchild(lines);
  ASSERT_GT(grandchild, 0);
  EXPECT_TRUE(processEnds(grandchild));

  // This child does not resist, so the time limit ends it with SIGTERM and the status is 128 + 15
  // = 143. The result tells the two causes apart: timedOut is set and stopped is not.
  platform::ChildRequest slow{.program = "/bin/bash", .arguments = {"-c", "sleep 300"}};
  slow.timeout = std::chrono::milliseconds(100);
  const platform::ChildResult timedOut = QCoro::waitFor(platform::runChild(slow, {}));
  EXPECT_TRUE(timedOut.timedOut);
  EXPECT_FALSE(timedOut.stopped);
  EXPECT_EQ(timedOut.exitStatus, 128 + 15);
}

// The token is cancelled before the run and reaches it through the scope. Such a run counts as
// stopped though not as started, and its callback gets no line.
TEST(ChildProcess, AnAlreadyStoppedRunStartsNothing) {
  platform::CancellationToken stop;
  stop.cancel();
  const platform::StopScope scope(stop);
  bool called = false;
  const platform::ChildResult r = QCoro::waitFor(
      platform::runChild({.program = "/bin/bash", .arguments = {"-c", "echo ran"}}, [&](const QString &) { called = true; }));
  EXPECT_FALSE(r.started);
  EXPECT_TRUE(r.stopped);
  EXPECT_FALSE(called);
}

}  // namespace
}  // namespace shingles
