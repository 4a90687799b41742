// Reads the items from a checkout of the item repository on this machine
// (`localRepoPath`): listings cost no request and show what the checkout
// holds. Every write still goes to GitHub through the repository client;
// nothing here writes to the checkout. Main thread, like the repository client.
#pragma once

#include "ShinglesKit/core/GitHubShinglesClient.h"
#include "ShinglesKit/core/ShinglesConfig.h"
#include "ShinglesKit/core/SyncRemote.h"

#include <optional>

namespace shingles {

class LocalShinglesClient : public SyncRemote {
 public:
  // `remote` performs the writes and outlives this client (the process-wide
  // repository client of the same configuration).
  LocalShinglesClient(ShinglesConfig config, GitHubShinglesClient &remote);

  // True when `localRepoPath` is set and its root holds one of the four folder directories.
  static bool hasLocalCheckout(const ShinglesConfig &config);
  // A directory directly holding "shingle.json" or "testable.json".
  static bool isItemDirectory(const QString &directory);

  // <localRepoPath>/<shinglesPath>/<folder>
  QString folderURL(ShingleFolder folder) const;
  // Every item directory of the folder, newest first; an unreadable one as a placeholder.
  FolderListing listFolder(ShingleFolder folder) const;
  // The item in `directory` with its media as repository paths; none on any
  // failure, with what was wrong with its item file in `why`.
  std::optional<Shingle> readItem(const QString &directory, const QString &name, ShingleFolder folder,
                                  QString *why = nullptr) const;

  // Reads cost no request: the writes' deadline is the repository client's.
  RequestDeadline passDeadline() const override { return remote_->passDeadline(); }
  QCoro::Task<platform::Result<FolderListings>> fetchFolders(std::vector<ShingleFolder> folders,
                                                             RequestTrigger trigger = {}) override;
  // fileNotFound when no readable item is on disk.
  QCoro::Task<platform::Result<Shingle>> fetchShingle(QString id, ShingleFolder folder, RequestTrigger trigger = {},
                                                      RequestDeadline deadline = std::nullopt) override;
  QCoro::Task<platform::Result<void>> putShingle(Shingle item, ShingleFolder folder, RequestTrigger trigger = {},
                                                 RequestDeadline deadline = std::nullopt) override;
  QCoro::Task<platform::Result<void>> uploadMedia(QByteArray data, QString filename, QString id, ShingleFolder folder,
                                                  RequestTrigger trigger = {}, RequestDeadline deadline = std::nullopt) override;
  QCoro::Task<platform::Result<void>> copyMedia(QString id, ShingleFolder from, ShingleFolder to, RequestTrigger trigger = {},
                                                RequestDeadline deadline = std::nullopt) override;
  QCoro::Task<platform::Result<void>> deleteShingle(QString id, ShingleFolder folder, RequestTrigger trigger = {},
                                                    RequestDeadline deadline = std::nullopt) override;
  QCoro::Task<platform::Result<bool>> moveShingle(Shingle item, QString id, ShingleFolder from, ShingleFolder to,
                                                  RequestTrigger trigger = {}, RequestDeadline deadline = std::nullopt) override;

  const ShinglesConfig &config() const { return config_; }

 private:
  ShinglesConfig config_;
  GitHubShinglesClient *remote_;
};

}  // namespace shingles
