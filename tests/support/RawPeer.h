// A peer on 127.0.0.1 that answers each connection with fixed bytes, HTTP or
// not: a server of another protocol on the backend's port, a broken proxy, a
// host that hangs up. Each connection takes the next answer; the last repeats.
// Over TLS it speaks inside the encryption, with a certificate for 127.0.0.1
// that a `TrustRawPeers` in scope makes the process trust.
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vantry_test {

namespace raw_peer_detail {
// Self-signed for IP 127.0.0.1, valid 2000 to 2999; made for these tests only.
inline constexpr const char kCertificate[] = R"(-----BEGIN CERTIFICATE-----
MIIBTzCB9qADAgECAhQw35jvgrFMP8AnLU949C8PqOJM3zAKBggqhkjOPQQDAjAU
MRIwEAYDVQQDDAkxMjcuMC4wLjEwIBcNMDAwMTAxMDAwMDAwWhgPMjk5OTEyMzEw
MDAwMDBaMBQxEjAQBgNVBAMMCTEyNy4wLjAuMTBZMBMGByqGSM49AgEGCCqGSM49
AwEHA0IABKPMzngB1yvkU4q5hmCcRLSiKTsicJZinkT4I47D654HgsFkBSRmLGm0
znyKPwBPDQkAzsHXJMNGV1gyaY1KDvKjJDAiMA8GA1UdEwEB/wQFMAMBAf8wDwYD
VR0RBAgwBocEfwAAATAKBggqhkjOPQQDAgNIADBFAiBt+n0ifWtgzvsSEI66TC8+
Yytc4WT44ExLjOwvfgbAlgIhAPzbEFV/m2WLSrNp/yPC5X1fFeOKX89LPvmIEZZo
/NFZ
-----END CERTIFICATE-----
)";
inline constexpr const char kKey[] = R"(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQg6J9qvOdtJoGeacga
uDJLXkB3fhZkol9dagFqz+1arTuhRANCAASjzM54Adcr5FOKuYZgnES0oik7InCW
Yp5E+COOw+ueB4LBZAUkZixptM58ij8ATw0JAM7B1yTDRldYMmmNSg7y
-----END PRIVATE KEY-----
)";
}  // namespace raw_peer_detail

// While it lives, every TLS client of the process trusts the raw peers' certificate.
class TrustRawPeers {
 public:
  TrustRawPeers() : saved_(QSslConfiguration::defaultConfiguration()) {
    QSslConfiguration trusting = saved_;
    trusting.addCaCertificate(QSslCertificate(QByteArray(raw_peer_detail::kCertificate)));
    QSslConfiguration::setDefaultConfiguration(trusting);
  }
  ~TrustRawPeers() { QSslConfiguration::setDefaultConfiguration(saved_); }
  TrustRawPeers(const TrustRawPeers &) = delete;
  TrustRawPeers &operator=(const TrustRawPeers &) = delete;

 private:
  QSslConfiguration saved_;
};

class RawPeer {
 public:
  struct Answer {
    QByteArray bytes;  // none: the connection closes without a byte
    bool beforeRequest = false;  // sent on connect, as a banner (else once a request came)
    bool keepOpen = false;       // the connection stays open after the bytes
    int delayMs = 0;             // how long the answer (or the hang-up) waits
  };

  // `headAnswer`: what a HEAD request gets instead (a peer that hangs up on
  // one request and answers the next).
  explicit RawPeer(std::vector<Answer> answers, std::optional<Answer> headAnswer = std::nullopt, bool tls = false)
      : answers_(std::move(answers)), headAnswer_(std::move(headAnswer)), tls_(tls) {
    if (tls) {
      auto secure = std::make_unique<QSslServer>();
      QSslConfiguration config = QSslConfiguration::defaultConfiguration();
      config.setLocalCertificate(QSslCertificate(QByteArray(raw_peer_detail::kCertificate)));
      config.setPrivateKey(QSslKey(QByteArray(raw_peer_detail::kKey), QSsl::Ec));
      config.setPeerVerifyMode(QSslSocket::VerifyNone);
      secure->setSslConfiguration(config);
      server_ = std::move(secure);
    } else {
      server_ = std::make_unique<QTcpServer>();
    }
    server_->listen(QHostAddress::LocalHost, 0);
    // A TLS connection is handed over once its handshake is done.
    QObject::connect(server_.get(), &QTcpServer::pendingConnectionAvailable, server_.get(), [this] {
      while (QTcpSocket *socket = server_->nextPendingConnection()) answer(socket);
    });
  }

  QUrl url(const QString &path = QStringLiteral("/")) const {
    return QUrl(QStringLiteral("%1://127.0.0.1:%2%3")
                    .arg(tls_ ? QStringLiteral("https") : QStringLiteral("http"))
                    .arg(server_->serverPort())
                    .arg(path));
  }
  QByteArray received;  // what every connection sent, in order
  std::function<void(const QByteArray &request)> onRequest;  // called with each whole request head

 private:
  void answer(QTcpSocket *socket) {
    const Answer answer = answers_[std::min(connections_, answers_.size() - 1)];
    ++connections_;
    QObject::connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    const auto reply = [socket](const Answer &answer) {
      const auto send = [socket, answer] {
        if (!answer.bytes.isEmpty()) socket->write(answer.bytes);
        if (!answer.keepOpen) socket->disconnectFromHost();
      };
      if (answer.delayMs > 0) QTimer::singleShot(answer.delayMs, socket, send);
      else send();
    };
    if (answer.beforeRequest) reply(answer);
    auto request = std::make_shared<QByteArray>();
    const auto read = [this, socket, answer, reply, request] {
      const QByteArray bytes = socket->readAll();
      received += bytes;
      const bool whole = request->contains("\r\n\r\n");
      *request += bytes;
      if (whole || !request->contains("\r\n\r\n")) return;
      if (onRequest) onRequest(*request);
      if (headAnswer_ && request->startsWith("HEAD ")) reply(*headAnswer_);
      else if (!answer.beforeRequest) reply(answer);
    };
    QObject::connect(socket, &QIODevice::readyRead, socket, read);
    if (socket->bytesAvailable() > 0) read();  // came with the handshake
  }

  std::unique_ptr<QTcpServer> server_;
  std::vector<Answer> answers_;
  std::optional<Answer> headAnswer_;
  bool tls_;
  size_t connections_ = 0;
};

}  // namespace vantry_test
