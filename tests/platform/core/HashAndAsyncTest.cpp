#include "platform/core/Async.h"
#include "platform/core/ClockTimers.h"
#include "platform/core/Date.h"
#include "platform/core/Hash.h"
#include "platform/core/HttpClient.h"
#include "platform/core/Log.h"

#include <gtest/gtest.h>

#include "support/RawPeer.h"
#include "support/RefusedPort.h"
#include "support/Waits.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QProcess>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QFileInfo>


using namespace platform;

TEST(Hash, KnownDigestsAndUuidForms) {
  EXPECT_EQ(Hash::sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(Hash::sha1Hex("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_EQ(Hash::md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
  const QByteArray digest = Hash::sha256("abc");
  EXPECT_EQ(Hash::uuidTextFromDigest(digest, 0, false, false), "ba7816bf-8f01-cfea-4141-40de5dae2223");
  EXPECT_EQ(Hash::uuidTextFromDigest(digest, 5, true, true), "BA7816BF-8F01-5FEA-8141-40DE5DAE2223");
}

// The streamed digest (OpenSSL's, from the digest plugin) is the one of the
// whole data, however it is cut.
TEST(Hash, StreamedSha256IsTheDigestOfTheWhole) {
  QStringList lines;  // the plugin opens without a word
  setLogSink([&](LogLevel, const QString &m) { lines << m; });
  QByteArray data(3 * 1024 * 1024 + 17, Qt::Uninitialized);
  for (qsizetype i = 0; i < data.size(); ++i) data[i] = char((i * 131 + i / 977) & 0xFF);
  const struct {
    const char *what;
    QByteArray data;
    qsizetype piece;
  } cases[] = {{"nothing", {}, 1}, {"abc by the byte", "abc", 1}, {"3 MB whole", data, data.size()},
               {"3 MB in odd pieces", data, 65537}};
  for (const auto &c : cases) {
    Hash::Sha256Stream stream;
    for (qsizetype at = 0; at < c.data.size(); at += c.piece)
      stream.addData(c.data.constData() + at, std::min(c.piece, c.data.size() - at));
    EXPECT_EQ(stream.result(), Hash::sha256(c.data)) << c.what;
  }
  Hash::Sha256Stream abc;
  abc.addData("abc", 3);
  EXPECT_EQ(abc.result().toHex(), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  setLogSink({});
  EXPECT_TRUE(lines.isEmpty()) << lines.join(QLatin1Char('\n')).toStdString();
}

namespace {
QCoro::Task<> sleepAndRecord(bool *finished, bool *result, CancellationToken token) {
  *result = co_await sleepFor(std::chrono::milliseconds(10000), token);
  *finished = true;
}
}  // namespace

TEST(Async, CancelledSleepEndsEarly) {
  bool finished = false, result = true;
  CancellationToken token;
  detach(sleepAndRecord(&finished, &result, token));
  QTimer::singleShot(0, [token] { token.cancel(); });
  ASSERT_TRUE(vantry_test::runUntil([&] { return finished; }));
  EXPECT_FALSE(result);  // the sleep did not run out
}

TEST(Async, DetachedTasksCountUntilTheirEnd) {
  const int before = detachedTaskCount();
  detach([]() -> QCoro::Task<> { co_return; }());
  EXPECT_EQ(detachedTaskCount(), before) << "a task already at its end is not counted";

  bool finished = false, result = true;
  CancellationToken token;
  detach(sleepAndRecord(&finished, &result, token));
  EXPECT_EQ(detachedTaskCount(), before + 1);
  token.cancel();
  ASSERT_TRUE(vantry_test::runUntil([&] { return finished; }));
  EXPECT_EQ(detachedTaskCount(), before);
}

TEST(Async, GivingTheClockBackWakesSleepersAndKeepsTimersForTheTimeTheyHadLeft) {
  platform::Clock::setFixed(platform::Date::fromUnixSeconds(1'700'000'000));
  bool slept = false, timerFired = false, otherFired = false;
  auto sleeper = [](bool *flag) -> QCoro::Task<> { *flag = co_await sleepOnClock(3600); };
  detach(sleeper(&slept));
  platform::Clock::schedule(10.05, [&] { timerFired = true; });
  const int cancelled = platform::Clock::schedule(5, [&] { otherFired = true; });
  platform::Clock::cancel(cancelled);
  platform::Clock::advance(10);
  EXPECT_FALSE(timerFired);

  platform::Clock::useSystem();
  ASSERT_TRUE(vantry_test::runUntil([&] { return slept; })) << "a sleeper is not left waiting on a clock nobody advances";
  EXPECT_FALSE(timerFired) << "the timer had 50 ms left";
  ASSERT_TRUE(vantry_test::runUntil([&] { return timerFired; }));
  EXPECT_FALSE(otherFired);
}

TEST(Async, RunOnQueueResumesWithTheResult) {
  SerialQueue queue(QStringLiteral("q"));
  auto task = [](SerialQueue &q) -> QCoro::Task<int> {
    const int v = co_await runOn(q, [] { return 21 * 2; });
    co_return v;
  }(queue);
  EXPECT_EQ(QCoro::waitFor(task), 42);
}

// Quitting while a request, a queue's work and a sleeping task are under way:
// a helper program (its own application, its own exit) must end cleanly, with
// nothing resumed once its application object was gone and no network thread
// left running among the static objects destroyed at exit.
TEST(Async, QuittingWithWorkUnderWayResumesNothingAfterTheApplication) {
  QProcess helper;
  helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  helper.start(QStringLiteral(APP_SHUTDOWN), {});
  ASSERT_TRUE(helper.waitForFinished(120000)) << helper.errorString().toStdString();
  EXPECT_EQ(helper.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(helper.exitCode(), 0);
}

// A one-shot HTTP server on 127.0.0.1 that answers every request the same way.
class OneReplyServer {
 public:
  // `keepOpen`: the connection stays open after the reply (a host gone quiet).
  explicit OneReplyServer(QByteArray reply, bool keepOpen = false) : reply_(std::move(reply)) {
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, [this, keepOpen] {
      QTcpSocket *s = server_.nextPendingConnection();
      QObject::connect(s, &QTcpSocket::readyRead, s, [this, s, keepOpen] {
        received += s->readAll();
        if (received.contains("\r\n\r\n") && (received.endsWith("}") || !received.contains("Content-Length"))) {
          s->write(reply_);
          if (!keepOpen) s->disconnectFromHost();
        }
      });
    });
  }
  QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(server_.serverPort())); }
  QByteArray received;

 private:
  QTcpServer server_;
  QByteArray reply_;
};

TEST(HttpClient, SendsMethodHeadersAndBodyAndReadsStatus) {
  OneReplyServer server("HTTP/1.1 409 Conflict\r\nContent-Type: application/json\r\nContent-Length: 11\r\n"
                        "Connection: close\r\n\r\n{\"code\":1}\n");
  HttpRequest request;
  request.method = "PATCH";
  request.url = server.url();
  request.header("apikey", "k").header("Content-Type", "application/json");
  request.body = "{\"a\":1}";
  QCoro::Task<HttpResponse> sending = HttpClient::shared().send(request);
  EXPECT_EQ(HttpClient::shared().requestsInFlight(), 1);
  const HttpResponse response = QCoro::waitFor(sending);
  EXPECT_EQ(HttpClient::shared().requestsInFlight(), 0);
  EXPECT_EQ(response.status, 409);
  EXPECT_EQ(response.body, "{\"code\":1}\n");
  EXPECT_EQ(response.header("content-type"), "application/json");
  EXPECT_TRUE(server.received.startsWith("PATCH /x HTTP/1.1"));
  EXPECT_TRUE(server.received.contains("apikey: k"));
  EXPECT_TRUE(server.received.endsWith("{\"a\":1}"));
}

// A request carrying a credential asks for same-origin redirects only: a
// redirect to another port of the same host is not followed, so the second
// server never sees the credential; without the switch it is followed.
TEST(HttpClient, SameOriginSwitchKeepsACredentialFromAnotherOrigin) {
  for (const bool sameOriginOnly : {true, false}) {
    OneReplyServer elsewhere("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
    OneReplyServer first("HTTP/1.1 302 Found\r\nLocation: " + elsewhere.url().toEncoded() +
                         "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    HttpRequest request;
    request.url = first.url();
    request.header("Authorization", "Bearer secret");
    request.sameOriginRedirectsOnly = sameOriginOnly;
    const HttpResponse response = QCoro::waitFor(HttpClient::shared().send(request));
    if (sameOriginOnly) {
      EXPECT_EQ(response.status, 302);
      EXPECT_TRUE(elsewhere.received.isEmpty());
    } else {
      EXPECT_EQ(response.status, 200);
      EXPECT_EQ(response.body, "ok");
      EXPECT_FALSE(elsewhere.received.isEmpty());
    }
  }
}

TEST(HttpClient, RefusedConnectionIsATransportError) {
  vantry_test::RefusedPort refused;
  ASSERT_TRUE(refused.isValid());
  HttpRequest request;
  request.url = QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(refused.port()));
  const HttpResponse response = QCoro::waitFor(HttpClient::shared().send(request));
  EXPECT_TRUE(response.isTransportError());
  EXPECT_FALSE(response.errorString.isEmpty());
}

TEST(HttpClient, SilentServerTimesOut) {
  QTcpServer silent;
  silent.listen(QHostAddress::LocalHost, 0);
  HttpRequest request;
  request.url = QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(silent.serverPort()));
  request.timeoutMs = 200;
  const HttpResponse response = QCoro::waitFor(HttpClient::shared().send(request));
  EXPECT_TRUE(response.isTransportError());
  EXPECT_TRUE(response.timedOut);
}

// Qt says "connection closed" both when the peer hangs up and when it answers
// with something that is not HTTP; the response tells the two apart, in clear
// and inside TLS.
TEST(HttpClient, AnAnswerThatIsNotHttpIsToldFromAHangUp) {
  using Answer = vantry_test::RawPeer::Answer;
  struct Case {
    const char *name;
    Answer answer;
    std::optional<Answer> headAnswer;
    bool notHttp;
  };
  const Case cases[] = {
      {"an SSH banner", {"SSH-2.0-OpenSSH_9.2p1 Debian-2\r\n", true, true}, std::nullopt, true},
      {"another protocol's status line", {"ICY 200 OK\r\n\r\n"}, std::nullopt, true},
      {"a status line without a code", {"HTTP/1.1 OK\r\nContent-Length: 0\r\n\r\n"}, std::nullopt, true},
      {"one stray byte", {"x"}, std::nullopt, true},
      {"a hang-up without a byte", {}, std::nullopt, false},
      {"a hang-up, then HTTP to the next request", {}, Answer{"HTTP/1.1 405 Method Not Allowed\r\n\r\n"}, false},
      {"a hang-up, then silence", {}, Answer{{}, false, true}, false},
  };
  vantry_test::TrustRawPeers trust;
  for (const bool tls : {false, true}) {
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(c.name) + (tls ? ", over TLS" : ""));
      vantry_test::RawPeer peer({c.answer}, c.headAnswer, tls);
      HttpRequest request;
      request.method = "PUT";
      request.url = peer.url(QStringLiteral("/auth/v1/user?token=secret"));
      request.header("Authorization", "Bearer secret");
      request.body = "{}";
      // Time enough for the look however busy the machine: its verdict is
      // what the peer sent, never how much of a short limit was left for it
      // (the silent peer's look so runs to its own five seconds).
      request.timeoutMs = vantry_test::kWaitTimeoutMs;
      const HttpResponse response = QCoro::waitFor(HttpClient::shared().send(request));
      EXPECT_TRUE(response.isTransportError());
      EXPECT_EQ(response.notHttp, c.notHttp) << response.errorString.toStdString();
      // Every other reader of the error sees what Qt said.
      EXPECT_EQ(response.networkError, int(QNetworkReply::RemoteHostClosedError)) << response.errorString.toStdString();
      EXPECT_FALSE(response.timedOut);
      // The second look carries neither the credential nor the query.
      // (A banner may come and settle it before the look is sent.)
      const qsizetype at = peer.received.indexOf("HEAD ");
      const QByteArray look = at < 0 ? QByteArray() : peer.received.mid(at);
      if (!c.answer.beforeRequest) {
        EXPECT_TRUE(look.startsWith("HEAD /auth/v1/user HTTP/1.1\r\n")) << peer.received.toStdString();
      }
      EXPECT_FALSE(look.contains("secret"));
    }
  }
}

// The look at a peer that hung up waits for its answer only as long as the
// caller does: cancelling ends it at once, and the response says cancelled.
TEST(HttpClient, CancellingEndsTheLookAtAPeerThatHungUp) {
  vantry_test::RawPeer peer({{}}, vantry_test::RawPeer::Answer{{}, false, true});
  CancellationToken token;
  peer.onRequest = [&token](const QByteArray &head) {
    if (head.startsWith("HEAD ")) token.cancel();
  };
  HttpRequest request;
  request.url = peer.url();
  request.cancellation = token;
  QElapsedTimer clock;
  clock.start();
  const HttpResponse response = QCoro::waitFor(HttpClient::shared().send(request));
  EXPECT_TRUE(response.cancelled);
  EXPECT_FALSE(response.notHttp);
  // A look left to run waits its whole five seconds for the silent peer; the
  // request before it only adds to that. Below it, the cancel ended the look.
  EXPECT_LT(clock.elapsed(), 5000);
}

// Nor does it wait past the request's own limit: a peer that hung up late in
// the exchange leaves the look what was left of it, and an answer to the look
// slower than that is not waited for.
TEST(HttpClient, TheLookAtAPeerThatHungUpWaitsOnlyTheRequestsRemainingTime) {
  using Answer = vantry_test::RawPeer::Answer;
  struct Case {
    const char *name;
    int bannerAfterMs;
    bool notHttp;
  };
  const Case cases[] = {
      // Seconds to spare either way on a busy machine: a late look only
      // pushes the late banner further past the time left.
      {"a banner within the time left", 100, true},
      {"a banner after the time left", 3500, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The request's connection hangs up after 1.2 s of its 4 s (Qt's resend at once).
    vantry_test::RawPeer peer({Answer{{}, false, false, 1200}, Answer{}},
                              Answer{"SSH-2.0-OpenSSH_9.2p1 Debian-2\r\n", false, false, c.bannerAfterMs});
    HttpRequest request;
    request.url = peer.url();
    request.totalTimeoutMs = 4000;
    const HttpResponse response = QCoro::waitFor(HttpClient::shared().send(request));
    EXPECT_TRUE(response.isTransportError());
    EXPECT_FALSE(response.timedOut);
    EXPECT_EQ(response.notHttp, c.notHttp) << response.errorString.toStdString();
    EXPECT_TRUE(peer.received.contains("HEAD ")) << "the look was made";
  }
}

// A status, then a body that never ends as declared: cut, gone quiet, or
// inflating far past what came over the wire. None is an answer, and nothing
// of it stays in the body file.
TEST(HttpClient, ABodyThatEndsInErrorAfterItsStatusIsAFailure) {
  const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n";
  // A deflated run of zeros: a few hundred kilobytes that inflate to 32 MB.
  const QByteArray bomb = qCompress(QByteArray(32 * 1024 * 1024, '\0'), 9).mid(4);
  struct Case {
    const char *name;
    QByteArray reply;
    bool keepOpen;
    bool timedOut;
    bool tooLarge;
  };
  const Case cases[] = {
      {"connection dropped", head + "\r\npartial...", false, false, false},
      {"host gone quiet", head + "\r\npartial...", true, true, false},
      {"inflation stopped", "HTTP/1.1 200 OK\r\nContent-Encoding: deflate\r\nContent-Length: " +
                                QByteArray::number(bomb.size()) + "\r\n\r\n" + bomb,
       false, false, true},
  };
  QTemporaryDir home;
  for (const Case &c : cases) {
    for (const bool toFile : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (toFile ? ", to a file" : ", in memory"));
      OneReplyServer server(c.reply, c.keepOpen);
      HttpRequest request;
      request.url = server.url();
      request.timeoutMs = 500;
      if (toFile) request.bodyFile = home.filePath(QStringLiteral("body"));
      const HttpResponse response = QCoro::waitFor(HttpClient::shared().send(request));
      EXPECT_TRUE(response.isTransportError()) << response.status;
      EXPECT_FALSE(response.isSuccess());
      EXPECT_TRUE(response.body.isEmpty());
      EXPECT_EQ(response.timedOut, c.timedOut);
      EXPECT_EQ(response.tooLarge, c.tooLarge) << response.errorString.toStdString();
      if (toFile) EXPECT_EQ(QFileInfo(request.bodyFile).size(), 0);
    }
  }
}

// The cap holds where the bytes arrive: a body without a declared length is
// refused within a read buffer of the cap, not after Qt queued much more.
TEST(HttpClient, AnUndeclaredBodyIsRefusedAsItPassesTheCap) {
  QTcpServer server;
  server.listen(QHostAddress::LocalHost, 0);
  qint64 written = 0;
  QObject::connect(&server, &QTcpServer::newConnection, [&] {
    QTcpSocket *s = server.nextPendingConnection();
    const auto pump = [s, &written] {
      while (s->state() == QAbstractSocket::ConnectedState && s->bytesToWrite() < 256 * 1024 && written < 512LL * 1024 * 1024) {
        s->write(QByteArray(64 * 1024, 'x'));
        written += 64 * 1024;
      }
    };
    QObject::connect(s, &QTcpSocket::readyRead, s, [s, pump] {
      if (!s->readAll().isEmpty()) {
        s->write("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
        pump();
      }
    });
    QObject::connect(s, &QTcpSocket::bytesWritten, s, pump);
  });
  HttpRequest request;
  request.url = QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(server.serverPort()));
  request.maxResponseBytes = 4 * 1024 * 1024;
  const HttpResponse response = QCoro::waitFor(HttpClient::shared().send(request));
  EXPECT_TRUE(response.tooLarge);
  EXPECT_TRUE(response.body.isEmpty());
  // What the sockets hold on both sides aside, the client stopped reading at the cap.
  EXPECT_LT(written, 24 * 1024 * 1024);
}

QCoro::Task<> sendInto(HttpRequest request, std::optional<HttpResponse> *into) {
  *into = co_await HttpClient::shared().send(std::move(request));
}

// Sends, waiting as long as a test waits; a request still under way then is
// cancelled. `ended` says whether it ended by itself.
std::optional<HttpResponse> sendOrCancel(HttpRequest request, bool *ended) {
  platform::CancellationToken stop;
  request.cancellation = stop;
  std::optional<HttpResponse> response;
  QCoro::Task<> sending = sendInto(std::move(request), &response);
  *ended = vantry_test::runUntil([&] { return response.has_value(); });
  if (!*ended) {
    stop.cancel();
    (void)vantry_test::runUntil([&] { return response.has_value(); });
  }
  return response;
}

// A compressed bomb without a declared length, its last byte sent while the
// connection stays open: Qt stops inflating it at once, and the answer is
// "larger than" the cap then, not when the request's deadline (here far
// off) would end it.
TEST(HttpClient, ABombIsToldAsItPassesTheCapNotAtItsDeadline) {
  const QByteArray bomb = qCompress(QByteArray(100 * 1024 * 1024, ' '), 9).mid(4);
  QTcpServer server;
  server.listen(QHostAddress::LocalHost, 0);
  QObject::connect(&server, &QTcpServer::newConnection, [&] {
    QTcpSocket *s = server.nextPendingConnection();
    QObject::connect(s, &QTcpSocket::readyRead, s, [s, &bomb] {
      if (s->readAll().isEmpty()) return;
      s->write("HTTP/1.1 200 OK\r\nContent-Encoding: deflate\r\n\r\n" + bomb);
    });
  });
  QTemporaryDir home;
  for (const bool toFile : {false, true}) {
    SCOPED_TRACE(toFile ? "to a file" : "in memory");
    HttpRequest request;
    request.url = QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(server.serverPort()));
    request.timeoutMs = 10 * 60 * 1000;
    request.totalTimeoutMs = 10 * 60 * 1000;
    request.maxResponseBytes = 64 * 1024 * 1024;
    if (toFile) request.bodyFile = home.filePath(QStringLiteral("body"));
    bool ended = false;
    const std::optional<HttpResponse> response = sendOrCancel(request, &ended);
    ASSERT_TRUE(response.has_value());
    EXPECT_TRUE(ended) << "still under way long after the cap was passed";
    EXPECT_TRUE(response->tooLarge);
    EXPECT_EQ(response->errorString, "The answer was larger than 67108864 bytes.");
    EXPECT_TRUE(response->body.isEmpty());
    if (toFile) EXPECT_EQ(QFileInfo(request.bodyFile).size(), 0);
  }
}

