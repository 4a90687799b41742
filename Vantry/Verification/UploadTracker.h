// Follows one grading request: body bytes sent, when the upload finished, the
// answer and the function's own timed steps. The transfer reports from the
// network thread while the queue reads from the main thread, hence the lock.
#pragma once

#include "platform/core/Date.h"

#include <QJsonValue>
#include <QString>

#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace vantry {

class UploadTracker {
 public:
  struct ServerStep {
    QString stage;
    qint64 ms = 0;
    QString detail;
    bool ok = true;

    static std::optional<ServerStep> parse(const QJsonValue &object);
    bool operator==(const ServerStep &) const = default;
  };

  struct Snapshot {
    platform::Date startedAt = platform::Date::now();
    qint64 sent = 0;
    qint64 total = 0;
    std::optional<platform::Date> uploadedAt;
    std::optional<platform::Date> answeredAt;
    std::optional<int> httpStatus;
    std::optional<qint64> responseBytes;
    std::vector<ServerStep> serverSteps;
    std::optional<qint64> serverMs;
    std::optional<QString> transportFailure;
  };

  // One row of the step trace: "Upload", "Response" or "Server", and its text.
  using TraceRow = std::pair<QString, QString>;

  UploadTracker() = default;

  void didSendBodyData(qint64 totalBytesSent, qint64 totalBytesExpected);
  void recordAnswer(int status, qint64 bodyBytes, std::vector<ServerStep> steps, std::optional<qint64> serverMs);
  // Starts the state over for a request of `total` body bytes.
  void reset(qint64 total);
  void setTransportFailure(const QString &text);
  Snapshot snapshot() const;

  double uploadFraction() const { return uploadFraction(snapshot()); }
  QString progressText(platform::Date now) const { return progressText(snapshot(), now); }
  static double uploadFraction(const Snapshot &s);
  static QString progressText(const Snapshot &s, platform::Date now);
  static std::vector<TraceRow> stepTrace(const Snapshot &s, platform::Date now = platform::Date::now());
  static std::vector<ServerStep> parseTrace(const QJsonValue &trace);
  // The sentence for a transfer that never brought an answer.
  static QString transportFailureText(const QString &errorDescription, int frameCount, const Snapshot &s,
                                      platform::Date now);

 private:
  mutable std::mutex lock_;
  Snapshot state_;
};

}  // namespace vantry
