// Edge functions under "/functions/v1/<name>": whatever a test installs, and
// the grading function "verify-images".
#include "LocalBackend.h"
#include "GradingSettings.h"
#include "GradingVerdicts.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace localbackend {
namespace {
HttpReply refuseInput(const QString &why) {
  return HttpReply::json(400, QJsonObject{{QStringLiteral("error"), why},
                                          {QStringLiteral("stage"), QStringLiteral("input")},
                                          {QStringLiteral("retryable"), false}});
}

}  // namespace

std::optional<HttpReply> checkVerifyImagesRequest(const LoggedRequest &logged) {
  if (logged.userId.isEmpty())
    return HttpReply::json(401, QJsonObject{{QStringLiteral("error"), QStringLiteral("Invalid or expired user token")},
                                            {QStringLiteral("stage"), QStringLiteral("auth")}});
  const QJsonObject body = QJsonDocument::fromJson(logged.request.body).object();
  const QString mode = body.value(QLatin1String("mode")).toString();
  if (mode != QLatin1String("video_session") && mode != QLatin1String("reanalyze"))
    return refuseInput(QStringLiteral("Unknown mode."));
  const QJsonValue frames = body.value(QLatin1String("frames"));
  const GradingLimits &limits = gradingLimits();
  const qsizetype cap = mode == QLatin1String("reanalyze") ? limits.framesReanalyze : limits.framesVideoSession;
  if (!frames.isArray()) return refuseInput(QStringLiteral("No frames."));
  if (frames.toArray().size() > cap) return refuseInput(QStringLiteral("Too many frames."));
  for (const QJsonValue &f : frames.toArray()) {
    // Refused before decoding: the model is never sent a frame past the limit.
    if (f.toString().size() > (limits.frameBytes + 2) / 3 * 4) return refuseInput(QStringLiteral("A frame is too large."));
    const QByteArray jpeg = QByteArray::fromBase64(f.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // The text's bound lets up to two bytes more through than the limit.
    if (jpeg.size() > limits.frameBytes) return refuseInput(QStringLiteral("A frame is too large."));
    if (!f.isString() || !jpeg.startsWith("\xFF\xD8")) return refuseInput(QStringLiteral("A frame is not a JPEG."));
  }
  const QJsonValue candidates = body.value(QLatin1String("candidates"));
  if (!candidates.isArray()) return refuseInput(QStringLiteral("No candidates."));
  for (const QJsonValue &c : candidates.toArray()) {
    const QJsonObject o = c.toObject();
    for (const char *key : {"habitId", "name", "description"})
      if (!o.value(QLatin1String(key)).isString()) return refuseInput(QStringLiteral("A candidate is incomplete."));
  }
  return std::nullopt;
}

namespace {
HttpReply verifyImages(LocalBackend &backend, const LoggedRequest &logged) {
  if (auto refused = checkVerifyImagesRequest(logged)) return *refused;
  const QJsonObject body = QJsonDocument::fromJson(logged.request.body).object();
  const QJsonValue frames = body.value(QLatin1String("frames"));
  const QJsonValue candidates = body.value(QLatin1String("candidates"));
  if (!backend.verifyImagesReplies.empty()) {
    HttpReply reply = backend.verifyImagesReplies.front();
    backend.verifyImagesReplies.pop_front();
    recordGradingVerdict(backend, logged, reply);
    return reply;
  }
  const QJsonArray list = candidates.toArray();
  const QString activity = list.isEmpty() ? QStringLiteral("none") : list.first().toObject().value(QLatin1String("name")).toString();
  const QJsonObject verdict{{QStringLiteral("activity"), activity},
                            {QStringLiteral("confidence"), QStringLiteral("high")},
                            {QStringLiteral("evidence"), QStringLiteral("seen in every frame")},
                            {QStringLiteral("frames_with_evidence"), frames.toArray().size()},
                            {QStringLiteral("reasoning"), QStringLiteral("The activity is visible.")}};
  const HttpReply reply = HttpReply::json(
      200, QJsonObject{{QStringLiteral("reply"), QString::fromUtf8(QJsonDocument(verdict).toJson(QJsonDocument::Compact))},
                       {QStringLiteral("model"), QStringLiteral("scripted/grader-1")},
                       {QStringLiteral("frameCount"), frames.toArray().size()},
                       {QStringLiteral("cost"), 0.0034},
                       {QStringLiteral("usage"), QJsonObject{{QStringLiteral("prompt_tokens"), 1200},
                                                             {QStringLiteral("completion_tokens"), 80}}},
                       {QStringLiteral("serverMs"), 1500},
                       {QStringLiteral("trace"), QJsonArray{QJsonObject{{QStringLiteral("stage"), QStringLiteral("grader")},
                                                                        {QStringLiteral("ms"), 1400},
                                                                        {QStringLiteral("detail"), QStringLiteral("ok")},
                                                                        {QStringLiteral("ok"), true}}}}});
  recordGradingVerdict(backend, logged, reply);
  return reply;
}
}  // namespace

HttpReply handleFunctions(LocalBackend &backend, const LoggedRequest &logged) {
  if (auto refused = checkApiAccess(backend, logged)) return *refused;
  const QString name = logged.request.path.mid(QStringLiteral("/functions/v1/").size());
  if (const LocalBackend::Function f = backend.function(name)) return f(logged);
  if (name == QLatin1String("verify-images")) return verifyImages(backend, logged);
  return HttpReply::json(404, QJsonObject{{QStringLiteral("message"), QStringLiteral("Function not found")}});
}

}  // namespace localbackend
