// The five pipeline rows of a job, read back from its flow log.
#include "Habits/VerificationJob.h"

#include "platform/core/DateFormat.h"

#include <QStringList>

#include <cmath>

namespace vantry {
namespace {
using Stage = VerificationJob::PipelineStage;
using Kind = Stage::Kind;
using State = Stage::State;
using Events = std::vector<VerificationJob::LogEvent>;

// The last event of [from, end) with this stage word, optionally with a message prefix.
const VerificationJob::LogEvent *lastOf(const Events &events, size_t from, const QString &stage,
                                        const QString &prefix = {}) {
  for (size_t i = events.size(); i > from; --i) {
    const auto &e = events[i - 1];
    if (e.stage == stage && e.message.startsWith(prefix)) return &e;
  }
  return nullptr;
}

std::optional<Kind> failedStageKind(const QString &message) {
  const QString marker = QStringLiteral("stage: ");
  const qsizetype at = message.indexOf(marker);
  if (at < 0) return std::nullopt;
  QString word;
  for (qsizetype i = at + marker.size(); i < message.size(); ++i) {
    const QChar c = message[i];
    if (c == QLatin1Char(' ') || c == QLatin1Char(')') || c == QChar(0x00B7)) break;
    word += c;
  }
  static const QStringList upload{QStringLiteral("connecting"), QStringLiteral("uploading")};
  static const QStringList server{QStringLiteral("auth"),    QStringLiteral("upload"),  QStringLiteral("input"),
                                  QStringLiteral("quota"),   QStringLiteral("grader"),  QStringLiteral("record"),
                                  QStringLiteral("server"),  QStringLiteral("request"), QStringLiteral("waiting")};
  if (upload.contains(word)) return Kind::upload;
  if (server.contains(word)) return Kind::server;
  return std::nullopt;
}

QString durationPart(const VerificationJob &job) {
  if (!job.endedAt || !(*job.endedAt > job.recordedAt)) return {};
  const auto secs = qint64(std::round(job.endedAt->timeIntervalSince(job.recordedAt)));
  const QString d = secs < 60 ? QStringLiteral("%1s").arg(secs) : QStringLiteral("%1m %2s").arg(secs / 60).arg(secs % 60);
  return QStringLiteral("Recorded ") + d + QStringLiteral(".");
}

void appendLine(QString &detail, const QString &line) {
  detail = detail.isEmpty() ? line : detail + QLatin1Char('\n') + line;
}
}  // namespace

std::vector<Stage> VerificationJob::pipelineStages() const {
  static const Events none;
  const Events &log = events ? *events : none;
  Stage record{Kind::record, State::done, {}, std::nullopt};
  Stage frames{Kind::frames, State::done, {}, std::nullopt};
  Stage upload{Kind::upload, State::waiting, {}, std::nullopt};
  Stage server{Kind::server, State::waiting, {}, std::nullopt};
  Stage verdictRow{Kind::verdict, State::waiting, {}, std::nullopt};

  // 1. The current attempt starts after the latest marker, when that is an "Attempt".
  const LogEvent *marker = nullptr;
  size_t markerIndex = 0;
  for (size_t i = log.size(); i > 0; --i) {
    const QString &s = log[i - 1].stage;
    if (s == QLatin1String("Attempt") || s == QLatin1String("Resend") || s == QLatin1String("Reanalyze")) {
      marker = &log[i - 1];
      markerIndex = i;
      break;
    }
  }
  const bool hasAttempt = marker && marker->stage == QLatin1String("Attempt");

  // 2. Record row.
  QStringList recordParts;
  if (QString d = durationPart(*this); !d.isEmpty()) recordParts << d;
  const LogEvent *capture = lastOf(log, 0, QStringLiteral("Recording"), QStringLiteral("Saved"));
  if (!capture) capture = lastOf(log, 0, QStringLiteral("Photo"));
  if (capture) recordParts << capture->message;
  record.detail = recordParts.isEmpty() ? QStringLiteral("Recorded ") + timeRangeText() + QStringLiteral(".")
                                        : recordParts.join(QLatin1Char(' '));

  // 3. Frames row.
  for (const LogEvent &e : log)
    if (e.stage == QLatin1String("Frames") ||
        (e.stage == QLatin1String("Reanalyze") && e.message.startsWith(QLatin1String("Resampled"))))
      appendLine(frames.detail, e.message);
  if (frames.detail.isEmpty()) {
    const auto n = frameFilenames.size();
    frames.detail = QStringLiteral("%1 frame%2 saved.").arg(n).arg(n == 1 ? QString() : QStringLiteral("s"));
  }
  if (hasAttempt) appendLine(frames.detail, marker->message);

  if (hasAttempt) {
    // 4. Upload row.
    if (const LogEvent *u = lastOf(log, markerIndex, QStringLiteral("Upload"))) {
      upload.detail = u->message;
      upload.state = u->message.startsWith(QLatin1String("Sent")) ? State::done : State::failed;
    } else if (status == Status::uploading) {
      upload.progress = liveUploadFraction.value_or(0);
      upload.state = *upload.progress < 1.0 ? State::working : State::done;
      upload.detail = liveProgress.value_or(QStringLiteral("Connecting to the grader…"));
    }
    // 5. Server row.
    const LogEvent *r = lastOf(log, markerIndex, QStringLiteral("Response"));
    const LogEvent *s = lastOf(log, markerIndex, QStringLiteral("Server"));
    QStringList lines;
    if (r) lines << r->message;
    if (s) lines << s->message;
    if (!lines.isEmpty()) {
      server.detail = lines.join(QLatin1Char('\n'));
      if (r && r->message.startsWith(QLatin1String("No answer"))) {
        if (upload.state == State::failed) {
          server.state = State::waiting;
          server.detail = QStringLiteral("Never reached: the upload didn't finish.");
        } else {
          server.state = State::failed;
        }
      } else if (r && !r->message.startsWith(QLatin1String("HTTP 200"))) {
        server.state = State::failed;
      } else {
        server.state = s && s->message.contains(QChar(0x2717)) ? State::failed : State::done;
      }
    } else if (status == Status::uploading && upload.state == State::done) {
      server.state = State::working;
      server.detail = liveProgress.value_or(QStringLiteral("Waiting for the grader…"));
    }
    // 6. Verdict row.
    if (const LogEvent *v = lastOf(log, markerIndex, QStringLiteral("Verdict"))) {
      verdictRow.state = State::done;
      QStringList parts;
      if (const LogEvent *m = lastOf(log, markerIndex, QStringLiteral("Model"))) parts << m->message;
      parts << v->message;
      if (const LogEvent *h = lastOf(log, markerIndex, QStringLiteral("Habit"))) parts << h->message;
      verdictRow.detail = parts.join(QLatin1Char('\n'));
    }
    // 7. Failure attribution.
    if (const LogEvent *f = lastOf(log, markerIndex, QStringLiteral("Failed"))) {
      Stage *target = nullptr;
      if (auto k = failedStageKind(f->message)) target = *k == Kind::upload ? &upload : &server;
      else if (upload.state == State::failed) target = &upload;
      else if (server.state == State::failed) target = &server;
      else target = &verdictRow;
      target->state = State::failed;
      if (target->detail.isEmpty() || target->detail.contains(f->message)) target->detail = f->message;
      else appendLine(target->detail, f->message);
      if (target == &upload) upload.progress.reset();
    }
  } else if (status == Status::failed) {
    // 8. No current attempt.
    if (const LogEvent *f = lastOf(log, 0, QStringLiteral("Failed"))) {
      frames.state = State::failed;
      frames.detail = f->message;
    }
  }

  // 9. Waiting note.
  if (status == Status::pending || status == Status::failed) {
    QString note;
    if (status == Status::failed) {
      note = QStringLiteral("Stopped. Retry it from the button above.");
    } else if (nextRetryAt && *nextRetryAt > platform::Date::now()) {
      note = QStringLiteral("Next try at ") +
             platform::DateFormat::styled(*nextRetryAt, platform::DateFormat::Style::none,
                                          platform::DateFormat::Style::medium) +
             QStringLiteral(".");
    } else {
      note = QStringLiteral("Waiting to send — goes out as soon as this computer is online and signed in.");
    }
    Stage *firstFailed = upload.state == State::failed   ? &upload
                         : server.state == State::failed ? &server
                         : verdictRow.state == State::failed ? &verdictRow
                                                             : nullptr;
    if (!firstFailed && upload.state == State::waiting) appendLine(upload.detail, note);
    else if (firstFailed) firstFailed->detail += QLatin1Char('\n') + note;
  }

  // 10.
  for (Stage *row : {&server, &verdictRow})
    if (row->state == State::waiting && row->detail.isEmpty()) row->detail = QStringLiteral("Not reached yet.");
  return {record, frames, upload, server, verdictRow};
}

}  // namespace vantry
