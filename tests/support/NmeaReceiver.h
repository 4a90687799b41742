// A GPS receiver on the network as QtPositioning's NMEA plug-in reads it:
// a local socket that sends its sentences to every client every 100 ms.
#pragma once

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QVariantMap>

#include <vector>

namespace vantry_test {

// "$<body>*<checksum>\r\n": the checksum is the XOR of the body's bytes.
inline QByteArray sentence(const QByteArray &body) {
  char sum = 0;
  for (char c : body) sum ^= c;
  return '$' + body + '*' + QByteArray::number(quint8(sum), 16).toUpper().rightJustified(2, '0') + "\r\n";
}

// A receiver that sends its sentences once a second would; here every 100 ms
// to every client, until the test ends.
class Receiver {
 public:
  explicit Receiver(QByteArray burst) : burst_(std::move(burst)) {
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      while (QTcpSocket *s = server_.nextPendingConnection()) clients_.push_back(s);
    });
    QObject::connect(&tick_, &QTimer::timeout, [this] {
      for (QTcpSocket *s : clients_) s->write(burst_);
    });
    tick_.start(100);
  }
  bool listen() { return server_.listen(QHostAddress::LocalHost, 0); }
  QVariantMap parameters() const {
    return {{QStringLiteral("nmea.source"), QStringLiteral("socket://127.0.0.1:%1").arg(server_.serverPort())}};
  }
  int clients() const { return int(clients_.size()); }

 private:
  QByteArray burst_;
  QTcpServer server_;
  QTimer tick_;
  std::vector<QTcpSocket *> clients_;
};

}  // namespace vantry_test
