// Requests that get no HTTP answer end with one of our sentences, never with
// Qt's error text; a request can be cancelled while the server keeps quiet.
#include "Backend/TransportError.h"

#include "platform/core/HttpClient.h"

#include <QCoroTask>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

namespace {

using platform::HttpClient;
using platform::HttpRequest;
using platform::HttpResponse;

// A loopback port with nothing listening: bound, never listened on.
struct ClosedPort {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // Stays 0 until the constructor has asked the kernel which port it handed out.
  int port = 0;
  // The socket stays open for the object's whole life: while it is bound the port is taken, and
  // since nobody calls listen on it, a connect is refused.
  ClosedPort() {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    // sin_port was left at zero, so bind picks a free port; getsockname is the way to learn which
    // one.
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
    port = ntohs(a.sin_port);
  }
  ~ClosedPort() { ::close(fd); }
};

TEST(TransportError, EveryFailureReadsAsOurSentence) {
  ClosedPort closed;
  QTcpServer silent;
  ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
  const struct {
    const char *name;
    QString url;
    int timeoutMs;
    int code;
    QString sentence;
  } cases[] = {
      {"no backend set", "/auth/v1/token?grant_type=password", 60000, -1002,
       "No Vantry server is set up. Set VANTRY_BACKEND_URL and VANTRY_BACKEND_ANON_KEY in the environment (or in the "
       "app's settings) and start Vantry again."},
      {"nothing listening", QString("http://127.0.0.1:%1/auth/v1/token").arg(closed.port), 60000, -1004,
       "Can't reach the Vantry server. Check your connection and try again."},
      {"no answer", QString("http://127.0.0.1:%1/auth/v1/token").arg(silent.serverPort()), 300, -1001,
       "The Vantry server didn't answer in time. Check your connection and try again."},
  };
  // A relative URL names no server and gives -1002, a refused connect -1004, and a server that
  // accepts but stays silent -1001 after 300 ms. The two 60000 ms limits are long enough that the
  // timeout can't be what ends those cases.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    HttpRequest request;
    request.method = "POST";
    request.url = QUrl(c.url);
    request.body = "{}";
    request.timeoutMs = c.timeoutMs;
    const HttpResponse response = QCoro::waitFor(HttpClient::shared().send(request));
    ASSERT_TRUE(response.isTransportError());
    const platform::Error error = vantry::transportError(response);
    EXPECT_EQ(error.code, c.code);
    EXPECT_EQ(error.description, c.sentence);
    // This also requires a non-empty errorString, since a string always contains the empty one.
    EXPECT_FALSE(error.description.contains(response.errorString));
  }
}

TEST(TransportError, CancellingEndsAQuietRequestAtOnce) {
  QTcpServer silent;
  ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
  platform::CancellationToken token;
  // Cancel once the server holds the connection, so the request is truly under way.
  QObject::connect(&silent, &QTcpServer::newConnection, [&] { token.cancel(); });
  HttpRequest request;
  request.url = QUrl(QString("http://127.0.0.1:%1/").arg(silent.serverPort()));
  // Ten minutes, so the timeout can't be mistaken for the cancellation.
  request.timeoutMs = 600000;
  request.cancellation = token;
  const HttpResponse response = QCoro::waitFor(HttpClient::shared().send(request));
  EXPECT_TRUE(response.cancelled);
  EXPECT_FALSE(response.timedOut);
  EXPECT_EQ(vantry::transportError(response).description, "The request was cancelled.");
}

}  // namespace
