// The remote store the sync engine pulls from and pushes to, the records
// GitHub's answers decode into, and the placeholder that stands in for an
// item that failed to load.
#pragma once

#include "ShinglesKit/core/GitHubRequestLog.h"
#include "ShinglesKit/core/GitTree.h"
#include "ShinglesKit/core/Shingle.h"
#include "ShinglesKit/core/ShingleFolder.h"

#include "platform/core/Error.h"
#include "platform/core/Result.h"
#include "platform/core/StoreLimits.h"

#include <QByteArray>
#include <QCoroTask>
#include <QDeadlineTimer>
#include <QJsonDocument>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace shingles {

// One folder as a store listed it: items newest first (placeholders included)
// and the number of item entries seen, loaded or not.
struct FolderListing {
  std::vector<Shingle> items;
  int rawCount = 0;
};
using FolderListings = std::map<ShingleFolder, FolderListing>;

// The time a pass of requests (a listing, a sync's pushes) shares: none, or
// one deadline for all of them, so a host that trickles holds the pass up
// that long and no longer.
using RequestDeadline = std::optional<QDeadlineTimer>;
// Whether a request under `deadline` would come too late to be sent.
bool pastDeadline(const RequestDeadline &deadline);
// A request whose pass had run out of time: never sent, so nothing of it happened.
platform::Error notSentPastDeadline();
bool isNotSentPastDeadline(const platform::Error &error);

// The seven operations the sync engine reaches a store through. Every one
// takes the trigger of the work it runs for (tagged on each request it makes);
// those of a push pass also take the pass's deadline (past it, a request is
// not sent and the operation fails with notSentPastDeadline).
class SyncRemote {
 public:
  virtual ~SyncRemote() = default;
  // The deadline of a pass of requests that starts now (the one a listing has).
  virtual RequestDeadline passDeadline() const = 0;
  virtual QCoro::Task<platform::Result<FolderListings>> fetchFolders(std::vector<ShingleFolder> folders,
                                                                     RequestTrigger trigger) = 0;
  // fileNotFound when the folder holds no copy of the item.
  virtual QCoro::Task<platform::Result<Shingle>> fetchShingle(QString id, ShingleFolder folder, RequestTrigger trigger,
                                                              RequestDeadline deadline) = 0;
  virtual QCoro::Task<platform::Result<void>> putShingle(Shingle item, ShingleFolder folder, RequestTrigger trigger,
                                                         RequestDeadline deadline) = 0;
  virtual QCoro::Task<platform::Result<void>> uploadMedia(QByteArray data, QString filename, QString id,
                                                          ShingleFolder folder, RequestTrigger trigger,
                                                          RequestDeadline deadline) = 0;
  virtual QCoro::Task<platform::Result<void>> copyMedia(QString id, ShingleFolder from, ShingleFolder to,
                                                        RequestTrigger trigger, RequestDeadline deadline) = 0;
  virtual QCoro::Task<platform::Result<void>> deleteShingle(QString id, ShingleFolder folder, RequestTrigger trigger,
                                                            RequestDeadline deadline) = 0;
  // False when there was nothing to move.
  virtual QCoro::Task<platform::Result<bool>> moveShingle(Shingle item, QString id, ShingleFolder from, ShingleFolder to,
                                                          RequestTrigger trigger, RequestDeadline deadline) = 0;

  // The engine's own copy of an item equal to one just read, if it has one:
  // the listing then shares the records' memory instead of holding a second
  // copy of each item until the merge (an item may weigh tens of MB).
  using KnownItem = std::function<std::optional<Shingle>(const Shingle &)>;
  void setKnownItem(KnownItem known) { knownItem_ = std::move(known); }

 protected:
  void shareWithKnown(Shingle &item) const {
    if (!knownItem_) return;
    if (std::optional<Shingle> known = knownItem_(item)) item = std::move(*known);
  }

 private:
  KnownItem knownItem_;
};

// Newest first by `updatedAt` compared as text; equal texts keep their order.
void sortByUpdatedDescending(std::vector<Shingle> &items);

// An item that failed to load, listed in its place with the reason; flagged
// `loadFailed` so it is never written over the real item.
Shingle loadFailurePlaceholder(const QString &id, const QString &path, const platform::Error &error);

// GitHub's answers as the client reads them. A required member that is
// missing, or any named member of the wrong type, fails the whole decode.
namespace GitHubRecords {

struct Contents {
  std::optional<QString> content;  // base64 with line breaks
  QString sha;
};
using TreeNode = GitTree::Node;
struct Tree {
  GitTree tree;
  bool truncated = false;
};
// The client's tree cache file: {"etag": text, "entries": [nodes]}.
struct CachedTree {
  QString etag;
  GitTree entries;
};
struct DirectoryItem {
  QString name;
  QString path;
  QString sha;
  QString type;
  bool operator==(const DirectoryItem &) const = default;
};
struct PutContents {
  std::optional<QString> storedSha;  // content.sha
};

// A contents answer with its base64 text as bytes (an item at its cap is
// 10 MB of text: twice that as a QString).
struct ContentsBytes {
  std::optional<QByteArray> content;  // base64 with line breaks
  QString sha;
};

// Each fails with the reason as text (the decoding error's own sentence).
platform::Result<Contents> contents(const QJsonDocument &doc);
// The same from the answer's bytes, read as they stream past.
platform::Result<ContentsBytes> contents(const QByteArray &body);
platform::Result<Tree> tree(const QJsonDocument &doc);
// The same from the answer's bytes, read as they stream past: the answer and
// the compact table of its nodes are all it holds.
platform::Result<Tree> tree(const QByteArray &body);
platform::Result<CachedTree> cachedTree(const QByteArray &bytes);
// The same from a file (an answer saved as it came, the cache), read a piece
// at a time: only the table is held, never the file's text.
platform::Result<Tree> treeFile(const QString &path, const platform::StoreLimit &limit);
platform::Result<CachedTree> cachedTreeFile(const QString &path, const platform::StoreLimit &limit);
platform::Result<std::vector<DirectoryItem>> directory(const QJsonDocument &doc);
platform::Result<PutContents> putContents(const QJsonDocument &doc);
platform::Result<TreeNode> treeNode(const QJsonValue &value);

}  // namespace GitHubRecords

}  // namespace shingles
