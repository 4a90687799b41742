#include "FakeHttpServer.h"

#include "support/Waits.h"

#include <QJsonDocument>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace fake {
namespace {

bool parseRequest(QByteArray &buffer, RecordedRequest &out, bool &keepAlive) {
  const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
  if (headerEnd < 0) return false;
  const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
  const QList<QByteArray> requestLine = lines[0].trimmed().split(' ');
  if (requestLine.size() < 2) {
    buffer.clear();
    return false;
  }
  RecordedRequest r;
  r.method = requestLine[0];
  const QByteArray target = requestLine[1];
  const qsizetype q = target.indexOf('?');
  r.path = QUrl::fromPercentEncoding(q < 0 ? target : target.left(q));
  r.rawQuery = q < 0 ? QByteArray() : target.mid(q + 1);
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QByteArray line = lines[i].trimmed();
    const qsizetype colon = line.indexOf(':');
    if (colon > 0) r.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
  }
  const qint64 length = r.header("content-length").toLongLong();
  if (buffer.size() < headerEnd + 4 + length) return false;
  r.body = buffer.mid(headerEnd + 4, length);
  buffer.remove(0, headerEnd + 4 + length);
  for (const QByteArray &item : r.rawQuery.split('&')) {
    if (item.isEmpty()) continue;
    const qsizetype eq = item.indexOf('=');
    QByteArray name = eq < 0 ? item : item.left(eq);
    QByteArray value = eq < 0 ? QByteArray() : item.mid(eq + 1);
    name.replace('+', ' ');
    value.replace('+', ' ');
    r.query.append({QUrl::fromPercentEncoding(name), QUrl::fromPercentEncoding(value)});
  }
  keepAlive = r.header("connection").toLower() != "close";
  out = std::move(r);
  return true;
}

}  // namespace

QByteArray RecordedRequest::header(const QByteArray &name) const {
  for (const auto &[n, v] : headers)
    if (n.compare(name, Qt::CaseInsensitive) == 0) return v;
  return {};
}

std::optional<QString> RecordedRequest::queryValue(const QString &name) const {
  for (const auto &[n, v] : query)
    if (n == name) return v;
  return std::nullopt;
}

QJsonObject RecordedRequest::jsonObject() const { return QJsonDocument::fromJson(body).object(); }

Answer Answer::json(int status, const QJsonObject &o) {
  return text(status, QJsonDocument(o).toJson(QJsonDocument::Compact), "application/json");
}

Answer Answer::text(int status, const QByteArray &body, const QByteArray &contentType) {
  Answer a;
  a.status = status;
  a.headers.append({"Content-Type", contentType});
  a.body = body;
  return a;
}

const char *statusText(int status) {
  switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    case 416: return "Range Not Satisfiable";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    default: return "Status";
  }
}

struct FakeHttpServer::Connection {
  QPointer<QTcpSocket> socket;
  QByteArray buffer;
};

FakeHttpServer::FakeHttpServer(Handler handler) : handler_(std::move(handler)) {
  QObject::connect(&server_, &QTcpServer::newConnection, this, [this] { onNewConnection(); });
}

FakeHttpServer::~FakeHttpServer() {
  server_.close();
  for (Connection *c : connections_) {
    if (c->socket) {
      QObject::disconnect(c->socket, nullptr, this, nullptr);
      c->socket->abort();
      c->socket->deleteLater();
    }
    delete c;
  }
}

bool FakeHttpServer::listen(quint16 port) { return server_.listen(QHostAddress::LocalHost, port); }

QString FakeHttpServer::url() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }

std::vector<RecordedRequest> FakeHttpServer::requestsTo(const QString &pathPrefix) const {
  std::vector<RecordedRequest> out;
  for (const RecordedRequest &r : requests_)
    if (r.path.startsWith(pathPrefix)) out.push_back(r);
  return out;
}

bool FakeHttpServer::waitForRequests(const QString &pathPrefix, int n, int timeoutMs) const {
  return vantry_test::runUntil([&] { return int(requestsTo(pathPrefix).size()) >= n; }, timeoutMs);
}

void FakeHttpServer::onNewConnection() {
  while (QTcpSocket *socket = server_.nextPendingConnection()) {
    auto *c = new Connection{socket, {}};
    connections_.push_back(c);
    QObject::connect(socket, &QTcpSocket::readyRead, this, [this, c] { onReadyRead(c); });
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
  }
}

void FakeHttpServer::onReadyRead(Connection *c) {
  if (!c->socket) return;
  c->buffer += c->socket->readAll();
  RecordedRequest request;
  bool keepAlive = true;
  while (parseRequest(c->buffer, request, keepAlive)) {
    requests_.push_back(request);
    Answer a = handler_(request);
    if (a.drop) {
      c->socket->abort();
      return;
    }
    QPointer<QTcpSocket> socket = c->socket;
    QTimer::singleShot(a.delayMs, this, [this, socket, a, keepAlive] { answer(socket, a, keepAlive); });
  }
}

void FakeHttpServer::answer(QPointer<QTcpSocket> socket, Answer a, bool keepAlive) {
  if (!socket) return;
  QByteArray head = "HTTP/1.1 " + QByteArray::number(a.status) + ' ' + statusText(a.status) + "\r\n";
  for (const auto &[name, value] : a.headers) head += name + ": " + value + "\r\n";
  head += "Content-Length: " + QByteArray::number(a.body.size()) + "\r\n";
  head += keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
  socket->write(head);
  sendBody(socket, a.body, a.cutAfter, a.chunkDelayMs, a.chunkBytes, keepAlive);
}

void FakeHttpServer::sendBody(QPointer<QTcpSocket> socket, QByteArray rest, qint64 cutLeft, int chunkDelayMs,
                              qint64 chunkBytes, bool keepAlive) {
  if (!socket) return;
  qint64 n = chunkDelayMs > 0 ? std::min<qint64>(chunkBytes, rest.size()) : rest.size();
  const bool cut = cutLeft >= 0 && cutLeft <= n;
  if (cut) n = cutLeft;
  socket->write(rest.left(n));
  rest.remove(0, n);
  if (cut) {
    ++finished_;
    socket->flush();
    socket->disconnectFromHost();
    return;
  }
  if (rest.isEmpty()) {
    ++finished_;
    if (!keepAlive) socket->disconnectFromHost();
    return;
  }
  const qint64 left = cutLeft >= 0 ? cutLeft - n : -1;
  QTimer::singleShot(chunkDelayMs, this, [this, socket, rest, left, chunkDelayMs, chunkBytes, keepAlive] {
    sendBody(socket, rest, left, chunkDelayMs, chunkBytes, keepAlive);
  });
}

}  // namespace fake
