/*
 * Derives the repository's owner and name from the configured text and assembles the command list.
 * The build action, when set, is wrapped as an ordinary command and placed first, so whoever runs
 * commands needs no special case for it.
 */
#include "ShinglesConfig.h"

#include "platform/core/Result.h"

#include <QCoroTask>

namespace shingles {

namespace {

QStringList repoPieces(const QString &repo) { return repo.split(QLatin1Char('/'), Qt::SkipEmptyParts); }

// The build command ignores its input and hands the caller's output on.
QCoro::Task<platform::Result<void>> runBuild(BuildAction action, CommandOutput emit) {
  // This is a free function so that the coroutine's own frame holds the action; a coroutine lambda
  // would reach its captures through the lambda object, which may be gone after a suspension.
  co_return co_await action(std::move(emit));
}

}  // namespace

QString ShinglesConfig::repoOwner() const {
  const QStringList pieces = repoPieces(githubRepo);
  return pieces.isEmpty() ? QString() : pieces.first();
}

QString ShinglesConfig::repoName() const {
  const QStringList pieces = repoPieces(githubRepo);
  return pieces.isEmpty() ? QString() : pieces.last();
}

std::vector<ShinglesCommand> ShinglesConfig::allCommands() const {
  if (!buildAction) return commands;
  std::vector<ShinglesCommand> all;
  all.reserve(commands.size() + 1);
  // A local copy for the lambda to capture by value, so the command still works after this
  // configuration is gone.
  const BuildAction action = buildAction;
  all.push_back(ShinglesCommand{
      .id = QStringLiteral("build-local"),
      .title = buildActionTitle,
      .icon = QStringLiteral("hammer.fill"),
      .input = ShinglesCommand::NoInput{},
      .fix = {},
      .run = [action](QString, CommandOutput emit) { return runBuild(action, std::move(emit)); },
  });
  all.insert(all.end(), commands.begin(), commands.end());
  return all;
}

}  // namespace shingles
