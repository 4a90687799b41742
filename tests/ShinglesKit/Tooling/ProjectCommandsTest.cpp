// The built-in project commands against a fake `shingles` CLI in the temporary
// home: the CLI lookup, each factory's child and arguments, the fixer and its
// log, and the terminal for an agent's worktree.
#include "ChildSupport.h"

#include "ShinglesKit/core/ProjectCommands.h"
#include "ShinglesKit/core/ShellScriptRunner.h"

#include "platform/core/Paths.h"
#include "support/Waits.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace shingles {
namespace {

using P = ProjectBuildPlatform;
using tooling_test::messageOf;
using tooling_test::script;

struct Said {
  QStringList lines;
  platform::Result<void> result;
};

Said run(const ShinglesCommand &command) {
  Said said;
  said.result = QCoro::waitFor(command.run(QString(), [&said](const QString &line) { said.lines << line; }));
  return said;
}

Said fix(const ShinglesCommand &command, const QStringList &lines) {
  Said said;
  said.result = QCoro::waitFor(command.fix(lines, [&said](const QString &line) { said.lines << line; }));
  return said;
}

// Read when used: the test's own temporary home is set only once main runs.
QDir homeDir() { return QDir(platform::Paths::home()); }

class ProjectCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(repo.isValid());
    ASSERT_TRUE(QDir().mkpath(repoPath));
    clearHome();
  }
  void TearDown() override {
    clearHome();
    qunsetenv("TERMINAL");
    qunsetenv("FAKE_SHINGLES_EXIT");
  }
  static void clearHome() {
    for (const char *path : {".local/bin", "shingles", "elsewhere", ".shingles"}) QDir(homeDir().filePath(path)).removeRecursively();
    QFile::remove(homeDir().filePath(".bash_profile"));
  }
  static QString placeCli(const char *where) {
    const QString path = homeDir().filePath(QString::fromLatin1(where));
    QDir().mkpath(QFileInfo(path).path());
    QFile::remove(path);
    EXPECT_TRUE(QFile::copy(script("fake-shingles"), path));
    return path;
  }
  static void writeProfile(const QByteArray &text) {
    QFile profile(homeDir().filePath(".bash_profile"));
    ASSERT_TRUE(profile.open(QIODevice::WriteOnly | QIODevice::Truncate));
    profile.write(text);
  }
  QString canonicalRepo() const { return QFileInfo(repoPath).canonicalFilePath(); }

  QTemporaryDir repo;
  const QString repoPath = repo.filePath("my app");  // a blank in the folder name
};

TEST_F(ProjectCommandsTest, FindsTheCli) {
  EXPECT_FALSE(ProjectCommands::locateShinglesCLI());

  // Only on the login shell's PATH; its output's line end is trimmed.
  const QString onPath = placeCli("elsewhere/shingles");
  writeProfile("PATH=\"$HOME/elsewhere:$PATH\"\n");
  EXPECT_EQ(ProjectCommands::locateShinglesCLI(), onPath);

  const QString second = placeCli("shingles/cli/shingles");
  EXPECT_EQ(ProjectCommands::locateShinglesCLI(), second);
  const QString first = placeCli(".local/bin/shingles");
  EXPECT_EQ(ProjectCommands::locateShinglesCLI(), first);

  // A shell function prints a bare name, which is no file.
  clearHome();
  writeProfile("shingles() { :; }\n");
  EXPECT_FALSE(ProjectCommands::locateShinglesCLI());
}

