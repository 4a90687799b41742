#include "HttpClient.h"

#include <QBuffer>
#include <QFile>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QCoroTimer>
#include <QSslSocket>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace platform {

namespace {
// What Qt holds of a body before the download waits for it to be read.
constexpr qint64 kReadBufferBytes = 256 * 1024;
// How long a closed connection's second look at the peer may take.
constexpr int kProbeWaitMs = 5000;

// Errors of the connection or the transfer itself, not the ones Qt derives
// from an HTTP error status (those come with the status and their body).
bool endedInTransport(QNetworkReply::NetworkError error) {
  if (error == QNetworkReply::NoError) return false;
  // A refused redirect comes back as the 3xx answer itself; Qt names HTTP
  // statuses with codes of every other range (400 is ProtocolInvalidOperationError).
  if (error == QNetworkReply::InsecureRedirectError || error == QNetworkReply::TooManyRedirectsError) return false;
  return int(error) < int(QNetworkReply::ProxyConnectionRefusedError) || error == QNetworkReply::ProtocolFailure;
}

// Qt stops inflating a body that grows far past what came over the wire
// (its safety check): "Decompression failed: " with no reason of zlib's.
bool stoppedInflating(const QString &errorString) {
  static const QString failed = QStringLiteral("Decompression failed:");
  return errorString.contains(QLatin1String("decompressedSafetyCheckThreshold")) ||
         (errorString.startsWith(failed) && errorString.mid(failed.size()).trimmed().isEmpty());
}

// Whether the first bytes of an answer begin an HTTP/1.x status line
// ("HTTP/1.1 200 OK"): yes, no, or none yet when what came so far fits.
std::optional<bool> beginsStatusLine(const QByteArray &bytes) {
  static const QByteArray shape = "HTTP/#.# ###";  // '#' is a digit
  const qsizetype lineEnd = bytes.indexOf('\n');
  QByteArray line = lineEnd < 0 ? bytes : bytes.left(lineEnd);
  if (lineEnd >= 0 && line.endsWith('\r')) line.chop(1);
  for (qsizetype i = 0; i < line.size() && i < shape.size(); ++i) {
    const bool fits = shape[i] == '#' ? (line[i] >= '0' && line[i] <= '9') : line[i] == shape[i];
    if (!fits) return false;
  }
  if (line.size() > shape.size()) return line[shape.size()] == ' ';
  if (lineEnd >= 0) return line.size() == shape.size();
  return std::nullopt;
}

// Qt reads an answer that is no HTTP as a connection the peer closed: it
// hangs up on a status line it cannot read, sends again, then reports
// RemoteHostClosedError. One HEAD of the same path over a socket of our own
// tells the two apart by the first bytes that come back. It carries none of
// the request's headers or query, and gives no verdict on a connection or
// handshake that fails, on silence or on bytes that still fit.
class NotHttpProbe {
 public:
  NotHttpProbe(const QUrl &url, int waitMs) {
    wake_.setSingleShot(true);
    const bool tls = url.scheme() == u"https";
    const int port = url.port(tls ? 443 : 80);
    if (url.host().isEmpty() || (tls && !QSslSocket::supportsSsl())) {
      wake_.start(0);
      return;
    }
    QSslSocket *secure = tls ? new QSslSocket() : nullptr;
    socket_.reset(tls ? secure : new QTcpSocket());
    QByteArray path = url.path(QUrl::FullyEncoded).toLatin1();
    if (path.isEmpty()) path = "/";
    const QByteArray head = "HEAD " + path + " HTTP/1.1\r\nHost: " +
                            url.adjusted(QUrl::RemoveUserInfo).authority(QUrl::FullyEncoded).toLatin1() +
                            "\r\nConnection: close\r\n\r\n";
    QTcpSocket *socket = socket_.get();
    const auto send = [socket, head] { socket->write(head); };
    QObject::connect(socket, &QIODevice::readyRead, &wake_, [this] { take(false); });
    QObject::connect(socket, &QAbstractSocket::disconnected, &wake_, [this] { take(true); });
    QObject::connect(socket, &QAbstractSocket::errorOccurred, &wake_, [this] { take(true); });
    if (secure) {
      // The same trust as the request's; HTTP/1.1 only, so a status line comes back.
      QSslConfiguration config = QSslConfiguration::defaultConfiguration();
      config.setAllowedNextProtocols(QList<QByteArray>() << QSslConfiguration::NextProtocolHttp1_1);
      secure->setSslConfiguration(config);
      QObject::connect(secure, &QSslSocket::encrypted, &wake_, send);
      secure->connectToHostEncrypted(url.host(), quint16(port));
    } else {
      QObject::connect(socket, &QAbstractSocket::connected, &wake_, send);
      socket->connectToHost(url.host(), quint16(port));
    }
    wake_.start(waitMs);
  }
  ~NotHttpProbe() {
    if (!socket_) return;
    QObject::disconnect(socket_.get(), nullptr, &wake_, nullptr);
    socket_->abort();
  }

