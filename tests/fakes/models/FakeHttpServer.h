// A small HTTP/1.1 server on 127.0.0.1 for the chat-completions and model
// fakes: every request is recorded with its headers in the order sent, and a
// handler answers it, possibly late, slowly, or cut off part-way.
#pragma once

#include "fakes/backend/LocalNames.h"
#include "support/Waits.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace fake {

using RecordedRequest = WireRequest;

struct Answer {
  int status = 200;
  QList<QPair<QByteArray, QByteArray>> headers;
  QByteArray body;
  int delayMs = 0;         // before the status line goes out
  qint64 cutAfter = -1;    // the connection closes after this many body bytes
  int chunkDelayMs = 0;    // the body goes out in chunks this far apart
  qint64 chunkBytes = 64 * 1024;
  bool drop = false;       // closed without an answer

  static Answer json(int status, const QJsonObject &o);
  static Answer text(int status, const QByteArray &body, const QByteArray &contentType = "text/plain");
};

class FakeHttpServer : public QObject {
 public:
  using Handler = std::function<Answer(const RecordedRequest &)>;
  explicit FakeHttpServer(Handler handler);
  ~FakeHttpServer() override;

  bool listen(quint16 port = 0);
  QString url() const;  // "http://127.0.0.1:<port>"
  quint16 port() const { return listener_.port(); }

  const std::vector<RecordedRequest> &requests() const { return requests_; }
  std::vector<RecordedRequest> requestsTo(const QString &pathPrefix) const;
  void clearRequests() { requests_.clear(); }
  // Runs the event loop until n requests under the prefix have arrived.
  bool waitForRequests(const QString &pathPrefix, int n, int timeoutMs = vantry_test::kWaitTimeoutMs) const;
  // Bodies whose last byte went out (or was cut) so far.
  int answersFinished() const { return finished_; }

 protected:
  void setHandler(Handler handler) { handler_ = std::move(handler); }

 private:
  void onRequest(QPointer<QTcpSocket> socket, WireRequest request);
  void answer(QPointer<QTcpSocket> socket, Answer a, bool keepAlive);
  void sendBody(QPointer<QTcpSocket> socket, QByteArray rest, qint64 cutLeft, int chunkDelayMs, qint64 chunkBytes,
                bool keepAlive);

  Handler handler_;
  HttpListener listener_;
  std::vector<RecordedRequest> requests_;
  int finished_ = 0;
};

}  // namespace fake
