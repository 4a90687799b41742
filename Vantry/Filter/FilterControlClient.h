// The app's end of the daemon's control socket: one request, one reply, in
// order, in the framing the daemon uses. Answers only to a peer of the
// expected uid (root for the installed daemon). A reply that takes longer than
// the time-out fails that request and every one behind it (the order of
// replies is then lost), and the next request connects afresh; so does one
// after the daemon dropped us for idling.
#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QString>

#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <sys/types.h>

class QLocalSocket;
class QTimer;

namespace vantry {

class ControlFrameReader;

class FilterControlClient : public QObject {
  Q_OBJECT

 public:
  FilterControlClient(QString socketPath, uid_t peerUid);
  ~FilterControlClient() override;

  void setReplyTimeout(std::chrono::milliseconds timeout) { timeout_ = timeout; }
  // Sends one framed request (encodeControlFrameBytes: large ones are framed away
  // from the main thread). The reply's bytes (empty for a zero-length reply),
  // or nothing when the daemon could not be reached, is not who it should be,
  // or did not answer in time.
  QCoro::Task<std::optional<QByteArray>> request(QByteArray frame);

 Q_SIGNALS:
  void settled();

 private:
  QCoro::Task<bool> ensureConnected();
  void readReplies();
  void pump();
  void writeLargeFrame(QByteArray frame);
  void failAll();

  QString path_;
  uid_t peerUid_;
  std::chrono::milliseconds timeout_{10000};
  QLocalSocket *socket_ = nullptr;
  QTimer *timer_ = nullptr;
  std::unique_ptr<ControlFrameReader> reader_;
  quint64 nextId_ = 1;
  std::deque<quint64> waiting_;
  std::deque<QByteArray> outgoing_;
  qsizetype outgoingOffset_ = 0;
  std::map<quint64, std::optional<QByteArray>> done_;
  // A large frame is written by a worker on its own copy of the socket's
  // descriptor; the frames behind it wait. The worker stops when the number
  // moves on (a new socket, or the frame given up) and tells of its progress
  // only while this client lives.
  bool writing_ = false;
  quint64 writeRun_ = 0;
  std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace vantry
