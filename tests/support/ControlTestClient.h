// A tiny client of the daemon's control socket, as the app's side will speak
// it: one length-prefixed JSON request, one reply, a reply time-out.
#pragma once

#include "ControlFrame.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace sievegate_test {

class ControlTestClient {
 public:
  explicit ControlTestClient(const QString &socketPath);
  ~ControlTestClient();

  bool isConnected() const { return fd_ >= 0; }
  // The reply frame's payload; nothing when the daemon closed the connection or
  // did not answer within the time-out.
  std::optional<QByteArray> request(const QByteArray &json, int timeoutMs = 30000);
  // Sends raw bytes (for framing tests).
  bool sendRaw(const QByteArray &bytes);
  std::optional<QByteArray> readReply(int timeoutMs = 30000);
  // The daemon ended the connection (not a time-out of ours).
  bool closedByDaemon() const { return closedByDaemon_; }

 private:
  int fd_ = -1;
  bool closedByDaemon_ = false;
  vantry::ControlFrameReader reader_;
};

}  // namespace sievegate_test
