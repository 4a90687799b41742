// The last resort for pointing the system at the tunnel: the daemon writes
// /etc/resolv.conf itself, keeps the original (a file's bytes, or a symlink's
// target) in its state folder, watches the file and puts its entry back when
// another program rewrites it, and restores the original on stop. A file
// another program puts there while the filter runs (a new network's DHCP
// client) is the newer original: kept in place of the old one, its search
// list and options carried into ours. An original left behind by an earlier
// run (a restart, a crash) stays the one to restore, and ours stays in place,
// unless another program's file took ours' place meanwhile: that one is newer.
#pragma once

#include "DurableFile.h"
#include "ResolverIntegration.h"

#include <QByteArray>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace platform {

class ResolvConfManager : public ResolverIntegration {
 public:
  ResolvConfManager(QString path, QString stateDir);
  ~ResolvConfManager() override;

  QString description(const QString &link) const override;
  QString apply(int ifindex, const QString &ifname, const std::vector<QString> &servers) override;
  void restore() override;
  // Ours stays, and the original stays kept, for the run that follows.
  void leave() override;
  // Called on the watcher's thread when another program's file became the
  // original (its search domains may differ), before ours is written back.
  void setOriginalChanged(std::function<void()> changed) { originalChanged_ = std::move(changed); }
  // Puts back an original a killed run left in the state folder (the cleanup after any exit).
  void restoreLeftBehind() {
    std::lock_guard lock(mutex_);
    if (!active_) restoreSaved();
  }

  // The contents written for these servers: the original's search list and
  // options stay, its name servers give way to ours.
  static QByteArray contentsFor(const std::vector<QString> &servers, const QByteArray &original = {});
  // The search domains a resolver appends to a name, from the file as it was
  // before the filter rewrote it: the original a run kept while ours is in
  // place, else the file there now.
  static std::vector<std::string> searchDomainsBefore(const QString &path, const QString &stateDir);
  // How often the file was put back after another program changed it.
  int repairs() const { return repairs_.load(); }

 private:
  void watch();
  void stopWatching();
  bool repairIfChanged();
  QString writeManaged();
  QString savedContentPath() const;
  QString savedLinkPath() const;
  QString savedAbsentPath() const;
  // Whether the file at the path is ours (written by a run, not a link).
  bool oursInPlace() const;
  // Whether the file at the path is gone or empty (not a link): no network's
  // settings, never taken for an original.
  bool noNetworksFile() const;
  // Puts the kept original back while ours is in place (or the file is gone).
  void restoreSaved();
  // Keeps the file now at the path as the original (its bytes, mode and
  // owner, or a link's target); an error text, or "".
  QString keepCurrentAsOriginal();
  // Takes up an original an earlier run kept, when there is one.
  bool adoptSaved();

  QString path_;
  QString stateDir_;
  std::mutex mutex_;
  QByteArray managed_;
  std::vector<QString> servers_;
  std::function<void()> originalChanged_;
  QByteArray original_;  // the file (or the link's target) as it was
  mode_t mode_ = 0644;   // the original's mode and owner, kept by our file
  DurableFile::Owner owner_;
  bool active_ = false;
  int inotifyFd_ = -1;
  int wakeFd_ = -1;
  std::thread watcher_;
  std::atomic<int> repairs_{0};
};

}  // namespace platform
