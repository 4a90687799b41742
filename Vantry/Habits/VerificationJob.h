// One recording queued for grading: its frames on disk, the habits it may show,
// the grader's answer and costs, and the flow log written along the way.
#pragma once

#include "AIChat/VideoVerdict.h"

#include "platform/core/Date.h"

#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

namespace vantry {

struct VerificationJob {
  enum class Status { pending, uploading, verified, failed };
  static QString rawValue(Status status);
  static std::optional<Status> statusFromRaw(const QString &text);

  using Verdict = VideoVerdict;
  using Candidate = VideoCandidate;

  // One line of the flow log.
  struct LogEvent {
    platform::Date at;
    QString stage;
    QString message;

    bool operator==(const LogEvent &) const = default;
  };

  // One derived row of the grading pipeline card.
  struct PipelineStage {
    enum class Kind { record, frames, upload, server, verdict };
    enum class State { waiting, working, done, failed };
    Kind kind = Kind::record;
    State state = State::waiting;
    QString detail;
    std::optional<double> progress;

    QString id() const;
    bool operator==(const PipelineStage &) const = default;
  };

  QUuid id = QUuid::createUuid();
  QString userId;
  platform::Date recordedAt;
  std::optional<platform::Date> endedAt;
  std::vector<Candidate> candidates;
  std::vector<QString> frameFilenames;
  Status status = Status::pending;
  std::optional<Verdict> verdict;
  std::optional<bool> isReanalysis;
  std::optional<std::vector<QString>> reanalyzeFrameFilenames;
  std::optional<QString> model;
  std::optional<double> costUSD;
  std::optional<qint64> promptTokens;
  std::optional<qint64> completionTokens;
  std::optional<QString> lastError;
  std::optional<QString> liveProgress;
  std::optional<double> liveUploadFraction;
  int attemptCount = 0;
  std::optional<platform::Date> nextRetryAt;
  platform::Date createdAt;
  platform::Date updatedAt;
  std::optional<std::vector<LogEvent>> events;

  void appendEvent(const QString &stage, const QString &message, platform::Date at);

  // Stored form: ISO-8601 dates in whole seconds, absent optionals left out.
  QJsonObject toJson() const;
  static std::optional<VerificationJob> fromJson(const QJsonValue &value, QString *error = nullptr);

  // Texts every screen shows for a recording.
  QString statusText() const;
  QString timeRangeText() const;
  std::optional<QString> costText() const;
  QString diagnosticsText() const;

  // The five rows of the pipeline card: record, frames, upload, server, verdict.
  std::vector<PipelineStage> pipelineStages() const;

  bool operator==(const VerificationJob &) const = default;
};

size_t qHash(const VerificationJob::Verdict &v, size_t seed = 0);
size_t qHash(const VerificationJob::Candidate &c, size_t seed = 0);
size_t qHash(const VerificationJob::LogEvent &e, size_t seed = 0);
size_t qHash(const VerificationJob::PipelineStage &s, size_t seed = 0);
size_t qHash(const VerificationJob &job, size_t seed = 0);

}  // namespace vantry
