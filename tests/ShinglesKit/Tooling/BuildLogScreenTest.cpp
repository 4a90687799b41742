// The build log screen, the command prompt and the command runner, driven
// through their controls, with pictures of each state.
#include "ChildSupport.h"

#include "ShinglesKit/core/ShellScriptRunner.h"
#include "ShinglesKit/src/BuildLogView.h"

#include "platform/core/Result.h"
#include "platform/system/Pasteboard.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/Presentation.h"
#include "platform/ui/Testing.h"
#include "platform/ui/Text.h"
#include "support/ReferenceImages.h"
#include "support/Waits.h"

#include <QCoroSignal>
#include <QCoroTask>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace shingles {
namespace {

using vantry_test::runUntil;

// An operation that says its lines, then (when held) waits for its release,
// and ends with `error`, if any.
struct Scripted {
  QStringList lines;
  // Left unset, the run ends in success.
  std::optional<QString> error;
  std::shared_ptr<QTimer> hold;  // its timeout releases a held run
  // Goes up as soon as a run starts, so a test can tell a repeated run from a screen that was
  // merely shown again.
  int runs = 0;
};

// Holds the script by shared pointer, so the script outlives the test's own handle while the run
// is suspended. The lines go out before the wait, which is why a held run already has output on
// screen.
QCoro::Task<platform::Result<void>> perform(std::shared_ptr<Scripted> s, CommandOutput emit) {
  ++s->runs;
  for (const QString &line : s->lines) emit(line);
  // Waits for the signal itself, so the timer has to fire after the run has got here. Tests start
  // it only once the lines are showing.
  if (s->hold) co_await qCoro(s->hold.get(), &QTimer::timeout);
  if (s->error) co_return platform::Error(QStringLiteral("Build"), 1, *s->error);
  co_return platform::Result<void>{};
}

// Passes the script into the coroutine as an argument, so a suspended run doesn't rely on this
// lambda still existing.
BuildLogStore::Action actionOf(const std::shared_ptr<Scripted> &s) {
  return [s](CommandOutput emit) { return perform(s, std::move(emit)); };
}

QCoro::Task<platform::Result<void>> fixer(std::shared_ptr<QStringList> seen, QStringList lines, CommandOutput emit) {
  *seen = lines;
  // Goes to the output it was handed, by which the fixer's line ends up in the same log as the
  // build.
  emit(QStringLiteral("Grok session armed on the error"));
  co_return platform::Result<void>{};
}

// Tests pick these by index: 1 is the last line of progress, 2 the error that becomes the summary,
// and 3 the line just before the fixer's output.
const QStringList kCompileLines{QStringLiteral("Building vantry (Check)…"), QStringLiteral("[12/40] Compiling Vantry/Shell/RootContentView.cpp"),
                                QStringLiteral("Vantry/Shell/RootContentView.cpp:61:5: error: 'banner' was not declared in this scope"),
                                QStringLiteral("ninja: build stopped: subcommand failed.")};

// Lets the queued lines and the outcome reach the screen.
void settle(ui::testing::Harness &h, const std::function<bool()> &done) {
  // A fatal assertion needs a function returning void and leaves only this helper, so after a
  // timeout the test still goes on to its own checks.
  ASSERT_TRUE(runUntil([&] {
    // Laid out anew on every poll, since the condition reads what is on screen.
    h.update();
    return done();
  }));
  h.advance(0.2);
}

QString statusText(ui::testing::Harness &h) { return h.find("build-log-status").text(); }

// Whether some text on screen holds `part` (the log shows its lines in runs).
bool logShows(ui::testing::Harness &h, const QString &part) {
  return !h.findAll([&](const ui::testing::Element &e) { return e.text().contains(part); }).empty();
}

TEST(BuildLogScreen, RunningShowsItsLinesAndASpinner) {
  FixedClock clock;
  // The first two lines only, and a timer that isn't started, so the run stays in progress until
  // the test lets it go.
  auto s = std::make_shared<Scripted>(Scripted{kCompileLines.mid(0, 2), std::nullopt, std::make_shared<QTimer>()});
  s->hold->setSingleShot(true);
  ui::testing::Harness h(BuildLogView{{}, QStringLiteral("Build Vantry"), actionOf(s), {}}, {600, 780});
  // Waits for the last line the run emits, so the checks and the picture see a run that has said
  // everything but not ended.
  settle(h, [&] { return logShows(h, kCompileLines[1]); });
  EXPECT_EQ(s->runs, 1);
  EXPECT_EQ(statusText(h), "Running…");
  // A second run can't be started over the first, while the part of the log so far can already be
  // copied.
  EXPECT_FALSE(h.find("build-log-run").isEnabled());
  EXPECT_TRUE(h.find("build-log-copy").isEnabled());
  EXPECT_TRUE(matchesReference(h, "build-log-running", {.scale = 2}));
  // Fires on the next turn of the event loop and lets the held run finish without an error.
  s->hold->start(0);
  settle(h, [&] { return statusText(h) == "Done."; });
}

TEST(BuildLogScreen, AFailureShowsItsSummaryTwiceAndHandsTheLogToTheFixer) {
  auto s = std::make_shared<Scripted>(Scripted{kCompileLines, QStringLiteral("Build exited with code 1."), {}});
  auto seen = std::make_shared<QStringList>();
  ui::testing::Harness h(
      BuildLogView{{}, QStringLiteral("Build Vantry"), actionOf(s),
                   [seen](QStringList lines, CommandOutput emit) { return fixer(seen, lines, std::move(emit)); }},
      {600, 780});
  settle(h, [&] { return bool(h.find("build-log-fix")); });
  // The error line from the output is expected, not the message about exit code 1, which names
  // nothing in particular.
  const QString summary = kCompileLines[2];
  EXPECT_EQ(statusText(h), summary);
  EXPECT_TRUE(h.findText(summary));  // the panel's copy
  EXPECT_TRUE(h.find("build-log-fix").isEnabled());
  EXPECT_TRUE(matchesReference(h, "build-log-failed", {.scale = 2}));

  // Both copy buttons turn to "Copied" together, with the failure's context on the clipboard.
  h.tap(h.find("build-log-copy-error"));
  h.update();
  // The error line alone is copied, without the log around it.
  EXPECT_EQ(platform::Pasteboard::string(), summary);
  EXPECT_EQ(h.find("build-log-copy").label(), "Copied");
  EXPECT_EQ(h.find("build-log-copy-error").text(), "Copied");

  // The fixer gets the lines of the failed run; its own follow the marker.
  h.tap(h.find("build-log-fix"));
  settle(h, [&] { return statusText(h) == "Done."; });
  EXPECT_EQ(*seen, kCompileLines);
  // The text runs across the marker, so it checks that the build's last line, the marker and the
  // fixer's line follow each other directly.
  EXPECT_TRUE(logShows(h, kCompileLines[3] + QStringLiteral("\n── Fix ──\nGrok session armed on the error")));
  EXPECT_FALSE(h.find("build-log-fix"));  // the panel goes with the failure

  // Run again: an empty log, "Copy" again, and the action runs once more.
  h.tap(h.find("build-log-run"));
  settle(h, [&] { return bool(h.find("build-log-fix")); });
  // The fix did not count as a run of the action: one run at first and one from the button make 2.
  EXPECT_EQ(s->runs, 2);
  EXPECT_EQ(h.find("build-log-copy").label(), "Copy");
}

TEST(BuildLogScreen, ARunWithoutOutputIsDoneWithNothingToCopy) {
  // With no lines, no error and nothing to hold it, the run ends as soon as it starts.
  auto s = std::make_shared<Scripted>();
  ui::testing::Harness h(BuildLogView{{}, QStringLiteral("Format"), actionOf(s), {}}, {600, 780});
  settle(h, [&] { return statusText(h) == "Done."; });
  EXPECT_TRUE(h.findText(QStringLiteral("No output yet.")));
  EXPECT_FALSE(h.find("build-log-copy").isEnabled());
  EXPECT_TRUE(h.find("build-log-run").isEnabled());
  // Shown again over a store that ran: no second run by itself.
  h.advance(1);
  EXPECT_EQ(s->runs, 1);
}

TEST(BuildLogScreen, AFailureWithoutOutputStillCopiesAndOffersNoFixWithoutAFixer) {
  // With no output to search, the message is the only account of the failure and becomes the
  // status.
  auto s = std::make_shared<Scripted>(Scripted{{}, QStringLiteral("Build exited with code 3."), {}});
  ui::testing::Harness h(BuildLogView{{}, QStringLiteral("Build Vantry"), actionOf(s), {}}, {600, 780});
  settle(h, [&] { return bool(h.find("build-log-copy-error")); });
  EXPECT_FALSE(h.find("build-log-fix"));
  // The failure's text is there to copy, unlike after a successful run without output, where the
  // button is disabled.
  EXPECT_TRUE(h.find("build-log-copy").isEnabled());
  EXPECT_EQ(statusText(h), "Build exited with code 3.");
}

TEST(BuildLogScreen, DoneMatchesItsReference) {
  // The empty line in the middle takes part in the picture too.
  auto s = std::make_shared<Scripted>(Scripted{{QStringLiteral("Formatting 212 files"), QString(), QStringLiteral("All files formatted.")}, std::nullopt, {}});
  ui::testing::Harness h(BuildLogView{{}, QStringLiteral("Format"), actionOf(s), {}}, {600, 780});
  settle(h, [&] { return statusText(h) == "Done."; });
  EXPECT_TRUE(matchesReference(h, "build-log-done", {.scale = 2}));
}

// The log presented as a sheet, as the host screens do.
struct LogSheetHost : ui::Component<LogSheetHost> {
  BuildLogStore::Action action;
  ui::View body(ui::Context &ctx) const {
    // Starts out true, so the sheet is up from the first layout without a tap.
    const ui::State<bool> shown = ctx.state(true);
    // A local copy, so the function that builds the sheet later owns its action and needn't reach
    // back into this component.
    const BuildLogStore::Action run = action;
    return ui::Text("host").sheet(shown.binding(), [run] { return BuildLogView{{}, QStringLiteral("Build"), run, {}}; });
  }
};

TEST(BuildLogScreen, CloseStopsTheRunningChildAndItsGroup) {
  // Keeps the lines outside the screen too, because the test has to read the grandchild's process
  // id from them.
  auto lines = std::make_shared<QStringList>();
  const BuildLogStore::Action lingering = [lines](CommandOutput emit) {
    // Holds the screen's output by value, since lines arrive after the function that made it has
    // returned.
    CommandOutput both = [lines, emit](const QString &line) {
      *lines << line;
      emit(line);
    };
    return runShellScript(tooling_test::script("linger.sh"), {}, {QStringLiteral("1")}, QStringLiteral("/bin/bash"), both);
  };
  ui::testing::Harness h(LogSheetHost{{}, lingering}, {600, 780});
  // The script is a real process, so its announcement is polled for, with the harness's time
  // moving on 0.05 s at each try.
  ASSERT_TRUE(runUntil([&] {
    h.advance(0.05);
    return tooling_test::announcedGrandchild(*lines) > 0;
  }));
  // Noted before closing, to have the process to ask about once the screen is gone.
  const pid_t grandchild = tooling_test::announcedGrandchild(*lines);
  h.tap(h.find("build-log-close"));
  h.advance(1);
  EXPECT_FALSE(h.find("build-log-close"));
  // The grandchild isn't started by the runner directly. Stopping just the script would leave it
  // running, so its end shows that the whole group was stopped.
  EXPECT_TRUE(tooling_test::processEnds(grandchild));
}

// Keeps the argument exactly as it arrived, spaces included, so the tests can see whether anything
// was trimmed on the way.
QCoro::Task<platform::Result<void>> echoArgument(std::shared_ptr<QStringList> args, QString input, CommandOutput emit) {
  *args << input;
  emit(QStringLiteral("asked: ") + input);
  co_return platform::Result<void>{};
}

ShinglesCommand askingCommand(const std::shared_ptr<QStringList> &args) {
  ShinglesCommand c;
  c.id = QStringLiteral("work-todos");
  c.title = QStringLiteral("Work Todos");
  // Having this set is what brings up the prompt; a command without it goes straight to its run.
  c.input = ShinglesCommand::TextInput{QStringLiteral("What should the agent work on?"), QStringLiteral("Describe the task")};
  c.run = [args](QString input, CommandOutput emit) { return echoArgument(args, std::move(input), std::move(emit)); };
  return c;
}

TEST(CommandRunnerScreen, PromptsFirstAndRunsWithTheArgumentAsTyped) {
  auto args = std::make_shared<QStringList>();
  ui::testing::Harness h(CommandRunnerView{{}, askingCommand(args)}, {600, 780});
  h.update();
  // The log screen isn't there yet, so the command can't have started behind the prompt.
  EXPECT_FALSE(h.find("build-log-status"));
  EXPECT_FALSE(h.find("command-prompt-run").isEnabled());
  EXPECT_TRUE(matchesReference(h, "command-prompt", {.scale = 2}));

  // Blank: Run stays disabled and submitting does nothing.
  h.tap(h.find("command-prompt-field"));
  h.type(QStringLiteral("   "));
  h.key(Qt::Key_Return);
  h.update();
  EXPECT_FALSE(h.find("command-prompt-run").isEnabled());
  EXPECT_FALSE(h.find("build-log-status"));
  EXPECT_TRUE(args->isEmpty());

  // Typed after the three spaces already in the field. Spaces alone don't enable Run, yet they
  // aren't trimmed from an argument that has text, so the command gets "   tidy up ".
  h.type(QStringLiteral("tidy up "));
  h.update();
  ASSERT_TRUE(h.find("command-prompt-run").isEnabled());
  h.tap(h.find("command-prompt-run"));
  // Looks for the status element first, because it doesn't exist until the log has taken the
  // prompt's place.
  settle(h, [&] { return h.find("build-log-status") && statusText(h) == "Done."; });
  EXPECT_EQ(*args, QStringList{QStringLiteral("   tidy up ")});

  // Run again: the same argument.
  h.tap(h.find("build-log-run"));
  // Counts the calls as well, since "Done." from the first run may still be showing when the wait
  // begins.
  settle(h, [&] { return args->size() == 2 && statusText(h) == "Done."; });
  EXPECT_EQ(args->last(), "   tidy up ");
}

TEST(CommandRunnerScreen, ACommandWithoutInputRunsAtOnce) {
  auto s = std::make_shared<Scripted>(Scripted{{QStringLiteral("ok")}, std::nullopt, {}});
  ShinglesCommand c;
  c.title = QStringLiteral("Format");
  // The command is always called with an input; this one has no use for it and drops it.
  c.run = [s](QString, CommandOutput emit) { return perform(s, std::move(emit)); };
  ui::testing::Harness h(CommandRunnerView{{}, c}, {600, 780});
  settle(h, [&] { return h.find("build-log-status") && statusText(h) == "Done."; });
  EXPECT_EQ(s->runs, 1);
  EXPECT_FALSE(h.find("command-prompt-field"));
}

}  // namespace
}  // namespace shingles