  // Wakes when a verdict came, or at the deadline.
  QTimer &wake() { return wake_; }
  bool answeredOutsideHttp() const { return verdict_.has_value() && !*verdict_; }

 private:
  void take(bool ended) {
    if (settled_) return;
    bytes_ += socket_->read(kProbeBytes - bytes_.size());
    verdict_ = beginsStatusLine(bytes_);
    if (verdict_ || ended || bytes_.size() >= kProbeBytes) {
      settled_ = true;
      wake_.start(0);
    }
  }

  static constexpr qsizetype kProbeBytes = 64;
  QTimer wake_;
  std::unique_ptr<QTcpSocket> socket_;  // a QSslSocket for https
  QByteArray bytes_;
  std::optional<bool> verdict_;
  bool settled_ = false;
};

QCoro::Task<bool> answersOutsideHttp(QUrl url, int waitMs, std::optional<CancellationToken> cancellation) {
  NotHttpProbe probe(url, waitMs);
  QPointer<QTimer> wake(&probe.wake());
  int cancelId = 0;
  if (cancellation)
    cancelId = cancellation->onCancel([wake] {
      if (wake) QMetaObject::invokeMethod(wake, [wake] { if (wake) wake->start(0); }, Qt::QueuedConnection);
    });
  // The timer's own awaiter: awaiting its private timeout signal binds a null reference.
  co_await wake.data();
  if (cancellation) cancellation->removeOnCancel(cancelId);
  co_return probe.answeredOutsideHttp();
}
}  // namespace

QByteArray HttpResponse::header(const QByteArray &name) const {
  for (const auto &h : headers)
    if (h.first.compare(name, Qt::CaseInsensitive) == 0) return h.second;
  return {};
}

HttpClient &HttpClient::shared() {
  static HttpClient client;
  return client;
}

QNetworkAccessManager *HttpClient::manager() {
  if (!manager_) {
    manager_ = new QNetworkAccessManager();
    manager_->setAutoDeleteReplies(false);
    // The manager's HTTP thread delivers its events through the application
    // object, so it must stop while that object is whole: when the event loop
    // quits, or else first thing in the application's destructor. Left to a
    // child deletion or to exit, the thread may still be handling a closed
    // connection while the application is torn down.
    if (QCoreApplication *app = QCoreApplication::instance()) {
      QObject::connect(app, &QCoreApplication::aboutToQuit, manager_, [] { shared().shutdown(); });
      qAddPostRoutine([] { shared().shutdown(); });
    }
  }
  return manager_;
}

void HttpClient::shutdown() { delete manager_; }

