// A peer on 127.0.0.1 that answers each connection with fixed bytes, HTTP or
// not: a server of another protocol on the backend's port, a broken proxy, a
// host that hangs up. Each connection takes the next answer; the last repeats.
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace vantry_test {

class RawPeer {
 public:
  struct Answer {
    QByteArray bytes;  // none: the connection closes without a byte
    bool beforeRequest = false;  // sent on connect, as a banner (else once a request came)
    bool keepOpen = false;       // the connection stays open after the bytes
  };

  // `headAnswer`: what a HEAD request gets instead (a peer that hangs up on
  // one request and answers the next).
  explicit RawPeer(std::vector<Answer> answers, std::optional<Answer> headAnswer = std::nullopt)
      : answers_(std::move(answers)), headAnswer_(std::move(headAnswer)) {
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
      while (QTcpSocket *socket = server_.nextPendingConnection()) {
        const Answer answer = answers_[std::min(connections_, answers_.size() - 1)];
        ++connections_;
        QObject::connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
        const auto reply = [socket](const Answer &answer) {
          if (!answer.bytes.isEmpty()) socket->write(answer.bytes);
          if (!answer.keepOpen) socket->disconnectFromHost();
        };
        if (answer.beforeRequest) reply(answer);
        auto request = std::make_shared<QByteArray>();
        QObject::connect(socket, &QIODevice::readyRead, socket, [this, socket, answer, reply, request] {
          const QByteArray bytes = socket->readAll();
          received += bytes;
          const bool whole = request->contains("\r\n\r\n");
          *request += bytes;
          if (whole || !request->contains("\r\n\r\n")) return;
          if (headAnswer_ && request->startsWith("HEAD ")) reply(*headAnswer_);
          else if (!answer.beforeRequest) reply(answer);
        });
      }
    });
  }

  QUrl url(const QString &path = QStringLiteral("/")) const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path));
  }
  size_t connections() const { return connections_; }
  QByteArray received;  // what every connection sent, in order

 private:
  QTcpServer server_;
  std::vector<Answer> answers_;
  std::optional<Answer> headAnswer_;
  size_t connections_ = 0;
};

}  // namespace vantry_test
