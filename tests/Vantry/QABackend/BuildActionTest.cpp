// The QA tool's build command: the checkout's script run by the shell in a real
// temporary checkout, its output streamed line by line as it comes.
#include "Developer/SharedShinglesViewModel.h"
#include "ShinglesKit/src/ShinglesRuntime.h"

#include "platform/core/Result.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace shingles {
namespace {

class BuildActionTest : public ::testing::Test {
 protected:
  QTemporaryDir checkout;

  void writeScript(const QByteArray &text) {
    ASSERT_TRUE(checkout.isValid());
    ASSERT_TRUE(QDir(checkout.path()).mkpath("scripts"));
    QFile script(checkout.filePath("scripts/build"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(text);
  }
  BuildAction action(QStringList arguments = {}) {
    return ShinglesRuntime::scriptBuildAction(checkout.filePath("scripts/build"), checkout.path(),
                                              std::move(arguments), QStringLiteral("/bin/bash"));
  }
  static QString messageOf(const platform::Result<void> &r) {
    return r.ok() ? QString() : r.error().localizedDescription();
  }
};

// The second line is written only after the first has reached the callback,
// so the run cannot end before output is streamed; a failing exit is reported
// after the last piece, which had no newline.
TEST_F(BuildActionTest, StreamsEachLineThenReportsTheExitStatus) {
  writeScript("echo one\n"
              "for i in $(seq 600); do [ -e go ] && break; sleep 0.05; done\n"
              "echo two >&2\n"
              "printf three\n"
              "exit 3\n");
  QStringList pieces;
  const QString go = checkout.filePath("go");
  BuildAction build = action();
  const platform::Result<void> result = QCoro::waitFor(build([&](const QString &piece) {
    pieces << piece;
    if (piece == "one") QFile(go).open(QIODevice::WriteOnly);
  }));
  EXPECT_EQ(pieces, (QStringList{"one", "two", "three"}));
  EXPECT_EQ(messageOf(result), "Build exited with code 3.");
}

// Arguments reach the script one by one, never through a shell line, and the
// script runs in the checkout.
TEST_F(BuildActionTest, RunsInTheCheckoutWithArgumentsAsAList) {
  writeScript("pwd\nfor a in \"$@\"; do echo \"[$a]\"; done\n");
  QStringList pieces;
  BuildAction build = action({QStringLiteral("a b; touch pwned"), QStringLiteral("$(touch pwned)")});
  const platform::Result<void> result = QCoro::waitFor(build([&](const QString &piece) { pieces << piece; }));
  EXPECT_EQ(messageOf(result), QString());
  EXPECT_EQ(pieces, (QStringList{QFileInfo(checkout.path()).canonicalFilePath(), "[a b; touch pwned]",
                                 "[$(touch pwned)]"}));
  EXPECT_FALSE(QFileInfo::exists(checkout.filePath("pwned")));
}

TEST_F(BuildActionTest, AMissingCheckoutOrScriptRunsNothing) {
  const QString missing = checkout.filePath("nowhere");
  int pieces = 0;
  const auto count = [&](const QString &) { ++pieces; };
  BuildAction noFolder = ShinglesRuntime::scriptBuildAction(missing + "/scripts/build", missing, {}, "/bin/bash");
  EXPECT_EQ(messageOf(QCoro::waitFor(noFolder(count))), "The folder " + missing + " does not exist.");
  // No folder given: the script's own, which is missing here.
  BuildAction unset = ShinglesRuntime::scriptBuildAction(missing + "/scripts/build", QString(), {}, "/bin/bash");
  EXPECT_EQ(messageOf(QCoro::waitFor(unset(count))), "The folder " + missing + "/scripts does not exist.");
  BuildAction noScript = action();
  EXPECT_EQ(messageOf(QCoro::waitFor(noScript(count))),
            "The script " + checkout.filePath("scripts/build") + " does not exist.");
  EXPECT_EQ(pieces, 0);
}

// The app's configuration carries the build command, over the checkout setting.
TEST(AppShinglesConfig, HasTheBuildCommand) {
  const ShinglesConfig config = vantry::appShinglesConfig();
  EXPECT_TRUE(bool(config.buildAction));
  EXPECT_EQ(config.buildActionTitle, "Build Local");
  EXPECT_FALSE(vantry::sharedShinglesCheckout().isEmpty());
}

}  // namespace
}  // namespace shingles
