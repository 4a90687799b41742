#include "HttpClient.h"

#include <QBuffer>
#include <QFile>
#include <QCoreApplication>
#include <QHostAddress>
#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace platform {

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
  bool tooLarge = false;
  if (request.maxResponseBytes) {
    QNetworkReply *r = reply.get();
    const qint64 limit = *request.maxResponseBytes;
    const auto check = [r, limit, &tooLarge](qint64 received, qint64 total) {
      if (tooLarge || (received <= limit && total <= limit)) return;
      tooLarge = true;
      QMetaObject::invokeMethod(r, [r] { r->abort(); }, Qt::QueuedConnection);
    };
    QObject::connect(r, &QNetworkReply::downloadProgress, r, check);
    // A declared length over the limit ends it before any body arrives.
    QObject::connect(r, &QNetworkReply::metaDataChanged, r, [r, check] {
      check(0, r->header(QNetworkRequest::ContentLengthHeader).toLongLong());
    });
  }
  bool fileFailed = false;
  std::unique_ptr<QFile> sink;
  if (!request.bodyFile.isEmpty()) {
    sink = std::make_unique<QFile>(request.bodyFile);
    if (!sink->open(QIODevice::WriteOnly | QIODevice::Truncate, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
      reply->abort();
      fileFailed = true;
    } else {
      QNetworkReply *r = reply.get();
      QFile *f = sink.get();
      QObject::connect(r, &QNetworkReply::readyRead, r, [r, f, &fileFailed] {
        const QByteArray chunk = r->readAll();
        if (!fileFailed && f->write(chunk) != chunk.size()) {
          fileFailed = true;
          QMetaObject::invokeMethod(r, [r] { r->abort(); }, Qt::QueuedConnection);
        }
      });
    }
  }
  bool pastDeadline = false;
  if (request.totalTimeoutMs) {
    QNetworkReply *r = reply.get();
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

  HttpResponse response;
  if (tooLarge) {
    response.tooLarge = true;
    response.errorString = QStringLiteral("The answer was larger than %1 bytes.").arg(*request.maxResponseBytes);
    co_return response;
  }
  if (pastDeadline && reply->error() != QNetworkReply::NoError) {
    // Ended mid-body: whatever status came first, there is no answer.
    response.timedOut = true;
    response.networkError = int(reply->error());
    response.errorString = QStringLiteral("The request timed out.");
    co_return response;
  }
  if (sink) {
    if (!fileFailed && reply->isOpen()) {
      const QByteArray rest = reply->readAll();
      fileFailed = sink->write(rest) != rest.size();
    }
    fileFailed = !sink->flush() || fileFailed;
    sink->close();
    if (fileFailed) {
      response.errorString = QStringLiteral("The answer could not be written to %1.").arg(request.bodyFile);
      co_return response;
    }
  }
  response.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (!sink && reply->isOpen()) response.body = reply->readAll();
  response.headers = reply->rawHeaderPairs();
  if (response.status == 0) {
    response.networkError = int(reply->error());
    response.cancelled = cancelled;
    // Qt ends a transfer that went quiet past its time-out as "cancelled".
    response.timedOut = !cancelled && (pastDeadline || reply->error() == QNetworkReply::OperationCanceledError ||
                                       reply->error() == QNetworkReply::TimeoutError);
    response.errorString = response.timedOut ? QStringLiteral("The request timed out.") : reply->errorString();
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
