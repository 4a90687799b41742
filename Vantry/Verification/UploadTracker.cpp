#include "UploadTracker.h"

#include "SizeTexts.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cmath>

namespace vantry {
namespace {
qint64 msBetween(platform::Date from, platform::Date to) {
  return std::max<qint64>(0, qint64(std::round(to.timeIntervalSince(from) * 1000.0)));
}
qint64 wholeSecondsCut(platform::Date from, platform::Date to) { return qint64(to.timeIntervalSince(from)); }
qint64 wholeSecondsRounded(platform::Date from, platform::Date to) {
  return qint64(std::round(to.timeIntervalSince(from)));
}
}  // namespace

std::optional<UploadTracker::ServerStep> UploadTracker::ServerStep::parse(const QJsonValue &value) {
  const QJsonObject o = value.toObject();
  if (!o.value(QLatin1String("stage")).isString()) return std::nullopt;
  ServerStep s;
  s.stage = o.value(QLatin1String("stage")).toString();
  const QJsonValue ms = o.value(QLatin1String("ms"));
  s.ms = ms.isDouble() ? qint64(ms.toDouble()) : 0;
  s.detail = o.value(QLatin1String("detail")).toString();
  const QJsonValue ok = o.value(QLatin1String("ok"));
  s.ok = ok.isBool() ? ok.toBool() : true;
  return s;
}

std::vector<UploadTracker::ServerStep> UploadTracker::parseTrace(const QJsonValue &trace) {
  std::vector<ServerStep> steps;
  if (!trace.isArray()) return steps;
  for (const QJsonValue &v : trace.toArray())
    if (v.isObject())
      if (auto s = ServerStep::parse(v)) steps.push_back(std::move(*s));
  return steps;
}

void UploadTracker::didSendBodyData(qint64 totalBytesSent, qint64 totalBytesExpected) {
  std::lock_guard g(lock_);
  state_.sent = totalBytesSent;
  if (totalBytesExpected > 0) state_.total = totalBytesExpected;
  if (!state_.uploadedAt && state_.total > 0 && state_.sent >= state_.total) state_.uploadedAt = platform::Date::now();
}

void UploadTracker::recordAnswer(int status, qint64 bodyBytes, std::vector<ServerStep> steps,
                                 std::optional<qint64> serverMs) {
  std::lock_guard g(lock_);
  state_.answeredAt = platform::Date::now();
  if (!state_.uploadedAt) {
    state_.uploadedAt = state_.answeredAt;
    state_.sent = state_.total;
  }
  state_.httpStatus = status;
  state_.responseBytes = bodyBytes;
  state_.serverSteps = std::move(steps);
  state_.serverMs = serverMs;
}

void UploadTracker::reset(qint64 total) {
  std::lock_guard g(lock_);
  state_ = Snapshot{};
  state_.total = total;
}

void UploadTracker::setTransportFailure(const QString &text) {
  std::lock_guard g(lock_);
  state_.transportFailure = text;
}

UploadTracker::Snapshot UploadTracker::snapshot() const {
  std::lock_guard g(lock_);
  return state_;
}

double UploadTracker::uploadFraction(const Snapshot &s) {
  if (s.uploadedAt) return 1;
  if (s.total < 1) return 0;
  return std::min(1.0, double(s.sent) / double(s.total));
}

QString UploadTracker::progressText(const Snapshot &s, platform::Date now) {
  if (!s.uploadedAt) {
    const qint64 secs = wholeSecondsCut(s.startedAt, now);
    if (s.total < 1) return QStringLiteral("Connecting to the grader… %1 s").arg(secs);
    return QStringLiteral("Uploading %1 of %2 · %3 s").arg(byteCountText(s.sent), byteCountText(s.total)).arg(secs);
  }
  return QStringLiteral("Sent %1 · waiting for the grader %2 s")
      .arg(byteCountText(s.total))
      .arg(wholeSecondsCut(*s.uploadedAt, now));
}

std::vector<UploadTracker::TraceRow> UploadTracker::stepTrace(const Snapshot &s, platform::Date now) {
  std::vector<TraceRow> rows;
  if (!s.uploadedAt && s.total >= 1) {
    rows.emplace_back(QStringLiteral("Upload"), QStringLiteral("Stopped at %1 of %2 after %3.")
                                                    .arg(byteCountText(s.sent), byteCountText(s.total),
                                                         millisecondsText(msBetween(s.startedAt, now))));
  } else if (s.uploadedAt) {
    const qint64 d = msBetween(s.startedAt, *s.uploadedAt);
    const QString rate =
        d == 0 ? QString()
               : QStringLiteral(" (%1/s)").arg(byteCountText(qint64(std::floor(double(s.total) / (double(d) / 1000.0)))));
    rows.emplace_back(QStringLiteral("Upload"), QStringLiteral("Sent %1 in %2%3.")
                                                    .arg(byteCountText(s.total), millisecondsText(d), rate));
  }
  if (!s.answeredAt || !s.httpStatus) {
    if (s.transportFailure) rows.emplace_back(QStringLiteral("Response"), QStringLiteral("No answer. ") + *s.transportFailure);
  } else {
    QString text = QStringLiteral("HTTP %1").arg(*s.httpStatus);
    if (s.responseBytes) text += QStringLiteral(" · ") + byteCountText(*s.responseBytes) + QStringLiteral(" back");
    text += QStringLiteral(" · %1 after the upload finished · %2 end to end.")
                .arg(millisecondsText(msBetween(s.uploadedAt.value_or(s.startedAt), *s.answeredAt)),
                     millisecondsText(msBetween(s.startedAt, *s.answeredAt)));
    rows.emplace_back(QStringLiteral("Response"), text);
  }
  if (!s.serverSteps.empty()) {
    QString text = s.serverMs ? QStringLiteral("Server took ") + millisecondsText(*s.serverMs) + QStringLiteral(":")
                              : QStringLiteral("Server steps:");
    for (const ServerStep &step : s.serverSteps)
      text += QStringLiteral("\n%1 %2 · %3 · %4")
                  .arg(step.ok ? QStringLiteral("✓") : QStringLiteral("✗"), step.stage, millisecondsText(step.ms),
                       step.detail);
    rows.emplace_back(QStringLiteral("Server"), text);
  } else if (s.answeredAt) {
    rows.emplace_back(QStringLiteral("Server"),
                      QStringLiteral("The answer carried no step timings (an older server, or a gateway error "
                                     "before the function ran)."));
  }
  return rows;
}

QString UploadTracker::transportFailureText(const QString &d, int frameCount, const Snapshot &s, platform::Date now) {
  const QString f = QStringLiteral("%1 frame%2").arg(frameCount).arg(frameCount == 1 ? QString() : QStringLiteral("s"));
  if (!s.uploadedAt && s.total < 1)
    return QStringLiteral("Couldn't start the upload (%1) after %2 s (stage: connecting · %3)")
        .arg(f).arg(wholeSecondsRounded(s.startedAt, now)).arg(d);
  if (!s.uploadedAt)
    return QStringLiteral("Upload stalled at %1 of %2 (%3) after %4 s (stage: uploading · %5)")
        .arg(byteCountText(s.sent), byteCountText(s.total), f)
        .arg(wholeSecondsRounded(s.startedAt, now))
        .arg(d);
  return QStringLiteral("Uploaded %1 (%2) in %3 s, then no answer from the grader after %4 s (stage: waiting on grader · %5)")
      .arg(byteCountText(s.total), f)
      .arg(wholeSecondsRounded(s.startedAt, *s.uploadedAt))
      .arg(wholeSecondsRounded(*s.uploadedAt, now))
      .arg(d);
}

}  // namespace vantry
