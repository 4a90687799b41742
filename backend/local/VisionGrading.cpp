/*
 * Answers "verify-images" by sending the request's frames and a text prompt to a chat-completions
 * service and turning its reply into JSON. The installed handler first checks the request, the
 * frames, the candidates and the prompt's length, then fetches the settings on a pool thread and
 * comes back to the application's thread, where ask() posts the call. From the accepted prompt on,
 * every outcome passes through one wrapper that records the verdict before replying. Each path
 * ends in a single reply, and a QPointer guards the backend across the waits.
 */
#include "VisionGrading.h"

#include "GradingSettings.h"
#include "GradingVerdicts.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

namespace localbackend {
namespace local_grading_detail {

// The upstreamStatus field is present only when the service itself answered with a status: a 429
// adds "upstreamStatus": 429, while a timeout or a missing key leaves the object with three
// fields.
QJsonObject failure(const QString &error, const QString &stage, bool retryable, int upstreamStatus = 0) {
  QJsonObject o{{QStringLiteral("error"), error},
                {QStringLiteral("stage"), stage},
                {QStringLiteral("retryable"), retryable}};
  if (upstreamStatus > 0) o.insert(QStringLiteral("upstreamStatus"), upstreamStatus);
  return o;
}

// Made on first use and never deleted, so connections can be reused between requests and no
// destructor runs after the application object is gone. A network manager belongs to the thread
// that created it, so this must be called only on the application's thread, as ask() is.
QNetworkAccessManager &network() {
  static QNetworkAccessManager *manager = new QNetworkAccessManager;
  return *manager;
}

}  // namespace local_grading_detail

HttpReply gradingNotSetUp() {
  return HttpReply::json(
      503, local_grading_detail::failure(
               QStringLiteral("Grading is not set up on this local backend: it needs the chat service's key "
                              "(openrouter_api_key in the keyring, as the meal estimate does)."),
               QStringLiteral("setup"), false));
}

namespace local_grading_detail {

// Returns before the model has answered. `answer` is called once, either by an early return here
// or later from the finished handler, so whatever that handler needs is captured by value; `s`,
// `backend` and `logged` may be gone by then.
void ask(const GradingService &s, LocalBackend &backend, const LoggedRequest &logged, const QJsonArray &candidates,
         const std::function<void(HttpReply)> &answer) {
  namespace d = local_grading_detail;
  // Tested before the budget, so a request that cannot be graded for want of a key never reaches
  // takeGradingBudget().
  if (s.apiKey.isEmpty()) return answer(gradingNotSetUp());
  if (std::optional<HttpReply> refused = takeGradingBudget(backend, logged.userId)) return answer(*refused);
  const QJsonObject body = QJsonDocument::fromJson(logged.request.body).object();
  const QJsonArray frames = body.value(QLatin1String("frames")).toArray();
  // One user message carries everything: the instructions first, then one image part per frame, in
  // the order of the request.
  QJsonArray content{QJsonObject{
      {QStringLiteral("type"), QStringLiteral("text")},
      {QStringLiteral("text"), gradingInstructions(candidates)}}};
  for (const QJsonValue &f : frames)
    content.append(QJsonObject{
        {QStringLiteral("type"), QStringLiteral("image_url")},
        {QStringLiteral("image_url"),
         QJsonObject{{QStringLiteral("url"), QStringLiteral("data:image/jpeg;base64,") + f.toString()}}}});
  const QJsonObject request{
      {QStringLiteral("model"), s.model},
      {QStringLiteral("messages"), QJsonArray{QJsonObject{{QStringLiteral("role"), QStringLiteral("user")},
                                                          {QStringLiteral("content"), content}}}}};
  QNetworkRequest r(QUrl(s.baseUrl + QStringLiteral("/api/v1/chat/completions")));
  r.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
  r.setRawHeader("Authorization", "Bearer " + s.apiKey.toUtf8());
  if (!s.referer.isEmpty()) r.setRawHeader("HTTP-Referer", s.referer.toUtf8());
  auto timer = std::make_shared<QElapsedTimer>();
  // Started just before the post, so the reported time covers the upload, the model's work and the
  // reply, but not the wait for the key.
  timer->start();
  QNetworkReply *reply = d::network().post(r, QJsonDocument(request).toJson(QJsonDocument::Compact));
  // The whole answer within the time (inside the client's own 120 seconds),
  // and no more of it than a verdict needs.
  enum class Cut { none, late, large };
  // Shared by the three handlers below, which outlive this call. It tells our own abort from a
  // network failure, and must be set before abort(), because abort() can run the finished handler
  // before it returns.
  auto cut = std::make_shared<Cut>(Cut::none);
  // With `reply` as the context, the timer lapses when the reply is destroyed and cannot abort a
  // deleted object.
  QTimer::singleShot(s.timeoutMs > 0 ? s.timeoutMs : gradingLimits().timeoutMs, reply, [reply, cut] {
    *cut = Cut::late;
    reply->abort();
  });
  QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, cut](qint64 received, qint64 total) {
    // `total` is -1 while the length is unknown, so the larger of the two counts: 500 received of
    // -1 is measured as 500, and a declared length over the limit is cut before the body has
    // arrived. Once a cut is set, nothing is aborted twice.
    if (*cut != Cut::none || std::max(received, total) <= gradingLimits().replyBytes) return;
    *cut = Cut::large;
    reply->abort();
  });
  const qsizetype frameCount = frames.size();
  QObject::connect(
      reply, &QNetworkReply::finished, reply, [reply, answer, timer, frameCount, cut, model = s.model] {
        // Deferred, because the reply is still emitting the signal that runs this handler.
        reply->deleteLater();
        // A cut reply counts as status 0 even if a 200 had already come in, so a partial body is
        // never parsed as a verdict. Status 0 also stands for a connection that gave no HTTP
        // answer.
        const int status = *cut == Cut::none ? reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() : 0;
        const QJsonObject root =
            *cut == Cut::none ? QJsonDocument::fromJson(reply->readAll()).object() : QJsonObject();
        const qint64 ms = timer->elapsed();
        const QString problem =
            *cut == Cut::late ? QStringLiteral("The grading model did not answer in time.")
                              : QStringLiteral("The grading model could not be reached: ") + reply->errorString();
        const QJsonArray trace{QJsonObject{
            {QStringLiteral("stage"), QStringLiteral("grader")},
            {QStringLiteral("ms"), ms},
            {QStringLiteral("detail"), status ? QStringLiteral("HTTP %1").arg(status) : problem},
            {QStringLiteral("ok"), status == 200}}};
        // Has to come before the test for status 0, which a cut reply also has; otherwise an
        // oversized reply would be reported as an unreachable service.
        if (*cut == Cut::large) {
          QJsonObject o = d::failure(QStringLiteral("The grading model's reply was too large."),
                                     QStringLiteral("grader"), true);
          o.insert(QStringLiteral("trace"), trace);
          return answer(HttpReply::json(502, o));
        }
        if (status == 0) return answer(HttpReply::json(502, d::failure(problem, QStringLiteral("grader"), true)));
        // The client gets a 502 whatever the service said, with the real status beside it: a 401
        // becomes retryable false with upstreamStatus 401, a 503 becomes retryable true with
        // upstreamStatus 503.
        if (status != 200) {
          const QString message =
              root.value(QLatin1String("error")).toObject().value(QLatin1String("message")).toString();
          // A refused key or request stays refused; a busy service may answer later.
          const bool retryable = status == 429 || status >= 500;
          QJsonObject o = d::failure(QStringLiteral("The grading model's service refused: ") +
                                         (message.isEmpty() ? QStringLiteral("no reason given") : message),
                                     QStringLiteral("grader"), retryable, status);
          o.insert(QStringLiteral("trace"), trace);
          return answer(HttpReply::json(502, o));
        }
        // A missing key, a wrong type or an empty array gives an undefined value at each step
        // instead of failing, so a reply of another shape ends as empty text and is answered as
        // "no verdict".
        const QJsonObject message = root.value(QLatin1String("choices"))
                                        .toArray()
                                        .first()
                                        .toObject()
                                        .value(QLatin1String("message"))
                                        .toObject();
        const QString text = message.value(QLatin1String("content")).toString().trimmed();
        if (text.isEmpty())
          return answer(
              HttpReply::json(502, d::failure(QStringLiteral("The grading model sent back no verdict."),
                                              QStringLiteral("grader"), true)));
        // Takes the span from the first "{" to the last "}", since a model may wrap its JSON in
        // prose: `Result: {"a": 1} done` is measured as {"a":1}, 7 bytes. The compact form is what
        // counts, so indentation costs nothing. Text that holds no JSON object is not refused here
        // but passed on in "reply".
        if (const qsizetype open = text.indexOf(u'{'), close = text.lastIndexOf(u'}'); open >= 0 && close > open) {
          const QJsonDocument verdict = QJsonDocument::fromJson(text.mid(open, close - open + 1).toUtf8());
          if (verdict.isObject() && verdict.toJson(QJsonDocument::Compact).size() > gradingLimits().verdictBytes) {
            QJsonObject o = d::failure(QStringLiteral("The grading model's verdict was too large."),
                                       QStringLiteral("grader"), true);
            o.insert(QStringLiteral("trace"), trace);
            return answer(HttpReply::json(502, o));
          }
        }
        const QJsonObject usage = root.value(QLatin1String("usage")).toObject();
        // "reply" carries the model's whole trimmed text, not the span cut out above. "model"
        // falls back to the configured name when the service gives none, and a token count that is
        // absent is left out, because inserting an undefined value adds no key.
        QJsonObject out{
            {QStringLiteral("reply"), text},
            {QStringLiteral("model"), root.value(QLatin1String("model")).toString(model)},
            {QStringLiteral("frameCount"), frameCount},
            {QStringLiteral("usage"),
             QJsonObject{
                 {QStringLiteral("prompt_tokens"), usage.value(QLatin1String("prompt_tokens"))},
                 {QStringLiteral("completion_tokens"), usage.value(QLatin1String("completion_tokens"))}}},
            {QStringLiteral("serverMs"), ms},
            {QStringLiteral("trace"), trace}};
        if (usage.value(QLatin1String("cost")).isDouble())
          out.insert(QStringLiteral("cost"), usage.value(QLatin1String("cost")));
        answer(HttpReply::json(200, out));
      });
}

}  // namespace local_grading_detail

