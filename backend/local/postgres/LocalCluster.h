// The local backend's own PostgreSQL 15 cluster, inside its data folder:
// made with initdb at the first start, a Unix socket in a folder only the
// server's account may enter and no TCP listener, the host's layer
// (host.sql) and the project's migrations (scripts/backend-migrate) applied
// at every start, stopped with the object. A server a killed backend left
// running is stopped first, so there is never a second one. initdb refuses
// root, so under root the server runs as the unprivileged "nobody".
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

#include <sys/types.h>

namespace localbackend {

class LocalCluster {
 public:
  // `folder` is the backend's data folder; the cluster lives in its
  // "postgres" folder, the socket in "postgres-socket".
  explicit LocalCluster(QString folder);
  ~LocalCluster();
  LocalCluster(const LocalCluster &) = delete;
  LocalCluster &operator=(const LocalCluster &) = delete;

  // Makes (at the first start) and starts the cluster, then brings the
  // database up to date; the error, with the server's log, when it cannot.
  // `report` hears of the longer steps (making the cluster, migrating).
  std::optional<QString> start(const std::function<void(const QString &)> &report = {});
  // Stops the server (a fast shutdown: sessions end, committed work stays).
  void stop();
  bool running() const { return running_; }
  // Whether start() made the cluster (its first start).
  bool madeNow() const { return madeNow_; }

  // For libpq: the socket's folder, the database and the cluster's owner.
  QString connectionInfo() const;
  QString dataFolder() const { return dataFolder_; }
  QString socketFolder() const { return socketFolder_; }
  static constexpr const char *kDatabase = "vantry";

  // Where the host's layer, the migrations, the functions and the migration
  // tool (its ../scripts/backend-migrate) are found: VANTRY_BACKEND_SQL, else
  // share/vantry-local-backend/backend beside the program's bin/, a backend/
  // folder beside the program, or the checkout it was built from.
  static QString sqlFolder();
  // Whether a process is a live PostgreSQL server (not gone, not a zombie).
  static bool isRunningServer(pid_t pid);

 private:
  // Runs a command, as the server's account when `asServer` (the migration
  // tool is only a client: it runs as this program's own account).
  std::optional<QString> run(const QStringList &command, QString *output = nullptr, int timeoutMs = 120000,
                             bool asServer = true);
  std::optional<QString> initialise();
  std::optional<QString> stopOrphan();
  std::optional<QString> stopByLockFile();
  // The live servers (postmasters) started on a data folder.
  static std::vector<pid_t> serversOn(const QString &dataFolder);
  std::optional<QString> migrate();
  QString logTail() const;

  QString folder_, dataFolder_, socketFolder_, log_;
  bool running_ = false;
  bool madeNow_ = false;
  bool asNobody_ = false;
};

}  // namespace localbackend
