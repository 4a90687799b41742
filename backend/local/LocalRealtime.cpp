/*
 * Accepts WebSocket connections, lets them join channels under a checked user token, and pushes
 * broadcasts to those that joined. Sockets come from server_'s own port or from the backend's
 * upgrade handler; both ways lead into sockets_, whose newConnection handler checks path and key
 * and adds a Client to clients_. After that onMessage changes the Client's joined map, which
 * broadcast and the counting methods read. A Client leaves through its socket's disconnected
 * signal, which can fire in the middle of an abort, so code that closes sockets must guard its
 * loop over clients_.
 */
#include "LocalRealtime.h"


#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QTimer>
#include <QUrlQuery>
#include <QWebSocket>
#include <QWebSocketServer>

#include <algorithm>
#include <map>

namespace localbackend {

// Held in clients_ by unique_ptr, so the raw Client pointer captured by the socket's handlers
// stays valid when the vector grows or shifts.
struct LocalRealtime::Client {
  int number = 0;
  QWebSocket *socket = nullptr;
  std::map<QString, QString> joined;  // topic → authorised user id
};

LocalRealtime::LocalRealtime(LocalBackend &backend)
    : backend_(backend),
      sockets_(std::make_unique<QWebSocketServer>(QStringLiteral("vantry-local-realtime"), QWebSocketServer::NonSecureMode)) {
  // The hook captures this, so the destructor has to clear it. The backend is held by reference
  // and must outlive this object.
  backend_.broadcaster = [this](const QString &channel, const QString &event, const QJsonObject &payload) {
    broadcast(channel, event, payload);
  };
  // Each accepted TCP connection is handed to the WebSocket server, which
  // completes the upgrade.
  QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
    while (QTcpSocket *tcp = server_.nextPendingConnection()) sockets_->handleConnection(tcp);
  });
  QObject::connect(sockets_.get(), &QWebSocketServer::newConnection, this, [this] {
    while (QWebSocket *socket = sockets_->nextPendingConnection()) {
      const QUrl url = socket->requestUrl();
      const QString apiKey = QUrlQuery(url).queryItemValue(QStringLiteral("apikey"));
      // Checked before a Client exists, so a refused socket is neither counted in opened_ nor seen
      // by connectionCount().
      if (url.path() != u"/realtime/v1/websocket" || !backend_.isAnonKey(apiKey)) {
        socket->close(QWebSocketProtocol::CloseCodePolicyViolated);
        socket->deleteLater();
        continue;
      }
      auto client = std::make_unique<Client>();
      // Numbers start at 1 and are not reused: a client that reconnects gets a new one, which
      // tells its frames in received_ apart from the earlier ones.
      client->number = ++opened_;
      client->socket = socket;
      Client *c = client.get();
      clients_.push_back(std::move(client));
      QObject::connect(socket, &QWebSocket::textMessageReceived, this,
                       [this, c](const QString &text) { onMessage(c, text); });
      // disconnected() may come more than once, and from inside abort().
      QObject::connect(socket, &QWebSocket::disconnected, this, [this, c] {
        // The captured pointer is compared and not dereferenced, so a repeated signal for a Client
        // already removed ends at the check below.
        const auto it = std::find_if(clients_.begin(), clients_.end(),
                                     [c](const std::unique_ptr<Client> &x) { return x.get() == c; });
        if (it == clients_.end()) return;
        // Moved out before the erase, so the socket pointer can still be read afterwards. The
        // socket is emitting this signal, hence deleteLater() and not a direct delete.
        std::unique_ptr<Client> gone = std::move(*it);
        clients_.erase(it);
        QObject::disconnect(gone->socket, nullptr, this, nullptr);
        gone->socket->deleteLater();
      });
    }
  });
}

LocalRealtime::~LocalRealtime() {
  // The hooks go first, so the backend cannot call into a half-destroyed object. Signals are
  // disconnected before abort(), since the disconnected handler would otherwise erase from
  // clients_ while this loop walks it.
  backend_.broadcaster = nullptr;
  if (onBackendPort_) backend_.setUpgradeHandler(nullptr);
  for (auto &c : clients_) {
    QObject::disconnect(c->socket, nullptr, this, nullptr);
    c->socket->abort();
  }
  // The server owns the sockets and deletes them with itself.
}

// Port 0 lets the system pick a free port; url() can report it once this has returned true.
bool LocalRealtime::listen() { return server_.listen(QHostAddress::LocalHost, 0); }

void LocalRealtime::serveOnBackendPort() {
  onBackendPort_ = true;
  backend_.setUpgradeHandler([this](QTcpSocket *tcp) { sockets_->handleConnection(tcp); });
}

QString LocalRealtime::url() const {
  return onBackendPort_ ? backend_.url() : QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort());
}

std::vector<LocalRealtime::Frame> LocalRealtime::received(const QString &event, const QString &topic) const {
  std::vector<Frame> out;
  for (const Frame &f : received_)
    if (f.event() == event && (topic.isEmpty() || f.topic() == topic)) out.push_back(f);
  return out;
}

bool LocalRealtime::authorised(const QString &userId, const QString &topic) const {
  // An empty user id is how onMessage passes on a bad or expired token, so it is refused before
  // any rule is asked.
  if (userId.isEmpty() || !topic.startsWith(u"realtime:")) return false;
  const QString channel = topic.mid(int(qstrlen("realtime:")));
  // A joinRule replaces the engine's rules and is not combined with them. For "realtime:friends:7"
  // both are asked about "friends:7".
  if (joinRule) return joinRule(userId, channel);
  return backend_.engine() && backend_.engine()->mayJoin(backend_, userId, channel);
}

