// The last resort for pointing the system at the tunnel: the daemon writes
// /etc/resolv.conf itself, keeps the original (a file's bytes, or a symlink's
// target) in its state folder, watches the file and puts its entry back when
// another program rewrites it, and restores the original on stop. An original
// left behind by a killed run is restored before a new one is taken.
#pragma once

#include "DurableFile.h"
#include "ResolverIntegration.h"

#include <QByteArray>

#include <atomic>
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
  // Puts back an original a killed run left in the state folder (the cleanup after any exit).
  void restoreLeftBehind() {
    std::lock_guard lock(mutex_);
    if (!active_) restoreSaved();
  }

  // The contents written for these servers: the original's search list and
  // options stay, its name servers give way to ours.
  static QByteArray contentsFor(const std::vector<QString> &servers, const QByteArray &original = {});
  // The search domains a resolver appends to a name, from the file as it was
  // before the filter rewrote it (the original a run keeps, when one is kept).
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
  void restoreSaved();

  QString path_;
  QString stateDir_;
  std::mutex mutex_;
  QByteArray managed_;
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
