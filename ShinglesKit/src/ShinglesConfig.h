// The QA tool's configuration, handed over by copy.
#pragma once

#include <QString>

#include <map>

namespace shingles {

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
  QString buildActionTitle;
  QString localRepoPath;  // empty: use the remote repository
};

}  // namespace shingles
