#include "SingleInstance.h"

#include "platform/core/Log.h"
#include "platform/core/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

namespace platform {

QString SingleInstance::defaultSocketPath() {
  return Paths::runtimeDir() + QStringLiteral("/vantry/instance.sock");
}

SingleInstance::SingleInstance(QString socketPath) : path_(std::move(socketPath)) {}
SingleInstance::~SingleInstance() = default;

bool SingleInstance::sendToRunning(const QStringList &messages, int timeoutMs) const {
  QLocalSocket socket;
  socket.connectToServer(path_);
  if (!socket.waitForConnected(timeoutMs)) return false;
  for (const QString &m : messages) {
    QString line = m;
    line.remove(u'\n');
    socket.write(line.toUtf8() + '\n');
  }
  socket.flush();
  while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(timeoutMs)) {}
  socket.disconnectFromServer();
  if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(timeoutMs);
  return true;
}

bool SingleInstance::listen(std::function<void(const QString &)> onMessage) {
  // The folder is private to the user, so only the user's own processes connect.
  const QString dir = QFileInfo(path_).absolutePath();
  QDir().mkpath(dir);
  QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  server_ = std::make_unique<QLocalServer>();
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  // Qt binds with access options through a rename that would replace a live
  // socket, so ask first whether someone answers; a socket left by a crashed
  // instance answers nobody and is taken over.
  if (QFileInfo::exists(path_) && sendToRunning({}, 500)) return false;
  QLocalServer::removeServer(path_);
  if (!server_->listen(path_)) {
    logWarning(QStringLiteral("cannot listen for links on %1: %2").arg(path_, server_->errorString()));
    return false;
  }
  QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(), [this, onMessage] {
    while (QLocalSocket *s = server_->nextPendingConnection()) {
      auto buffer = std::make_shared<QByteArray>();
      auto drain = [s, buffer, onMessage] {
        *buffer += s->readAll();
        qsizetype nl;
        while ((nl = buffer->indexOf('\n')) >= 0) {
          const QString line = QString::fromUtf8(buffer->left(nl));
          buffer->remove(0, nl + 1);
          if (!line.isEmpty()) onMessage(line);
        }
        // Nobody sends a book: a peer that never ends its line is cut off.
        if (buffer->size() > 64 * 1024) s->abort();
      };
      QObject::connect(s, &QLocalSocket::readyRead, s, drain);
      QObject::connect(s, &QLocalSocket::disconnected, s, [s, drain] {
        drain();
        s->deleteLater();
      });
      drain();
    }
  });
  return true;
}

}  // namespace platform
