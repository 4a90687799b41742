// The QA tool's configuration, handed over by copy.
#pragma once

#include "ShinglesKit/core/ShinglesCommand.h"

#include <QString>
#include <QCoroFwd>

#include <functional>
#include <map>
#include <vector>

namespace platform {
template <class T>
class Result;
}

namespace shingles {

// The QA tool's build command: runs with a callback that hears each piece of
// output, and ends in the run's error, if any.
using BuildOutput = std::function<void(const QString &piece)>;
using BuildAction = std::function<QCoro::Task<platform::Result<void>>(BuildOutput output)>;

struct ShinglesConfig {
  QString githubRepo;  // owner/name of the item repository
  QString githubBranch;
  QString patKey;           // user-defaults key of the repository token
  QString openRouterKeyKey; // user-defaults key of the chat-completions key
  QString emailKey;         // user-defaults key of the reporter's address
  QString shinglesPath;     // root folder of the items in the repository
  QString currentCommitHash;
  QString currentCommitMessage;
  QString commitCount;
  std::map<QString, QString> iconMapping;
  QString defaultIcon;
  BuildAction buildAction;  // empty: no build command
  QString buildActionTitle;
  std::vector<ShinglesCommand> commands;  // further commands, in the host's order
  QString localRepoPath;  // empty: use the remote repository

  // `githubRepo` split at "/", empty pieces dropped: the first and the last
  // piece (both the same for a single piece; empty when there is none).
  QString repoOwner() const;
  QString repoName() const;
  // `shinglesPath` + "/human" and so on (plain concatenation).
  QString humanPath() const { return shinglesPath + QStringLiteral("/human"); }
  QString agentPath() const { return shinglesPath + QStringLiteral("/agent"); }
  QString donePath() const { return shinglesPath + QStringLiteral("/done"); }
  QString queuePath() const { return shinglesPath + QStringLiteral("/queue"); }
  // `commands`, after a "build-local" command made from `buildAction` when set.
  std::vector<ShinglesCommand> allCommands() const;
};

}  // namespace shingles