TEST_F(ProjectCommandsTest, ProjectBuildRunsTheCliWithItsArguments) {
  placeCli(".local/bin/shingles");
  struct Case {
    P platform;
    const char *title;
    const char *icon;
    QStringList middle;  // between "build" and the folder
  };
  const std::vector<Case> cases = {
      {P::ios, "Build iPhone", "iphone.gen3.badge.play", {"ios", "--no-auto-fix"}},
      {P::ipad, "Build iPad", "ipad", {"ipad", "--no-auto-fix"}},
      {P::macos, "Build macOS", "desktopcomputer", {"macos"}},
      {P::web, "Build Web", "safari", {"web"}},
  };
  for (const Case &c : cases) {
    const ShinglesCommand command = ShinglesCommand::projectBuild(c.platform, repoPath);
    EXPECT_EQ(command.id, "project-build-" + rawValue(c.platform) + "-" + repoPath);
    EXPECT_EQ(command.title, c.title);
    EXPECT_EQ(command.icon, c.icon);
    EXPECT_TRUE(std::holds_alternative<ShinglesCommand::NoInput>(command.input));
    EXPECT_TRUE(bool(command.fix));
    const Said said = run(command);
    QStringList expected{"\u25B6 shingles build " + rawValue(c.platform) + " " + repoPath, "pwd=" + canonicalRepo(),
                         "[build]"};
    for (const QString &m : c.middle) expected << "[" + m + "]";
    expected << "[" + repoPath + "]";
    EXPECT_EQ(said.lines, expected) << c.title;
    EXPECT_TRUE(said.result.ok()) << c.title;
  }
  qputenv("FAKE_SHINGLES_EXIT", "65");
  EXPECT_EQ(messageOf(run(ShinglesCommand::projectBuild(P::web, repoPath)).result), "Build exited with code 65.");
}

TEST_F(ProjectCommandsTest, NoCliIs127BeforeAnyChild) {
  const Said build = run(ShinglesCommand::projectBuild(P::android, repoPath));
  EXPECT_EQ(build.lines, QStringList{"\u274C Couldn't find the `shingles` CLI (looked in ~/.local/bin and ~/shingles/cli). "
                                     "Run `shingles setup`."});
  EXPECT_EQ(messageOf(build.result), "Build exited with code 127.");
  EXPECT_EQ(run(ShinglesCommand::cmuxWorkspace("c", "C", "i", repoPath)).lines, build.lines);
  const Said fixer = fix(ShinglesCommand::projectBuild(P::android, repoPath), {"x"});
  EXPECT_EQ(fixer.lines, QStringList{"\u274C Couldn't find the `shingles` CLI. Run `shingles setup`."});
  EXPECT_EQ(BuildActionError::exitStatus(fixer.result.error()), 127);
  EXPECT_FALSE(QFileInfo::exists(homeDir().filePath(".shingles/build-logs")));
}

