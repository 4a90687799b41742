// Edge functions under "/functions/v1/<name>": whatever a test installs, and
// the grading function "verify-images".
#include "LocalBackend.h"
#include "GradingSettings.h"
#include "GradingVerdicts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>

namespace localbackend {
namespace {
// Takes either letter case and any version digit, but only the bare hyphenated form: QUuid's
// default text with braces fails.
bool isUuidText(const QString &text) {
  static const QRegularExpression uuid(
      QStringLiteral("^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$"));
  return uuid.match(text).hasMatch();
}

// Marked not retryable because the same body would fail the same check again. The 409 in
// takeGradingCandidates differs: a later sync can cure it.
HttpReply refuseInput(const QString &why) {
  return HttpReply::json(400, QJsonObject{{QStringLiteral("error"), why},
                                          {QStringLiteral("stage"), QStringLiteral("input")},
                                          {QStringLiteral("retryable"), false}});
}

}  // namespace

// Answers with the first check that fails, or nothing when the request may go on. It looks at form
// and bounds only: pixels are left to openFrames, and whether the habits exist to
// takeGradingCandidates.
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
  // No grade without evidence: at least one frame.
  if (!frames.isArray() || frames.toArray().isEmpty()) return refuseInput(QStringLiteral("No frames."));
  if (frames.toArray().size() > cap) return refuseInput(QStringLiteral("Too many frames."));
  // Base64 turns 3 bytes into 4 characters, so the text bound rounds the limit up to whole groups.
  // With a limit of 10 bytes it is 12 / 3 * 4 = 16 characters, which can still hold 12 bytes;
  // hence the second check after decoding.
  for (const QJsonValue &f : frames.toArray()) {
    // Refused before decoding: the model is never sent a frame past the limit.
    if (f.toString().size() > (limits.frameBytes + 2) / 3 * 4) return refuseInput(QStringLiteral("A frame is too large."));
    // Decoding is strict: one character outside the alphabet gives an empty array, which then
    // fails as no JPEG instead of being skipped over.
    const QByteArray jpeg = QByteArray::fromBase64(f.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // The text's bound lets up to two bytes more through than the limit.
    if (jpeg.size() > limits.frameBytes) return refuseInput(QStringLiteral("A frame is too large."));
    const QSize size = f.isString() ? wholeJpegSize(jpeg) : QSize();
    if (size.isEmpty()) return refuseInput(QStringLiteral("A frame is not a JPEG."));
    // The size comes from the frame header, so a picture with excessive dimensions is refused
    // before openFrames spends memory on its pixels.
    if (const QString refused = frameSizeRefusal(size); !refused.isEmpty()) return refuseInput(refused);
  }
  const QJsonValue candidates = body.value(QLatin1String("candidates"));
  // Nothing to grade against: the model is not asked.
  if (!candidates.isArray() || candidates.toArray().isEmpty()) return refuseInput(QStringLiteral("No candidates."));
  const QJsonArray sent = candidates.toArray();
  if (sent.size() > limits.candidates) return refuseInput(QStringLiteral("Too many candidates."));
  QSet<QString> ids;
  for (const QJsonValue &c : sent) {
    const QJsonObject o = c.toObject();
    for (const char *key : {"habitId", "name", "description"})
      if (!o.value(QLatin1String(key)).isString()) return refuseInput(QStringLiteral("A candidate is incomplete."));
    if (!isUuidText(o.value(QLatin1String("habitId")).toString()))
      return refuseInput(QStringLiteral("A candidate's habit id is no habit id."));
    if (o.value(QLatin1String("description")).toString().size() > limits.candidateText)
      return refuseInput(QStringLiteral("A candidate's description is too long."));
    if (!storableText(o.value(QLatin1String("description")).toString()))
      return refuseInput(QStringLiteral("A candidate's description holds characters that cannot be kept."));
    // Lower-cased first, so one habit written once in capitals and once in small letters is still
    // caught as a duplicate.
    const QString id = o.value(QLatin1String("habitId")).toString().toLower();
    if (ids.contains(id)) return refuseInput(QStringLiteral("A habit is listed twice."));
    ids.insert(id);
  }
  return std::nullopt;
}

// Expects a body that checkVerifyImagesRequest has let through, and parses it again. Either each
// candidate comes back in the order sent, or the first one without a stored habit ends it with a
// 409; no partial list is returned.
std::variant<QJsonArray, HttpReply> takeGradingCandidates(LocalBackend &backend, const LoggedRequest &logged) {
  const QJsonArray sent =
      QJsonDocument::fromJson(logged.request.body).object().value(QLatin1String("candidates")).toArray();
  // The name and the kind of evidence are the caller's own stored habit's,
  // whatever the body says; a habit not synced yet is graded once it is.
  QJsonArray taken;
  for (const QJsonValue &c : sent) {
    const QJsonObject o = c.toObject();
    const QString id = o.value(QLatin1String("habitId")).toString();
    // Points into the table's own rows, so it holds only while the habits table is not changed.
    // The user id must match too: another user's habit is treated just like a missing one.
    const QJsonObject *habit = nullptr;
    for (const QJsonObject &h : backend.tables().rows(QStringLiteral("habits")))
      if (h.value(QLatin1String("id")).toString().compare(id, Qt::CaseInsensitive) == 0 &&
          h.value(QLatin1String("user_id")).toString().compare(logged.userId, Qt::CaseInsensitive) == 0)
        habit = &h;
    if (!habit)
      return HttpReply::json(409, QJsonObject{{QStringLiteral("error"), gradingNotSyncedText()},
                                              {QStringLiteral("stage"), QStringLiteral("candidates")},
                                              {QStringLiteral("retryable"), true}});
    // A kind that is not text becomes null, which isRecordedKind counts as a recording.
    const QJsonValue kind = habit->value(QLatin1String("verification_method_type"));
    taken.append(QJsonObject{{QStringLiteral("habitId"), habit->value(QLatin1String("id")).toString().toLower()},
                             {QStringLiteral("name"), habit->value(QLatin1String("template_name")).toString()},
                             {QStringLiteral("kind"), kind.isString() ? kind : QJsonValue(QJsonValue::Null)},
                             {QStringLiteral("description"), o.value(QLatin1String("description"))}});
  }
  return taken;
}

namespace {
// Checks the request, opens the frames, then answers with the next scripted reply or a built one.
// Both ways pass through recordGradingVerdict, so a later verified record can find its grade.
HttpReply verifyImages(LocalBackend &backend, const LoggedRequest &logged) {
  // The in-memory stand-in grades the candidates as sent: the app's tests
  // keep their habits on the device only.
  if (auto refused = checkVerifyImagesRequest(logged)) return *refused;
  const QJsonObject body = QJsonDocument::fromJson(logged.request.body).object();
  const QJsonArray list = body.value(QLatin1String("candidates")).toArray();
  const QJsonValue frames = body.value(QLatin1String("frames"));
  // The digests go with the verdict into the table; creditRecordedDays compares them to keep one
  // recording from earning two credits.
  const std::variant<QStringList, QString> pictures = openFrames(frames.toArray());
  if (const QString *refused = std::get_if<QString>(&pictures)) return refuseInput(*refused);
  const QStringList digests = std::get<QStringList>(pictures);
  // Replies are used in the order queued, one per request. A request refused above leaves the
  // queue as it is. A scripted error is passed on too, but recordGradingVerdict keeps only status
  // 200.
  if (!backend.verifyImagesReplies.empty()) {
    HttpReply reply = backend.verifyImagesReplies.front();
    backend.verifyImagesReplies.pop_front();
    recordGradingVerdict(backend, logged, list, reply, digests);
    return reply;
  }
  const QString activity = list.isEmpty() ? QStringLiteral("none") : list.first().toObject().value(QLatin1String("name")).toString();
  const QJsonObject verdict{{QStringLiteral("activity"), activity},
                            {QStringLiteral("confidence"), QStringLiteral("high")},
                            {QStringLiteral("evidence"), QStringLiteral("seen in every frame")},
                            {QStringLiteral("frames_with_evidence"), frames.toArray().size()},
                            {QStringLiteral("reasoning"), QStringLiteral("The activity is visible.")}};
  // The verdict travels as JSON text inside the reply string, not as a nested object, because
  // recordGradingVerdict takes a string there and searches it for braces. It reads frameCount back
  // as well.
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
  recordGradingVerdict(backend, logged, list, reply, digests);
  return reply;
}
}  // namespace

HttpReply refuseGradingInput(const QString &why) { return refuseInput(why); }

// Access is checked before the name is looked up. An installed function comes before the built-in
// one, so a test can replace verify-images by installing its own under that name.
HttpReply handleFunctions(LocalBackend &backend, const LoggedRequest &logged) {
  if (auto refused = checkApiAccess(backend, logged)) return *refused;
  // Cuts the prefix off by length without comparing it, so the caller must have matched the path
  // already: "/functions/v1/verify-images" leaves "verify-images".
  const QString name = logged.request.path.mid(QStringLiteral("/functions/v1/").size());
  if (const LocalBackend::Function f = backend.function(name)) return f(logged);
  if (name == QLatin1String("verify-images")) return verifyImages(backend, logged);
  return HttpReply::json(404, QJsonObject{{QStringLiteral("message"), QStringLiteral("Function not found")}});
}

}  // namespace localbackend
