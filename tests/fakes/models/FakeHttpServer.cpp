/*
 * Records each request, asks the handler for an Answer, and plays that answer out on the event
 * loop. onRequest() starts a timer for the delay, answer() writes the head, and sendBody() re-arms
 * itself until the body is out or cut. Sockets travel as QPointer, since the client may disconnect
 * between those steps.
 */
#include "FakeHttpServer.h"

#include "support/Waits.h"

#include <QJsonDocument>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace fake {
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

FakeHttpServer::FakeHttpServer(Handler handler)
    : handler_(std::move(handler)),
      listener_([this](QPointer<QTcpSocket> socket, WireRequest request) { onRequest(socket, std::move(request)); }) {}

FakeHttpServer::~FakeHttpServer() = default;

bool FakeHttpServer::listen(quint16 port) { return listener_.listen(port); }

QString FakeHttpServer::url() const { return listener_.url(); }

std::vector<RecordedRequest> FakeHttpServer::requestsTo(const QString &pathPrefix) const {
  std::vector<RecordedRequest> out;
  for (const RecordedRequest &r : requests_)
    if (r.path.startsWith(pathPrefix)) out.push_back(r);
  return out;
}

// Counts everything recorded since the last clearRequests(), not just arrivals during the wait, so
// it can succeed at once.
bool FakeHttpServer::waitForRequests(const QString &pathPrefix, int n, int timeoutMs) const {
  return vantry_test::runUntil([&] { return int(requestsTo(pathPrefix).size()) >= n; }, timeoutMs);
}

void FakeHttpServer::onRequest(QPointer<QTcpSocket> socket, WireRequest request) {
  const RecordedRequest recorded = std::move(request);
  const bool keepAlive = recorded.keepAlive;
  // Recorded before the handler runs, so dropped requests are listed too. The handler runs on
  // arrival, not after the delay, which keeps scripted replies in request order.
  requests_.push_back(recorded);
  const Answer a = handler_(recorded);
  if (a.drop) {
    socket->abort();
    return;
  }
  QTimer::singleShot(a.delayMs, this, [this, socket, a, keepAlive] { answer(socket, a, keepAlive); });
}

void FakeHttpServer::answer(QPointer<QTcpSocket> socket, Answer a, bool keepAlive) {
  if (!socket) return;
  // The head is given the full body size even when cutAfter will shorten the body, so the client
  // can tell that bytes are missing.
  socket->write(responseHead(a.status, a.headers, a.body.size(), keepAlive));
  sendBody(socket, a.body, a.cutAfter, a.chunkDelayMs, a.chunkBytes, keepAlive);
}

void FakeHttpServer::sendBody(QPointer<QTcpSocket> socket, QByteArray rest, qint64 cutLeft, int chunkDelayMs,
                              qint64 chunkBytes, bool keepAlive) {
  if (!socket) return;
  // With 100 bytes, chunks of 40 and a cut after 60, the first pass sends 40 and leaves 20 to the
  // cut; the second sends those 20 and closes. Without a chunk delay the whole rest goes at once.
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
  // Stays -1 when no cut was asked for, because 0 would mean cutting before the next byte.
  const qint64 left = cutLeft >= 0 ? cutLeft - n : -1;
  QTimer::singleShot(chunkDelayMs, this, [this, socket, rest, left, chunkDelayMs, chunkBytes, keepAlive] {
    sendBody(socket, rest, left, chunkDelayMs, chunkBytes, keepAlive);
  });
}

}  // namespace fake
