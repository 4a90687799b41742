// A fake of the backend's filter_catalog read on 127.0.0.1: it answers every
// GET with the status and body a test sets and logs each request.
#pragma once

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>

#include <map>
#include <vector>

namespace vantry::testing {

// Takes one request per connection: bytes gather in pending_ until the header is complete, then
// the request is logged, answered and the connection closed. It needs a running event loop.
class FakeCatalogServer : public QObject {
 public:
  struct Request {
    QByteArray method;
    QUrl url;  // path and query
    std::map<QByteArray, QByteArray> headers;  // lower-case names
  };

  // Port 0 lets the system pick a free port, which baseUrl reads back. One newConnection signal
  // can stand for several waiting sockets, hence the loop.
  FakeCatalogServer() {
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket *socket = server_.nextPendingConnection()) {
        socket->setParent(this);
        QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onData(socket); });
      }
    });
  }

  QUrl baseUrl() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort())); }
  // Stays in force for the requests that follow until it is called again.
  void reply(int status, QByteArray body) {
    status_ = status;
    body_ = std::move(body);
  }
  const std::vector<Request> &requests() const { return requests_; }

 private:
  // Called for each piece that arrives; without the blank line that ends the header it keeps the
  // bytes and waits. A request body is not parsed.
  void onData(QTcpSocket *socket) {
    QByteArray &buffer = pending_[socket];
    buffer += socket->readAll();
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0) return;
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    Request r;
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    r.method = first.value(0);
    r.url = QUrl(QString::fromLatin1(first.value(1)));
    for (qsizetype i = 1; i < lines.size(); ++i) {
      const qsizetype colon = lines[i].indexOf(':');
      if (colon > 0) r.headers[lines[i].left(colon).trimmed().toLower()] = lines[i].mid(colon + 1).trimmed();
    }
    // Logged before the answer is written, so a client that has its reply can already find its
    // request here.
    requests_.push_back(r);
    // This ends the life of the buffer reference; the parsed fields are copies.
    pending_.erase(socket);
    QByteArray response = "HTTP/1.1 " + QByteArray::number(status_) + " X\r\nContent-Type: application/json\r\n" +
                          "Content-Length: " + QByteArray::number(body_.size()) + "\r\nConnection: close\r\n\r\n" + body_;
    socket->write(response);
    // Qt sends the bytes still waiting to be written before it closes.
    socket->disconnectFromHost();
  }

  QTcpServer server_;
  int status_ = 200;
  QByteArray body_ = "[]";
  std::vector<Request> requests_;
  std::map<QTcpSocket *, QByteArray> pending_;
};

}  // namespace vantry::testing
