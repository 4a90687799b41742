// The web-socket plugin: QtWebSockets, opened by the first realtime connection
// (platform/core/RealtimeClient.cpp), so a start never maps it.
#include "platform/core/WebSocketPlugin.h"

#include <QWebSocket>

namespace {

using platform::WebSocketHandlers;

// The socket has no parent, so deleting it falls to whoever holds the returned pointer. Each
// lambda copies its handler, because `handlers` is gone once this returns, and the socket is its
// own context object, so the connections end with it.
QObject *make(WebSocketHandlers handlers) {
  auto *s = new QWebSocket;
  QObject::connect(s, &QWebSocket::connected, s, [s, h = handlers.connected] { h(s); });
  QObject::connect(s, &QWebSocket::disconnected, s, [s, h = handlers.disconnected] { h(s); });
  // QWebSocket has both a getter and a signal called error; the overload picks the signal.
  QObject::connect(s, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), s,
                   [s, h = handlers.failed] { h(s); });
  QObject::connect(s, &QWebSocket::textMessageReceived, s,
                   [s, h = handlers.message](const QString &text) { h(s, text); });
  return s;
}

// The cast is unchecked: `socket` must have come from make().
void open(QObject *socket, const QNetworkRequest &request) { static_cast<QWebSocket *>(socket)->open(request); }

void sendText(QObject *socket, const QString &text) { static_cast<QWebSocket *>(socket)->sendTextMessage(text); }

void close(QObject *socket) { static_cast<QWebSocket *>(socket)->close(); }

void abort(QObject *socket) { static_cast<QWebSocket *>(socket)->abort(); }

}  // namespace

extern "C" __attribute__((visibility("default"))) const platform::WebSocketFunctions *vantryWebSocketFunctions() {
  // Static, so the returned pointer stays valid after the call.
  static const platform::WebSocketFunctions functions{&make, &open, &sendText, &close, &abort};
  return &functions;
}
