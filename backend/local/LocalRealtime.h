// The local backend's realtime endpoint: Phoenix channel frames over a real
// WebSocket on its own port of 127.0.0.1. It authorises joins the way the
// backend's channel rules do ("filter:<id>" for the user and their friends,
// "friends:<id>" for the user, "catalog" for anyone signed in; private joins
// with a valid token only), answers heartbeats, carries the backend's own
// broadcasts (a new poke, say), and lets a test broadcast, drop every
// connection, refuse joins, or go silent.
#pragma once

#include "backend/local/LocalBackend.h"

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QTcpServer>

#include <functional>
#include <memory>
#include <vector>

class QWebSocket;
class QWebSocketServer;

namespace localbackend {

class LocalRealtime : public QObject {
 public:
  explicit LocalRealtime(LocalBackend &backend);
  ~LocalRealtime() override;

  bool listen();
  // Serves on the backend's own port instead, as the hosted backend does: the
  // app finds it at the backend's address without being told.
  void serveOnBackendPort();
  QString url() const;  // "http://127.0.0.1:<port>": the base a client turns into ws://…

  // A frame a client sent, with the connection it came on (numbered from 1).
  struct Frame {
    int connection = 0;
    QJsonObject message;
    QString event() const { return message.value(QStringLiteral("event")).toString(); }
    QString topic() const { return message.value(QStringLiteral("topic")).toString(); }
  };
  const std::vector<Frame> &received() const { return received_; }
  std::vector<Frame> received(const QString &event, const QString &topic = {}) const;

  // Sends a broadcast of `event` on "realtime:<channel>" to every connection joined to it.
  // Returns how many connections it reached.
  int broadcast(const QString &channel, const QString &event, const QJsonObject &payload = {});
  // Closes every connection at once, as a lost network does.
  void dropConnections();
  // Joins get an error reply while set.
  bool refuseJoins = false;
  // While set nothing is answered: no heartbeat or join replies.
  bool silent = false;
  // A server left running records no frames.
  bool keepFrames = true;
  // Who may join a channel ("friends:<id>", without "realtime:") when a
  // database decides it; unset, the in-memory engine's rules above (none: nobody).
  std::function<bool(const QString &userId, const QString &channel)> joinRule;

  int connectionCount() const;
  int connectionsOpened() const { return opened_; }
  // The connections currently joined to "realtime:<channel>".
  int joinedCount(const QString &channel) const;
  // The user a connection's channel is authorised for (after joins and token pushes).
  QString userOf(const QString &channel) const;


 private:
  struct Client;
  void onMessage(Client *client, const QString &text);
  void reply(Client *client, const QJsonObject &frame, bool ok, const QJsonObject &response = {});
  bool authorised(const QString &userId, const QString &topic) const;

  LocalBackend &backend_;
  QTcpServer server_;
  std::unique_ptr<QWebSocketServer> sockets_;
  std::vector<std::unique_ptr<Client>> clients_;
  std::vector<Frame> received_;
  int opened_ = 0;
  bool onBackendPort_ = false;
};

}  // namespace localbackend