void LocalRealtime::reply(Client *client, const QJsonObject &frame, bool ok, const QJsonObject &response) {
  // ref and join_ref are echoed so the client can pair the answer with its request. A field the
  // frame lacks is left out of the answer, because inserting an undefined value adds no key.
  const QJsonObject answer{{"topic", frame.value(QStringLiteral("topic"))},
                           {"event", "phx_reply"},
                           {"payload", QJsonObject{{"status", ok ? "ok" : "error"}, {"response", response}}},
                           {"ref", frame.value(QStringLiteral("ref"))},
                           {"join_ref", frame.value(QStringLiteral("join_ref"))}};
  client->socket->sendTextMessage(QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact)));
}

void LocalRealtime::onMessage(Client *client, const QString &text) {
  // Text that is not a JSON object becomes an empty frame: it is still recorded, but matches no
  // event below and gets no answer.
  const QJsonObject frame = QJsonDocument::fromJson(text.toUtf8()).object();
  // Recorded before the silent check, so a test can see what was sent to a server that does not
  // answer.
  if (keepFrames) received_.push_back(Frame{client->number, frame});
  if (silent) return;
  const QString event = frame.value(QStringLiteral("event")).toString();
  const QString topic = frame.value(QStringLiteral("topic")).toString();
  const QJsonObject payload = frame.value(QStringLiteral("payload")).toObject();
  const auto userFor = [this](const QString &token) {
    bool expired = false;
    const LocalUser *user = backend_.userForToken(token, &expired);
    return user && !expired ? user->id : QString();
  };
  if (event == u"heartbeat" && topic == u"phoenix") {
    reply(client, frame, true);
  } else if (event == u"phx_join") {
    noteForSchemaCheck(QJsonObject{{"method", "JOIN"}, {"path", topic}});
    const bool isPrivate = payload.value(QStringLiteral("config")).toObject().value(QStringLiteral("private")).toBool();
    const QString userId = userFor(payload.value(QStringLiteral("access_token")).toString());
    if (refuseJoins || !isPrivate || !authorised(userId, topic)) {
      reply(client, frame, false, QJsonObject{{"reason", "Unauthorized: you do not have permissions to read from this Channel topic"}});
      return;
    }
    // Joining a topic again replaces the user id, so the topic still counts once for this
    // connection.
    client->joined[topic] = userId;
    reply(client, frame, true);
  } else if (event == u"phx_leave") {
    client->joined.erase(topic);
    reply(client, frame, true);
  } else if (event == u"access_token") {
    // A token for another user, or a bad one, ends the channel as the backend does.
    const QString userId = userFor(payload.value(QStringLiteral("access_token")).toString());
    auto it = client->joined.find(topic);
    // A token for a topic this connection has not joined is ignored without an answer.
    if (it == client->joined.end()) return;
    // The new token is held to the same rule as a join. If user 8's token is pushed on
    // "realtime:friends:7" and the rule refuses 8, the channel closes but the socket stays open
    // for its other topics.
    if (!authorised(userId, topic)) {
      client->joined.erase(it);
      const QJsonObject close{{"topic", topic}, {"event", "phx_close"}, {"payload", QJsonObject()}, {"ref", QJsonValue()}};
      client->socket->sendTextMessage(QString::fromUtf8(QJsonDocument(close).toJson(QJsonDocument::Compact)));
      return;
    }
    it->second = userId;
  }
}

int LocalRealtime::broadcast(const QString &channel, const QString &event, const QJsonObject &payload) {
  const QString topic = QStringLiteral("realtime:") + channel;
  const QJsonObject frame{{"topic", topic},
                          {"event", "broadcast"},
                          {"payload", QJsonObject{{"type", "broadcast"}, {"event", event}, {"payload", payload}}},
                          {"ref", QJsonValue()}};
  const QString text = QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact));
  int reached = 0;
  for (auto &c : clients_)
    if (c->joined.count(topic)) {
      c->socket->sendTextMessage(text);
      ++reached;
    }
  return reached;
}

void LocalRealtime::dropConnections() {
  // abort() can run the disconnected handler at once, which erases from clients_, so the sockets
  // are copied out first. Clearing joined beforehand keeps a broadcast made during the aborts from
  // reaching a connection about to close.
  std::vector<QWebSocket *> sockets;
  for (auto &c : clients_) {
    c->joined.clear();
    sockets.push_back(c->socket);
  }
  for (QWebSocket *socket : sockets) socket->abort();
}

int LocalRealtime::connectionCount() const { return int(clients_.size()); }

int LocalRealtime::joinedCount(const QString &channel) const {
  const QString topic = QStringLiteral("realtime:") + channel;
  int n = 0;
  for (const auto &c : clients_) n += c->joined.count(topic) ? 1 : 0;
  return n;
}

QString LocalRealtime::userOf(const QString &channel) const {
  const QString topic = QStringLiteral("realtime:") + channel;
  // With several connections on the channel, the one that connected earliest decides the answer.
  for (const auto &c : clients_)
    if (auto it = c->joined.find(topic); it != c->joined.end()) return it->second;
  return {};
}

}  // namespace localbackend
