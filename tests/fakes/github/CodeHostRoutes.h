// The answers of the fake code host, decided from its bare repositories: one
// handler per request the repository client makes (see FakeCodeHost.h).
#pragma once

#include "fakes/github/FakeCodeHost.h"
#include "fakes/github/GitRepository.h"

#include <QByteArray>
#include <QString>

#include <map>

namespace fake {

struct RouteLimits {
  int treeEntryLimit = 100000;
  qint64 contentsSizeLimit = 1024 * 1024;
};

// {"message", "documentation_url", "status"}, as the service's errors look.
CodeHostReply errorReply(int status, const QString &message);

class CodeHostRoutes {
 public:
  explicit CodeHostRoutes(QString baseUrl) : baseUrl_(std::move(baseUrl)) {}
  void setBaseUrl(const QString &url) { baseUrl_ = url; }

  // The answer to a request under "/repos/<repo>/" (`rest` is the decoded path after it).
  CodeHostReply answer(GitRepository &repo, const CodeHostRequest &request, const QString &rest, const RouteLimits &limits);

 private:
  CodeHostReply getTree(GitRepository &repo, const CodeHostRequest &request, const QString &treeish, const RouteLimits &limits);
  CodeHostReply getContents(GitRepository &repo, const CodeHostRequest &request, const QString &path, const RouteLimits &limits);
  CodeHostReply getBlob(GitRepository &repo, const CodeHostRequest &request, const QString &sha);
  CodeHostReply putContents(GitRepository &repo, const CodeHostRequest &request, const QString &path);
  CodeHostReply deleteContents(GitRepository &repo, const CodeHostRequest &request, const QString &path);
  CodeHostReply getRef(GitRepository &repo, const CodeHostRequest &request, const QString &branch);
  CodeHostReply getCommit(GitRepository &repo, const CodeHostRequest &request, const QString &sha);
  CodeHostReply postTree(GitRepository &repo, const CodeHostRequest &request);
  CodeHostReply postCommit(GitRepository &repo, const CodeHostRequest &request);
  CodeHostReply patchRef(GitRepository &repo, const CodeHostRequest &request, const QString &branch);

  QString repoUrl(const CodeHostRequest &request) const;
  QString treeOfCommit(GitRepository &repo, const QString &commit);
  QJsonObject commitJson(GitRepository &repo, const CodeHostRequest &request, const QString &commit);

  QString baseUrl_;
  // Objects never change: their answers are kept by id (and repository, whose name is in the urls).
  std::map<QString, QString> treeOfCommit_;
  std::map<QString, QByteArray> treeBodies_;
};

}  // namespace fake