QCoro::Task<HttpResponse> HttpClient::send(HttpRequest request) {
  // Counts down however the request ends.
  struct InFlight {
    int &count;
    explicit InFlight(int &c) : count(c) { ++count; }
    ~InFlight() { --count; }
  } inFlight(inFlight_);
  QElapsedTimer started;
  started.start();
  QNetworkRequest req(request.url);
  for (const auto &[name, value] : request.headers) req.setRawHeader(name, value);
  req.setTransferTimeout(request.timeoutMs);
  req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, request.sameOriginRedirectsOnly
                                                                 ? QNetworkRequest::SameOriginRedirectPolicy
                                                                 : QNetworkRequest::NoLessSafeRedirectPolicy);
  if (request.withoutCookies) {
    req.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    req.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
  }

  auto *buffer = new QBuffer();
  buffer->setData(request.body);
  buffer->open(QIODevice::ReadOnly);
  std::unique_ptr<QNetworkReply> reply(
      manager()->sendCustomRequest(req, request.method, request.body.isEmpty() && request.method == "GET" ? nullptr : buffer));
  buffer->setParent(reply.get());
  if (request.onUploadProgress) {
    QObject::connect(reply.get(), &QNetworkReply::uploadProgress, reply.get(), request.onUploadProgress);
  }
  // The body is taken as it arrives, where its size is known at once: Qt's
  // buffer stays small (the download waits while it is full), and a body past
  // the cap is refused before another chunk comes in.
  reply->setReadBufferSize(kReadBufferBytes);
  QNetworkReply *r = reply.get();
  const qint64 limit = request.maxResponseBytes.value_or(-1);
  bool tooLarge = false;
  const auto refuse = [r, &tooLarge] {
    if (tooLarge) return;
    tooLarge = true;
    QMetaObject::invokeMethod(r, [r] { r->abort(); }, Qt::QueuedConnection);
  };
  bool fileFailed = false;
  std::unique_ptr<QFile> sink;
  if (!request.bodyFile.isEmpty()) {
    sink = std::make_unique<QFile>(request.bodyFile);
    if (!sink->open(QIODevice::WriteOnly | QIODevice::Truncate, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
      reply->abort();
      fileFailed = true;
    }
  }
  QByteArray body;
  qint64 received = 0;
  QFile *file = sink.get();
  // A declared length over the limit ends it before any body arrives; one
  // within it is room taken at once (a body grown chunk by chunk ends in a
  // buffer up to twice its size). Without a limit it is not trusted with memory.
  // Qt takes the length off a compressed answer (it counts the bytes on the
  // wire, not the body) and keeps it aside. A body within the limit takes at
  // most a little more than itself on the wire, even stored as it is; a
  // length past that ends the answer too, before any of it is inflated.
  const qint64 compressedLimit = limit + limit / 128 + 1024;
  if (limit >= 0)
    QObject::connect(r, &QNetworkReply::metaDataChanged, r, [r, limit, compressedLimit, refuse, file, &body] {
      const qint64 length = r->header(QNetworkRequest::ContentLengthHeader).toLongLong();
      const qint64 compressed = r->attribute(QNetworkRequest::OriginalContentLengthAttribute).toLongLong();
      if (length > limit || compressed > compressedLimit) refuse();
      else if (!file && length > 0 && body.isEmpty()) body.reserve(qsizetype(length));
    });
  const auto take = [r, limit, refuse, file, &body, &received, &tooLarge, &fileFailed] {
    while (!tooLarge && !fileFailed && r->bytesAvailable() > 0) {
      const QByteArray chunk = r->read(kReadBufferBytes);
      if (chunk.isEmpty()) break;
      received += chunk.size();
      if (limit >= 0 && received > limit) {
        refuse();
        break;
      }
      if (!file) {
        body += chunk;
      } else if (file->write(chunk) != chunk.size()) {
        fileFailed = true;
        QMetaObject::invokeMethod(r, [r] { r->abort(); }, Qt::QueuedConnection);
      }
    }
  };
  if (!fileFailed) QObject::connect(r, &QNetworkReply::readyRead, r, take);
  // Qt's own stop of a body inflating far past what came over the wire is
  // told at once, but the reply then only finishes at a time-out: the cap
  // is passed now, and the request ends now.
  QObject::connect(r, &QNetworkReply::errorOccurred, r, [r, refuse] {
    if (stoppedInflating(r->errorString())) refuse();
  });
  bool pastDeadline = false;
  if (request.totalTimeoutMs) {
    auto *deadline = new QTimer(r);
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, r, [r, &pastDeadline] {
      pastDeadline = true;
      r->abort();
    });
    deadline->start(*request.totalTimeoutMs);
  }
  bool cancelled = false;
  int cancelId = 0;
  if (request.cancellation) {
    QPointer<QNetworkReply> watched(reply.get());
    cancelId = request.cancellation->onCancel([watched, &cancelled] {
      cancelled = true;
      if (watched) QMetaObject::invokeMethod(watched, [watched] { if (watched) watched->abort(); }, Qt::QueuedConnection);
    });
  }
  if (!reply->isFinished()) co_await qCoro(reply.get()).waitForFinished();
  if (request.cancellation) request.cancellation->removeOnCancel(cancelId);

  if (!tooLarge && !fileFailed && reply->isOpen()) take();

  HttpResponse response;
  const auto failed = [&] {
    // Nothing of a failed exchange is handed on, nor left in the body file.
    if (sink) {
      sink->close();
      sink->resize(0);
    }
    return response;
  };
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  const QNetworkReply::NetworkError error = reply->error();
  const bool inflationStopped = error != QNetworkReply::NoError && stoppedInflating(reply->errorString());
  if (tooLarge || inflationStopped) {
    response.tooLarge = true;
    response.errorString = limit >= 0 ? QStringLiteral("The answer was larger than %1 bytes.").arg(limit)
                                      : QStringLiteral("The answer inflated past what its size allows.");
    co_return failed();
  }
  if (pastDeadline && error != QNetworkReply::NoError) {
    // Ended mid-body: whatever status came first, there is no answer.
    response.timedOut = true;
    response.networkError = int(error);
    response.errorString = QStringLiteral("The request timed out.");
    co_return failed();
  }
  if (sink) {
    fileFailed = !sink->flush() || fileFailed;
    if (fileFailed) {
      response.errorString = QStringLiteral("The answer could not be written to %1.").arg(request.bodyFile);
      co_return failed();
    }
  }
  const bool inflationFailed = reply->errorString().startsWith(QLatin1String("Decompression failed"));
  if (status != 0 && (endedInTransport(error) || inflationFailed)) {
    // A status came, then the body was cut (connection dropped, went quiet,
    // inflation failed): a half answer is no answer.
    response.networkError = int(error);
    response.timedOut = !cancelled && (error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError);
    response.cancelled = cancelled;
    response.errorString = response.timedOut ? QStringLiteral("The request timed out.")
                                             : QStringLiteral("The answer was cut off: %1").arg(reply->errorString());
    co_return failed();
  }
  if (sink) sink->close();
  response.status = status;
  if (!sink) response.body = std::move(body);
  response.headers = reply->rawHeaderPairs();
  response.chunked = response.header("Transfer-Encoding").toLower().contains("chunked");
  if (response.status == 0) {
    response.networkError = int(error);
    response.cancelled = cancelled;
    // Qt ends a transfer that went quiet past its time-out as "cancelled".
    response.timedOut = !cancelled && (pastDeadline || error == QNetworkReply::OperationCanceledError ||
                                       error == QNetworkReply::TimeoutError);
    response.errorString = response.timedOut ? QStringLiteral("The request timed out.") : reply->errorString();
    if (sink) sink->resize(0);
    // The look waits no longer than the request had left of its own limits
    // (counted from its start: the quiet limit's last activity is not known
    // here), so a caller never waits past the time it allowed.
    const qint64 spent = started.elapsed();
    qint64 leftMs = kProbeWaitMs;
    if (request.timeoutMs > 0) leftMs = std::min<qint64>(leftMs, request.timeoutMs - spent);
    if (request.totalTimeoutMs) leftMs = std::min<qint64>(leftMs, *request.totalTimeoutMs - spent);
    if (error == QNetworkReply::RemoteHostClosedError && !response.cancelled && !response.timedOut && leftMs > 0) {
      response.notHttp = co_await answersOutsideHttp(reply->url(), int(leftMs), request.cancellation);
      if (request.cancellation && request.cancellation->isCancelled()) {
        // Cancelled during the look: the caller asked to stop, so that is the answer.
        response.notHttp = false;
        response.cancelled = true;
      } else if (response.notHttp) {
        response.errorString = QStringLiteral("The server answered with something that is not HTTP.");
      }
    }
  }
  co_return response;
}

bool isSecureOrLocal(const QUrl &url) {
  if (url.scheme() == u"https") return true;
  if (url.scheme() != u"http") return false;
  if (url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
  const QHostAddress address(url.host());
  return !address.isNull() && address.isLoopback();
}

}  // namespace platform
