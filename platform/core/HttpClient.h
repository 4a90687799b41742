// The one HTTP client: method, headers, body, time-out, status and upload
// progress, awaited as a coroutine on the main thread.
#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QUrl>

#include "platform/core/Async.h"

#include <functional>
#include <optional>
#include <vector>

class QNetworkAccessManager;

namespace platform {

struct HttpRequest {
  QByteArray method = "GET";
  QUrl url;
  std::vector<std::pair<QByteArray, QByteArray>> headers;
  QByteArray body;
  int timeoutMs = 60000;
  std::function<void(qint64 sent, qint64 total)> onUploadProgress;
  // Cancelling it aborts the request; the response then says `cancelled`.
  std::optional<CancellationToken> cancellation;
  // A request that carries a credential sets this: a redirect to another
  // origin (scheme, host or port) then comes back as the 3xx answer itself,
  // so the credential never reaches a host it was not meant for.
  bool sameOriginRedirectsOnly = false;
  // Content fetched from anywhere (pictures in a message): no cookie is sent
  // with it or kept from its answer.
  bool withoutCookies = false;
  // The largest body taken, counted as it arrives; a larger answer (or one
  // whose inflation Qt stopped, or a compressed one declared well past it)
  // is abandoned and says `tooLarge`.
  std::optional<qint64> maxResponseBytes;
  // The whole exchange's limit, however slowly bytes keep coming (`timeoutMs`
  // only ends a transfer that went quiet); past it the answer says `timedOut`.
  std::optional<int> totalTimeoutMs;
  // The body goes to this file as it arrives (created or emptied, 0600)
  // instead of into memory; the response's body is then empty. A failed
  // exchange leaves the file empty.
  QString bodyFile;

  HttpRequest &header(const QByteArray &name, const QByteArray &value) {
    headers.emplace_back(name, value);
    return *this;
  }
};

// A body that ends in error after its status (connection dropped, gone quiet,
// inflation failed) is no answer: status 0, nothing of the body kept.
struct HttpResponse {
  int status = 0;  // 0 when no whole HTTP answer arrived
  QByteArray body;
  QList<QPair<QByteArray, QByteArray>> headers;
  bool timedOut = false;
  bool cancelled = false;  // the request's cancellation token ended it
  bool tooLarge = false;   // the body grew past maxResponseBytes (status is then 0)
  int networkError = 0;    // QNetworkReply::NetworkError when status is 0
  // The peer answered, but not with HTTP (an SSH banner, a status line that
  // cannot be read): status 0, and networkError stays RemoteHostClosedError,
  // as Qt reports it.
  bool notHttp = false;
  QString errorString;     // Qt's transport error text when status is 0: never shown to users
  // The body came chunked. Qt ends a chunked body whose connection closed
  // before its last chunk as if it were whole, so such a body is only as
  // whole as its content shows (a document that reads to its end, a blob
  // whose id matches).
  bool chunked = false;

  bool isTransportError() const { return status == 0; }
  bool isSuccess() const { return status >= 200 && status < 300; }
  QByteArray header(const QByteArray &name) const;
};

class HttpClient {
 public:
  static HttpClient &shared();
  QCoro::Task<HttpResponse> send(HttpRequest request);
  QNetworkAccessManager *manager();
  // Stops the network manager and its HTTP thread; requests still under way
  // never complete. Runs by itself when the application quits.
  void shutdown();
  // Requests sent and not yet handed back to their caller (network activity).
  int requestsInFlight() const { return inFlight_; }

 private:
  QPointer<QNetworkAccessManager> manager_;
  int inFlight_ = 0;
};

// https, or http to this machine only: tokens, passwords and block lists
// must not cross the network in clear.
bool isSecureOrLocal(const QUrl &url);

}  // namespace platform
