// The socket side of the local backend and the tests' HTTP servers: listens on 127.0.0.1, reads
// HTTP/1.1 requests off each connection (several may come on one) and hands
// each to `onRequest` with its socket; what answers is the server's own.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>
#include <map>
#include <optional>

namespace localbackend {

struct WireRequest {
  QByteArray header(const QByteArray &name) const;  // case-insensitive; empty when absent
  std::optional<QString> queryValue(const QString &name) const;
  QJsonObject jsonObject() const;  // empty unless the body is a JSON object

  QByteArray method;
  QString path;  // decoded, without the query
  QByteArray rawQuery;
  QList<QPair<QString, QString>> query;          // decoded items, in order
  QList<QPair<QByteArray, QByteArray>> headers;  // as sent, in order
  QByteArray body;
  bool keepAlive = true;  // no "Connection: close"
};

// Takes the first request off `buffer`; false while it is incomplete. A
// request line that cannot be read empties the buffer.
bool takeRequest(QByteArray &buffer, WireRequest &out);

class HttpListener : public QObject {
 public:
  using OnRequest = std::function<void(QPointer<QTcpSocket> socket, WireRequest request)>;
  explicit HttpListener(OnRequest onRequest);
  ~HttpListener() override;  // aborts the connections still open

  // A connection whose first request carries "Upgrade: websocket" goes to
  // `handler` before anything of it is read (the handler owns it from then on).
  void setUpgradeHandler(std::function<void(QTcpSocket *socket, const WireRequest &head)> handler) {
    upgrade_ = std::move(handler);
  }
  bool listen(quint16 port = 0);
  quint16 port() const { return server_.serverPort(); }
  QString url() const;  // "http://127.0.0.1:<port>"

 private:
  void onReadyRead(QTcpSocket *socket);

  OnRequest onRequest_;
  QTcpServer server_;
  bool handOver(QTcpSocket *socket);

  std::map<QTcpSocket *, QByteArray> buffers_;
  std::function<void(QTcpSocket *socket, const WireRequest &head)> upgrade_;
  std::map<QTcpSocket *, bool> served_;  // a connection that had a request is never upgraded
};

// "HTTP/1.1 <status> <reason>\r\n", the headers, Content-Length and Connection.
QByteArray responseHead(int status, const QList<QPair<QByteArray, QByteArray>> &headers, qint64 bodySize,
                        bool keepAlive);
const char *reasonPhrase(int status);

}  // namespace localbackend
