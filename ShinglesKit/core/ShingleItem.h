// What the QA tool's screens draw for a work item: one flat value made from
// the item, the engine's record of it and the tester's on-screen verdict.
#pragma once

#include "ShinglesKit/core/ShinglesConfig.h"
#include "ShinglesKit/core/SyncState.h"

#include "platform/core/Date.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace shingles {

// The tester's verdict on an item.
class ShingleVerdict {
 public:
  enum class Kind { pending, passed, failed };

  static ShingleVerdict pending() { return ShingleVerdict(Kind::pending, {}); }
  static ShingleVerdict passed() { return ShingleVerdict(Kind::passed, {}); }
  static ShingleVerdict failed(QString reason) { return ShingleVerdict(Kind::failed, std::move(reason)); }

  Kind kind() const { return kind_; }
  // The tester's reason; empty unless failed.
  const QString &reason() const { return reason_; }
  bool isDecided() const { return kind_ != Kind::pending; }
  bool isFailed() const { return kind_ == Kind::failed; }
  bool operator==(const ShingleVerdict &) const = default;

 private:
  ShingleVerdict(Kind kind, QString reason) : kind_(kind), reason_(std::move(reason)) {}
  Kind kind_;
  QString reason_;
};

// The verdict the item's own history gives: its newest test (greatest `at`
// text; the earlier-listed one on a tie) unless an agent acted later.
ShingleVerdict verdictFromResults(const std::vector<ResultEntry> &results);

// An item's history as a display item holds it: read-only and shared by the
// copies of the item, so handing lists of items around copies no threads.
class ResultHistory {
 public:
  ResultHistory() = default;
  ResultHistory(std::vector<ResultEntry> entries)
      : entries_(std::make_shared<const std::vector<ResultEntry>>(std::move(entries))) {}
  const std::vector<ResultEntry> &entries() const { return entries_ ? *entries_ : none(); }
  operator const std::vector<ResultEntry> &() const { return entries(); }
  auto begin() const { return entries().begin(); }
  auto end() const { return entries().end(); }
  size_t size() const { return entries().size(); }
  bool empty() const { return entries().empty(); }
  const ResultEntry &operator[](size_t i) const { return entries()[i]; }
  bool operator==(const ResultHistory &other) const {
    return entries_ == other.entries_ || entries() == other.entries();
  }

 private:
  static const std::vector<ResultEntry> &none() {
    static const std::vector<ResultEntry> empty;
    return empty;
  }
  std::shared_ptr<const std::vector<ResultEntry>> entries_;
};

struct ShingleItem {
  QUuid id;  // the MD5 digest of `stableId`, bytes as they are
  QString stableId;
  QString title;
  QString subtitle;
  QString icon;
  ShingleWorkKind workKind = ShingleWorkKind::oneShot;
  ShingleVerdict verdict = ShingleVerdict::pending();
  ResultHistory results;  // newest first
  StepList testInstructions;
  QString updatedAt;
  QStringList imageUrls;  // of the newest test, or of the tester's override
  QStringList reportImageUrls;
  QStringList reportImagePaths;
  QStringList agentImagePaths;
  std::optional<QString> pendingNotes;
  std::optional<QString> latestCommitId;
  std::optional<QString> email;
  std::optional<QString> audioFilename;
  std::optional<QString> audioUrl;  // none when the name came from a pending upload
  std::optional<QString> transcriptionModel;
  std::optional<QString> workingOn;
  std::optional<QString> promotedAt;
  std::optional<QString> promotedBy;
  std::optional<QString> platform;
  bool isCritical = false;
  bool isPendingUpload = false;
  bool isUploadStuck = false;
  QString currentCommitHash;
  std::optional<qint64> latestCommitCount;
  QString currentAppCommitCount;

  bool operator==(const ShingleItem &) const = default;

  static QUuid identity(const QString &stableId);

  bool isDecided() const { return verdict.isDecided(); }
  bool isFailed() const { return verdict.isFailed(); }
  // "iOS", "iPad", "macOS", "Linux" …; none for a platform text not listed.
  std::optional<QString> platformLabel() const;
  // The agent's fix landed after the commit this build was made from.
  bool fixIsAheadOfBuild() const;
  // How many commits the fix is ahead of this build (zero or less: behind it).
  std::optional<qint64> commitsAheadOfBuild() const;
  bool showsWorkingNotice() const;
  bool showsPromotedNotice() const;
};

// The display item of an item, its verdict from its own history (no override).
// `dirty` is the engine's unsynced-change marker for it, if any; `now` judges
// a stuck upload.
ShingleItem makeShingleItem(const Shingle &shingle, const DirtyState *dirty, const ShinglesConfig &config,
                            platform::Date now, PlanRequestTest looksLikePlan);

// Display items of clean items, reused while the cheap facts they were made
// from stay the same.
class ShingleItemMemo {
 public:
  struct Key {
    QString updatedAt;
    qsizetype results = 0;
    qsizetype media = 0;
    qsizetype images = 0;
    std::optional<QString> workingOn;
    bool critical = false;
    QString appCommitCount;
    bool operator==(const Key &) const = default;
    static Key of(const Shingle &shingle, const ShinglesConfig &config);
    // Equal to the key of the item, without building that key.
    bool matches(const Shingle &shingle, const ShinglesConfig &config) const;
  };
  struct Entry {
    Key key;
    ShingleItem item;
  };
  QHash<QString, Entry> entries;
};

// Where a load error shows: over the items still listed, or in their place.
struct LoadErrorPlacement {
  enum class Kind { none, banner, blocking };
  Kind kind = Kind::none;
  QString message;
  bool operator==(const LoadErrorPlacement &) const = default;
};

}  // namespace shingles
