/*
 * Sends frames and candidate habits to the verify-images function and turns its answer into a
 * classification. The request body is built once in grade; send adds the sign-in handling, and
 * sendOnce makes a single HTTP exchange. A 401 leads to one token refresh and one more attempt,
 * while other failures go straight back to the caller. Errors travel as values, and their kind,
 * not their text, steers what happens next. Both attempts report to the same tracker, which is
 * reset before each.
 */
#include "SharedVerificationClient.h"

#include "Account/AuthManager.h"
#include "Backend/BackendSettings.h"

#include "platform/core/HttpClient.h"
#include "platform/core/Json.h"

#include <QJsonArray>

#include <cmath>

namespace vantry {
namespace {
using ErrorKind = SharedVerificationError::Kind;
using Classification = OpenRouterClient::VideoClassification;

// The server's answer before the verdict is parsed from it. An empty optional means that the value
// wasn't reported, which is different from a reported 0.
struct GradeResult {
  QString reply;
  QString model;
  qint64 frameCount = 0;
  std::optional<double> costUSD;
  std::optional<qint64> promptTokens;
  std::optional<qint64> completionTokens;
};
using SendOutcome = std::variant<GradeResult, SharedVerificationError>;

// JSON numbers arrive as doubles, so a fraction is cut off: 812.9 gives 812. A missing key, a null
// or a string gives no count at all.
std::optional<qint64> tokenCount(const QJsonObject &usage, const char *key) {
  const QJsonValue v = usage.value(QLatin1String(key));
  if (!v.isDouble()) return std::nullopt;
  return qint64(std::trunc(v.toDouble()));
}

// With a refresh token still stored, the sign-in exists and the refresh merely failed, so the kind
// is noAnswer; without one the user has to sign in. The rejection is the text of an earlier 401,
// or empty if no request was sent.
QCoro::Task<SharedVerificationError> refreshFailureError(std::optional<QString> rejection) {
  AuthManager &auth = AuthManager::shared();
  const QString said = rejection ? QStringLiteral(" verify-images said: ") + *rejection : QString();
  if (auth.hasRefreshToken())
    co_return SharedVerificationError{
        ErrorKind::noAnswer, QStringLiteral("Couldn't refresh your sign-in: ") +
                            auth.lastRefreshError.value_or(QStringLiteral("no new token came back")) +
                            QStringLiteral(".") + said + QStringLiteral(" (stage: auth)")};
  co_return SharedVerificationError{
      ErrorKind::notSignedIn,
      auth.lastRefreshError.value_or(QStringLiteral(
          "This computer has no saved sign-in, so there's nothing to refresh. Sign in again in Account.")) +
          said};
}

// Takes its arguments by value because a coroutine can outlive the caller's temporaries when it is
// suspended.
QCoro::Task<SendOutcome> sendOnce(QByteArray body, int frameCount, QString token, std::shared_ptr<UploadTracker> tracker) {
  const BackendSettings settings = BackendSettings::current();
  const QUrl url(settings.projectURL + QStringLiteral("/functions/v1/verify-images"));
  // The token never goes out over a clear connection to another machine.
  if (!settings.isConfigured() || !platform::isSecureOrLocal(url))
    co_return SharedVerificationError{ErrorKind::notRetryable,
                                      QStringLiteral("The backend address isn't set or isn't secure (stage: request)")};
  platform::HttpRequest request;
  request.method = "POST";
  request.url = url;
  request.timeoutMs = 120000;
  request.header("Content-Type", "application/json")
      .header("Authorization", "Bearer " + token.toUtf8())
      .header("apikey", settings.anonKey.toUtf8());
  request.body = body;
  // Comes before the send, so a second attempt starts its progress from zero rather than from
  // where the first one ended.
  tracker->reset(body.size());
  request.onUploadProgress = [tracker](qint64 sent, qint64 total) { tracker->didSendBodyData(sent, total); };
  const platform::HttpResponse response = co_await platform::HttpClient::shared().send(std::move(request));
  // No HTTP answer arrived, so there is no status to judge by. The text names the best known cause
  // and is stored in the tracker as well as returned.
  if (response.isTransportError()) {
    const QString why = response.timedOut ? QStringLiteral("The request timed out.")
                                          : response.errorString.isEmpty() ? QStringLiteral("The network connection was lost.")
                                                                           : response.errorString;
    const QString text = UploadTracker::transportFailureText(why, frameCount, tracker->snapshot(), platform::Date::now());
    tracker->setTransportFailure(text);
    co_return SharedVerificationError{ErrorKind::noAnswer, text};
  }
  std::optional<QJsonObject> reply;
  // A body that isn't a JSON object leaves the reply empty. The lookups below then run on an empty
  // object and take their fallbacks, so an HTML error page still yields a readable failure.
  if (auto doc = platform::json::parse(response.body); doc && doc->isObject()) reply = doc->object();
  const QJsonObject o = reply.value_or(QJsonObject{});
  std::optional<qint64> serverMs;
  if (o.value(QLatin1String("serverMs")).isDouble()) serverMs = qint64(o.value(QLatin1String("serverMs")).toDouble());
  // Recorded before the status is examined, so failed answers leave their trace and timing too.
  tracker->recordAnswer(response.status, response.body.size(), UploadTracker::parseTrace(o.value(QLatin1String("trace"))),
                        serverMs);

  if (response.status == 200) {
    const QJsonValue text = o.value(QLatin1String("reply"));
    // A 200 alone isn't success: without a reply text there is nothing to parse a verdict from.
    if (!reply || !text.isString() || text.toString().isEmpty())
      co_return SharedVerificationError{ErrorKind::invalidResponse, {}};
    GradeResult r;
    r.reply = text.toString();
    r.model = o.value(QLatin1String("model")).isString() ? o.value(QLatin1String("model")).toString()
                                                         : QStringLiteral("shared");
    const QJsonValue count = o.value(QLatin1String("frameCount"));
    // Takes whole numbers and leaves 0 otherwise: 24.0 is stored as 24, while 24.5 is ignored.
    if (count.isDouble() && std::trunc(count.toDouble()) == count.toDouble()) r.frameCount = qint64(count.toDouble());
    if (o.value(QLatin1String("cost")).isDouble()) r.costUSD = o.value(QLatin1String("cost")).toDouble();
    if (o.value(QLatin1String("usage")).isObject()) {
      const QJsonObject usage = o.value(QLatin1String("usage")).toObject();
      r.promptTokens = tokenCount(usage, "prompt_tokens");
      r.completionTokens = tokenCount(usage, "completion_tokens");
    }
    co_return r;
  }
  if (response.status == 429) {
    const QJsonValue error = o.value(QLatin1String("error"));
    co_return SharedVerificationError{ErrorKind::quotaExhausted, error.isString() ? error.toString()
                                                                             : QStringLiteral("You've used all of today's verifications.")};
  }
  const QString failure = SharedVerificationClient::httpFailureText(response.status, reply);
  // Tested before the retryable flag, because send must see authRejected to try a new token,
  // whatever the server says about retrying.
  if (response.status == 401) co_return SharedVerificationError{ErrorKind::authRejected, failure};
  const QJsonValue retryable = o.value(QLatin1String("retryable"));
  // An explicit false outranks the status, so a 503 with this flag isn't reported as unavailable.
  // A missing or true flag leaves the choice to the status.
  if (retryable.isBool() && !retryable.toBool()) co_return SharedVerificationError{ErrorKind::notRetryable, failure};
  const int s = response.status;
  // These statuses speak of a timeout or an unreachable service; others, such as 500, end up as
  // failed.
  if (s == 408 || s == 502 || s == 503 || s == 504) co_return SharedVerificationError{ErrorKind::unavailable, failure};
  co_return SharedVerificationError{ErrorKind::failed, failure};
}

// Makes at most two exchanges. The body is implicitly shared, so handing it to both doesn't copy
// the encoded frames.
QCoro::Task<SendOutcome> send(QByteArray body, int frameCount, std::shared_ptr<UploadTracker> tracker) {
  AuthManager &auth = AuthManager::shared();
  const std::optional<QString> token = co_await auth.validAccessToken();
  if (!token || token->isEmpty()) co_return co_await refreshFailureError(std::nullopt);
  SendOutcome first = co_await sendOnce(body, frameCount, *token, tracker);
  auto *error = std::get_if<SharedVerificationError>(&first);
  if (!error || error->kind != ErrorKind::authRejected) co_return first;

  const QString rejection = error->text;
  const platform::Result<std::optional<QString>> renewed = co_await auth.refreshAccessToken();
  // Getting the same token back counts as a failed refresh, since sending it again would just
  // repeat the rejected request.
  if (!renewed.ok() || !renewed.value() || renewed.value()->isEmpty() || *renewed.value() == *token)
    co_return co_await refreshFailureError(rejection);
  SendOutcome second = co_await sendOnce(body, frameCount, *renewed.value(), tracker);
  // A fresh token that is rejected as well turns into notSignedIn, which ends the attempts. Any
  // other outcome of the second try is returned unchanged.
  if (auto *again = std::get_if<SharedVerificationError>(&second); again && again->kind == ErrorKind::authRejected)
    co_return SharedVerificationError{ErrorKind::notSignedIn,
                                      QStringLiteral("Refreshed the sign-in, but verify-images still rejected it: ") +
                                          again->text + QStringLiteral(" Sign in again in Account.")};
  co_return second;
}
}  // namespace

// The text is dropped for invalidResponse, because sendOnce leaves it empty there.
QString SharedVerificationError::localizedDescription() const {
  switch (kind) {
    case ErrorKind::notSignedIn: return QStringLiteral("Sign in to verify recordings. ") + text;
    case ErrorKind::invalidResponse: return QStringLiteral("The grader sent back something unreadable.");
    default: return text;
  }
}

// Base64 writes 4 characters for each started group of 3 bytes, so 10 bytes count as 4 * (12 / 3)
// = 16. The sum covers the first n frames without the JSON around them.
qint64 SharedVerificationClient::encodedPayloadBytes(const std::vector<QByteArray> &frames, int n) {
  qint64 total = 0;
  for (size_t i = 0; i < frames.size() && int(i) < n; ++i) total += 4 * ((qint64(frames[i].size()) + 2) / 3);
  return total;
}

// Joins what is known into one line. A 502 with error "Busy", stage "model" and upstream status
// 500 gives "Busy (stage: model · HTTP 502 · upstream 500)"; with an empty body the HTTP status
// remains.
QString SharedVerificationClient::httpFailureText(int status, const std::optional<QJsonObject> &body) {
  const QJsonObject o = body.value_or(QJsonObject{});
  const QJsonValue error = o.value(QLatin1String("error"));
  QString text = error.isString() ? error.toString() : QStringLiteral("verify-images failed.");
  QStringList parts;
  if (o.value(QLatin1String("stage")).isString()) parts << QStringLiteral("stage: ") + o.value(QLatin1String("stage")).toString();
  parts << QStringLiteral("HTTP %1").arg(status);
  const QJsonValue upstream = o.value(QLatin1String("upstreamStatus"));
  if (upstream.isDouble() && std::trunc(upstream.toDouble()) == upstream.toDouble())
    parts << QStringLiteral("upstream %1").arg(qint64(upstream.toDouble()));
  return text + QStringLiteral(" (") + parts.join(QStringLiteral(" · ")) + QStringLiteral(")");
}

QCoro::Task<SharedVerificationClient::Outcome> SharedVerificationClient::grade(
    std::vector<QByteArray> frames, std::vector<VerificationJob::Candidate> candidates, bool reanalysis,
    std::shared_ptr<UploadTracker> tracker) {
  // The 24 equals the recorder's kFrameCount, and 48 is the number the playback screen quotes for
  // a reanalysis. Frames past the cap are dropped from the end.
  const int cap = reanalysis ? 48 : 24;
  QJsonArray encoded;
  for (size_t i = 0; i < frames.size() && int(i) < cap; ++i) encoded.append(QString::fromLatin1(frames[i].toBase64()));
  QJsonArray candidateArray;
  for (const auto &c : candidates)
    candidateArray.append(QJsonObject{{QStringLiteral("habitId"), platform::json::uuidText(c.habitId)},
                                      {QStringLiteral("name"), c.name},
                                      {QStringLiteral("description"), c.description}});
  const QJsonObject body{{QStringLiteral("mode"), reanalysis ? QStringLiteral("reanalyze") : QStringLiteral("video_session")},
                         {QStringLiteral("frames"), encoded},
                         {QStringLiteral("candidates"), candidateArray}};
  // sendOnce uses the tracker without a null check, so a caller who passes none gets a private
  // one.
  if (!tracker) tracker = std::make_shared<UploadTracker>();
  // The count follows the same cap as the loop above, so 30 frames of an ordinary session are
  // reported as 24. It serves the transport failure text and isn't part of the request.
  SendOutcome sent = co_await send(platform::json::compact(body), std::min<int>(cap, int(frames.size())), tracker);
  if (auto *error = std::get_if<SharedVerificationError>(&sent)) co_return *error;
  const GradeResult &r = std::get<GradeResult>(sent);
  Classification result;
  // The verdict is parsed against the candidates that were sent, using the server's frame count
  // rather than the local one; it is 0 if the server gave none.
  result.verdict = Classification::parseVerdict(r.reply, candidates, r.frameCount);
  result.rawReply = r.reply;
  result.model = r.model;
  result.frameCount = r.frameCount;
  result.costUSD = r.costUSD;
  result.promptTokens = r.promptTokens;
  result.completionTokens = r.completionTokens;
  co_return result;
}

}  // namespace vantry
