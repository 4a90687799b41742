// The view model's queue snapshot for the settings screen's diagnostics report.
#include "ShinglesViewModel.h"

#include "platform/core/Date.h"

#include <QDateTime>

#include <algorithm>

namespace shingles {

namespace {

QString entryKind(const ResultEntry &e) {
  if (e.agentAction()) return kindText(ResultEntryKind::agentAction);
  if (e.testResult()) return kindText(ResultEntryKind::testResult);
  return QStringLiteral("unreadable");
}

QString serverItemLine(const Shingle &s) {
  QString line = QStringLiteral("  ") + s.id + QStringLiteral("  updated=") + s.updatedAt + QStringLiteral("  ");
  if (s.results.empty()) return line + QStringLiteral("no results\n");
  const ResultEntry &first = s.results.front();
  return line + QStringLiteral("newest=") + entryKind(first) + u'@' + first.at() + u'\n';
}

QString recordLine(const QString &id, const ShingleRecord &r) {
  QStringList parts{QStringLiteral("folder=") + rawValue(r.folder)};
  if (r.deleted) parts << QStringLiteral("DELETED");
  if (r.dirty) {
    parts << QStringLiteral("dirty(json=%1 media=%2 attempts=%3)")
                 .arg(r.dirty->json ? QStringLiteral("true") : QStringLiteral("false"))
                 .arg(r.dirty->mediaFilenames.size())
                 .arg(r.dirty->attempts);
    if (r.dirty->lastError) parts << QStringLiteral("lastError=") + *r.dirty->lastError;
  }
  if (!r.remoteFolders.empty()) {
    QStringList names;
    for (ShingleFolder f : r.remoteFolders) names << rawValue(f);
    names.sort();
    parts << QStringLiteral("remote=[") + names.join(u',') + u']';
  }
  return QStringLiteral("  ") + id + QStringLiteral("  ") + parts.join(QStringLiteral("  ")) + u'\n';
}

}  // namespace

QCoro::Task<QString> ShinglesViewModel::diagnosticsSnapshot() {
  SyncEngine &eng = engine();
  QString out;
  out += QStringLiteral("# Shingles snapshot\n");
  out += QStringLiteral("generated: ") + platform::Iso8601::format(platform::Date::now(), true) + u'\n';
  out += QStringLiteral("repo: %1  branch: %2  path: %3\n").arg(config.githubRepo, config.githubBranch, config.shinglesPath);
  out += QStringLiteral("app commit: %1 (#%2)\n").arg(config.currentCommitHash, config.commitCount);
  out += QStringLiteral("current tab: ") + rawValue(currentTab()) + QStringLiteral("   syncing: ") +
         (eng.isSyncing() ? QStringLiteral("true") : QStringLiteral("false")) + u'\n';
  const std::optional<platform::Date> synced = eng.lastSyncedAt();
  out += QStringLiteral("last synced: ") +
         (synced ? synced->toQDateTime().toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" +0000")
                 : QStringLiteral("never")) +
         QStringLiteral("   last error: ") + eng.lastError().value_or(QStringLiteral("none")) + u'\n';
  out += u'\n';

  if (!hasGitHubToken()) {
    out += QStringLiteral("## Server: no GitHub PAT configured \u2014 server truth unavailable\n\n");
  } else {
    const std::vector<ShingleFolder> order{ShingleFolder::agent, ShingleFolder::human, ShingleFolder::done,
                                           ShingleFolder::queue};
    const platform::Result<FolderListings> fetched = co_await client().fetchFolders(order);
    if (!fetched) {
      out += QStringLiteral("## Server fetch FAILED: ") + syncErrorMessage(fetched.error()) + QStringLiteral("\n\n");
    } else {
      out += QStringLiteral("## Server (fresh GitHub fetch)\n");
      for (ShingleFolder folder : order) {
        const auto it = fetched->find(folder);
        std::vector<Shingle> items = it != fetched->end() ? it->second.items : std::vector<Shingle>{};
        std::sort(items.begin(), items.end(), [](const Shingle &a, const Shingle &b) { return a.id < b.id; });
        out += QStringLiteral("### ") + shingles::rawValue(folder) + QStringLiteral("/  \u2014 parsed ") + QString::number(items.size());
        if (it != fetched->end()) out += QStringLiteral(" of ") + QString::number(it->second.rawCount) + QStringLiteral(" raw");
        out += u'\n';
        for (const Shingle &s : items) out += serverItemLine(s);
        out += u'\n';
      }
    }
  }

  // Read after the fetch, so the local part is the store as it is now; the
  // records are keyed by id, so they come in ascending order.
  out += QStringLiteral("## Local records (this computer's source of truth)\n");
  for (const auto &[id, record] : eng.records()) out += recordLine(id, record);
  out += u'\n';
  out += QStringLiteral("## How to read this\n");
  out += QStringLiteral("- record dirty with high attempts = an upload is failing; lastError says why.\n");
  out += QStringLiteral("- record folder differing from the server's = a change not yet pushed (or a stale server listing).\n");
  out += QStringLiteral("- same id in two server folders = a half-completed move; the next push heals it.\n");
  co_return out;
}

}  // namespace shingles