TEST_F(ProjectCommandsTest, TheFixerGetsTheFailedLog) {
  placeCli(".local/bin/shingles");
  const ShinglesCommand command = ShinglesCommand::projectBuild(P::android, repoPath);
  const QString log = homeDir().filePath(".shingles/build-logs/tap-my app-android.log");
  const Said first = fix(command, {"a.kt:1: error: x", "", "BUILD FAILED"});
  EXPECT_TRUE(first.result.ok());
  EXPECT_EQ(first.lines, (QStringList{"\U0001F527 Arming a Grok fixer for Android in " + repoPath + "\u2026",
                                      "   log: " + log, "pwd=" + canonicalRepo(), "[fix-build]", "[android]",
                                      "[" + repoPath + "]", "[--log]", "[" + log + "]", "log> a.kt:1: error: x",
                                      "log> ", "log> BUILD FAILED"}));
  // A later request for the same folder name and platform replaces the log.
  EXPECT_EQ(fix(command, {"only this"}).lines.mid(8), QStringList{"log> only this"});

  // No log folder: the fixer runs without one.
  QDir(homeDir().filePath(".shingles")).removeRecursively();
  QDir().mkpath(homeDir().filePath(".shingles"));
  QFile blocker(homeDir().filePath(".shingles/build-logs"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  const Said blocked = fix(command, {"x"});
  EXPECT_TRUE(blocked.result.ok());
  EXPECT_EQ(blocked.lines.mid(1), (QStringList{"pwd=" + canonicalRepo(), "[fix-build]", "[android]", "[" + repoPath + "]"}));
}

TEST_F(ProjectCommandsTest, ScriptCmuxAndRebuildCommands) {
  placeCli(".local/bin/shingles");
  const Said cmux = run(ShinglesCommand::cmuxWorkspace("cmux", "Open cmux", "terminal", repoPath));
  EXPECT_EQ(cmux.lines, (QStringList{"\U0001F9F0 Opening a cmux workspace in the repo\u2026", "pwd=" + canonicalRepo(),
                                     "[cmux]", "[" + repoPath + "]"}));

  const ShinglesCommand scripted =
      ShinglesCommand::script("s", "Script", "hammer", script("fake-shingles"), repoPath, {"a b", "$(x)"});
  EXPECT_EQ(scripted.id, "s");
  EXPECT_EQ(run(scripted).lines, (QStringList{"pwd=" + canonicalRepo(), "[a b]", "[$(x)]"}));

  const QString app = repo.filePath("ShinglesApp");
  ASSERT_TRUE(QDir().mkpath(app));
  ASSERT_TRUE(QFile::copy(script("where.sh"), app + "/rebuild_macos.sh"));
  const Said rebuild = run(ShinglesCommand::rebuildMacApp("r", "Rebuild", "arrow", repo.path()));
  EXPECT_EQ(rebuild.lines, (QStringList{"\U0001F6D1 Force-quitting the running Shingles macOS app first\u2026",
                                        "\U0001F501 Then rebuilding the macOS app via rebuild_macos.sh\u2026",
                                        QFileInfo(app).canonicalFilePath()}));
}

TEST_F(ProjectCommandsTest, AttachingOpensATerminalInTheWorktree) {
  // The terminal stands in as a script that notes where it was started.
  const QString opened = homeDir().filePath("terminal-opened");
  const QString terminal = homeDir().filePath("fake-terminal");
  {
    QFile file(terminal);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(("#!/bin/sh\npwd > '" + opened + ".part' && mv '" + opened + ".part' '" + opened + "'\n").toUtf8());
  }
  QFile::setPermissions(terminal, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  qputenv("TERMINAL", terminal.toUtf8());
  QFile::remove(opened);

  const QString worktrees = repo.filePath("worktrees");
  ASSERT_TRUE(QDir().mkpath(worktrees + "/item-7"));
  const Said attached = run(ShinglesCommand::attachAgentSession("a", "Attach", "link", "item-7", worktrees));
  EXPECT_TRUE(attached.result.ok());
  EXPECT_EQ(attached.lines, (QStringList{"\U0001F5A5\uFE0F Attaching to the live agent session for item-7\u2026",
                                         "   Bringing up its CLI session (worktree: " + worktrees + "/item-7)."}));
  ASSERT_TRUE(vantry_test::runUntil([&] { return QFileInfo::exists(opened); }));
  QFile where(opened);
  ASSERT_TRUE(where.open(QIODevice::ReadOnly));
  EXPECT_EQ(where.readAll().trimmed(), QFileInfo(worktrees + "/item-7").canonicalFilePath().toUtf8());

  QFile plain(worktrees + "/item-8");
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  plain.close();
  EXPECT_EQ(run(ShinglesCommand::attachAgentSession("a", "Attach", "link", "item-8", worktrees)).lines,
            QStringList{"\u2139\uFE0F No active session for item-8 \u2014 no agent is currently working it."});

  // An id that is not one path component opens nothing, wherever it points.
  for (const char *bad : {"..", "../worktrees/item-7", "", "a/b"}) {
    const Said refused = run(ShinglesCommand::attachAgentSession("a", "Attach", "link", bad, worktrees));
    EXPECT_TRUE(refused.lines.isEmpty()) << bad;
    EXPECT_EQ(messageOf(refused.result), QStringLiteral("\u201C%1\u201D is not a work item id.").arg(bad)) << bad;
  }

  qputenv("TERMINAL", "/nonexistent/terminal");
  const Said noTerminal = run(ShinglesCommand::attachAgentSession("a", "Attach", "link", "item-7", worktrees));
  EXPECT_TRUE(noTerminal.result.ok());
  ASSERT_EQ(noTerminal.lines.size(), 3);
  EXPECT_TRUE(noTerminal.lines.last().startsWith("   (Couldn't open a terminal window automatically: "));
}

}  // namespace
}  // namespace shingles