// Qt hides the length a compressed answer declares: one declared past the
// cap is still refused at its headers. Here the host sends the first bytes
// of the stream, which inflate to far below the cap, and holds back the
// rest with the connection open, so only the declared length can tell.
TEST(HttpClient, ACompressedAnswerDeclaredPastTheCapIsRefusedAtItsHeaders) {
  const QByteArray text = "{\"tree\":[" + QByteArray(512 * 1024, ' ') + "]}";
  const QByteArray zlibStream = qCompress(text, 9).mid(4);
  // A gzip header, then the same deflate data without zlib's two-byte header.
  const QByteArray gzipStart = QByteArray("\x1f\x8b\x08\0\0\0\0\0\0\x03", 10) + zlibStream.mid(2, zlibStream.size() / 2);
  constexpr qint64 kCap = 1024 * 1024;
  // Bytes that do not compress, stored as they are: a little longer on the
  // wire than the cap, within it once inflated.
  QByteArray noise(kCap - 16, Qt::Uninitialized);
  for (qsizetype i = 0; i < noise.size(); ++i) noise[i] = char((i * 7919 + i / 251 * 104729) >> 3);
  const QByteArray stored = qCompress(noise, 0).mid(4);
  ASSERT_GT(stored.size(), kCap);
  struct Case {
    const char *name;
    QByteArray encoding;
    QByteArray sent;
    qint64 declared;
    QByteArray body;  // none: refused as too large
  };
  const Case cases[] = {
      {"gzip declared past the cap", "gzip", gzipStart, 2 * kCap, {}},
      {"deflate declared past the cap", "deflate", zlibStream.left(zlibStream.size() / 2), 2 * kCap, {}},
      {"deflate declared within the cap, sent whole", "deflate", zlibStream, zlibStream.size(), text},
      {"stored a little past the cap on the wire, within it inflated", "deflate", stored, stored.size(), noise},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
      QTcpSocket *s = server.nextPendingConnection();
      QObject::connect(s, &QTcpSocket::readyRead, s, [s, &c] {
        if (s->readAll().isEmpty()) return;
        s->write("HTTP/1.1 200 OK\r\nContent-Encoding: " + c.encoding + "\r\nContent-Length: " +
                 QByteArray::number(c.declared) + "\r\n\r\n" + c.sent);
      });
    });
    HttpRequest request;
    request.url = QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(server.serverPort()));
    request.timeoutMs = 10 * 60 * 1000;
    request.totalTimeoutMs = 10 * 60 * 1000;
    request.maxResponseBytes = kCap;
    bool ended = false;
    const std::optional<HttpResponse> response = sendOrCancel(request, &ended);
    ASSERT_TRUE(response.has_value());
    EXPECT_TRUE(ended) << "still waiting for a body its declared length had already refused";
    EXPECT_EQ(response->tooLarge, c.body.isEmpty()) << response->errorString.toStdString();
    EXPECT_EQ(response->status, c.body.isEmpty() ? 0 : 200);
    EXPECT_TRUE(response->body == c.body) << response->body.size();
  }
}
