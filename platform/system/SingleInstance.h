// One running app per user: a second `vantry <url>` process hands its links to
// the running instance over a local socket in a folder only the user can enter
// and exits. Messages are lines of UTF-8 text. A lock file beside the socket
// makes exactly one process the listener, even when two start at once.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QLocalServer;

namespace platform {

class SingleInstance {
 public:
  // $XDG_RUNTIME_DIR/vantry/instance.sock when that folder is the user's own
  // with mode 0700; otherwise the same under a private folder in the user's
  // cache. Empty when no folder passes those checks.
  static QString defaultSocketPath();
  // Makes `path` a folder owned by this user that nobody else may enter; false
  // (and logged) when it exists and is not, or is a symlink.
  static bool ensurePrivateFolder(const QString &path);

  explicit SingleInstance(QString socketPath = defaultSocketPath());
  ~SingleInstance();

  // Delivers the messages to a running instance; true only once every byte
  // has been handed over to it.
  bool sendToRunning(const QStringList &messages, int timeoutMs = 2000) const;
  // Becomes the running instance; each received line is passed on, on the main
  // thread. False when another process holds the lock or the socket cannot be made.
  bool listen(std::function<void(const QString &)> onMessage);

  // Failed: no private folder for the socket, so no instance can be found;
  // Busy: another process holds the lock and never answered.
  enum class Role { Listening, Delivered, Failed, Busy };
  // What a start does: hand the messages to the instance that runs (waiting up
  // to `waitMs` for one that is starting at the same moment), or become it.
  Role claim(const QStringList &messages, std::function<void(const QString &)> onMessage, int waitMs = 5000);

  // The process that holds the instance lock, as the kernel's lock table
  // names it, so a start that finds it busy can say whom to end.
  struct LockHolder {
    qint64 pid = 0;
    QString name;        // its command name; empty when it cannot be read
    QString executable;  // its program's path; empty when it cannot be read
  };
  // None when no process holds the lock or the table does not tell.
  std::optional<LockHolder> lockHolder() const;

 private:
  QString path_;
  std::unique_ptr<QLocalServer> server_;
  int lockFd_ = -1;
};

}  // namespace platform