// `service` runs on a pool thread, possibly for several requests at once, so it must be callable
// from there.
void installVisionGrading(LocalBackend &backend, std::function<GradingService()> service) {
  QPointer<LocalBackend> b(&backend);
  backend.setAsyncFunction(QStringLiteral("verify-images"),
                           [service, b](const LoggedRequest &logged, std::function<void(HttpReply)> reply) {
                             if (auto refused = checkVerifyImagesRequest(logged)) return reply(*refused);
                             if (!b) return reply(HttpReply::json(503, QJsonObject{}));
                             const std::variant<QStringList, QString> pictures = openFrames(
                                 QJsonDocument::fromJson(logged.request.body).object().value(QLatin1String("frames")).toArray());
                             // A string here is the reason for refusal; a list holds the digests
                             // that are later recorded with the verdict. Refusing now means
                             // takeGradingCandidates() is not called for frames that cannot be
                             // used.
                             if (const QString *refused = std::get_if<QString>(&pictures))
                               return reply(refuseGradingInput(*refused));
                             std::variant<QJsonArray, HttpReply> taken = takeGradingCandidates(*b, logged);
                             if (HttpReply *refused = std::get_if<HttpReply>(&taken)) return reply(*refused);
                             const QJsonArray candidates = std::get<QJsonArray>(taken);
                             if (const QString tooLong = gradingPromptRefusal(candidates); !tooLong.isEmpty())
                               return reply(refuseGradingInput(tooLong));
                             // Each verdict given is kept where only the backend writes.
                             const auto answer = [b, logged, candidates, reply,
                                                  digests = std::get<QStringList>(pictures)](HttpReply r) {
                               // Recorded before the reply is moved away; the other way round
                               // there would be nothing left to record. If the backend is gone,
                               // the caller still gets its answer.
                               if (b) recordGradingVerdict(*b, logged, candidates, r, digests);
                               reply(std::move(r));
                             };
                             // The key comes from the keyring, which may wait on its owner to unlock
                             // it: asked off the event loop, so the other requests go on meanwhile.
                             QThreadPool::globalInstance()->start([service, b, logged, candidates, answer] {
                               const GradingService s = service();
                               // Queued to the application's thread, where the network manager
                               // lives and where `b` is both tested and used.
                               QMetaObject::invokeMethod(QCoreApplication::instance(), [s, b, logged, candidates, answer] {
                                 if (!b) return answer(HttpReply::json(503, QJsonObject{}));
                                 local_grading_detail::ask(s, *b, logged, candidates, answer);
                               });
                             });
                           });
}

}  // namespace localbackend
