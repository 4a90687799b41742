// One running app per user: a second `vantry <url>` process hands its links to
// the running instance over a local socket in the user's private runtime folder
// and exits. Messages are lines of UTF-8 text.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QLocalServer;

namespace platform {

class SingleInstance {
 public:
  // $XDG_RUNTIME_DIR/vantry/instance.sock
  static QString defaultSocketPath();

  explicit SingleInstance(QString socketPath = defaultSocketPath());
  ~SingleInstance();

  // Delivers the messages to a running instance; false when none answers.
  bool sendToRunning(const QStringList &messages, int timeoutMs = 2000) const;
  // Becomes the running instance; each received line is passed on, on the main thread.
  bool listen(std::function<void(const QString &)> onMessage);

 private:
  QString path_;
  std::unique_ptr<QLocalServer> server_;
};

}  // namespace platform
