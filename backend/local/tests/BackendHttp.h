// A small HTTP/1.1 client over one keep-alive socket for the backend's own
// tests: requests are sent as written and the answer read by Content-Length,
// so a test sees exactly which replies arrived before a server died.
#pragma once

#include "support/Waits.h"

#include <QJsonDocument>
#include <QTcpSocket>
#include <QUrl>

#include <functional>
#include <optional>

namespace fake_test {

struct Answer {
  int status = 0;
  QByteArray body;
  QJsonDocument json() const { return QJsonDocument::fromJson(body); }
};

class BackendHttp {
 public:
  BackendHttp(QString url, QString anonKey) : url_(QUrl(url)), anonKey_(std::move(anonKey)) {
    QObject::connect(&socket_, &QTcpSocket::readyRead, [this] { read(); });
    QObject::connect(&socket_, &QTcpSocket::disconnected, [this] {
      if (pending_) {
        auto done = std::move(pending_);
        pending_ = nullptr;
        done(std::nullopt);
      }
    });
  }
  QString token;    // the bearer; the anonymous key when empty
  QByteArray host;  // the Host header; the URL's own when empty

  // Sends one request; `done` gets its answer, or nothing when the connection closed first.
  void send(const QByteArray &method, const QString &pathAndQuery, const QByteArray &body,
            std::function<void(std::optional<Answer>)> done, const QByteArray &prefer = {}) {
    if (socket_.state() != QAbstractSocket::ConnectedState) {
      socket_.abort();
      buffer_.clear();
      socket_.connectToHost(url_.host(), quint16(url_.port()));
      if (!socket_.waitForConnected(5000)) return done(std::nullopt);
    }
    const QByteArray bearer = (token.isEmpty() ? anonKey_ : token).toUtf8();
    QByteArray request = method + ' ' + pathAndQuery.toUtf8() +
                         " HTTP/1.1\r\nHost: " + (host.isEmpty() ? url_.authority().toUtf8() : host) +
                         "\r\napikey: " + anonKey_.toUtf8() + "\r\nAuthorization: Bearer " + bearer +
                         "\r\nContent-Type: application/json\r\n";
    if (!prefer.isEmpty()) request += "Prefer: " + prefer + "\r\n";
    request += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    pending_ = std::move(done);
    socket_.write(request);
  }

  // The same, waiting for the answer.
  std::optional<Answer> call(const QByteArray &method, const QString &pathAndQuery,
                             const QByteArray &body = {}, const QByteArray &prefer = {}) {
    std::optional<Answer> answer;
    bool finished = false;
    send(
        method, pathAndQuery, body,
        [&](std::optional<Answer> a) {
          answer = std::move(a);
          finished = true;
        },
        prefer);
    if (!vantry_test::runUntil([&] { return finished; })) {
      // A late answer must not reach this frame's locals once it is gone.
      pending_ = nullptr;
      socket_.abort();
      return std::nullopt;
    }
    return answer;
  }

 private:
  void read() {
    buffer_ += socket_.readAll();
    const qsizetype end = buffer_.indexOf("\r\n\r\n");
    if (end < 0 || !pending_) return;
    const QByteArray head = buffer_.left(end);
    qint64 length = 0;
    for (const QByteArray &line : head.split('\n'))
      if (line.toLower().startsWith("content-length:")) length = line.mid(15).trimmed().toLongLong();
    if (buffer_.size() < end + 4 + length) return;
    Answer a;
    a.status = head.mid(9, 3).toInt();
    a.body = buffer_.mid(end + 4, length);
    buffer_.remove(0, end + 4 + length);
    auto done = std::move(pending_);
    pending_ = nullptr;
    done(a);
  }

  QUrl url_;
  QString anonKey_;
  QTcpSocket socket_;
  QByteArray buffer_;
  std::function<void(std::optional<Answer>)> pending_;
};

}  // namespace fake_test
