// A capped capture of every GitHub request the repository client sent or
// refused, kept as JSON lines in the Documents folder, with a plain-text
// report of who spent the budget. A main-thread object.
#pragma once

#include "platform/core/Date.h"

#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

namespace shingles {

struct GitHubRequestRecord {
  static constexpr qint64 statusRefused = -1;
  static constexpr qint64 statusNetworkError = -2;

  QUuid id;
  platform::Date at;
  QString trigger;
  QString caller;
  QString method;
  QString path;
  qint64 status = 0;
  bool billed = false;
  std::optional<qint64> rateRemaining;

  // "304 free", "REFUSED", "NETERR", "200 billed", "404".
  QString statusLabel() const;
};

// What caused a piece of work ("sync", "media:a.jpg"), handed down to every
// request made for it; nested labels join with " > ".
using RequestTrigger = std::optional<QString>;
QString requestTriggerPath(const RequestTrigger &current, const QString &label);

class GitHubRequestLog {
 public:
  static constexpr int kCap = 5000;
  static constexpr int kTrimTo = 4000;

  static GitHubRequestLog &shared();
  // An empty path: "github-request-log.jsonl" in the Documents folder. Reads nothing yet.
  explicit GitHubRequestLog(QString filePath = {});

  void record(const RequestTrigger &trigger, const QString &caller, const QString &method, const QString &path,
              qint64 status, bool billed, std::optional<qint64> rateRemaining, platform::Date at);
  std::vector<GitHubRequestRecord> snapshot();
  void clear();
  QString report();
  static QString reportText(const std::vector<GitHubRequestRecord> &records, platform::Date generatedAt);

  const QString &filePath() const { return path_; }

 private:
  void loadIfNeeded();
  void appendLine(const GitHubRequestRecord &record);
  void rewriteFile();

  QString path_;
  std::vector<GitHubRequestRecord> records_;
  bool loaded_ = false;
};

}  // namespace shingles
