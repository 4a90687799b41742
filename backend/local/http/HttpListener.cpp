/*
 * Turns the bytes arriving on local TCP connections into WireRequest objects and builds response
 * heads. Each socket has a buffer in `buffers_`; onReadyRead() appends to it and lets
 * takeRequest() cut off complete requests, one at a time, for the callback. If an upgrade handler
 * is set, handOver() first peeks at a new connection and may give the socket away, after which the
 * listener holds nothing of it.
 */
#include "HttpListener.h"

#include <QJsonDocument>
#include <QUrl>

namespace localbackend {

// When a header is repeated, the first one sent wins.
QByteArray WireRequest::header(const QByteArray &name) const {
  for (const auto &[n, v] : headers)
    if (n.compare(name, Qt::CaseInsensitive) == 0) return v;
  return {};
}

// Tells a missing item from an empty one: for "?a", "a" gives an empty string and "b" gives
// nullopt. Names are matched case-sensitively.
std::optional<QString> WireRequest::queryValue(const QString &name) const {
  for (const auto &[n, v] : query)
    if (n == name) return v;
  return std::nullopt;
}

QJsonObject WireRequest::jsonObject() const { return QJsonDocument::fromJson(body).object(); }

// While the request is incomplete, `buffer` and `out` stay untouched, so the caller appends more
// bytes and calls again; parsing then starts over from the first byte.
bool takeRequest(QByteArray &buffer, WireRequest &out) {
  const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
  if (headerEnd < 0) return false;
  const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
  const QList<QByteArray> requestLine = lines[0].trimmed().split(' ');
  if (requestLine.size() < 2) {
    buffer.clear();
    return false;
  }
  WireRequest r;
  r.method = requestLine[0];
  const QByteArray target = requestLine[1];
  const qsizetype q = target.indexOf('?');
  // Split at "?" before decoding, so a "%3F" in the path becomes a question mark there and does
  // not start the query.
  r.path = QUrl::fromPercentEncoding(q < 0 ? target : target.left(q));
  r.rawQuery = q < 0 ? QByteArray() : target.mid(q + 1);
  qint64 length = 0;
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QByteArray line = lines[i].trimmed();
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0) continue;
    const QByteArray name = line.left(colon).trimmed(), value = line.mid(colon + 1).trimmed();
    r.headers.append({name, value});
    if (name.compare("content-length", Qt::CaseInsensitive) == 0) length = value.toLongLong();
    if (name.compare("connection", Qt::CaseInsensitive) == 0) r.keepAlive = value.toLower() != "close";
  }
  // With the blank line found at 40 and a Content-Length of 10, the body starts at 44 and 54 bytes
  // are needed. Bytes after that stay in the buffer as the start of the next request.
  if (buffer.size() < headerEnd + 4 + length) return false;
  r.body = buffer.mid(headerEnd + 4, length);
  buffer.remove(0, headerEnd + 4 + length);
  // Query items: "+" is a space and "%XX" a byte, as form-style servers read them.
  for (const QByteArray &item : r.rawQuery.split('&')) {
    if (item.isEmpty()) continue;
    const qsizetype eq = item.indexOf('=');
    QByteArray name = eq < 0 ? item : item.left(eq);
    QByteArray value = eq < 0 ? QByteArray() : item.mid(eq + 1);
    // Done before percent-decoding, so an encoded plus survives: "a+b%2Bc" becomes "a b+c".
    name.replace('+', ' ');
    value.replace('+', ' ');
    r.query.append({QUrl::fromPercentEncoding(name), QUrl::fromPercentEncoding(value)});
  }
  out = std::move(r);
  return true;
}

HttpListener::HttpListener(OnRequest onRequest) : onRequest_(std::move(onRequest)) {
  QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
    // One signal can stand for several waiting connections, hence the loop.
    while (QTcpSocket *socket = server_.nextPendingConnection()) {
      // Creates the empty buffer whose presence marks the socket as the listener's own.
      buffers_[socket];
      QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
      QObject::connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
        buffers_.erase(socket);
        served_.erase(socket);
        socket->deleteLater();
      });
    }
  });
}

HttpListener::~HttpListener() {
  server_.close();
  // Aborting a socket reports its disconnection; nobody may listen by then.
  std::map<QTcpSocket *, QByteArray> open;
  open.swap(buffers_);
  for (const auto &[socket, buffer] : open) {
    QObject::disconnect(socket, nullptr, this, nullptr);
    socket->abort();
    socket->deleteLater();
  }
}

bool HttpListener::listen(quint16 port) { return server_.listen(QHostAddress::LocalHost, port); }

QString HttpListener::url() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }

// True means onReadyRead() must stop: the socket was given away, or its head is still incomplete.
// False means the bytes are read as plain HTTP, as also happens when 16384 bytes hold no blank
// line.
bool HttpListener::handOver(QTcpSocket *socket) {
  // Peeked, not read: the WebSocket server reads the handshake itself.
  QByteArray head = socket->peek(16384);
  if (!head.contains("\r\n\r\n")) return head.size() < 16384;  // wait for the rest of the head
  served_[socket] = true;
  WireRequest request;
  if (!takeRequest(head, request) || request.header("upgrade").toLower() != "websocket") return false;
  // Cut loose before the handler runs, so a later disconnection no longer makes the listener
  // delete a socket it does not own.
  QObject::disconnect(socket, nullptr, this, nullptr);
  buffers_.erase(socket);
  served_.erase(socket);
  upgrade_(socket, request);
  return true;
}

void HttpListener::onReadyRead(QTcpSocket *socket) {
  const auto it = buffers_.find(socket);
  if (it == buffers_.end()) return;
  if (upgrade_ && !served_[socket] && it->second.isEmpty() && handOver(socket)) return;
  it->second += socket->readAll();
  // The callback may delete the socket or make its buffer entry vanish, so each round checks both
  // and looks the buffer up anew instead of using `it`.
  const QPointer<QTcpSocket> alive(socket);
  WireRequest request;
  // A handler may abort the connection (a scripted drop): what else it sent is not read.
  while (alive && alive->state() == QAbstractSocket::ConnectedState && buffers_.count(socket) &&
         takeRequest(buffers_[socket], request))
    onRequest_(alive, std::move(request));
}

// Adds Content-Length and Connection itself, so `headers` should not contain them.
QByteArray responseHead(int status, const QList<QPair<QByteArray, QByteArray>> &headers, qint64 bodySize,
                        bool keepAlive) {
  QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
  for (const auto &[name, value] : headers) head += name + ": " + value + "\r\n";
  head += "Content-Length: " + QByteArray::number(bodySize) + "\r\n";
  head += keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
  return head;
}

const char *reasonPhrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 409: return "Conflict";
    case 416: return "Range Not Satisfiable";
    case 422: return "Unprocessable Entity";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
  }
}

}  // namespace localbackend
