// The build log store and its run driver: states, the fixer hand-over, the copy
// text, and stopping: Run again and the store going away end the running child,
// and nothing a stopped run says reaches the newer log.
#include "ChildSupport.h"

#include "ShinglesKit/core/BuildLogStore.h"
#include "ShinglesKit/core/ShellScriptRunner.h"

#include "platform/core/Result.h"
#include "support/Waits.h"

#include <QCoroTask>

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace shingles {
namespace {

using tooling_test::announcedGrandchild;
using tooling_test::processEnds;
using tooling_test::script;
using vantry_test::runUntil;

// An operation that says its lines and ends with `error`, if any.
QCoro::Task<platform::Result<void>> say(QStringList lines, std::optional<QString> error, CommandOutput emit) {
  // The arguments are taken by value, so the coroutine frame owns them. A QCoro task starts as
  // soon as it is called, so these lines go out before the caller even holds the task.
  for (const QString &line : lines) emit(line);
  if (error) co_return platform::Error(QStringLiteral("Test"), 1, *error);
  co_return platform::Result<void>{};
}

// The lambda keeps copies of the lines and the error and hands copies on to each task, so one
// store can run the same action repeatedly with the same outcome.
BuildLogStore::Action saying(QStringList lines, std::optional<QString> error = std::nullopt) {
  return [lines, error](CommandOutput emit) { return say(lines, error, std::move(emit)); };
}

// Returns false if the wait gives up first. It suits runs that end by themselves; after stop() the
// store still reports itself as running, so the tests of stopped runs wait on a counter of ended
// children instead.
bool settles(const BuildLogStore &store) {
  return runUntil([&store] { return !store.isRunning(); });
}

TEST(BuildLogStore, AFreshLogStartsItselfOnce) {
  int runs = 0;
  BuildLogStore store([&runs](CommandOutput emit) {
    ++runs;
    return say({}, std::nullopt, std::move(emit));
  });
  EXPECT_FALSE(store.isRunning() || store.didFinish() || store.didFail());
  store.startIfFresh();
  ASSERT_TRUE(settles(store));
  // The second call comes after a completed run. Having finished does not make the log fresh
  // again, so the action's counter has to stay at 1.
  store.startIfFresh();
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(store.lines().isEmpty());
  EXPECT_TRUE(store.didFinish());
  EXPECT_FALSE(store.didFail());
}

TEST(BuildLogStore, OutcomesAndTheirCopyText) {
  struct Case {
    const char *name;
    QStringList lines;
    std::optional<QString> error;
    QString summary;  // empty: the run did not fail
    QString copy;
  };
  // The error text is the operation's message in each failing case, while the summary and the copy
  // text choose: the line with the compiler error wins, and "1 error generated." is not taken for
  // one; without such a line the log's tail is used, here "step 1\nstep 2"; with no output at all
  // the message itself remains.
  const std::vector<Case> cases = {
      {"done, an empty line kept", {"a", "", "b"}, std::nullopt, "", "a\n\nb"},
      {"a compiler error names the failure",
       {"compiling", "src/x.cpp:4:2: error: no member named 'y'", "1 error generated."},
       "Build exited with code 1.",
       "src/x.cpp:4:2: error: no member named 'y'",
       "src/x.cpp:4:2: error: no member named 'y'"},
      {"no error line: the log's tail", {"step 1", "step 2"}, "Build exited with code 65.", "step 1\nstep 2",
       "step 1\nstep 2"},
      {"no output: the message", {}, "Build exited with code 65.", "Build exited with code 65.",
       "Build exited with code 65."},
  };
  for (const Case &c : cases) {
    BuildLogStore store(saying(c.lines, c.error));
    store.run();
    ASSERT_TRUE(settles(store)) << c.name;
    EXPECT_EQ(store.lines(), c.lines) << c.name;
    EXPECT_TRUE(store.didFinish()) << c.name;
    EXPECT_EQ(store.didFail(), c.error.has_value()) << c.name;
    EXPECT_EQ(store.errorText(), c.error) << c.name;
    // The summary is compared for failed runs only; for a successful one the table's empty summary
    // is just a placeholder.
    if (c.error) {
      EXPECT_EQ(store.failureSummary(), c.summary) << c.name;
    }
    EXPECT_EQ(store.copyText(), c.copy) << c.name;
  }
}

TEST(BuildLogStore, RunningAgainStartsAfresh) {
  int runs = 0;
  BuildLogStore store([&runs](CommandOutput emit) {
    ++runs;
    // The counter has already gone up, so 1 means the first run: that one fails, and later ones
    // succeed.
    return runs == 1 ? say({"broken"}, QStringLiteral("Build exited with code 2."), std::move(emit))
                     : say({"fine"}, std::nullopt, std::move(emit));
  });
  store.run();
  ASSERT_TRUE(settles(store));
  store.setCopied(true);
  ASSERT_TRUE(store.didFail());
  store.run();
  // Checked straight after run(), before the event loop turns again, so clearing the copied mark
  // and the old error has to be part of starting a run and cannot wait for its end.
  EXPECT_FALSE(store.copied());
  EXPECT_FALSE(store.errorText());
  ASSERT_TRUE(settles(store));
  EXPECT_EQ(store.lines(), QStringList{"fine"});
  EXPECT_FALSE(store.didFail());
}

// The fixer hears the failed run's lines without the marker; its own follow it.
TEST(BuildLogStore, TheFixerTakesTheFailedLog) {
  QStringList handed;
  int fixes = 0;
  BuildLogStore store(saying({"a.c:1:1: error: x"}, QStringLiteral("Build exited with code 1.")),
                      [&](QStringList lines, CommandOutput emit) {
                        // Overwritten by each fix, so the value has to be compared before the
                        // second runFix() below.
                        handed = lines;
                        ++fixes;
                        return fixes == 1 ? say({"fixer armed"}, std::nullopt, std::move(emit))
                                          : say({"no luck"}, QStringLiteral("Fixer exited."), std::move(emit));
                      });
  store.run();
  ASSERT_TRUE(settles(store));
  ASSERT_TRUE(store.didFail());
  store.runFix();
  EXPECT_TRUE(store.isRunning());
  EXPECT_TRUE(store.didFail());  // still, while the fix runs
  ASSERT_TRUE(settles(store));
  EXPECT_EQ(handed, QStringList{"a.c:1:1: error: x"});
  // A fix appends to the failed log instead of clearing it as run() does: one failed line, the
  // marker, one fixer line.
  EXPECT_EQ(store.lines(), (QStringList{"a.c:1:1: error: x", BuildLogStore::fixMarker(), "fixer armed"}));
  EXPECT_EQ(BuildLogStore::fixMarker(), QStringLiteral("\u2500\u2500 Fix \u2500\u2500"));
  EXPECT_FALSE(store.didFail());
  EXPECT_TRUE(store.didFinish());

  // This fix starts although the log no longer counts as failed, because the first fix succeeded.
  // Its own error then turns the log back into a failed one, with the fixer's message as the error
  // text.
  store.runFix();
  ASSERT_TRUE(settles(store));
  EXPECT_TRUE(store.didFail());
  EXPECT_EQ(store.errorText(), QStringLiteral("Fixer exited."));
  EXPECT_EQ(store.lines().last(), "no luck");
}

TEST(BuildLogStore, NoFixWithoutAFixer) {
  BuildLogStore store(saying({"x"}, QStringLiteral("Build failed.")));
  store.run();
  ASSERT_TRUE(settles(store));
  // With no fixer given, the call must leave everything alone: no marker line is added, no run
  // starts, and the build's failure stays.
  store.runFix();
  EXPECT_EQ(store.lines(), QStringList{"x"});
  EXPECT_FALSE(store.isRunning());
  EXPECT_TRUE(store.didFail());
}

// Lines handed over from other threads arrive in order, all before the end.
TEST(BuildLogStore, LinesFromAnotherThreadKeepTheirOrder) {
  BuildLogStore store([](CommandOutput emit) {
    // The worker may borrow emit by reference because it is joined before emit is moved from.
    // join() blocks the calling thread until all 2000 lines are out, so emit must not wait for
    // that thread, or both would hang.
    std::thread worker([&emit] {
      for (int i = 0; i < 2000; ++i) emit(QString::number(i));
    });
    worker.join();
    return say({}, std::nullopt, std::move(emit));
  });
  store.run();
  ASSERT_TRUE(settles(store));
  // Has to be an assertion: the loop below indexes up to 1999 and would run past the end of a
  // shorter list.
  ASSERT_EQ(store.lines().size(), 2000);
  for (int i = 0; i < 2000; ++i) ASSERT_EQ(store.lines().at(i), QString::number(i));
}

// Real children: run n of linger.sh lingers until stopped, unless told "done".
struct LingeringRuns {
  QStringList heard;  // every line any run said, kept or not
  int runs = 0;
  // Shared, so that a coroutine still winding down after its store is gone has a live counter to
  // raise.
  std::shared_ptr<int> ended = std::make_shared<int>(0);
  QStringList arguments;  // per run; past the end: "done"

  // Static and with its parameters by value, so the coroutine frame depends on neither this object
  // nor the action's lambda. The count rises for failures too, and before the store receives the
  // result, so a raised count does not yet mean the store has settled.
  static QCoro::Task<platform::Result<void>> counting(QCoro::Task<platform::Result<void>> run, std::shared_ptr<int> ended) {
    platform::Result<void> result = co_await std::move(run);
    ++*ended;
    co_return result;
  }
  BuildLogStore::Action action() {
    // Captures this, so the struct must outlive its runs; the tests declare it before the store,
    // which is therefore destroyed first.
    return [this](CommandOutput emit) {
      // The index is read before it goes up. With arguments {"1"}, run 0 gets "1" and lingers; run
      // 1 finds 1 < 1 false and gets "done".
      const QString argument = runs < arguments.size() ? arguments.at(runs) : QStringLiteral("done");
      ++runs;
      CommandOutput both = [this, emit](const QString &line) {
        // Recorded ahead of the store's own emit, so a line the store drops can still be shown to
        // have been said.
        heard << line;
        emit(line);
      };
      return counting(runShellScript(script("linger.sh"), {}, {argument}, QStringLiteral("/bin/bash"), both), ended);
    };
  }
};

bool hasGrandchild(const BuildLogStore &store) {
  return runUntil([&store] { return announcedGrandchild(store.lines()) > 0; });
}

TEST(BuildLogStore, RunAgainStopsTheOldChildAndDropsItsLines) {
  LingeringRuns children{.arguments = {"1"}};
  int fixes = 0;
  BuildLogStore store(children.action(), [&fixes](QStringList, CommandOutput emit) {
    ++fixes;
    return say({}, std::nullopt, std::move(emit));
  });
  store.run();
  ASSERT_TRUE(hasGrandchild(store));
  // The pid must be read now, because the next run() clears the lines that announce it.
  const pid_t grandchild = announcedGrandchild(store.lines());
  store.runFix();  // while running: nothing
  EXPECT_EQ(fixes, 0);
  EXPECT_EQ(store.lines().size(), 2);

  store.run();
  // Two ends are awaited, the stopped run's and the new one's, so that late lines of the old child
  // have been said before the log is compared.
  ASSERT_TRUE(runUntil([&] { return *children.ended == 2; }));
  ASSERT_TRUE(settles(store));
  EXPECT_TRUE(processEnds(grandchild));
  EXPECT_TRUE(children.heard.contains("stopping 1"));  // said, but after its run was stopped
  EXPECT_EQ(store.lines(), QStringList{"finished"});
  EXPECT_TRUE(store.didFinish());
  EXPECT_FALSE(store.didFail());
}

TEST(BuildLogStore, AStoppedRunLeavesTheLogAsItWas) {
  LingeringRuns children{.arguments = {"1"}};
  BuildLogStore store(children.action());
  store.run();
  ASSERT_TRUE(hasGrandchild(store));
  const QStringList before = store.lines();
  store.stop();
  ASSERT_TRUE(runUntil([&] { return *children.ended == 1; }));
  // Lines or results may still be queued when the child ends. Delivering them first gives them
  // their chance to change the log; otherwise the comparison could pass too early.
  ASSERT_TRUE(vantry_test::deliverPostedEvents());
  EXPECT_EQ(store.lines(), before);
  // stop() is not an outcome: the store neither finishes nor fails, and its running state stays as
  // it was.
  EXPECT_TRUE(store.isRunning());
  EXPECT_FALSE(store.didFail());
  EXPECT_FALSE(store.errorText());
}

TEST(BuildLogStore, GoingAwayStopsTheChild) {
  LingeringRuns children{.arguments = {"1"}};
  auto store = std::make_unique<BuildLogStore>(children.action());
  store->run();
  ASSERT_TRUE(hasGrandchild(*store));
  const pid_t grandchild = announcedGrandchild(store->lines());
  store.reset();
  EXPECT_TRUE(processEnds(grandchild));
  // Also keeps the struct alive until the run is over, since the run's output callback writes to
  // heard through a pointer to it.
  ASSERT_TRUE(runUntil([&] { return *children.ended == 1; }));
}

}  // namespace
}  // namespace shingles
