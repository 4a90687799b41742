// What the web-socket plugin (platform/plugins/WebSocket.cpp) serves: a
// QtWebSockets socket behind plain functions, so the realtime client's program
// maps QtWebSockets with its first connection, not at its start.
#pragma once

#include <QNetworkRequest>
#include <QObject>
#include <QString>

#include <functional>

namespace platform {

// Each handler gets the socket that reports. A socket that never opened ends
// with failed(), not always with disconnected().
struct WebSocketHandlers {
  std::function<void(QObject *socket)> connected;
  std::function<void(QObject *socket)> disconnected;
  std::function<void(QObject *socket)> failed;
  std::function<void(QObject *socket, const QString &text)> message;
};

struct WebSocketFunctions {
  // A new socket; the caller owns it (a QObject: deleteLater()). It may
  // report from within open(), so the caller keeps it before opening.
  QObject *(*make)(WebSocketHandlers handlers);
  void (*open)(QObject *socket, const QNetworkRequest &request);
  void (*sendText)(QObject *socket, const QString &text);
  void (*close)(QObject *socket);  // a normal close, answered by disconnected()
  void (*abort)(QObject *socket);
};

}  // namespace platform
