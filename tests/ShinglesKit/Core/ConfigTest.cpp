// The package configuration: repository owner and name, folder paths, commands.
#include "ShinglesKit/core/ShinglesConfig.h"

#include "platform/core/Result.h"

#include <QCoroTask>

#include <gtest/gtest.h>

namespace shingles {
namespace {

// Empty parts between slashes do not count. The owner is the first part left and the name the
// last, so "a/b/c" gives "a" and "c". A single word serves as both, and text without any part
// gives two empty strings.
TEST(Config, OwnerAndNameFromTheRepositoryText) {
  const std::tuple<const char *, const char *, const char *> cases[] = {
      {"acme/widgets", "acme", "widgets"}, {"acme/widgets/", "acme", "widgets"}, {"/acme//widgets", "acme", "widgets"},
      {"widgets", "widgets", "widgets"},   {"a/b/c", "a", "c"},                  {"", "", ""},
      {"/", "", ""},
  };
  for (const auto &[repo, owner, name] : cases) {
    ShinglesConfig c;
    c.githubRepo = QString::fromLatin1(repo);
    EXPECT_EQ(c.repoOwner(), QString::fromLatin1(owner)) << repo;
    EXPECT_EQ(c.repoName(), QString::fromLatin1(name)) << repo;
  }
}

// The folder name is appended after a slash without tidying the root, so a root of "s/" yields a
// double slash.
TEST(Config, FolderPathsAppendToTheRoot) {
  ShinglesConfig c;
  c.shinglesPath = QStringLiteral("shingles");
  EXPECT_EQ(c.humanPath(), "shingles/human");
  EXPECT_EQ(c.agentPath(), "shingles/agent");
  EXPECT_EQ(c.donePath(), "shingles/done");
  EXPECT_EQ(c.queuePath(), "shingles/queue");
  c.shinglesPath = QStringLiteral("s/");
  EXPECT_EQ(c.queuePath(), "s//queue");
}

// Reports one line of output before it succeeds or fails, so a caller gets output in both cases.
// The counter is passed by pointer and must outlive the task.
QCoro::Task<platform::Result<void>> build(int *runs, bool fail, BuildOutput output) {
  ++*runs;
  output(QStringLiteral("compiling"));
  if (fail) co_return platform::Error(QStringLiteral("Build"), 2, QStringLiteral("exit 2"));
  co_return platform::Result<void>::success();
}

// Asks for text input, unlike the build command, which takes none, and leaves the members it does
// not name at their defaults.
ShinglesCommand hostCommand(const char *id) {
  return ShinglesCommand{.id = QString::fromLatin1(id), .title = QStringLiteral("T"), .icon = QStringLiteral("i"),
                         .input = ShinglesCommand::TextInput{QStringLiteral("Which?"), QStringLiteral("name")}};
}

TEST(Config, AllCommandsPutTheBuildCommandFirst) {
  ShinglesConfig c;
  c.commands = {hostCommand("one"), hostCommand("two")};
  // With no build action set, the list holds just the host's commands in their given order.
  std::vector<ShinglesCommand> all = c.allCommands();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].id, "one");

  int runs = 0;
  bool fail = false;
  // Both variables are captured by reference, so fail is read at each run. Commands already built
  // therefore follow a later change of it.
  c.buildAction = [&runs, &fail](BuildOutput output) { return build(&runs, fail, std::move(output)); };
  c.buildActionTitle = QStringLiteral("Build Local");
  all = c.allCommands();
  ASSERT_EQ(all.size(), 3u);
  // The expected id is the title in lower case with a dash for the space.
  EXPECT_EQ(all[0].id, "build-local");
  EXPECT_EQ(all[0].title, "Build Local");
  EXPECT_EQ(all[0].icon, "hammer.fill");
  EXPECT_TRUE(std::holds_alternative<ShinglesCommand::NoInput>(all[0].input));
  EXPECT_FALSE(all[0].fix);
  EXPECT_EQ(all[1].id, "one");
  EXPECT_EQ(all[2].id, "two");

  QStringList lines;
  // The typed text goes nowhere, since the build action accepts only the output callback.
  EXPECT_TRUE(QCoro::waitFor(all[0].run(QStringLiteral("ignored"), [&lines](const QString &l) { lines << l; })).ok());
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(lines, QStringList{QStringLiteral("compiling")});
  // Takes effect without calling allCommands() again, and the second run still counts although it
  // fails.
  fail = true;
  const platform::Result<void> failed = QCoro::waitFor(all[0].run(QString(), [](const QString &) {}));
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().description, "exit 2");
  EXPECT_EQ(runs, 2);
}

}  // namespace
}  // namespace shingles
